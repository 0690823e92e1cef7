#pragma once

#include "Global.h"
#include "ProjectLib.h"

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TMainMenuModel;

// The C++ face of one plug-in's table. Every call is guarded: nothing a
// plug-in raises comes back. The destructor is the table's Release.
class TProjectLibAdapter final : public IProjectLib
{
public:
    // The table must have passed IsUsableTable.
    explicit TProjectLibAdapter(TProjectLib* table) : m_table(table) {}
    ~TProjectLibAdapter() override;
    TProjectLibAdapter(const TProjectLibAdapter&) = delete;
    TProjectLibAdapter& operator=(const TProjectLibAdapter&) = delete;

    // Empty when the table can be used, else why not.
    static QString TableFault(const TProjectLib* table);

    void Notify(int code, void* data) override;
    int CanClose() override;
    void GetVisualDescriptions(QList<TVisualDescription>& list) override;
    int Execute(qint32 toolId) override;

private:
    TProjectLib* m_table;
};

// One loaded plug-in and its tools: three arrays of equal length in the
// order the plug-in gave its tools.
struct TLibraryElement
{
    std::unique_ptr<IProjectLib> Lib;
    QList<int> Indexes;  // the tools' indexes among all plug-in tools
    QList<qint32> Ids;
    QStringList Captions;
};

// The main window's host of device plug-ins: it finds and loads them,
// registers their tools in "Инструменты", routes a tool's click, notifies
// them and asks them at closing. It is the TProjectLibHost the plug-ins
// receive.
//
// Only the installation folder's "Device" is searched (never the program
// folder that --home moves), regular files only, by absolute path; a
// world-writable folder or file is refused, since whoever can write it could
// run code in the program.
class TPluginHost
{
public:
    using TLog = std::function<void(const QString& text)>;
    using TEnableMainForm = std::function<void(bool enabled)>;

    // The value GetValue(2) points at.
    static const qint32 PluginHostValue;

    // settingsFile: what GetValue(0) gives.
    TPluginHost(const QString& settingsFile, TLog log, TEnableMainForm enableMainForm);
    ~TPluginHost();
    TPluginHost(const TPluginHost&) = delete;
    TPluginHost& operator=(const TPluginHost&) = delete;

    // The menu that receives the tools; null: tools are only recorded.
    void SetMenuModel(TMainMenuModel* model) { m_menu = model; }

    // Loads every "*.so" of the folder in name order; each file that cannot
    // become a plug-in is skipped and logged with the reason.
    void LoadFolder(const QString& folder);
    // InstallFolder() + "Device".
    static QString PluginFolder();
    // Registers a plug-in: its tools join the menu, it joins PluginList.
    void Register(std::unique_ptr<IProjectLib> lib);

    const std::vector<TLibraryElement>& PluginList() const { return m_plugins; }
    qsizetype Count() const { return qsizetype(m_plugins.size()); }
    // Runs the tool of that index; false when no plug-in owns it.
    bool ToolClick(int index);
    // Sends the code to every plug-in in list order.
    void NotifyAll(int code);
    // Asks in list order; each that agrees is released and leaves the list.
    // False at the first refusal: that plug-in is asked first next time.
    bool AskClose();
    // Releases all that are left.
    void ReleaseAll() { m_plugins.clear(); }

    // The table handed to ProjectLibInit.
    TProjectLibHost* Table() { return &m_block.Table; }

private:
    // The table first, so that a table's address leads back to its host.
    struct TBlock
    {
        TProjectLibHost Table;
        TPluginHost* Host;
    };
    static TPluginHost* fromTable(TProjectLibHost* table);
    static int32_t getValue(TProjectLibHost* table, int32_t index, void** value) noexcept;
    static int32_t enableMainForm(TProjectLibHost* table, int32_t value) noexcept;

    // Empty when the file may be loaded, else why not.
    static QString refusal(const QString& file);
    void loadFile(const QString& file);
    static QIcon toolIcon(const TVisualDescription& description);

    TBlock m_block;
    QByteArray m_settingsFile;
    TLog m_log;
    TEnableMainForm m_enableMainForm;
    TMainMenuModel* m_menu = nullptr;
    std::vector<TLibraryElement> m_plugins;
    int m_nextIndex = 0;
};
