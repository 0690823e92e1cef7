// Feeds arbitrary bytes, read as Windows-1251 text, to the loaders of the
// Modbus master map (with and without descriptions), the confirmation signal
// list and the periodic fixation intervals. Whatever the text, a text once
// saved must load and save again to the same text, and the row counts must
// agree. The one value the INI dialect cannot carry (a double quote before a
// ";", cut on reading) may change once; the second save is then final.

#include "../FuzzSupport.h"
#include "AgConfirmMap.h"
#include "FixIntervals.h"
#include "MBMasterMap.h"
#include "TagSetTable.h"

#include "Cp1251.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace {

// The map saved again from its own saved text.
void checkStable(const QString& saved, const std::function<QString(const QString&)>& resave)
{
    FuzzCheckStableSave(saved, resave(saved), resave);
}

void modbus(const QString& text, bool withDescriptions)
{
    TTagSetTable table;
    TMBMasterMap::BuildColumns(table);
    TMBMasterMap map(table);
    map.DevicePrefix = QStringLiteral("dev$1");
    map.Description = QStringLiteral("Насос");
    if (!map.LoadMap(text, withDescriptions))
        return;
    FuzzCheck(table.GetDataSet().RecordCount() <= map.RowCount());
    const QString saved = map.SaveMap(withDescriptions);
    const int rows = map.RowCount();
    checkStable(saved, [&](const QString& text) {
        FuzzCheck(map.LoadMap(text, withDescriptions));
        FuzzCheck(map.RowCount() == rows && table.GetDataSet().RecordCount() == rows);
        return map.SaveMap(withDescriptions);
    });
}

void confirmation(const QString& text)
{
    TTagSetTable table;
    TAgConfirmMap::BuildColumns(table);
    TAgConfirmMap map(table);
    FuzzCheck(map.LoadMap(text));
    const QString saved = map.SaveMap();
    FuzzCheck(map.RowCount() == table.GetDataSet().RecordCount());
    checkStable(saved, [&](const QString& text) {
        FuzzCheck(map.LoadMap(text));
        return map.SaveMap();
    });
}

void fixation(const QString& text)
{
    TFixIntervals intervals;
    intervals.LoadIntervals(text);
    if (intervals.IsNewer())
        return;
    for (int i = 0; i < intervals.Count(); ++i)
        intervals.Refresh(i);
    const QString saved = intervals.SaveIntervals();
    const int count = intervals.Count();
    checkStable(saved, [&](const QString& text) {
        intervals.LoadIntervals(text);
        FuzzCheck(!intervals.IsNewer() && intervals.Count() == count);
        return intervals.SaveIntervals();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Decode1251(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    modbus(text, false);
    modbus(text, true);
    confirmation(text);
    fixation(text);
    return 0;
}
