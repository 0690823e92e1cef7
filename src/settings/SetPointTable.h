#pragma once

#include "DateUtils.h"
#include "V730IniFile.h"

#include <QString>
#include <QStringList>

class QWidget;
class TTagSetTable;
class TV730Config;
class TV730CustomSubSystem;

// What the set-point window does, without its widgets: the table of the
// set-point subsystem ("SetPointList") in a tag set table, one row per set
// point (number, description, controlled analog signal, condition and
// limits), read from and written to the subsystem, exported to and imported
// from ".setpoint" files. The text is an INI text: section "#" with the
// format version, sections "1", "2", ... one per set point.
class TSetPointTable
{
public:
    static constexpr int kMaxRows = 500;
    static constexpr int kVersion = 1;
    static const QString kNoSignalText;
    static const QString kFileFilter;

    // The fields of the table.
    static const QString kSortField;        // "ResIDSort"
    static const QString kNumberField;      // "ResID"
    static const QString kDescriptionField; // "TagDescription"
    static const QString kConditionField;   // "CmpF"
    static const QString kMinField;         // "Min"
    static const QString kMaxField;         // "Max"

    // How a show ended.
    enum class TShowResult
    {
        Shown,
        // The user would not edit without the set-point program: the window
        // closes.
        Declined,
        // A newer editor's table: the grid stays as it was.
        Refused,
    };

    TSetPointTable(TTagSetTable& table, TV730Config* config);
    TSetPointTable(const TSetPointTable&) = delete;
    TSetPointTable& operator=(const TSetPointTable&) = delete;

    // Two bands, the columns, the analog-only signal choice and the text of a
    // row without a signal; rows sorted by number.
    static void BuildColumns(TTagSetTable& table);
    // "0 - Нет" ... "3 - Вне интервала (Мин, Макс)".
    static QStringList SetPointConditionItems();
    // "self\sp\i$<number>\DI": the signal the controller raises.
    static QString SetPointSignalName(const QString& number);

    void SetOwner(QWidget* owner) { m_owner = owner; }
    void SetCaption(const QString& caption) { m_caption = caption; }
    const QString& Caption() const { return m_caption; }

    TTagSetTable& Table() { return m_table; }
    TV730IniFile& Ini() { return m_ini; }
    // The version of the table shown last; Write stores only version 1.
    int Version() const { return m_version; }
    QString ControllerName() const { return m_controllerName; }
    QString SelfDescription() const { return m_selfDescription; }
    TDateTime LoadTime() const { return m_loadTime; }

    // Reads the subsystem's table and shows it for editing.
    TShowResult LoadTable();
    // The memory INI file into the grid; signals by name when editing, by
    // readable name when importing.
    TShowResult ShowSetPoints(bool importing);
    // The grid into the memory INI file: section n per row, surplus numbered
    // sections erased, other sections kept.
    void StoreSetPoints();
    // The grid into the subsystem's "SetPointList"; failures raise. Empty, or
    // why the configuration has no place for the table.
    QString ApplyToModel();
    // Applies and saves the configuration; false after the failure box, for
    // a table of a newer version, and after the box that says the rows could
    // not be stored (the rest of the configuration is saved).
    bool Write();
    // Forgets what was read and loads again.
    TShowResult Refresh();

    // In the local configuration always; otherwise whether a process of the
    // dispatcher's running list has "AgSetPoint" in its program.
    bool HasSetPointProgram();
    // One more than the largest number (non-numbers count as -1); 1 for an
    // empty table.
    int NextNumber() const;

    // A copy of the current row under the next number; false after the
    // limit's box at 500 rows.
    bool Add();
    void DeleteCurrent();
    // Asks first; true when the rows went.
    bool ClearAll();

    // "<registry name>.setpoint", made one plain file name.
    static QString ProposedFileName();
    // Asks before replacing a file; the file is written whole or not at all.
    // False when declined or after the failure box.
    bool ExportToFile(const QString& path);
    // Asks before replacing a non-empty table; a file that cannot be read
    // whole imports nothing.
    TShowResult ImportFromFile(const QString& path, bool* imported = nullptr);
    // The text of a file as imported: loaded normalised and shown with the
    // import flag (no questions about the table or the file).
    TShowResult ImportText(const QString& text);

private:
    TV730CustomSubSystem* setPointSubSystem();
    void writeRow(const QString& number, const QString& description, const QString& condition, const QString& min,
                  const QString& max, const QString& tag);
    void keepSortField();
    void writeField(const QString& section, const QString& key, const QString& text);
    int ask(const QString& caption, const QString& text, int flags) const;
    void showHeader();

    TTagSetTable& m_table;
    TV730Config* m_config;
    QWidget* m_owner = nullptr;
    QString m_caption = QStringLiteral("Уставки");
    TV730IniFile m_ini;
    int m_version = kVersion;
    QString m_controllerName;
    QString m_selfDescription;
    TDateTime m_loadTime;
};
