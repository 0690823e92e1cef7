// Signal description benchmark: a controller of 500 devices with 40 signals
// each (20,000 in tags.ini, in slots, with tariffs, phases and intervals, so
// that every rule of the description walk runs). TWQTagInfoList's load from
// the configuration and the tag tree's build are timed beside loading the
// same tags.ini (reading the file and parsing it), measured in the same run;
// the target is at most 5 times the load. Each figure is the best of several
// runs. Then the tag tree frame, offscreen, over 5,000 devices (200,000
// signals): the "*" key on its root (every node below opened) and the
// collapse of the root's subtree, each to the next painted view; the target
// is under 1 s each.
//
// Usage: bench_taginfo [runs]

#include "../BenchTiming.h"
#include "FakeController.h"
#include "FrameTagsUnit.h"
#include "FileUtils.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "TagTreeModel.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730Config.h"
#include "V730ModelInit.h"
#include "V730TagList.h"
#include "WQTagInfoList.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTreeView>

#include <cstdio>

namespace {

constexpr int kDevices = 500;
constexpr int kTreeDevices = 5000;
constexpr int kSignals = 40;
const QString kTagsFile = QStringLiteral("/usr/moravel/cfg/tags.ini");

QString deviceList(int devices)
{
    QString text = QStringLiteral("[devices/list]\r\nnextid=%1\r\n").arg(devices + 1);
    for (int id = 1; id <= devices; ++id)
        text += QStringLiteral("[devices/list/%1]\r\ntype=1\r\norder=%1\r\ndescription=Счетчик %1\r\n").arg(id);
    return text;
}

QString tagsFile(int devices)
{
    static const char* const kValues[] = {"r$%1\\import\\a\\e", "r$%1\\export\\r\\e", "l$%2\\i",
                                          "l$%2\\v", "dt$30\\p", "dt$60\\p", "fix\\r$%1\\import\\a\\e",
                                          "total\\export\\a\\e"};
    QString text = QStringLiteral("[/Tags]\r\n");
    int number = 0;
    for (int id = 1; id <= devices; ++id) {
        for (int i = 0; i < kSignals; ++i) {
            const QString value = QString::fromLatin1(kValues[i % 8])
                                      .replace(QStringLiteral("%1"), QString::number(i % 5))
                                      .replace(QStringLiteral("%2"), QString::number(i % 4));
            text += QStringLiteral("%1=dev$%2\\slot$%3\\%4\\AI\r\n").arg(++number).arg(id).arg(i / 20 + 1).arg(value);
        }
    }
    return text + QStringLiteral("\r\n[/TagsOff]\r\n");
}

// The frame over the list of a configuration of kTreeDevices devices: "*" on
// the root, then the collapse of the root's subtree, each to the next paint.
void timeTreeCommands(FakeController& controller)
{
    controller.PutFile(QStringLiteral("/usr/moravel/cfg/devices/list.ini"), deviceList(kTreeDevices).toUtf8());
    controller.PutFile(kTagsFile, tagsFile(kTreeDevices).toLatin1());
    TV730Config config;
    TWQTagInfoList list;
    list.LoadFromConfig(config, false);
    TframeTags frame(nullptr, true, false, false);
    frame.resize(800, 600);
    frame.show();
    frame.LoadTagList(&list);
    QTreeView& tree = *frame.tlTags();
    const QModelIndex root = frame.Model()->index(0, 0);
    tree.setCurrentIndex(root);
    QCoreApplication::processEvents();
    const double expandMs = BestMs(1, [&] {
        QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::NoModifier, QStringLiteral("*"));
        QApplication::sendEvent(&tree, &star);
        QCoreApplication::processEvents();
        tree.grab();
    });
    const int remembered = int(frame.ExpandedIds().size());
    const double collapseMs = BestMs(1, [&] {
        frame.mnuCollapseSubtree()->trigger();
        QCoreApplication::processEvents();
        tree.grab();
    });
    std::printf("tag tree of %d signals of %d devices, offscreen; one run\n", list.Count(), kTreeDevices);
    std::printf("%-40s %9.1f ms  %d nodes remembered open\n", "\"*\" on the root (expand all)", expandMs, remembered);
    std::printf("%-40s %9.1f ms  %d nodes remembered open\n", "collapse of the root's subtree", collapseMs,
                int(frame.ExpandedIds().size()));
    std::printf("expand all: %s, collapse: %s (target under 1000 ms each)\n", expandMs < 1000 ? "met" : "MISSED",
                collapseMs < 1000 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    // The tree frame is a widget: shown offscreen unless a display is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
    UseShippedTypes(QStringLiteral("sub"));
    controller.PutFile(QStringLiteral("/usr/moravel/primary.ini"),
                       "[Main]\r\nSoftwareType=VX730\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\n"
                       "[Version]\r\nVersion=2.0.2.4\r\n");
    controller.PutFile(QStringLiteral("/usr/moravel/cfg/devices/list.ini"), deviceList(kDevices).toUtf8());
    const QString text = tagsFile(kDevices);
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
    std::printf("LoadFromConfig / load: %.2f, BuildTree / load: %.2f (target at most 5): %s\n", describeMs / loadMs,
                buildMs / loadMs, describeMs <= 5 * loadMs && buildMs <= 5 * loadMs ? "met" : "MISSED");
    timeTreeCommands(controller);
    return 0;
}
