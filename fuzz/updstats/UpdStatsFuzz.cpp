// Feeds an update status file (Windows-1251 INI text) to the node list of a
// radio network that already knows two nodes, then asks every row's texts
// and sorts by every column both ways. Ids stay unique and never empty, no
// more than the file's sections are added, and sorting keeps the nodes.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "LumorRFStatistics.h"
#include "ProfileIniFile.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

namespace {

QSet<QString> idsOf(const NodeUpdateStatusList_c& list)
{
    QSet<QString> ids;
    for (int i = 0; i < list.Count(); ++i)
        ids.insert(list.GetItem(i)->NodeId);
    return ids;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TProfileIniFile ini;
    ini.SetText(Decode1251(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));
    NodeUpdateStatusList_c list;
    list.SetNodeIds({QStringLiteral("1001"), QStringLiteral("R-1")});
    list.LoadFromIni(ini);
    FuzzCheck(list.Count() <= 2 + 1000, "at most the sections read");
    const QSet<QString> ids = idsOf(list);
    FuzzCheck(ids.size() == list.Count(), "ids unique");
    FuzzCheck(!ids.contains(QString()), "no empty id");
    for (int i = 0; i < list.Count(); ++i)
        FuzzCheck(list.GetItem(i)->RowTexts().size() == kUpdateColumnCount, "seven texts a row");
    for (int column = 1; column <= kUpdateColumnCount; ++column) {
        for (bool ascending : {true, false}) {
            list.Sort(ascending, column);
            FuzzCheck(idsOf(list) == ids, "sorting keeps the nodes");
        }
    }
    list.ResetKeepingIds();
    FuzzCheck(idsOf(list) == ids, "a reset keeps the ids");
    return 0;
}
