/*
 * Fills a sorted list with tag values read from XML reports, either the current values or the
 * archive of one day, and finds items in it by tag and time stamp. Load chooses the source by the
 * date, and both ways meet in ParseReport, which opens the local file and gives AddReport the
 * means to resolve tags and make texts. AddReport filters the records and hands the items to the
 * list only after the whole report has been read. Loading adds to what the list already holds.
 */
#include "WQDataList.h"

#include "Global.h"
#include "Globalv.h"
#include "OtherUtils.h"
#include "QVFSAdapter.h"
#include "V730Archives.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730ModelHost.h"
#include "V730TagList.h"
#include "WQDataReport.h"
#include "WQRemoteFile.h"

#include <QFile>

#include <cmath>

namespace {

const QString kCurrentValuesPath = QStringLiteral("/tmp/tags.xml");

// A missing or unreadable attribute counts as 0, so a bad code or status does not cost the record
// its value.
qint32 intAttr(const QXmlStreamAttributes& record, const char* name)
{
    bool ok = false;
    const qint32 value = record.value(QLatin1StringView(name)).trimmed().toInt(&ok);
    return ok ? value : 0;
}

qint64 stampAttr(const QXmlStreamAttributes& record, const char* name)
{
    const qint64 stamp = StampTextToUnixMicro(record.value(QLatin1StringView(name)).toString());
    // -1 is the look-up's wildcard; a stored -1 would make the order
    // inconsistent.
    return stamp == kAnyStamp ? 0 : stamp;
}

// The status pane shows the text while the object lives.
class TStatusText
{
public:
    explicit TStatusText(const QString& text)
    {
        if (MainFormUI)
            MainFormUI->ShowStatus(text);
    }
    // Clears the pane instead of bringing back an earlier text, so of two nested objects the inner
    // one also ends the outer one's message.
    ~TStatusText()
    {
        if (MainFormUI)
            MainFormUI->ShowStatus({});
    }
    TStatusText(const TStatusText&) = delete;
    TStatusText& operator=(const TStatusText&) = delete;
};

// Appends unsorted while it lives and sorts once at its end.
class TBulkAppend
{
public:
    explicit TBulkAppend(TSortedList<TWQDataItem>& list) : m_list(list) { m_list.SetAutoSort(false); }
    // Runs on an exception too, so the list is not left unsorted.
    ~TBulkAppend() { m_list.SetAutoSort(true); }
    TBulkAppend(const TBulkAppend&) = delete;
    TBulkAppend& operator=(const TBulkAppend&) = delete;

private:
    TSortedList<TWQDataItem>& m_list;
};

} // namespace

// Tags and stamps rise, but among equal stamps the newest day and the latest record come first:
// day 45001 order 3 stands before day 45000 order 9, which stands before day 45000 order 3. A Day
// of 0, which current values carry, leaves the last two keys out.
int CompareDataItems(const TWQDataItem* a, const TWQDataItem* b)
{
    if (a->TagId != b->TagId)
        return a->TagId < b->TagId ? -1 : 1;
    if (a->Stamp != kAnyStamp && b->Stamp != kAnyStamp && a->Stamp != b->Stamp)
        return a->Stamp < b->Stamp ? -1 : 1;
    if (a->Day != 0 && b->Day != 0) {
        if (a->Day != b->Day)
            return a->Day > b->Day ? -1 : 1;
        if (a->Order != b->Order)
            return a->Order > b->Order ? -1 : 1;
    }
    return 0;
}

TWQDataList::TWQDataList() : m_items(TSortedList<TWQDataItem>::DeleteDisposer(), &CompareDataItems)
{
    m_items.SetSearchItem(new TWQDataItem);
}

// Refills the list's one search item, so calls must not overlap. With kAnyStamp any item of the
// tag matches. The result still belongs to the list, and position is -1 when nothing is found.
const TWQDataItem* TWQDataList::FindItem(qint32 tagId, int& position, qint64 stamp)
{
    TWQDataItem* key = m_items.SearchItem();
    key->TagId = tagId;
    key->Stamp = stamp;
    const TWQDataItem* found = m_items.Find(nullptr);
    position = found ? m_items.GetFoundPosition(0) : -1;
    return found;
}

void TWQDataList::Add(const TWQDataItem& item)
{
    // The list deletes its items, so it gets a copy of its own.
    m_items.Add(new TWQDataItem(item));
}

bool TWQDataList::Load(TV730Config& config, bool strict, TDateTime date)
{
    if (date.Value() == 0)
        return loadCurrent(config, strict, {});
    const QString path = config.GetArchives().GetDayFile(date);
    // A day without an archive is an error only in strict mode; otherwise the call returns true
    // and adds nothing, so true does not mean that there are values.
    if (path.isEmpty()) {
        if (strict)
            throw EVX730FileNotExistsExcetion(QStringLiteral("Не найден архив за ") + DateToDottedText(date)
                                              + QStringLiteral(" г."));
        return true;
    }
    // The time of day is cut off: 45000.75 becomes day 45000.
    return ParseReport(config, path, static_cast<qint32>(std::trunc(date.Value())));
}

bool TWQDataList::LoadCurrentLines(TV730Config& config, bool strict, const TReportLineFilter& mayHold)
{
    return loadCurrent(config, strict, mayHold);
}

bool TWQDataList::loadCurrent(TV730Config& config, bool strict, const TReportLineFilter& mayHold)
{
    TStatusText status(QStringLiteral("Чтение текущих значений сигналов"));
    // Only the lenient mode asks first. Strict mode goes straight to the download and lets its
    // exception tell of a missing file.
    if (!strict && !config.GetFSAdapter().FileExists(kCurrentValuesPath, true))
        return true;
    TWQRemoteFile file(kCurrentValuesPath);
    try {
        // The file can vanish between the check above and the download, so the lenient mode has to
        // accept its absence here as well.
        file.Download();
    } catch (const EVX730FileNotExistsExcetion&) {
        if (strict)
            throw;
        return true;
    }
    if (!file.Exists())
        throw EVX730Excetion(QStringLiteral("Не удалось загрузить файл ") + kCurrentValuesPath + u'.');
    return ParseReport(config, file.LocalPath(), 0, mayHold);
}

bool TWQDataList::ParseReport(TV730Config& config, const QString& localPath, qint32 day,
                              const TReportLineFilter& mayHold)
{
    QFile file(localPath);
    if (!file.exists()) {
        ModelHost().ShowError(QStringLiteral("Ошибка"), QStringLiteral("Файл ") + localPath + QStringLiteral("отсутствует!"));
        throw EVX730Excetion(QStringLiteral("Не удалось прочитать файл %1.").arg(localPath));
    }
    if (!file.open(QIODevice::ReadOnly))
        throw EVX730Excetion(QStringLiteral("Не удалось прочитать файл %1.").arg(localPath));
    TV730TagList* tags = config.GetTagList();
    AddReport(
        file, day,
        [tags](const QString& fullName) -> std::optional<qint32> {
            // Without a tag list no name resolves, and AddReport then drops every record.
            const TV730Tag* tag = tags ? tags->FindTag(fullName) : nullptr;
            return tag ? std::optional<qint32>(tag->Number()) : std::nullopt;
        },
        [&config](qint32 code, const QXmlStreamAttributes& record) { return ReportRecordText(config, code, record); },
        mayHold);
    return true;
}

void TWQDataList::AddReport(QIODevice& report, qint32 day, const TTagResolver& resolveTag,
                            const TRecordTextMaker& makeText, const TReportLineFilter& mayHold)
{
    // Items wait until the whole report has read well: a broken one adds
    // nothing.
    std::vector<std::unique_ptr<TWQDataItem>> items;
    qint32 order = 0;
    const auto take = [&](const QXmlStreamAttributes& record) {
        // Counted before the filters, so Order is the record's place among all those handed in,
        // including the dropped ones.
        ++order;
        // Current values need a positive "R" stamp; archive records are taken without that check.
        if (day == 0 && stampAttr(record, "R") <= 0)
            return;
        const std::optional<qint32> tagId = resolveTag(record.value(QLatin1StringView("N")).toString());
        if (!tagId)
            return;
        // NaN marks a value that cannot be read. For "V" it drops the record, while for "E" below
        // it is stored, so users of Value2 must expect NaN.
        const double value = TextToFloatDef(record.value(QLatin1StringView("V")).toString(), std::nan(""));
        if (std::isnan(value))
            return;
        auto item = std::make_unique<TWQDataItem>();
        item->TagId = *tagId;
        item->Stamp = stampAttr(record, "S");
        item->Value = value;
        item->Value2 = TextToFloatDef(record.value(QLatin1StringView("E")).toString(), std::nan(""));
        item->Code = intAttr(record, "C");
        item->Status = intAttr(record, "T");
        item->Day = day;
        item->Order = order;
        // An abort by the user leaves the whole call with the list unchanged, while another
        // program error in making the text drops only this record. The abort handler has to stay
        // in front of the general one.
        try {
            item->Text = makeText(item->Code, record);
        } catch (const EVX730AbortUserExcetion&) {
            throw;
        } catch (const EVX730Excetion&) {
            return;
        }
        items.push_back(std::move(item));
    };
    if (mayHold) {
        for (const QXmlStreamAttributes& record : ReadReportRecordsOfLines(ReadWholeReport(report), mayHold))
            take(record);
    } else {
        ForEachReportRecord(report, take);
    }
    // Created only now, so a failure while reading does not touch the list's sorting.
    TBulkAppend bulk(m_items);
    for (std::unique_ptr<TWQDataItem>& item : items)
        m_items.Add(item.release());
}
