// Tag list window benchmark: a controller of 500 devices with 40 signals each
// (20,000 in tags.ini: measures, discrete inputs and double inputs) and 3,000
// calculation rules. The window logic's load (records, tree, rules shown) and
// write (records and rules stored, configuration saved) are timed beside the
// model's own load of the same files and its save, in one run; the target is
// at most 3 times the model's figures.
//
// Usage: bench_tags_editor

#include "../BenchTiming.h"
#include "FakeController.h"
#include "FileUtils.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "TagListEditor.h"
#include "TagTreeModel.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730Config.h"
#include "V730ModelInit.h"
#include "V730Rules.h"
#include "V730SubSystems.h"
#include "V730TagList.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// kRules is tied to kDevices: calcRules gives each device six rules, so 3,000 rules use up the 500
// devices exactly. A larger kRules would name devices that the list does not hold.
constexpr int kDevices = 500;
constexpr int kSignals = 40;
constexpr int kRules = 3000;

QString deviceList()
{
    QString text = QStringLiteral("[devices/list]\r\nnextid=%1\r\n").arg(kDevices + 1);
    for (int id = 1; id <= kDevices; ++id)
        text += QStringLiteral("[devices/list/%1]\r\ntype=1\r\norder=%1\r\ndescription=Счетчик %1\r\n").arg(id);
    return text;
}

QString signalName(int device, int i)
{
    // The kinds repeat every eight signals, five AI, two DI and one DDI, so the 40 signals of a
    // device are 25 AI, 10 DI and 5 DDI. Signal 14 has 14 % 8 = 6 and is named with DDI.
    static const char* const kKinds[] = {"AI", "AI", "AI", "AI", "DI", "DI", "DDI", "AI"};
    return QStringLiteral("dev$%1\\i$%2\\%3").arg(device).arg(i).arg(QLatin1String(kKinds[i % 8]));
}

QString tagsFile()
{
    QString text = QStringLiteral("[/Tags]\r\n");
    // The number runs on across devices: signal i of a device gets (id - 1) * 40 + i + 1, so the
    // first is 1 and the last is 499 * 40 + 40 = 20,000.
    int number = 0;
    for (int id = 1; id <= kDevices; ++id) {
        for (int i = 0; i < kSignals; ++i)
            text += QStringLiteral("%1=%2\r\n").arg(++number).arg(signalName(id, i));
    }
    return text + QStringLiteral("\r\n[/TagsOff]\r\n");
}

// Each rule makes a measure of one device from the next device's.
QString calcRules()
{
    // Each of these indices falls on an AI entry of signalName's table. Index 1 is left out
    // because it is the source of the rules, so no rule writes a signal that another one reads.
    static const int kTargets[] = {0, 2, 3, 7, 8, 10};
    QString text = QStringLiteral("[/sub/cfg/1/raroze]\r\nRulesCount=%1\r\n").arg(kRules);
    for (int n = 1; n <= kRules; ++n) {
        // Six rules in a row share a target device: rules 1 to 6 write to device 1, and rule 3000
        // gives 2999 / 6 + 1 = 500. The source is the device after it, and device 500 wraps round
        // to device 1 through 500 % 500 + 1.
        const int device = (n - 1) / 6 + 1;
        text += QStringLiteral("[/sub/cfg/1/raroze/%1]\r\nDstTag=%2\r\nSrcTag=%3\r\nType=0\r\nKoef=2\r\nKoef_b=-1\r\n")
                    .arg(n)
                    .arg(signalName(device, kTargets[(n - 1) % 6]))
                    .arg(signalName(device % kDevices + 1, 1));
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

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
    controller.PutFile(QStringLiteral("/usr/moravel/cfg/devices/list.ini"), deviceList().toUtf8());
    controller.PutFile(QStringLiteral("/usr/moravel/cfg/tags.ini"), tagsFile().toLatin1());
    controller.PutFile(QStringLiteral("/usr/moravel/cfg/sub/list.ini"), {});
    controller.PutFile(QStringLiteral("/usr/moravel/cfg/sub/zirured.ini"), {});
    controller.PutFile(QStringLiteral("/usr/moravel/cfg/sub/raroze.ini"), calcRules().toLatin1());

    TV730Config config;
    TV730CalcList* rules = nullptr;
    // Also used later to fetch the rules list again, since the pointer is not carried over a
    // Reset. The counts are asked for and dropped: the calls are there so that the lists are read
    // inside the timed step.
    const auto modelLoad = [&] {
        config.Reset();
        config.GetTagList()->GetCount();
        auto* calc = dynamic_cast<TV730CalcSubSystem*>(
            dynamic_cast<TV730SubSystemList*>(config.GetSubSystems())->FindByName(QStringLiteral("raroze")));
        rules = calc ? calc->GetCalcList() : nullptr;
        if (rules)
            rules->GetCount();
    };
    const double loadMs = BestMs(1, modelLoad);
    // Must come before touch and the closing print, which use rules without a check.
    if (!rules) {
        std::fprintf(stderr, "the calculation subsystem is missing\n");
        return 1;
    }
    // Shared by both write measurements and raised before each of them, so a later edit does not
    // repeat an earlier value.
    int mark = 0;
    // Every save has something to store: a description and a rule factor.
    const auto touch = [&] {
        config.GetTagList()->GetExtInfo()->SetName(1, QString::number(++mark));
        rules->GetItem(0)->SetValue(QStringLiteral("Koef"), mark);
    };
    const double saveMs = BestMs(1, [&] { config.SaveAll(); }, touch);

    TTagTreeModel tree(false, true, false);
    TTagListEditor editor(config, tree, TTagListEditor::kCalcMode);
    const double editorLoadMs = BestMs(1, [&] {
        // The reset is part of the timed step here as it is in modelLoad, so the two load figures
        // cover the same work.
        config.Reset();
        editor.LoadFromConfig(true);
    });
    // The editor's load has reset the configuration since rules was last set. It is fetched again
    // here because the summary below asks it for its count.
    modelLoad();
    // Signal 1 is the first line of the generated tags.ini, so the record is expected and not
    // checked for.
    TTagTreeNode* first = editor.Records().FindByID(1)->Node;
    const double editorWriteMs = BestMs(1, [&] { editor.WriteToConfig(); }, [&] {
        // An edit through the tree model, as a user's typing would make it, gives the write a
        // changed record to store. It is passed as the preparation step, apart from the measured
        // call.
        tree.setData(tree.IndexOf(first, TTagTreeModel::colSignal), QString::number(++mark), Qt::EditRole);
    });

    std::printf("%d signals of %d devices, %d calculation rules; one run\n", config.GetTagList()->GetCount(),
                kDevices, rules->GetCount());
    std::printf("%-40s %9.1f ms\n", "model load (baseline)", loadMs);
    std::printf("%-40s %9.1f ms\n", "model save (baseline)", saveMs);
    std::printf("%-40s %9.1f ms\n", "TTagListEditor.LoadFromConfig", editorLoadMs);
    std::printf("%-40s %9.1f ms\n", "TTagListEditor.WriteToConfig", editorWriteMs);
    std::printf("load / model load: %.2f, write / model save: %.2f (target at most 3)\n", editorLoadMs / loadMs,
                editorWriteMs / saveMs);
    // A missed target shows in the printed ratios and does not change the exit code.
    return 0;
}
