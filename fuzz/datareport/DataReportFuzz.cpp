// Feeds arbitrary bytes as a report of current values and as a day archive
// against three fixed signals. A report either fails as a whole, adding
// nothing, or adds only records of known signals with their file positions;
// the list stays sorted and the look-up of a signal's earliest value finds
// its first item.

#include "../FuzzSupport.h"
#include "V730Exception.h"
#include "WQDataList.h"
#include "WQDataReport.h"

#include <QHash>
#include <QXmlStreamAttributes>

#include <cstddef>
#include <cstdint>

namespace {

std::optional<qint32> resolve(const QString& name)
{
    static const QHash<QString, qint32> tags{
        {QStringLiteral("self\\GSM\\RSSI\\AI"), 1},
        {QStringLiteral("dev$3\\i$1\\DI"), 2},
        {QStringLiteral("self\\EVD"), 4},
    };
    const auto it = tags.constFind(name);
    return it == tags.constEnd() ? std::nullopt : std::optional<qint32>(*it);
}

// The change sentence needs a configuration; its record text is the path.
QString recordText(qint32 code, const QXmlStreamAttributes& record)
{
    if (code == 1004)
        return record.value(QLatin1StringView("P")).toString();
    return code == 1021 || code == 1028 ? record.value(QLatin1StringView("U")).toString()
                                        : record.value(QLatin1StringView("TXT")).toString();
}

void readAs(const QByteArray& bytes, qint32 day)
{
    TWQDataList list;
    std::size_t records = 0;
    bool parsed = true;
    try {
        records = ReadReportRecords(bytes).size();
        list.AddReport(bytes, day, &resolve, &recordText);
    } catch (const EVX730Excetion&) {
        parsed = false;
    }
    FuzzCheck(parsed || list.Count() == 0);
    FuzzCheck(std::size_t(list.Count()) <= records);
    for (int i = 0; i < list.Count(); ++i) {
        const TWQDataItem* item = list.GetItem(i);
        FuzzCheck(item->TagId == 1 || item->TagId == 2 || item->TagId == 4);
        FuzzCheck(item->Stamp != kAnyStamp);
        FuzzCheck(item->Day == day);
        FuzzCheck(item->Order >= 1 && std::size_t(item->Order) <= records);
        if (i > 0)
            FuzzCheck(CompareDataItems(list.GetItem(i - 1), item) <= 0);
    }
    for (qint32 tag : {1, 2, 3, 4}) {
        int position = -1;
        const TWQDataItem* first = list.FindItem(tag, position, kAnyStamp);
        if (!first) {
            FuzzCheck(position == -1);
            continue;
        }
        FuzzCheck(first == list.GetItem(position) && first->TagId == tag);
        FuzzCheck(position == 0 || list.GetItem(position - 1)->TagId < tag);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    readAs(bytes, 0);
    readAs(bytes, 46006);
    return 0;
}
