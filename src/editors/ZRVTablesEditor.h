#pragma once

#include "ZRVSettingsEditor.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// What a letter of a table's layout text makes of its field and column.
enum class TZRVFieldKind
{
    Boolean,   // B: a check box
    Date,      // D
    Time,      // T
    DateText,  // V: a date-time as plain text
    Image,     // I: an integer shown as the text of its item
    Integer,   // N
    Button,    // K: text with a button
    Pick,      // P
    Text,      // S
    Memo,      // M
};

struct TZRVColumn
{
    QString Caption;
    int Width = 0;  // 0: the grid's own width
    bool Visible = true;
    TZRVFieldKind Kind = TZRVFieldKind::Text;
    bool Editable = false;  // an upper-case letter
};

// One of the three tables: channels, devices, links to the centre.
struct TZRVTableLayout
{
    QString Caption;
    QString Letters;
    QList<TZRVColumn> Columns;
    QList<int> Commands;  // the offered commands, by number
};

// The kind of the field that a layout letter makes; false for another letter.
bool ZRVFieldKind(QChar letter, TZRVFieldKind& kind);
// The table of the folder (kFolderLinks, kFolderDevices, kFolderExports);
// raises EVX730Excetion for another folder.
const TZRVTableLayout& ZRVTableLayout(int folder);
bool IsZRVTableFolder(int folder);

// The captions of the side bar's commands, numbered from 0.
const QStringList& ZRVCommandCaptions();
namespace ZRVCommand {
constexpr int Add = 0;
constexpr int Delete = 1;
constexpr int Properties = 2;
constexpr int Setup = 3;
} // namespace ZRVCommand

// The logic of a ZRV table window: fills its rows from the program-wide
// records, runs its side-bar commands, reads and writes the configuration
// through MainFormProtocol. Commands are ignored while the main window runs
// an operation or its 1-second auto-query, or while a read or write of this
// table runs.
class TZRVTablesEditor
{
public:
    enum class TReadResult
    {
        Filled,
        Failed,   // the controller answered false: the window closes
        Ignored,  // a read or write of this table is running
    };

    // Opens the settings or the interface converter for the window.
    struct TOpeners
    {
        std::function<void(const TZRVSettingsRequest& request)> Settings;
        std::function<void(int exportNumber)> Converter;
    };

    // Raises EVX730Excetion for a folder that has no table.
    explicit TZRVTablesEditor(int folder);

    int Folder() const { return m_folder; }
    const TZRVTableLayout& Layout() const { return *m_layout; }
    TOpeners& Openers() { return m_openers; }
    // The clock of new ids; the system clock unless a test sets another.
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // ReadConfiguration, then Fill. A raised error passes on and leaves the
    // rows as they were.
    TReadResult Read();
    // WriteConfiguration; a false answer raises EVX730Excetion "Не удалось
    // записать изменения". False when ignored.
    bool Write();
    bool Busy() const { return m_busy; }
    // Changes made since the last read or write.
    bool Modified() const { return m_modified; }
    void SetModified() { m_modified = true; }

    // The rows again from the records, in ascending number; stamps the time.
    void Fill();
    int RowCount() const { return int(m_rows.size()); }
    // Field n (from 0) of the row: a number or a text.
    QVariant Field(int row, int column) const;
    // What the grid shows in the cell: an image column shows its item's text.
    QString DisplayText(int row, int column) const;
    QDateTime FillTime() const { return m_fillTime; }

    bool CommandsAllowed() const;
    // Runs the command for the current row (-1 for none). Returns the row to
    // make current afterwards (the current one for a command ignored), or -1.
    // Raises for a refused deletion.
    int Execute(int command, int currentRow);
    // The double click of the centre-link table: its converter.
    void OpenRow(int row);

private:
    int newChannel();
    int newDevice();  // its number
    void deleteRow(int row);
    void properties(int row);
    void setup(int row);
    QString newId(int number, int folder) const;
    int rowOf(int number) const;

    int m_folder;
    const TZRVTableLayout* m_layout;
    TOpeners m_openers;
    std::function<QDateTime()> m_clock;
    QList<QVariantList> m_rows;
    QDateTime m_fillTime;
    bool m_busy = false;
    bool m_modified = false;
};
