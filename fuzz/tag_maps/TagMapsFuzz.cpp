// Feeds arbitrary bytes, read as Windows-1251 text, to the loaders of the
// Modbus slave register map (with and without descriptions) and of the
// signal bank map. Whatever the text, a map once saved must load and save
// again to the same text, and the row counts must agree. The one value the
// INI dialect cannot carry (a double quote before a ";", cut on reading) may
// change once; the second save is then final.

#include "../FuzzSupport.h"
#include "MBSlaveMap.h"
#include "TagBankMap.h"
#include "TagSetTable.h"

#include "Cp1251.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace {

void modbus(const QString& text, bool withDescriptions)
{
    TTagSetTable holding, input;
    TMBSlaveMap::BuildColumns(holding);
    TMBSlaveMap::BuildColumns(input);
    TMBSlaveMap map(holding, input);
    if (!map.LoadMap(text, withDescriptions))
        return;
    const QString saved = map.SaveMap(withDescriptions);
    const int rows = map.RowCount();
    FuzzCheck(rows <= holding.GetDataSet().RecordCount() + input.GetDataSet().RecordCount());
    const auto resave = [&](const QString& text) {
        FuzzCheck(map.LoadMap(text, withDescriptions));
        return map.SaveMap(withDescriptions);
    };
    const QString again = resave(saved);
    FuzzCheck(map.RowCount() == rows);
    FuzzCheckStableSave(saved, again, resave);
}

void bank(const QString& text)
{
    TTagSetTable table;
    TTagBankMap::BuildColumns(table);
    TTagBankMap map(table);
    FuzzCheck(map.LoadMap(text));
    const QString saved = map.SaveMap();
    FuzzCheck(map.RowCount() == table.GetDataSet().RecordCount());
    const auto resave = [&](const QString& text) {
        FuzzCheck(map.LoadMap(text));
        return map.SaveMap();
    };
    FuzzCheckStableSave(saved, resave(saved), resave);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Decode1251(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    modbus(text, false);
    modbus(text, true);
    bank(text);
    return 0;
}
