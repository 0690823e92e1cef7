// IEC 61850 server model benchmark. A model of 1,000 logical nodes of 50
// mapped attributes each and 200 data sets is loaded from its text and saved;
// the baseline is TV730IniFile taking in the same text and writing it out,
// measured in the same run (target: at most 3 times). Each figure is the best
// of several runs; the baseline's and the model's runs alternate, so that a
// busy spell of a shared machine slows both sides alike.
//
// Usage: bench_iec61850_model [runs]

#include "../BenchTiming.h"
#include "IEC61850ServerModel.h"
#include "V730IniFile.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

QString modelText()
{
    TIEC61850ServerModel model;
    for (int n = 0; n < 1000; ++n) {
        TLogicalNode& node = model.LogicalNodes.Add(QStringLiteral("GGIO%1").arg(n + 1));
        for (int a = 0; a < 50; ++a)
            node.Tags.push_back({QStringLiteral("Ind%1.stVal").arg(a + 1), QStringLiteral("dev$%1\\i$%2\\DI").arg(n).arg(a)});
    }
    for (int s = 0; s < 200; ++s) {
        TIECDataSet& set = model.DataSets.Add(QStringLiteral("DS%1").arg(s + 1));
        for (int m = 0; m < 20; ++m)
            set.Members << QStringLiteral("GGIO%1.Ind%2.stVal").arg(s * 5 + m / 4 + 1).arg(m + 1);
    }
    return model.Save();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const QString text = modelText();
    qsizetype saved = 0;

    TIEC61850ServerModel model;
    double baselineMs = std::numeric_limits<double>::max();
    double cycleMs = std::numeric_limits<double>::max();
    for (int round = 0; round < runs; ++round) {
        baselineMs = std::min(baselineMs, BestMs(1, [&] {
                                  TV730IniFile ini;
                                  ini.SetText(text);
                                  saved = ini.GetText().size();
                              }));
        cycleMs = std::min(cycleMs, BestMs(1, [&] {
                               model.Load(text);
                               saved = model.Save().size();
                           }));
    }
    const double loadMs = BestMs(runs, [&] { model.Load(text); });
    const double saveMs = BestMs(runs, [&] { saved = model.Save().size(); });
    const bool same = model.Save() == text;

    std::printf("IEC 61850 server model: 1000 nodes x 50 attributes, 200 data sets, %lld characters\n",
                static_cast<long long>(text.size()));
    std::printf("  baseline TV730IniFile load + write: %8.1f ms\n", baselineMs);
    std::printf("  model load + save:                  %8.1f ms  (load %.1f, save %.1f)\n", cycleMs, loadMs, saveMs);
    std::printf("  ratio: %.2f (target at most 3.00)%s\n", cycleMs / baselineMs, same ? "" : "  TEXT CHANGED");
    return same && saved > 0 ? 0 : 1;
}
