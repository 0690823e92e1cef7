#pragma once

#include "ColumnFillers.h"
#include "DateUtils.h"
#include "V730PlcStatistics.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TV730Config;

// The columns of the modem statistics list; attributes of a row name these
// indexes.
enum TPlcStatsColumn : int {
    colImage = 0,
    colIdx,
    colBS,
    colRS,
    colParent,
    colName,
    colType,
    colSerial,
    colNetAddress,
    colStats,
    colDate,
    colDateTags,
    colAge,
    colRetrLvl,
    colAttributes,
    colMdmType,
    colCT,
    colLink,
    colRxPackets,
    colTxPackets,
    kPlcStatsColumnCount
};

// The caption of a column; empty for the columns without one.
QString PlcStatsColumnCaption(int column);

// One row of the list: the texts of its cells, its state image and the node
// it shows.
struct TPlcStatsRow
{
    std::array<QString, kPlcStatsColumnCount> Cells;
    int Image = 0;
    TPlcNode* Node = nullptr;
    TPlcStatsRow* Parent = nullptr;
    std::vector<std::unique_ptr<TPlcStatsRow>> Children;

    const QString& Attributes() const { return Cells[colAttributes]; }
};

// The look a row's text attributes give one cell: entries "b3" bold, "i6"
// italic, "u2" underline, "c11_255" the cell's colour (a settings-file
// colour number, red in the low byte), any other letter strike-out; an entry
// shorter than two characters ends the list.
struct TPlcCellStyle
{
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    std::optional<quint32> Color;
};
TPlcCellStyle PlcCellStyle(const QString& attributes, int column);

// The digits "netaddress" takes from a meter's address: the last three as a
// number, or the last two when those three make 240 or more; none when they
// do not read.
std::optional<int> NetAddressFromAddress(const QString& address);

// What the popup menu shows for the selected rows.
struct TPlcPopupState
{
    bool CanAdd = false;
    qint64 Received = 0;
    qint64 Sent = 0;
};

// What a cell exports before its own text, and its font.
struct TPlcExportCell
{
    QString Leading;
    TPlcCellStyle Style;
};

// The result of adding auto-detected meters, told in a box "Добавление
// счётчиков".
struct TPlcAddResult
{
    int Added = 0;
    QString Text;
    bool Error = false;
};

// The logic of the window "Статистика модемов": fetching the pools' reports
// and the day archives, merging them, comparing them with the configuration
// and building the rows, without widgets.
class TPlcStatisicsLogic
{
public:
    // Shows a failure with its context (the window passes it to
    // ShowV730Error).
    using TErrorReporter = std::function<void(std::exception& error, const QString& context)>;

    explicit TPlcStatisicsLogic(TV730Config& config);
    ~TPlcStatisicsLogic();
    TPlcStatisicsLogic(const TPlcStatisicsLogic&) = delete;
    TPlcStatisicsLogic& operator=(const TPlcStatisicsLogic&) = delete;

    void SetErrorReporter(TErrorReporter reporter) { m_reportError = std::move(reporter); }

    TPlcStatsTable& Table() { return m_table; }
    const std::vector<std::unique_ptr<TPlcStatsRow>>& Rows() const { return m_rows; }
    // Every row, depth first.
    std::vector<TPlcStatsRow*> AllRows() const;
    const QStringList& ReportFiles() const { return m_files; }
    const QString& LocalFolder() const { return m_localFolder; }

    // The period of the archive mode.
    TDateTime PeriodFrom;
    TDateTime PeriodTo;
    // "Дерево": rows under their parents.
    bool TreeView = true;

    const QString& DeviceNameText() const { return m_deviceName; }
    const QString& UpdateTimeText() const { return m_updateTime; }
    QString TotalText() const;
    QString OkText() const;
    QString CfgText() const;
    QString TableText() const;
    QString DoubleText() const;
    bool AnyLifeTime() const { return m_anyLifeTime; }
    bool AnyRetranslationLevel() const { return m_anyRetranslation; }
    // The description of a device type code for "Тип".
    QString TypeDescription(const QString& code) const { return m_types.DescriptionOf(code); }
    const TImageColumnItems& TypeItems() const { return m_types; }
    int View() const { return m_view; }

    void ClearStatistics();
    // Current values: the pools' files of the command folder and of its
    // "PlcStat/". False when the fetch failed (shown already).
    bool FetchCurrentReports();
    // Merges the fetched files; a file that fails is shown with "Ошибка
    // чтения" and the next one follows.
    void LoadReportFiles();
    // Merges one local report file (wrapped in "<b>" ... "</b>"); raises on a
    // numeric attribute that does not read.
    void LoadReportFile(const QString& path);
    // Each day of the period up to today; a day that fails is shown with
    // "Ошибка чтения".
    void LoadArchivePeriod();
    void CompareWithConfig();
    void FillTree();

    // Mode 0 from the start; false when the fetch failed and the window
    // closes.
    bool LoadCurrent();
    // The period's archives, with the current values when now lies inside
    // it, compared and listed.
    void LoadPeriod();
    // A report file the user chose.
    void LoadFile(const QString& path);

    // "Вид": 0 all, 1 problem rows (state other than 1), 2 unbound rows
    // (state 3). Nothing happens while the table is empty.
    void ChangeView(int view);
    // Resets the view to 0 without filtering (the window's own change).
    void ResetView() { m_view = 0; }
    // Rebuilds the rows, filtered again unless the view is 0.
    void ChangeTreeView(bool tree);
    void FilterTree(int view);

    // The next cell holding the text (lower-case substring) among the
    // columns, starting right of the focused cell, row by row with
    // wrapping, until back at the starting row.
    std::optional<std::pair<TPlcStatsRow*, int>> FindText(const QString& text, TPlcStatsRow* focused,
                                                          int focusedColumn, const QList<int>& columns) const;
    QString SearchText;

    TPlcPopupState PopupState(const std::vector<TPlcStatsRow*>& selected) const;
    // Adds a device per selected auto-detected row; the configuration is
    // written by the Write command.
    TPlcAddResult AddAutoDetected(const std::vector<TPlcStatsRow*>& selected);
    // The addresses of the meters' rows, one per line.
    QString CopyAddresses() const;
    TPlcExportCell ExportCellText(const TPlcStatsRow* row, int column) const;

private:
    void reportError(std::exception& error, const QString& context);
    void fetchFolder(const QString& remoteFolder, bool poolFilesOnly);
    QHash<QString, qint64> meterTimes();
    void compareDevice(class TV730TypedDynListNode& device, const QHash<QString, qint64>& times, int& matches);
    void setMatched(TPlcNode& node, TV730TypedDynListNode& device, const QHash<QString, qint64>& times);
    void linkParents();
    void countRows();
    bool rowMatches(const TPlcStatsRow& row, int view) const;
    bool filterChildren(std::vector<std::unique_ptr<TPlcStatsRow>>& rows, int view);

    TV730Config& m_config;
    TPlcStatsTable m_table;
    std::vector<std::unique_ptr<TPlcStatsRow>> m_rows;
    QStringList m_files;
    QString m_localFolder;
    QString m_deviceName;
    QString m_updateTime;
    TImageColumnItems m_types;
    TErrorReporter m_reportError;
    int m_view = 0;
    int m_configured = 0;
    int m_reported = 0;
    int m_total = 0;
    int m_matched = 0;
    int m_notAnswering = 0;
    int m_onlyConfig = 0;
    int m_onlyPool = 0;
    bool m_anyLifeTime = false;
    bool m_anyRetranslation = false;
};
