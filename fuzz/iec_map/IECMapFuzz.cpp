// Feeds arbitrary bytes, read as UTF-8, as a stored IEC 104 signal map to the
// map model over a small fixed signal list. Whatever the text, the load must
// not fail, and when the save succeeds, loading its text and saving again
// must give the same text.

#include "../FuzzSupport.h"
#include "IECAddressSet.h"
#include "IECMapModel.h"
#include "WQTagInfoList.h"

#include <cstddef>
#include <cstdint>

namespace {

TWQTagInfoList& signalList()
{
    static TWQTagInfoList list;
    if (list.Count() == 0) {
        const char* names[] = {"dev$3\\l$1\\i\\AI", "dev$3\\x\\DO",  "dev$3\\x\\CMD", "dev$3\\x\\CNT",
                               "dev$3\\y\\DI",      "dev$3\\appar\\p\\AO", "dev$3\\appar\\p\\CMD",
                               "self\\slot$1\\pin$1\\DI", "dev$3\\z\\DDO", "dev$3\\f\\AI"};
        int id = 1;
        for (const char* name : names) {
            auto* record = new TWQTagInfo;
            record->FullName = QString::fromUtf8(name);
            record->TagID = id++;
            list.ParseTagName(nullptr, *record);
            list.Add(record);
        }
    }
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TIECMapModel model(signalList(), {1.5, 1});
    model.LoadMap(text);
    const TIECMapSave first = model.SaveMap();
    if (!first.Ok) {
        FuzzCheck(first.ErrorRow >= 0 && first.ErrorRow < model.RowCount() && model.Row(first.ErrorRow).Ticked);
        return 0;
    }
    model.LoadMap(first.Text);
    const TIECMapSave second = model.SaveMap();
    FuzzCheck(second.Ok && second.Text == first.Text);
    for (int row = 0; row < model.RowCount(); ++row) {
        const qint64 address = model.Address(row);
        FuzzCheck(address < 0 || address > TIECAddressSet::kMaxAddress || IECUsedAddresses().IsUsed(address));
    }
    return 0;
}
