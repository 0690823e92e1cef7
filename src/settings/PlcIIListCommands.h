#pragma once

#include <QString>

#include <functional>

class TTypedListEditor;
class TV730Config;

// What the modem-pool window's popup offers for the focused pool, worked out
// each time the popup opens.
struct TPlcIIPopup
{
    // "Журнал обмена порта".
    bool PortLogEnabled = false;
    // "Журнал обмена связанного порта", "Журнал обмена третьего порта".
    bool LinkedPortLogs = false;
    // The three automatic-search items.
    bool AutoSearch = false;
    // The controller files of the pool; an empty one hides its item.
    QString SoftLogPath;
    QString WhiteListPath;
    QString NodesTablePath;
    QString SoftLogCaption;
};

// The modem-pool window's own commands beside the typed-list ones: the
// pool's exchange logs and controller files, and the RIM pools' automatic
// search for devices. A pool Id that is no plain file name names no
// controller file, so nothing is shown or sent for it.
class TPlcIIListCommands
{
public:
    enum class TSearch
    {
        Start,
        Stop,
        Add,
    };
    // Asked with OK and Cancel; true for OK.
    using TQuestion = std::function<bool(const QString& caption, const QString& text)>;

    TPlcIIListCommands(TTypedListEditor& editor, TV730Config& config);

    void SetQuestion(TQuestion question) { m_question = std::move(question); }

    // The popup for the row (-1 for none); the paths are kept until the next
    // opening.
    const TPlcIIPopup& PreparePopup(int row);
    const TPlcIIPopup& Popup() const { return m_popup; }

    // The file in the viewer, titled by the caption, the pool's name in
    // double quotes and the path in parentheses; nothing without a row or a
    // path.
    void ShowControllerFile(int row, const QString& path, const QString& caption);
    // "Журнал обмена порта" (captioned so for the file's title).
    void ViewPortLog(int row, const QString& caption);
    // The log of the port "linkname2" (port 2) or "linkname3" (port 3)
    // names.
    void ViewLinkedPortLog(int row, int port);
    // Asks, then, for a written pool, sends the command file (after
    // deleting the pool's topology file when starting). A failure to write
    // the command file passes on.
    void AutoSearch(int row, TSearch search);

private:
    // The row's Id when it may name a controller file; else empty.
    QString safeId(int row) const;
    QString parameterText(int row, const QString& name) const;

    TTypedListEditor& m_editor;
    TV730Config& m_config;
    TQuestion m_question;
    TPlcIIPopup m_popup;
};
