// Map editors benchmark. A Modbus master map of 10,000 rows is loaded into the
// row model and saved; the baseline is TV730IniFile taking in the same text
// and writing it out, measured in the same run (target: at most 3 times).
// Then 1,000 and 10,000 signals are ticked into one fixation interval (target:
// the larger at most 15 times the smaller, ticking stays linear). Each figure
// is the best of several runs.
//
// Usage: bench_map_editors [runs]

#include "../BenchTiming.h"
#include "FixIntervals.h"
#include "MBMasterMap.h"
#include "TagSetTable.h"
#include "V730IniFile.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRows = 10000;

QString mapText()
{
    QString text;
    for (int n = 1; n <= kRows; ++n)
        text += QStringLiteral("[%1]\r\nMapArea=3\r\nMapType=5\r\nTagName=\\i$%1\\AI\r\nReg=%2\r\nRegCount=2\r\n"
                               "Bit=-1\r\nA=0.5\r\nB=1\r\n\r\n")
                    .arg(n)
                    .arg(2 * n);
    return text + QStringLiteral("[Z]\r\nMBMapEditorVersion=2\r\n\r\n");
}

double tickMs(int runs, int count)
{
    QStringList names;
    for (int n = 0; n < count; ++n)
        names << QStringLiteral("dev$%1\\i$%2\\AI").arg(n % 50).arg(n);
    return BestMs(runs, [&] {
        TFixElement element;
        for (const QString& name : names)
            element.Tick(name, true);
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QString text = mapText();
    TTagSetTable table;
    TMBMasterMap::BuildColumns(table);
    TMBMasterMap map(table);
    int saved = 0;

    const double baselineMs = BestMs(runs, [&] {
        TV730IniFile ini;
        ini.SetText(text);
        saved = int(ini.GetText().size());
    });
    const double cycleMs = BestMs(runs, [&] {
        map.LoadMap(text, false);
        saved = int(map.SaveMap(false).size());
    });
    const double loadMs = BestMs(runs, [&] { map.LoadMap(text, false); });
    const double saveMs = BestMs(runs, [&] { saved = int(map.SaveMap(false).size()); });
    std::printf("  load %.1f ms, save %.1f ms\n", loadMs, saveMs);
    std::printf("best of %d runs, %d rows, %d characters saved\n", runs, map.RowCount(), saved);
    std::printf("  %-40s %9.1f ms\n", "TV730IniFile of the text (baseline)", baselineMs);
    std::printf("  %-40s %9.1f ms\n", "map load and save", cycleMs);
    std::printf("  cycle / baseline: %.2f (target at most 3)\n", cycleMs / baselineMs);

    const double small = tickMs(runs, 1000);
    const double large = tickMs(runs, 10000);
    std::printf("  ticking 1,000 signals %.2f ms, 10,000 signals %.2f ms: %.2f (target at most 15)\n", small, large,
                large / small);
    return 0;
}
