// The GPRS schedule set in its dialog from the service's property reaches
// the controller with the configuration and reads back in the scenarios
// window: the dialog, the model and the window share the "Time" keys.

#include "ControllerConfigRecords.h"
#include "Cp1251.h"
#include "FakeController.h"
#include "FileUtils.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "GprsScenarios.h"
#include "QtTestPrinters.h"
#include "ScheduleListUnit.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730BlobProperties.h"
#include "V730CfgChangeItem.h"
#include "V730Config.h"
#include "V730Global.h"
#include "V730ModelHost.h"
#include "V730ModelInit.h"
#include "V730TypedNodes.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Carries one GPRS schedule through edit, save and re-read against a fake controller. The
// configuration model reads the ini files placed there, the schedule property opens its dialog,
// and a queued answer adds a moment to the second list before SaveAll. A separate scenarios object
// then loads from the same controller, so its masks show what was really stored. Finally that
// object saves too, and the change must turn up in the current configuration's change list.
TEST(GprsScheduleRoundTrip, TheDialogsMomentsReadBackInTheScenariosWindow)
{
    TScopedV730Model model;
    TScopedModelHost host;
    TTempHome home;
    FakeController controller;
    // The controller is declared before this override, so it outlives the object that points the
    // global at it.
    TScopedGlobal<IMainFormProtocol*> protocol{MainFormProtocol, &controller};
    TScopedGlobal<bool> exclusive{ExclusiveMode, false};
    TScopedGlobal<bool> local{LocalConfigMode, false};
    TScopedGlobal<TPrimary> primary{Primary, {}};
    TScopedGlobal<QList<int>> codes{ConfigFolderCodes, {}};
    TScopedGlobal<QList<TService>> services{Services, {}};
    TScriptedDialogPresenter dialogs;
    RegisterScheduleMaskEditors();

    const QString types = QStringLiteral("Local/cfg/srv/types.ini");
    QDir().mkpath(ConfigFolder() + "Local/cfg/srv");
    // The type table comes from the source tree; with OVX_TEST_SOURCE_DIR unset the path would
    // start at "/../../data/".
    WriteFileBytes(ConfigFolder() + types,
                   ReadFileBytes(qEnvironmentVariable("OVX_TEST_SOURCE_DIR") + "/../../data/" + types));
    const auto put = [&](const QString& path, const QString& text) { controller.PutFile(path, Encode1251(text)); };
    put("/usr/moravel/primary.ini", "[Main]\r\nName=Подстанция\r\nSoftwareType=VX730\r\n[Path]\r\n"
                                    "Configuration=/usr/moravel/cfg\r\nUserware=/usr/moravel/bin\r\n"
                                    "[Version]\r\nVersion=2.1.0.4\r\n");
    put("/usr/moravel/cfg/srv/list.ini", "[/srv/list]\r\nnextid=1\r\n[/srv/list/gprs]\r\ntype=4\r\ndescription=GPRS\r\n");
    // There is a "scenon" moment but no section for the opposite scenario, so 18:30:00, when read
    // back later, can have come from nowhere but the dialog.
    put("/usr/moravel/cfg/srv/gprs.ini", "[/srv/cfg/gprs]\r\nGSMType=0\r\n[/srv/cfg/gprs/scenon]\r\n"
                                         "Time1=\"**.**.**** 08:00:00\"\r\n");

    TV730Config config;
    // The scenarios object below is built without a configuration, yet its save is expected among
    // this one's changes.
    TScopedGlobal<TV730Config*> current{CurrentConfig, &config};
    TV730TypedDynListNode* service = config.GetServices()->FindByName("gprs");
    ASSERT_NE(service, nullptr);
    auto* schedule = dynamic_cast<TV730BlobProperty*>(&service->GetProperty("GPRSSchedule"));
    ASSERT_NE(schedule, nullptr);
    // Queued before Edit, because the dialog opens and finishes inside that call.
    dialogs.AnswerNextDialog([](QDialog& dialog) {
        auto& masks = dynamic_cast<TfrmGPRSScheduleParam&>(dialog);
        EXPECT_EQ(masks.First()->Masks().GetMasks(), QStringList({"**.**.**** 08:00:00"}));
        masks.Second()->cmbListItem()->setCurrentText("**.**.**** 18:30:00");
        // Choosing the text does not yet put it in the list; the button click does, so it must
        // come before accept.
        masks.Second()->Button("btnAdd")->click();
        dialog.accept();
        return dialog.result();
    });
    schedule->Edit(nullptr);
    ASSERT_TRUE(config.SaveAll());

    QTemporaryDir mirror;
    controller.LocalMirrorDir = mirror.path() + '/';
    Primary.Configuration = QStringLiteral("/usr/moravel/cfg");
    Primary.VersionNumber = 21;
    TGprsScenarios scenarios;
    ASSERT_TRUE(scenarios.Load());
    EXPECT_EQ(scenarios.OnMasks(), QStringList({"**.**.**** 08:00:00"}));
    EXPECT_EQ(scenarios.OffMasks(), QStringList({"**.**.**** 18:30:00"}));

    // The window's save is journalled with the file's texts before and after.
    config.ClearChanges();
    ASSERT_TRUE(scenarios.Save({"**.**.**** 06:00:00"}, {}));
    // A fatal check, since front() on an empty list would be undefined.
    ASSERT_EQ(config.Changes().size(), 1);
    const TV730CfgChangeItem& change = *config.Changes().front();
    EXPECT_EQ(change.Key(), "/usr/moravel/cfg/srv/gprs.ini");
    EXPECT_EQ(change.Kind(), "M");
    EXPECT_EQ(change.Path(), "/srv/cfg/gprs");
}
