// IEC 104 signal map benchmark: 50,000 signals, each with an address, a
// format, an aperture and a tick, loaded into the map model and saved; the
// baseline is TV730IniFile taking in the same text, measured in the same
// run. The target is at most 5 times the baseline: reading and writing the
// rows must stay linear in their number. Each figure is the best of several
// runs.
//
// Usage: bench_iec_map [runs]

#include "../BenchTiming.h"
#include "IECAddressSet.h"
#include "IECMapModel.h"
#include "V730IniFile.h"
#include "WQTagInfoList.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSignals = 50000;

void fillSignals(TWQTagInfoList& list)
{
    for (int n = 1; n <= kSignals; ++n) {
        auto* record = new TWQTagInfo;
        record->FullName = QStringLiteral("dev$%1\\l$1\\i\\AI").arg(n);
        record->TagID = n;
        list.ParseTagName(nullptr, *record);
        list.Add(record);
    }
}

QString mapText()
{
    QString address = QStringLiteral("[Address]\r\n");
    QString format = QStringLiteral("[FrameFormat]\r\n");
    QString aperture = QStringLiteral("[AperturaDelta]\r\n");
    QString tags = QStringLiteral("[tags]\r\n");
    for (int n = 1; n <= kSignals; ++n) {
        const QString id = QString::number(n);
        address += id + u'=' + QString::number(n + 100) + QStringLiteral("\r\n");
        format += id + QStringLiteral("=36\r\n");
        aperture += id + QStringLiteral("=0.5\r\n");
        tags += id + QStringLiteral("\r\n");
    }
    return address + format + aperture + tags;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    TWQTagInfoList list;
    fillSignals(list);
    const QString text = mapText();
    TIECMapModel model(list, {0.0, 1});
    int saved = 0;

    const double baselineMs = BestMs(runs, [&] {
        TV730IniFile ini;
        ini.SetText(text);
    });
    const double cycleMs = BestMs(runs, [&] {
        model.LoadMap(text);
        saved = int(model.SaveMap().Text.size());
    });
    const double loadMs = BestMs(runs, [&] { model.LoadMap(text); });
    const double saveMs = BestMs(runs, [&] { saved = int(model.SaveMap().Text.size()); });
    std::printf("  load %.1f ms, save %.1f ms\n", loadMs, saveMs);
    std::printf("best of %d runs, %d signals, %d characters saved\n", runs, kSignals, saved);
    std::printf("  %-40s %9.1f ms\n", "TV730IniFile of the text (baseline)", baselineMs);
    std::printf("  %-40s %9.1f ms\n", "map load and save", cycleMs);
    std::printf("  cycle / baseline: %.2f (target at most 5)\n", cycleMs / baselineMs);
    return 0;
}
