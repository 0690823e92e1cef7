// Feeds arbitrary bytes, read as Windows-1251 text, to the IEC 61850 server
// model and to the client map (with and without descriptions). Whatever the
// text, what was saved must load and save again to the same text and keep
// its count. The one value the INI dialect cannot carry (a double quote
// before a ";", cut on reading) may change once; the second save is final.

#include "../FuzzSupport.h"
#include "IEC61850MasterMap.h"
#include "IEC61850ServerModel.h"
#include "TagSetTable.h"

#include "Cp1251.h"

#include <cstddef>
#include <cstdint>

namespace {

void serverModel(const QString& text)
{
    TIEC61850ServerModel model;
    model.Load(text);
    const QString saved = model.Save();
    const int count = model.ItemCount();
    FuzzCheck(saved.isEmpty() == (count == 0), "an empty model saves an empty text");
    const auto resave = [&](const QString& again) {
        model.Load(again);
        return model.Save();
    };
    const QString again = resave(saved);
    // A text that came back as it was holds every item it was saved from.
    FuzzCheck(again != saved || model.ItemCount() == count, "the count survives a save");
    FuzzCheckStableSave(saved, again, resave);
}

void clientMap(const QString& text, bool withDescriptions)
{
    TTagSetTable table;
    TIEC61850MasterMap::BuildColumns(table);
    TIEC61850MasterMap map(table);
    map.DevicePrefix = QStringLiteral("dev$1");
    map.Description = QStringLiteral("Терминал");
    if (!map.LoadMap(text, withDescriptions))
        return;
    FuzzCheck(table.GetDataSet().RecordCount() <= map.RowCount());
    const QString saved = map.SaveMap(withDescriptions);
    const int rows = map.RowCount();
    const auto resave = [&](const QString& again) {
        FuzzCheck(map.LoadMap(again, withDescriptions));
        FuzzCheck(map.RowCount() == rows && table.GetDataSet().RecordCount() == rows);
        return map.SaveMap(withDescriptions);
    };
    FuzzCheckStableSave(saved, resave(saved), resave);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Decode1251(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    serverModel(text);
    clientMap(text, false);
    clientMap(text, true);
    return 0;
}
