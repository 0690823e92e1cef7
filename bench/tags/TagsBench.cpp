// Signal reconciliation benchmark: a controller of 500 devices with 40
// signals each (20,000 in tags.ini, outputs with their command and counter
// signals); a tenth of the devices is deleted and every other device's type
// declares one output more, which needs its two companions. RefreshTags is
// timed beside loading the same tags.ini (reading the file and parsing it),
// measured in the same run; the target is at most 5 times the load. Each
// figure is the best of several runs, each run on the list as loaded.
//
// Usage: bench_tags [runs]

#include "../BenchTiming.h"
#include "FakeController.h"
#include "FileUtils.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "TempHome.h"
#include "V730ClassRegistry.h"
#include "V730Config.h"
#include "V730FamilyModels.h"
#include "V730ModelInit.h"
#include "V730TagList.h"
#include "V730TypedNodes.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>
#include <limits>

namespace {

constexpr int kDevices = 500;
constexpr int kInputs = 28;
constexpr int kOutputs = 4;
const QString kTagsFile = QStringLiteral("/usr/moravel/cfg/tags.ini");

// Stand for the device family, whose own classes are not part of this build:
// the family's class name keeps the device rows of the sources table.
const TV730ClassInfo& customDeviceClass()
{
    static const TV730ClassInfo info(QStringLiteral("TV730CustomDevice"), &TV730TypedDynListNode::StaticClass(),
                                     nullptr);
    return info;
}

class TBenchDevice final : public TV730TypedDynListNode
{
public:
    using TV730TypedDynListNode::TV730TypedDynListNode;

    static const TV730ClassInfo& StaticClass()
    {
        static const TV730ClassInfo info(QStringLiteral("TBenchDevice"), &customDeviceClass(),
                                         V730ClassFactory<TBenchDevice>());
        return info;
    }
    const TV730ClassInfo& ClassType() const override { return StaticClass(); }

protected:
    void OnCreate() override {}
};

class TBenchDeviceList final : public TV730TypedDynList
{
public:
    using TV730TypedDynList::TV730TypedDynList;

    static const TV730ClassInfo& StaticClass()
    {
        static const TV730ClassInfo info(QStringLiteral("TV730DeviceList"), &TV730TypedDynList::StaticClass(),
                                         V730ClassFactory<TBenchDeviceList>());
        return info;
    }
    const TV730ClassInfo& ClassType() const override { return StaticClass(); }
    QStringList OwnTagPrefixes() const override { return {QStringLiteral("dev$")}; }
};

// The type's tag model: the signals already in tags.ini, and one output more.
QString tagModel()
{
    QString text = QStringLiteral("[Tags]\r\n");
    for (int i = 1; i <= kInputs; ++i)
        text += QStringLiteral("dev$%s\\ai$%1\\AI=3\r\n").arg(i);
    for (int i = 1; i <= kOutputs + 1; ++i)
        text += QStringLiteral("dev$%s\\do$%1\\DO=3\r\n").arg(i);
    return text;
}

QString deviceList()
{
    QString text = QStringLiteral("[devices/list]\r\nnextid=%1\r\n").arg(kDevices + 1);
    for (int id = 1; id <= kDevices; ++id)
        text += QStringLiteral("[devices/list/%1]\r\ntype=1\r\norder=%1\r\n").arg(id);
    return text;
}

QString tagsFile()
{
    QString text = QStringLiteral("[/Tags]\r\n");
    int number = 0;
    for (int id = 1; id <= kDevices; ++id) {
        for (int i = 1; i <= kInputs; ++i)
            text += QStringLiteral("%1=dev$%2\\ai$%3\\AI\r\n").arg(++number).arg(id).arg(i);
        for (int i = 1; i <= kOutputs; ++i) {
            for (const char* kind : {"DO", "CMD", "CNT"})
                text += QStringLiteral("%1=dev$%2\\do$%3\\%4\r\n").arg(++number).arg(id).arg(i).arg(QLatin1StringView(kind));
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
    DeviceNodeClasses->Add(0, TBenchDevice::StaticClass());
    RegisterV730Class(TBenchDeviceList::StaticClass());
    const QString local = ConfigFolder() + QStringLiteral("Local/cfg/devices/");
    if (!SaveTextToFile(local + QStringLiteral("types.ini"), QStringLiteral("[devices/types/1]\r\ntype=0\r\ntagmodel=io\r\n"),
                        false, false)
        || !SaveTextToFile(local + QStringLiteral("io"), tagModel(), false, false)) {
        std::fprintf(stderr, "cannot write the type files into %s\n", qPrintable(local));
        return 1;
    }
    controller.PutFile(QStringLiteral("/usr/moravel/primary.ini"),
                       "[Main]\r\nSoftwareType=VX730\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\n"
                       "[Version]\r\nVersion=2.0.2.4\r\n");
    controller.PutFile(QStringLiteral("/usr/moravel/cfg/devices/list.ini"), deviceList().toLatin1());
    const QString text = tagsFile();
    controller.PutFile(kTagsFile, text.toLatin1());

    TV730Config config;
    TV730TypedDynList* devices = config.GetDevices();
    for (int id = 10; id <= kDevices; id += 10)
        devices->Delete(QString::number(id));
    TV730TagList& tags = *config.GetTagListNoRefresh();
    const QString localTags = tags.LocalFile();
    tags.GetCount();

    QString loaded;
    const double loadMs = BestMs(runs, [&] {
        LoadTextFromFile(localTags, loaded);
        tags.LoadFromText(loaded);
    });
    const int signalsLoaded = tags.GetCount();
    const double refreshMs = BestMs(runs, [&] { devices->RefreshTags(true); }, [&] { tags.LoadFromText(text); });
    const int signalsAfter = tags.GetCount();

    std::printf("tags.ini: %d signals of %d devices, %.2f MB; %d devices deleted, %d outputs added; best of %d runs\n",
                signalsLoaded, kDevices, double(text.size()) / 1e6, kDevices / 10, kDevices - kDevices / 10, runs);
    std::printf("%-40s %9.1f ms\n", "load tags.ini (baseline)", loadMs);
    std::printf("%-40s %9.1f ms  %d signals after\n", "RefreshTags", refreshMs, signalsAfter);
    std::printf("RefreshTags / load: %.2f (target at most 5)\n", refreshMs / loadMs);
    return 0;
}
