#pragma once

#include "DateUtils.h"
#include "WQDataList.h"
#include "WQTagInfoList.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <map>
#include <vector>

class TV730Config;

// What the archive frame shows, without widgets: measurement rows against
// the distinct stamps of their values, and event lines in time order, read
// from the day archives of a period. Grid coordinates count the header row
// and the caption column as 0.

struct TTagRow
{
    qint32 TagId = 0;
    int ImageIndex = -1;
    QString Caption;
    int CaptionWidth = 0;
    QString DeviceCaption;
};

struct TTimeColumn
{
    qint64 Stamp = 0;
    int Count = 0;
};

struct TArchEventLine
{
    const TWQDataItem* Item = nullptr;
    QString Stamp;
    QString Device;
    QString Text;
    int State = 0;
    int ImageIndex = -1;
};

// A rectangle of value cells, inclusive.
struct TCellRange
{
    int Left = 1;
    int Top = 1;
    int Right = 0;
    int Bottom = 0;
};

class TArchViewData
{
public:
    // Asked when a day fails to load: true retries it.
    using TRetryQuestion = std::function<bool(std::exception& error, const QString& context)>;
    // Pixel width of a caption in the grid font.
    using TTextWidth = std::function<int(const QString& text)>;

    explicit TArchViewData(TV730Config& config);
    TArchViewData(const TArchViewData&) = delete;
    TArchViewData& operator=(const TArchViewData&) = delete;

    void SetRetryQuestion(TRetryQuestion ask) { m_askRetry = std::move(ask); }
    void SetTextWidth(TTextWidth width) { m_textWidth = std::move(width); }
    // Called after every layout (not while a bulk change runs).
    void SetLayoutChanged(std::function<void()> changed) { m_layoutChanged = std::move(changed); }

    TV730Config& Config() { return m_config; }
    TWQDataList& Data() { return m_data; }

    void AddSignal(const TWQTagInfo& record);
    void RemoveSignal(const TWQTagInfo& record);
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return m_updating > 0; }

    void SetPeriod(TDateTime to, TDateTime from);
    // True once every day of the period was read; false when the user gave
    // up on a day.
    bool Reload(bool reloadAll, bool force);

    void ClearGrid();
    void ClearSelection();
    void ClearData();
    void Reset();

    // The completeness window fills rows, columns and items itself.
    void SetCompletenessMode(bool on) { m_completeness = on; }
    bool CompletenessMode() const { return m_completeness; }
    void AddRow(const TTagRow& row);
    void AddTimeColumn(qint64 stamp);
    void AddItem(const TWQDataItem& item);

    qint64 StartStamp() const { return m_startStamp; }
    qint64 EndStamp() const { return m_endStamp; }
    TDateTime FirstDay() const { return m_firstDay; }
    TDateTime EndDay() const { return m_endDay; }
    const QStringList& LoadedDays() const { return m_loadedDays; }

    // With the header row and caption column.
    int ColumnCount() const { return static_cast<int>(m_columns.size()) + 1; }
    int RowCount() const { return static_cast<int>(m_rows.size()) + 1; }
    const std::vector<TTagRow>& Rows() const { return m_rows; }
    const std::vector<TTimeColumn>& Columns() const { return m_columns; }
    const std::vector<TArchEventLine>& Events() const { return m_events; }
    int CaptionColumnWidth() const { return m_captionWidth; }
    bool GridVisible() const { return !m_rows.empty(); }
    bool EventsVisible() const { return !m_eventSignals.empty(); }

    bool GetCellValue(int column, int row, QString& text, int& status);
    bool GetCellStatus(int column, int row, int& status);
    const TWQDataItem* CellItem(int column, int row);
    // "DD.MM.YY\nhh:nn:ss\nffffff".
    static QString FormatStampHeader(qint64 stamp);
    // The line (0 to 2) of a column's header; the caption column has none.
    QString HeaderLine(int column, int line) const;
    // The shown text of a cell, header and caption included.
    QString CellText(int column, int row);
    // The hint of a value cell; empty without an item.
    QString CellHint(int column, int row);

    TCellRange AllValueCells() const { return {1, 1, ColumnCount() - 1, RowCount() - 1}; }
    QString CopyText(const TCellRange& range, bool withHeaders);
    // The fixed-width table of the text file, lines ended by CR LF.
    QString TableText();
    // Windows-1251, atomically; raises EVX730Excetion on failure.
    void SaveAsText(const QString& fileName);
    // The first row whose device caption holds the text; -1 when none.
    int FindDeviceRow(const QString& text) const;

    // The word of saved file names ("Просмотр-данных").
    void SetFileWord(const QString& word) { m_fileWord = word; }
    QString SuggestedFileName(const QString& extension);

private:
    void addRowStamps(qint32 tagId, int delta);
    void addColumnStamp(qint64 stamp, int delta);
    void addEventRows(const TWQTagInfo& record);
    void removeEventRows(qint32 tagId);
    void rebuildColumns();
    void rebuildEvents();
    void updateLayout();
    bool loadDay(TDateTime day);
    int captionWidth(const QString& caption) const;

    TV730Config& m_config;
    TWQDataList m_data;
    QStringList m_loadedDays;
    qint64 m_startStamp = 0;
    qint64 m_endStamp = 0;
    TDateTime m_firstDay;
    TDateTime m_endDay;
    std::vector<TTagRow> m_rows;
    std::vector<TTimeColumn> m_columns;
    std::map<QString, TWQTagInfo> m_eventSignals;
    std::vector<TArchEventLine> m_events;
    int m_captionWidth = 0;
    int m_updating = 0;
    bool m_completeness = false;
    QString m_fileWord;
    TRetryQuestion m_askRetry;
    TTextWidth m_textWidth;
    std::function<void()> m_layoutChanged;
};

// Characters that may not stand in a file name ("/", "\", ":", "*", "?",
// '"', "<", ">", "|" and control characters) become "_".
QString SafeFileNamePart(const QString& text);

// The texts of an archived value's status bits, one line: "Статус: 0x" and
// the status in upper-case hexadecimal.
void MVKStatusToStringList(int kind, QStringList& list, int reserved1, int reserved2, qint32 status, int reserved3);
