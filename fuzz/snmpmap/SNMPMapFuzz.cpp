// Feeds arbitrary bytes as an SNMP map property's text. The map always
// writes 64 lines "n=name"; every name it keeps stands in the input after
// its own key; a written map loads back to the same text; a name is linked
// to a record exactly when the signal list holds it.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "SNMPMap.h"
#include "WQTagInfoList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TWQTagInfoList* tags = [] {
        auto* list = new TWQTagInfoList;
        for (const char* name : {"dev$3\\e\\AI", "dev$3\\i$1\\DI", "self\\GSM\\RSSI\\AI"}) {
            auto* record = new TWQTagInfo;
            record->FullName = QString::fromLatin1(name);
            list->Add(record);
        }
        return list;
    }();
    const QString text = Decode1251(QByteArrayView(data, qsizetype(size)));
    TSNMPMap map(*tags);
    map.Load(text);
    const QString stored = map.StoreText();
    const QStringList lines = stored.split(QStringLiteral("\r\n"));
    FuzzCheck(lines.size() == TSNMPMap::kRows + 1 && lines.last().isEmpty(), "64 lines");
    for (int row = 0; row < TSNMPMap::kRows; ++row) {
        const TSNMPMap::TRow& r = map.Row(row);
        FuzzCheck(lines[row] == QString::number(row + 1) + u'=' + r.Name, "line n is row n");
        FuzzCheck(r.Name.isEmpty() || text.contains(u'=' + r.Name), "names come from the input");
        FuzzCheck((r.Record != nullptr) == (!r.Name.isEmpty() && tags->FindByName(r.Name) != nullptr),
                  "linked exactly when known");
    }
    TSNMPMap again(*tags);
    again.Load(stored);
    FuzzCheck(again.StoreText() == stored, "a written map loads back");
    return 0;
}
