/*
 * Joins the chosen signals with the archive items of a period into a grid of measurements by stamp
 * and a list of events in order of time. SetPeriod() sets the bounds and runs Reload(), which
 * reads the days not yet loaded and rebuilds columns and events; adding or removing a signal works
 * on the items already loaded. Rows stay sorted by tag id and columns by stamp, as the binary
 * searches need. Changes are announced through one layout callback, held back between
 * BeginUpdate() and EndUpdate().
 */
#include "ArchViewData.h"

#include "Cp1251.h"
#include "FloatFormat.h"
#include "Globalv.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "WQTagValues.h"

#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {

bool isMeasurement(int typeIndex)
{
    return typeIndex == kTagTypeAI || typeIndex == kTagTypeAO;
}

// Takes every type number between the two constants, so a type placed between them counts as an
// event too.
bool isEvent(int typeIndex)
{
    return typeIndex >= kTagTypeDI && typeIndex <= kTagTypeEVD;
}

// Within one century the text sorts as the days do, which the sorted list of loaded days relies
// on.
QString dayText(TDateTime day)
{
    return day.Date().toString(QStringLiteral("yyMMdd"));
}

QString fixedWidth(const QString& text, int width)
{
    return text.left(width).leftJustified(width, u' ');
}

constexpr int kSavedCellWidth = 10;

} // namespace

TArchViewData::TArchViewData(TV730Config& config) : m_config(config) {}

// In pixels. Without a measuring function each character counts as 8, so 10 characters give 80 +
// 20 = 100.
int TArchViewData::captionWidth(const QString& caption) const
{
    return (m_textWidth ? m_textWidth(caption) : static_cast<int>(caption.size()) * 8) + 20;
}

// Measurements become grid rows, known by their tag id; events are kept by full name and become
// lines of the list. Other types and repeated signals are ignored.
void TArchViewData::AddSignal(const TWQTagInfo& record)
{
    if (isMeasurement(record.TypeIndex)) {
        QString caption = record.DeviceCaption() + u'.' + TagInfoDescription(record);
        const QString unit = TagInfoUnitText(record, 0);
        if (!unit.isEmpty())
            caption += u'.' + unit;
        AddRow({record.TagID, TagInfoImageIndex(record), caption, 0, record.DeviceCaption()});
        return;
    }
    if (!isEvent(record.TypeIndex) || m_eventSignals.count(record.FullName))
        return;
    m_eventSignals.emplace(record.FullName, record);
    addEventRows(record);
    updateLayout();
}

void TArchViewData::AddRow(const TTagRow& row)
{
    // The search gives both the possible duplicate and the place that keeps the rows sorted.
    auto at = std::lower_bound(m_rows.begin(), m_rows.end(), row.TagId,
                               [](const TTagRow& r, qint32 id) { return r.TagId < id; });
    if (at != m_rows.end() && at->TagId == row.TagId)
        return;
    TTagRow added = row;
    added.CaptionWidth = captionWidth(row.Caption);
    m_captionWidth = std::max(m_captionWidth, added.CaptionWidth);
    m_rows.insert(at, added);
    // In completeness mode a new row adds no columns from its items.
    if (!m_completeness)
        addRowStamps(row.TagId, 1);
    updateLayout();
}

void TArchViewData::RemoveSignal(const TWQTagInfo& record)
{
    if (isMeasurement(record.TypeIndex)) {
        auto at = std::find_if(m_rows.begin(), m_rows.end(), [&](const TTagRow& r) { return r.TagId == record.TagID; });
        if (at == m_rows.end())
            return;
        // The row gives its stamps back before it is erased, so columns that no other row uses
        // disappear with it.
        addRowStamps(record.TagID, -1);
        m_rows.erase(at);
        updateLayout();
        return;
    }
    if (!isEvent(record.TypeIndex) || !m_eventSignals.erase(record.FullName))
        return;
    removeEventRows(record.TagID);
    updateLayout();
}

// Counts the stamps of one tag into the columns with a delta of 1 and out of them with -1. The
// walk relies on the items lying together by tag and rising by stamp, so another tag or a stamp
// past the end stops it. The period excludes its start and includes its end.
void TArchViewData::addRowStamps(qint32 tagId, int delta)
{
    int position = -1;
    if (!m_data.FindItem(tagId, position, kAnyStamp))
        return;
    for (; position < m_data.Count(); ++position) {
        const TWQDataItem* item = m_data.GetItem(position);
        if (item->TagId != tagId || item->Stamp > m_endStamp)
            break;
        if (item->Stamp > m_startStamp)
            addColumnStamp(item->Stamp, delta);
    }
}

void TArchViewData::addColumnStamp(qint64 stamp, int delta)
{
    auto at = std::lower_bound(m_columns.begin(), m_columns.end(), stamp,
                               [](const TTimeColumn& c, qint64 s) { return c.Stamp < s; });
    if (at == m_columns.end() || at->Stamp != stamp) {
        // Taking away a stamp that has no column changes nothing.
        if (delta <= 0)
            return;
        at = m_columns.insert(at, {stamp, 0});
    }
    // Count tells how many row items use the stamp. If two rows share one, removing the first row
    // leaves 1 and the column stays; removing the second leaves 0 and the column goes.
    at->Count += delta;
    if (at->Count <= 0)
        m_columns.erase(at);
}

// Makes a column without looking for items at that stamp. A stamp that is already there keeps its
// count.
void TArchViewData::AddTimeColumn(qint64 stamp)
{
    auto at = std::lower_bound(m_columns.begin(), m_columns.end(), stamp,
                               [](const TTimeColumn& c, qint64 s) { return c.Stamp < s; });
    if (at == m_columns.end() || at->Stamp != stamp)
        m_columns.insert(at, {stamp, 1});
}

void TArchViewData::AddItem(const TWQDataItem& item)
{
    m_data.Add(item);
}

void TArchViewData::addEventRows(const TWQTagInfo& record)
{
    int position = -1;
    if (!m_data.FindItem(record.TagID, position, kAnyStamp))
        return;
    for (; position < m_data.Count(); ++position) {
        const TWQDataItem* item = m_data.GetItem(position);
        if (item->TagId != record.TagID || item->Stamp > m_endStamp)
            break;
        if (item->Stamp <= m_startStamp)
            continue;
        TArchEventLine line;
        // Points into m_data and owns nothing, so the event lines are cleared before m_data is,
        // and built again after days are loaded.
        line.Item = item;
        line.Stamp = UnixMicroToTextMicro(item->Stamp);
        line.Device = record.DeviceCaption();
        FormatTagValue(record, *item, line.State, line.Text);
        // For DI and DO the value alone wouldn't tell what was set, so the description goes before
        // it.
        if (record.TypeIndex == kTagTypeDI || record.TypeIndex == kTagTypeDO)
            line.Text = TagInfoDescription(record) + QStringLiteral(": Установлено \"") + line.Text + u'"';
        line.ImageIndex = TagInfoImageIndex(record);
        // Inserts behind lines with an equal stamp, so events of one moment keep the order in
        // which they were added.
        auto at = std::upper_bound(m_events.begin(), m_events.end(), item->Stamp,
                                   [](qint64 s, const TArchEventLine& l) { return s < l.Item->Stamp; });
        m_events.insert(at, std::move(line));
    }
}

void TArchViewData::removeEventRows(qint32 tagId)
{
    std::erase_if(m_events, [tagId](const TArchEventLine& l) { return l.Item->TagId == tagId; });
}

void TArchViewData::BeginUpdate()
{
    ++m_updating;
}

// Calls may nest: with two BeginUpdate() calls only the second EndUpdate() sends the notice. An
// EndUpdate() without its BeginUpdate() does nothing.
void TArchViewData::EndUpdate()
{
    if (m_updating > 0 && --m_updating == 0)
        updateLayout();
}

void TArchViewData::updateLayout()
{
    if (m_updating == 0 && m_layoutChanged)
        m_layoutChanged();
}

void TArchViewData::SetPeriod(TDateTime to, TDateTime from)
{
    // The two bounds may come in either order.
    const TDateTime start = std::min(to, from);
    const TDateTime end = std::max(to, from);
    const qint64 startStamp = DateTimeToUnixMicro(start);
    const qint64 endStamp = DateTimeToUnixMicro(end);
    const bool changed = startStamp != m_startStamp || endStamp != m_endStamp;
    m_startStamp = startStamp;
    m_endStamp = endStamp;
    m_firstDay = TDateTime(std::trunc(start.Value()));
    // m_endDay is the first day not read. An end on the 10th at 15:00 gives the 11th, so the 10th
    // is still read; an end that falls on tomorrow gives tomorrow itself, so reading stops after
    // today.
    const double tomorrow = std::trunc(TDateTime::Now().Value()) + 1;
    const double endDay = std::trunc(end.Value());
    m_endDay = TDateTime(endDay == tomorrow ? endDay : endDay + 1);
    // A changed period forces a rebuild even when all its days are loaded, for other items now
    // fall inside the bounds.
    Reload(false, changed);
}

// Repeats the load until it succeeds or the user declines. An abort by the user goes on to the
// caller without the question, and with no question function set the first failure is final.
bool TArchViewData::loadDay(TDateTime day)
{
    for (;;) {
        try {
            m_data.Load(m_config, false, day);
            return true;
        } catch (const EVX730AbortUserExcetion&) {
            throw;
        } catch (EVX730Excetion& error) {
            const QString context = QStringLiteral("Не удалось загрузить архив за ") + DateToDottedText(day)
                                    + QStringLiteral(". Повторить попытку?");
            if (!m_askRetry || !m_askRetry(error, context))
                return false;
        }
    }
}

// Returns false when a day was given up. The days after it aren't tried, and it isn't noted as
// loaded, so the next call tries it again.
bool TArchViewData::Reload(bool reloadAll, bool force)
{
    bool loadedNew = false;
    bool complete = true;
    for (;;) {
        for (double day = m_firstDay.Value(); day < m_endDay.Value(); day += 1) {
            const QString text = dayText(TDateTime(day));
            if (m_loadedDays.contains(text))
                continue;
            // A day still to be read cancels the full reload, which is thus done only when the
            // whole period was already loaded.
            reloadAll = false;
            // The items read so far stay even when the day fails.
            loadedNew = true;
            if (!loadDay(TDateTime(day))) {
                complete = false;
                break;
            }
            m_loadedDays.insert(std::lower_bound(m_loadedDays.begin(), m_loadedDays.end(), text), text);
        }
        // At most two passes: if the first finds every day loaded and reloadAll is set, all is
        // cleared and the second pass reads the days again, then stops here.
        if (!complete || !reloadAll)
            break;
        // Nothing was new: the days are read again, for today's file grows.
        reloadAll = false;
        m_loadedDays.clear();
        m_events.clear();
        m_data.Clear();
        loadedNew = true;
    }
    if (loadedNew || force) {
        rebuildColumns();
        rebuildEvents();
        updateLayout();
    }
    return complete;
}

void TArchViewData::rebuildColumns()
{
    m_columns.clear();
    for (const TTagRow& row : m_rows)
        addRowStamps(row.TagId, 1);
}

void TArchViewData::rebuildEvents()
{
    m_events.clear();
    for (const auto& [name, record] : m_eventSignals)
        addEventRows(record);
}

// Drops the event lines only; rows and columns stay.
void TArchViewData::ClearGrid()
{
    m_events.clear();
}

// The loaded days and their items stay, so signals chosen next are filled without reading the
// archive again.
void TArchViewData::ClearSelection()
{
    ClearGrid();
    m_eventSignals.clear();
    m_columns.clear();
    m_rows.clear();
    m_captionWidth = 0;
}

void TArchViewData::ClearData()
{
    ClearSelection();
    // The list of days and the items must go together: a day left in the list would be skipped by
    // Reload() although its items are gone.
    m_loadedDays.clear();
    m_data.Clear();
}

void TArchViewData::Reset()
{
    ClearGrid();
    ClearData();
    // The clearing methods above send no notice themselves, so it is sent here once.
    updateLayout();
}

// Null for the header row, the caption column, a cell outside the grid and a stamp at which the
// row's tag has no item.
const TWQDataItem* TArchViewData::CellItem(int column, int row)
{
    if (column < 1 || row < 1 || column >= ColumnCount() || row >= RowCount())
        return nullptr;
    int position = -1;
    return m_data.FindItem(m_rows[row - 1].TagId, position, m_columns[column - 1].Stamp);
}

// On false the text is empty and the status 0, so callers that only print may ignore the result.
bool TArchViewData::GetCellValue(int column, int row, QString& text, int& status)
{
    text.clear();
    status = 0;
    const TWQDataItem* item = CellItem(column, row);
    if (!item)
        return false;
    text = FloatToDisplayText(item->Value);
    status = item->Status;
    return true;
}

bool TArchViewData::GetCellStatus(int column, int row, int& status)
{
    QString text;
    return GetCellValue(column, row, text, status) && !text.isEmpty();
}

// Turns "10.05.2024 12:34:56.789012" into the lines "10.05.24", "12:34:56" and "789012". The point
// is searched for after the blank, so those of the date aren't touched. A text without a blank is
// returned whole.
QString TArchViewData::FormatStampHeader(qint64 stamp)
{
    QString text = UnixMicroToTextMicro(stamp);
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 0)
        return text;
    text[blank] = u'\n';
    const qsizetype point = text.indexOf(u'.', blank);
    if (point >= 0)
        text[point] = u'\n';
    // "dd.mm.yyyy": the century goes.
    return text.remove(6, 2);
}

QString TArchViewData::HeaderLine(int column, int line) const
{
    if (column < 1 || column >= ColumnCount())
        return {};
    // value() gives an empty text when the header has fewer lines than asked for.
    return FormatStampHeader(m_columns[column - 1].Stamp).split(u'\n').value(line);
}

QString TArchViewData::CellText(int column, int row)
{
    if (row == 0) {
        if (column == 0)
            return m_completeness ? QStringLiteral("Устройства") : QStringLiteral("Измерение");
        return column < ColumnCount() ? FormatStampHeader(m_columns[column - 1].Stamp) : QString();
    }
    if (column == 0)
        return row < RowCount() ? m_rows[row - 1].Caption : QString();
    QString text;
    int status = 0;
    GetCellValue(column, row, text, status);
    // The percent sign is added for display only; copying and saving read GetCellValue() and get
    // the bare value.
    if (m_completeness && !text.isEmpty())
        text += u'%';
    return text;
}

QString TArchViewData::CellHint(int column, int row)
{
    if (m_completeness)
        return {};
    const TWQDataItem* item = CellItem(column, row);
    if (!item)
        return {};
    QString hint;
    if (ExclusiveMode && item->Day != 0)
        hint = QStringLiteral("Архив ") + DateToDottedText(TDateTime(item->Day)) + QStringLiteral("; зап №")
               + QString::number(item->Order);
    if (item->Status != 0) {
        QStringList texts;
        MVKStatusToStringList(12, texts, 0, 0, item->Status, 0);
        const QString statusText = texts.join(u'\n').trimmed();
        // A blank line parts the record's origin from its status.
        hint = hint.isEmpty() ? statusText : hint + QStringLiteral("\n\n") + statusText;
    }
    return hint;
}

// Builds tab-separated lines, as spreadsheets take them. The range must start at row and column 1
// or later, since row 0 has no element in m_rows.
QString TArchViewData::CopyText(const TCellRange& range, bool withHeaders)
{
    QString text;
    if (withHeaders)
        for (int line = 0; line < 3; ++line) {
            // The tab before the first stamp leaves the place above the captions empty.
            for (int column = range.Left; column <= range.Right; ++column)
                text += u'\t' + HeaderLine(column, line);
            text += u'\n';
        }
    for (int row = range.Top; row <= range.Bottom; ++row) {
        QStringList cells;
        if (withHeaders)
            cells << (row < RowCount() ? m_rows[row - 1].Caption : QString());
        for (int column = range.Left; column <= range.Right; ++column) {
            QString value;
            int status = 0;
            GetCellValue(column, row, value, status);
            cells << value;
        }
        text += cells.join(u'\t') + u'\n';
    }
    return text;
}

QString TArchViewData::TableText()
{
    // Counted in characters for the text file, unlike m_captionWidth, which is in pixels.
    qsizetype captionWidth = 0;
    for (const TTagRow& row : m_rows)
        captionWidth = std::max(captionWidth, row.Caption.size());
    QString text;
    for (int line = 0; line < 3; ++line) {
        text += QString(captionWidth, u' ') + u'|';
        for (int column = 1; column < ColumnCount(); ++column)
            text += fixedWidth(HeaderLine(column, line), kSavedCellWidth) + u'|';
        text += QStringLiteral("\r\n");
    }
    for (int row = 1; row < RowCount(); ++row) {
        text += m_rows[row - 1].Caption.leftJustified(captionWidth, u' ') + u'|';
        for (int column = 1; column < ColumnCount(); ++column) {
            QString value;
            int status = 0;
            GetCellValue(column, row, value, status);
            // Cut or padded to exactly ten characters, so the bars line up in a fixed-width font.
            text += fixedWidth(value, kSavedCellWidth) + u'|';
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

void TArchViewData::SaveAsText(const QString& fileName)
{
    // The text is written in code page 1251. A failure before commit() leaves an existing file
    // untouched.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(Encode1251(TableText())) < 0 || !file.commit())
        throw EVX730Excetion(QStringLiteral("Не удалось записать файл %1.").arg(fileName));
}

// Returns a grid row, so the first element gives 1, and -1 when none matches. An empty text is
// contained in every caption and finds the first row.
int TArchViewData::FindDeviceRow(const QString& text) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].DeviceCaption.contains(text, Qt::CaseSensitive))
            return static_cast<int>(i) + 1;
    return -1;
}

// Gives names such as "2024-05-10--Name-123-Данные.txt"; the extension must bring its own dot. The
// two device texts are cleaned, as they may hold characters a file name can't.
QString TArchViewData::SuggestedFileName(const QString& extension)
{
    const QString word = m_fileWord.isEmpty() ? QStringLiteral("Данные") : m_fileWord;
    return TDateTime::Now().Date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("--")
           + SafeFileNamePart(m_config.GetSelfDescription()) + u'-' + SafeFileNamePart(m_config.GetSerialNumber())
           + u'-' + word + extension;
}

// Replaces control characters and those Windows forbids in file names, one for one: "A/B:1"
// becomes "A_B_1".
QString SafeFileNamePart(const QString& text)
{
    QString safe = text;
    for (QChar& c : safe)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    return safe;
}

void MVKStatusToStringList(int kind, QStringList& list, int reserved1, int reserved2, qint32 status, int reserved3)
{
    // Only the raw status is known on this platform; the arguments of the
    // bit-text tables are kept for the callers' sake.
    Q_UNUSED(kind);
    Q_UNUSED(reserved1);
    Q_UNUSED(reserved2);
    Q_UNUSED(reserved3);
    // The cast shows a negative status by its bits: -1 gives 0xFFFFFFFF, and 26 gives 0x1A.
    list << QStringLiteral("Статус: 0x") + QString::number(static_cast<quint32>(status), 16).toUpper();
}
