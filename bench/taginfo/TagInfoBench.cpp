// Signal description benchmark: a controller of 500 devices with 40 signals
// each (20,000 in tags.ini, in slots, with tariffs, phases and intervals, so
// that every rule of the description walk runs). TWQTagInfoList's load from
// the configuration and the tag tree's build are timed beside loading the
// same tags.ini (reading the file and parsing it), measured in the same run;
// the target is at most 5 times the load. Each figure is the best of several
// runs.
//
// Usage: bench_taginfo [runs]

#include "../BenchTiming.h"
#include "FakeController.h"
#include "FileUtils.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "TagTreeModel.h"
#include "TempHome.h"
#include "V730Config.h"
#include "V730ModelInit.h"
#include "V730TagList.h"
#include "WQTagInfoList.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr int kDevices = 500;
constexpr int kSignals = 40;
const QString kTagsFile = QStringLiteral("/usr/moravel/cfg/tags.ini");

QString deviceList()
{
    QString text = QStringLiteral("[devices/list]\r\nnextid=%1\r\n").arg(kDevices + 1);
    for (int id = 1; id <= kDevices; ++id)
        text += QStringLiteral("[devices/list/%1]\r\ntype=1\r\norder=%1\r\ndescription=Счетчик %1\r\n").arg(id);
    return text;
}

QString tagsFile()
{
    static const char* const kValues[] = {"r$%1\\import\\a\\e", "r$%1\\export\\r\\e", "l$%2\\i",
                                          "l$%2\\v", "dt$30\\p", "dt$60\\p", "fix\\r$%1\\import\\a\\e",
                                          "total\\export\\a\\e"};
    QString text = QStringLiteral("[/Tags]\r\n");
    int number = 0;
    for (int id = 1; id <= kDevices; ++id) {
        for (int i = 0; i < kSignals; ++i) {
            const QString value = QString::fromLatin1(kValues[i % 8])
                                      .replace(QStringLiteral("%1"), QString::number(i % 5))
                                      .replace(QStringLiteral("%2"), QString::number(i % 4));
            text += QStringLiteral("%1=dev$%2\\slot$%3\\%4\\AI\r\n").arg(++number).arg(id).arg(i / 20 + 1).arg(value);
        }
    }
    return text + QStringLiteral("\r\n[/TagsOff]\r\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    TScopedV730Model model;
    TTempHome home;
    FakeController controller;
    TScopedGlobal<IMainFormProtocol*> protocol(MainFormProtocol, &controller);
    TScopedGlobal<bool> remote(LocalConfigMode, false);
    if (!SaveTextToFile(ConfigFolder() + QStringLiteral("Local/cfg/devices/types.ini"),
                        QStringLiteral("[devices/types/1]\r\ntype=0\r\n"), false, false)) {
        std::fprintf(stderr, "cannot write the device types into %s\n", qPrintable(ConfigFolder()));
        return 1;
    }
    controller.PutFile(QStringLiteral("/usr/moravel/primary.ini"),
                       "[Main]\r\nSoftwareType=VX730\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\n"
                       "[Version]\r\nVersion=2.0.2.4\r\n");
    controller.PutFile(QStringLiteral("/usr/moravel/cfg/devices/list.ini"), deviceList().toUtf8());
    const QString text = tagsFile();
    controller.PutFile(kTagsFile, text.toLatin1());

    TV730Config config;
    // Reconciled once, as a window's first look at the signals does.
    TV730TagList& tags = *config.GetTagList();
    const QString localTags = tags.LocalFile();

    QString loaded;
    const double loadMs = BestMs(runs, [&] {
        LoadTextFromFile(localTags, loaded);
        tags.LoadFromText(loaded);
    });
    TWQTagInfoList list;
    const double describeMs = BestMs(runs, [&] { list.LoadFromConfig(config, false); });
    TTagTreeModel tree(true, false, false);
    tree.SetCheckBoxes(true);
    const double buildMs = BestMs(runs, [&] { tree.BuildTree(&list); });

    std::printf("tags.ini: %d signals of %d devices, %.2f MB; best of %d runs\n", tags.GetCount(), kDevices,
                double(text.size()) / 1e6, runs);
    std::printf("%-40s %9.1f ms\n", "load tags.ini (baseline)", loadMs);
    std::printf("%-40s %9.1f ms  %d records\n", "TWQTagInfoList.LoadFromConfig", describeMs, list.Count());
    std::printf("%-40s %9.1f ms\n", "TTagTreeModel.BuildTree", buildMs);
    std::printf("LoadFromConfig / load: %.2f, BuildTree / load: %.2f (target at most 5)\n", describeMs / loadMs,
                buildMs / loadMs);
    return 0;
}
