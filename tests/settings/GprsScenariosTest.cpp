/*
 * Checks how GPRS on and off schedules are loaded from a controller's ini files and saved back,
 * with a fake controller in place of the real one. On firmware 21 Load goes through the service
 * catalogue and joins the moments of its GPRS services, and Save gives each of those services the
 * same two lists. On firmware 20 the schedule sits in one file, gsmconnect.ini. The code under
 * test works through globals, which the fixture replaces before a test begins.
 */
#include "GprsScenarios.h"

#include "ControllerConfigRecords.h"
#include "ControllerFileTree.h"
#include "Cp1251.h"
#include "FakeController.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "QtTestPrinters.h"
#include "TestFiles.h"
#include "V730Exception.h"
#include "V730IniFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kSrv = QStringLiteral("/usr/moravel/cfg/srv/");

// A controller of later firmware with two GPRS services and a service of
// another type in its catalogue.
class GprsScenariosTest : public ::testing::Test
{
protected:
    // Members are built before this body runs, so Primary is filled after its guard has set it to
    // an empty value.
    GprsScenariosTest()
    {
        controller.LocalMirrorDir = dir.path() + '/';
        Primary.Name = QStringLiteral("Подстанция");
        Primary.Configuration = QStringLiteral("/usr/moravel/cfg");
        Primary.Userware = QStringLiteral("/usr/moravel/bin");
        Primary.VersionNumber = 21;
        // Entries with type=4 are the ones Load takes; the ftp entry of type 3 has to be passed
        // over.
        put("list.ini", "[/srv/list]\r\nnextid=4\r\n"
                        "[/srv/list/gprs]\r\ntype=4\r\ndescription=Основной\r\n"
                        "[/srv/list/ftp]\r\ntype=3\r\ndescription=FTP\r\n"
                        "[/srv/list/gprs2]\r\ntype=4\r\ndescription=Резервный\r\n");
        put("gprs.ini", "[/srv/cfg/gprs]\r\napn=internet\r\n[/srv/cfg/gprs/scenon]\r\nTime1=\"**.**.**** 08:00:00\"\r\n"
                        "[/srv/cfg/gprs/scenoff]\r\nTime1=\"**.**.**** 09:00:00\"\r\n");
        put("gprs2.ini", "[/srv/cfg/gprs2/scenon]\r\nTime1=\"**.**.**** 20:00:00\"\r\n");
    }

    void put(const QString& name, const QString& text) { controller.PutFile(kSrv + name, Encode1251(text)); }
    // Reads the bytes held by the fake controller, so a check sees what was really sent and not
    // what the scenarios object remembers.
    TV730IniFile controllerIni(const QString& name) const
    {
        TV730IniFile ini;
        ini.SetText(Decode1251(controller.FileBytes(kSrv + name)));
        return ini;
    }

    QTemporaryDir dir;
    FakeController controller;
    // Members are destroyed in reverse order: the scenarios and the guards go before the
    // controller that MainFormProtocol points to, and the directory goes last.
    TScopedGlobal<IMainFormProtocol*> protocol{MainFormProtocol, &controller};
    TScopedGlobal<TPrimary> primary{Primary, {}};
    TScopedGlobal<QList<int>> codes{ConfigFolderCodes, {}};
    TScopedGlobal<QList<TService>> services{Services, {}};
    TScopedGlobal<TServiceTypes> serviceTypes{ServiceTypes, {}};
    TScopedGlobal<TV730Config*> current{CurrentConfig, nullptr};
    TGprsScenarios scenarios;
};

} // namespace

TEST_F(GprsScenariosTest, BothServicesShowTheirMomentsAndSaveTheSameOnes)
{
    ASSERT_TRUE(scenarios.Load());
    // The moments follow the catalogue order, gprs before gprs2, and lose the quotes they have in
    // the file. gprs2 has no scenoff section and adds nothing to the off list.
    EXPECT_EQ(scenarios.OnMasks(), QStringList({"**.**.**** 08:00:00", "**.**.**** 20:00:00"}));
    EXPECT_EQ(scenarios.OffMasks(), QStringList({"**.**.**** 09:00:00"}));
    EXPECT_FALSE(scenarios.Loading());

    // Counted after Load, so that the difference belongs to Save alone: two files are sent, but
    // committed once.
    const int commits = controller.CallCount(FakeController::Op::Commit);
    EXPECT_TRUE(scenarios.Save({"01.**.**** 06:00:00", "интервал: 30м"}, {}));
    EXPECT_EQ(controller.CallCount(FakeController::Op::Commit), commits + 1);
    for (const char* name : {"gprs", "gprs2"}) {
        SCOPED_TRACE(name);
        const TV730IniFile ini = controllerIni(QString::fromLatin1(name) + ".ini");
        const QString section = "/srv/cfg/" + QString::fromLatin1(name);
        EXPECT_EQ(ini.ReadSectionValues(section + "/scenon"),
                  QStringList({"Time1=01.**.**** 06:00:00", "Time2=интервал: 30м"}));
        EXPECT_FALSE(ini.SectionExists(section + "/scenoff")) << "an empty list leaves no Time keys";
    }
    EXPECT_EQ(controllerIni("gprs.ini").ReadString("/srv/cfg/gprs", "apn", ""), "internet") << "other keys stay";

    TGprsScenarios again;
    ASSERT_TRUE(again.Load());
    // The lists are joined without removing duplicates: two services with the same two moments
    // give four.
    EXPECT_EQ(again.OnMasks(), QStringList({"01.**.**** 06:00:00", "интервал: 30м", "01.**.**** 06:00:00",
                                            "интервал: 30м"}));
}

TEST_F(GprsScenariosTest, ASaveThatDoesNotReachTheControllerFails)
{
    ASSERT_TRUE(scenarios.Load());
    // Three kinds of failure follow: a refused transfer, a bad commit result and an exception,
    // which Save has to turn into false. The last save succeeds without a new Load, so the
    // failures left the object usable.
    controller.RefuseNext(FakeController::Op::SendFile);
    EXPECT_FALSE(scenarios.Save({"**.**.**** 07:00:00"}, {}));
    controller.SetCommitResult(-7);
    EXPECT_FALSE(scenarios.Save({"**.**.**** 07:00:00"}, {})) << "the series did not end well";
    controller.SetCommitResult(0);
    controller.FailNext(FakeController::Op::SendFile, EVX730Excetion("нет связи"));
    EXPECT_FALSE(scenarios.Save({"**.**.**** 07:00:00"}, {}));
    EXPECT_TRUE(scenarios.Save({"**.**.**** 07:00:00"}, {}));
}

TEST_F(GprsScenariosTest, LoadsThatFindNothingSaySo)
{
    put("list.ini", "[/srv/list]\r\nnextid=2\r\n[/srv/list/ftp]\r\ntype=3\r\n");
    EXPECT_FALSE(scenarios.Load());

    // With no configuration path known, the controller's settings have to be read first. The same
    // refusal makes Load throw but Save return false.
    Primary.Configuration.clear();
    controller.RefuseNext(FakeController::Op::ReadControllerSettings);
    try {
        scenarios.Load();
        ADD_FAILURE() << "loaded without the controller's settings";
    } catch (const EVX730Excetion& error) {
        EXPECT_EQ(error.Message(), "Не удалось прочитать параметры контроллера.");
    }
    // Load used up the first refusal, so it is set again for Save.
    controller.RefuseNext(FakeController::Op::ReadControllerSettings);
    EXPECT_FALSE(scenarios.Save({"**.**.**** 07:00:00"}, {}));
}

TEST_F(GprsScenariosTest, Firmware20KeepsTheScheduleInGsmConnect)
{
    Primary.VersionNumber = 20;
    put("aggprsconnect.ini", "[/srv/cfg/aggprsconnect]\r\nenabled=1\r\n");
    // Here the section names have no leading slash and the values no quotes, and Save has to keep
    // that form.
    put("gsmconnect.ini", "[srv/cfg/gprsconnect/scenon]\r\nTime1=**.**.**** 06:00:00\r\n"
                          "[srv/cfg/gprsconnect/scenoff]\r\nTime1=**.**.**** 22:00:00\r\n");
    // A copy left from an earlier read is not the controller's schedule.
    QDir().mkpath(GetLocalControllerPath(kFolderSrv));
    WriteFileBytes(GetLocalControllerPath(kFolderSrv) + "gsmconnect.ini",
                   "[srv/cfg/gprsconnect/scenon]\r\nTime1=**.**.**** 01:00:00\r\n");
    ASSERT_TRUE(scenarios.Load());
    EXPECT_EQ(scenarios.OnMasks(), QStringList({"**.**.**** 06:00:00"}));
    EXPECT_EQ(scenarios.OffMasks(), QStringList({"**.**.**** 22:00:00"}));

    EXPECT_TRUE(scenarios.Save({"**.**.**** 05:00:00", "**.**.**** 17:00:00"}, {"**.**.**** 23:00:00"}));
    // The whole text is compared, so numbering from Time1, CR LF ends and the empty line between
    // the sections all count.
    EXPECT_EQ(Decode1251(controller.FileBytes(kSrv + "gsmconnect.ini")),
              "[srv/cfg/gprsconnect/scenon]\r\nTime1=**.**.**** 05:00:00\r\nTime2=**.**.**** 17:00:00\r\n\r\n"
              "[srv/cfg/gprsconnect/scenoff]\r\nTime1=**.**.**** 23:00:00\r\n");

    // Missing on the controller: empty lists, not the local copy.
    controller.DeleteFile(kSrv + "gsmconnect.ini", true);
    // A new object has no masks from the earlier load to fall back on. The missing file still
    // counts as a successful load, unlike a catalogue without GPRS services.
    TGprsScenarios fresh;
    EXPECT_TRUE(fresh.Load());
    EXPECT_TRUE(fresh.OnMasks().isEmpty());
    EXPECT_TRUE(fresh.OffMasks().isEmpty());
}
