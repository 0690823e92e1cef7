/*
 * Runs the configuration root against a fake controller: edits to devices, exports and links are
 * saved as uploads, then a commit, then a change journal, while commands, single files, listings
 * and plugin calls use the same protocol. The fixture fills local type files and controller list
 * files and points the global protocol at a recorder, which logs a call before forwarding it.
 * Ticks and wall clock are faked too, which makes the journal's file name and the wait before a
 * restart predictable. Tests that compare whole call sequences clear the log first, because
 * earlier calls are recorded as well.
 */
#include "Cp1251.h"
#include "FSFileList.h"
#include "ForwardingProtocol.h"
#include "QtTestPrinters.h"
#include "TestFiles.h"
#include "TypedModelTestSupport.h"
#include "V730Config.h"
#include "V730IniFile.h"
#include "V730LinksValueList.h"
#include "V730TagList.h"
#include "V730TypeModels.h"

#include <QDir>
#include <QScopeGuard>
#include <QRegularExpression>

namespace {

// The protocol facade of the tests: the fake controller behind it, with the
// transfers and commits recorded in the order they happen.
class TRecordingProtocol final : public TForwardingProtocol
{
public:
    explicit TRecordingProtocol(FakeController& controller) : TForwardingProtocol(controller) {}

    // Entries are written before the call is forwarded, so a call that fails or raises is listed
    // too. File calls carry the controller path, plugin calls the plugin number.
    QStringList Calls;
    // The local folders that transfers used.
    QStringList LocalFolders;
    // Uploads below this controller path report failure.
    QString RefusedPrefix;

    bool GetFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                 bool quiet) override
    {
        Calls << "GetFile " + remoteFolder + fileName;
        LocalFolders << localFolder;
        return TForwardingProtocol::GetFile(localFolder, remoteFolder, fileName, quiet);
    }
    bool SendFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                  bool quiet) override
    {
        Calls << "SendFile " + remoteFolder + fileName;
        LocalFolders << localFolder;
        // The check for an empty prefix is needed because any path starts with an empty string,
        // which would refuse each upload. A refused upload is already in Calls but does not reach
        // the fake controller.
        if (!RefusedPrefix.isEmpty() && (remoteFolder + fileName).startsWith(RefusedPrefix))
            return false;
        return TForwardingProtocol::SendFile(localFolder, remoteFolder, fileName, quiet);
    }
    bool DeleteFile(const QString& remotePath, bool quiet) override
    {
        Calls << "DeleteFile " + remotePath;
        return TForwardingProtocol::DeleteFile(remotePath, quiet);
    }
    bool GetFileList(const QString& remoteFolder, TFileList& list, bool quiet) override
    {
        Calls << "GetFileList " + remoteFolder;
        return TForwardingProtocol::GetFileList(remoteFolder, list, quiet);
    }
    bool CallPlugin(const QString& request, QString& answer, int pluginNumber) override
    {
        Calls << "CallPlugin " + QString::number(pluginNumber);
        return TForwardingProtocol::CallPlugin(request, answer, pluginNumber);
    }
    int Commit() override
    {
        Calls << QStringLiteral("Commit");
        return TForwardingProtocol::Commit();
    }

    // Keeps what changes the controller and drops downloads, listings and plugin calls, so a test
    // can compare the order of a save without caring which files were read along the way.
    QStringList Transfers() const { return Calls.filter(QRegularExpression("^(SendFile|DeleteFile|Commit)")); }
};

// A list whose save reports failure without raising.
template <class TList>
class TRefusingList final : public TList
{
public:
    using TList::TList;

    // Carries the name of the list it derives from and has that list's class as its parent.
    // Registered under the same name, it takes the place of the plain list wherever the
    // configuration creates one by name.
    static const TV730ClassInfo& StaticClass()
    {
        static const TV730ClassInfo info(TList::StaticClass().Name(), &TList::StaticClass(),
                                         V730ClassFactory<TRefusingList>());
        return info;
    }
    const TV730ClassInfo& ClassType() const override { return StaticClass(); }
    bool Save() override { return false; }
};

// Ends with a slash because the file name is appended directly. The same text serves as the
// refused prefix when a test blocks the journal alone.
const QString kJournalFolder = QStringLiteral("/tmp/changelog/");

// A controller with one device (3, off), two export tasks and two links,
// under a root of the program with the operator root, a fake tick counter
// and a fake wall clock.
class V730Config : public TypedModelTest
{
protected:
    V730Config()
    {
        // The section number is the type id that the list entries refer to. mdmpooltypes=4 lets
        // devices of type 3 use modem pools whose own type says type=4; the channel tests depend
        // on it.
        PutLocal("devices/types.ini", "[devices/types/3]\r\ntype=0\r\ndescription=Счётчик\r\nmdmpooltypes=4\r\n");
        PutLocal("exports/types.ini", "[exports/types/1]\r\ntype=0\r\n");
        PutLocal("links/types.ini", "[links/types/3]\r\ntype=0\r\n");
        // Device 3 starts with enabled=0, so SetEnabled(true) in the tests is a real change that
        // marks the list for upload and adds a journal entry.
        PutControllerText("/usr/moravel/cfg/devices/list.ini", "[devices/list]\r\nnextid=4\r\n"
                                                               "[devices/list/3]\r\ntype=3\r\ndescription=Ввод 1\r\n"
                                                               "enabled=0\r\n");
        PutControllerText("/usr/moravel/cfg/exports/list.ini", "[exports/list]\r\nnextid=3\r\n"
                                                               "[exports/list/1]\r\ntype=1\r\ndescription=МЭК 104\r\n"
                                                               "[exports/list/2]\r\ntype=1\r\ndescription=Modbus\r\n");
        PutControllerText("/usr/moravel/cfg/links/list.ini", "[links/list]\r\nnextid=3\r\n"
                                                             "[links/list/1]\r\ntype=3\r\ndescription=COM1\r\n"
                                                             "[links/list/2]\r\ntype=3\r\ndescription=Сеть\r\n");
        // This name comes back as U="root" in the journal entries.
        config.SetUserName("root");
    }

    // Three modem pools: "PLC 1" of type 1, "Радио" of type 2 and one of a
    // type the types file lacks.
    void UsePools(const QString& typesText)
    {
        // The caller supplies the pool types, so each test decides which of the three pools below
        // match a given device or pool type.
        PutLocal("plc/types.ini", typesText);
        PutControllerText("/usr/moravel/cfg/plc/list.ini", "[plc/list]\r\nnextid=4\r\n"
                                                           "[plc/list/1]\r\ntype=1\r\ndescription=PLC 1\r\n"
                                                           "[plc/list/2]\r\ntype=2\r\ndescription=Радио\r\n"
                                                           "[plc/list/3]\r\ntype=9\r\ndescription=Без типа\r\n");
    }

    // The file name is the fake wall clock written out: 5 March 2026, 14:07:09.123 gives
    // 2026-03-05-14-07-09.123.xml. As that clock stands still, two journals sent in one test share
    // this name, and a file count alone cannot tell them apart; the recorded transfers can.
    QString journalFile() const { return kJournalFolder + "2026-03-05-14-07-09.123.xml"; }
    QStringList journalFiles() const
    {
        return QDir(controller.LocalPath("/tmp/changelog")).entryList(QDir::Files, QDir::Name);
    }

    // Starts above 0 because LastSaveTicks uses 0 to say that there is no save to wait for.
    qint64 ticks = 100000;
    // Reads the member at each call, so a change to ticks during a test is seen at once.
    TScopedTickSource tickSource{[this] { return ticks; }};
    TScopedNowSource clock{[] { return *TDateTime::FromDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 123)); }};
    // The order of these members matters. The recorder must exist before the global protocol
    // points at it, and config comes last so that it is destroyed first, while protocol, clocks
    // and mode are still in place.
    TRecordingProtocol recorder{controller};
    TScopedGlobal<IMainFormProtocol*> recording{MainFormProtocol, &recorder};
    // Saves upload to the controller in this mode; a test that needs local saving overrides it
    // within a block.
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
};

} // namespace

TEST_F(V730Config, ListsAreFoundByNameInAnyCaseAndBranchesFindTheirNodes)
{
    TV730TypedDynList* devices = config.GetListByName("DEVICES");
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(devices, config.GetDevices());
    EXPECT_EQ(devices->ClassName(), "TV730DeviceList");
    EXPECT_EQ(devices->Root(), &config);
    EXPECT_EQ(config.GetListByName("tags"), nullptr);
    EXPECT_EQ(config.GetPlcIIs()->ClassName(), "TV730PlcIIList");
    EXPECT_EQ(config.GetDeviceModels(), devices->GetModels());

    // A branch is the list name, then cfg, then the node name, with an optional slash at the end.
    // Without the cfg part, or with a name that is no typed list such as tags, the result is null.
    EXPECT_EQ(config.FindNodeByBranch("/links/cfg/2"), config.GetLinks()->FindByName("2"));
    EXPECT_EQ(config.FindNodeByBranch("/devices/cfg/3/")->Description(), "Ввод 1");
    EXPECT_EQ(config.FindNodeByBranch("/links/2"), nullptr);
    EXPECT_EQ(config.FindNodeByBranch("/tags/cfg/2"), nullptr);
    EXPECT_EQ(config.FindListByTag("dev$3\\AI"), nullptr);
    // The test's plain root is not a configuration, so asking for the configuration behind it
    // gives null rather than a wrongly cast pointer.
    EXPECT_EQ(ConfigOf(&config), &config);
    EXPECT_EQ(ConfigOf(&root), nullptr);
}

TEST_F(V730Config, EnablingANodeAndSavingUploadsInNameOrderAndWritesTheJournal)
{
    // Made in another order than their names.
    config.GetLinks()->FindByName("1")->SetValue("mode", "manual");
    config.GetExports()->FindByName("2")->SetValue("address", 12);
    config.GetDevices()->FindByName("3")->SetEnabled(true);
    recorder.Calls.clear();

    EXPECT_TRUE(config.SaveAll());
    // The edits were made to links, exports and devices, yet the uploads run devices, exports,
    // links. Enabled is stored in the list file, hence devices/list.ini, while mode and address
    // belong to the nodes' own files, hence 1.ini and 2.ini. The journal follows the first commit
    // and needs a second one of its own.
    EXPECT_EQ(recorder.Transfers(), QStringList({
                                        "SendFile /usr/moravel/cfg/devices/list.ini",
                                        "SendFile /usr/moravel/cfg/exports/2.ini",
                                        "SendFile /usr/moravel/cfg/links/1.ini",
                                        "Commit",
                                        "SendFile " + journalFile(),
                                        "Commit",
                                    }));
    // Journal entries keep the order of the edits, unlike the uploads. A change inside a node's
    // own file is noted by path alone, while a list field also gives the old and new value, here
    // O="0" and M="1". The time stays a literal placeholder, and line ends are compared byte for
    // byte in code page 1251.
    const QString expected =
        QStringLiteral("<r S=\"$DATETIMETEMPLATEPE$\" N=\"self\\EVD\" C=\"1004\" A=\"M\" P=\"/links/cfg/1\" "
                       "U=\"root\" V=\"0\" E=\"0\" />\n\r\r\n"
                       "<r S=\"$DATETIMETEMPLATEPE$\" N=\"self\\EVD\" C=\"1004\" A=\"M\" P=\"/exports/cfg/2\" "
                       "U=\"root\" V=\"0\" E=\"0\" />\n\r\r\n"
                       "<r S=\"$DATETIMETEMPLATEPE$\" N=\"self\\EVD\" C=\"1004\" A=\"M\" "
                       "P=\"/devices/list/3/Enabled\" O=\"0\" M=\"1\" U=\"root\" V=\"0\" E=\"0\" />\n\r\r\n");
    EXPECT_EQ(controller.FileBytes(journalFile()), Encode1251(expected));
    EXPECT_EQ(config.JournalTime(), TDateTime::Now());
    EXPECT_TRUE(config.Changes().empty());
    EXPECT_EQ(config.LastSaveTicks(), ticks);
    EXPECT_TRUE(ControllerText("/usr/moravel/cfg/devices/list.ini").contains("enabled=1"));

    // A save with nothing journalled writes no journal.
    recorder.Calls.clear();
    EXPECT_TRUE(config.SaveAll());
    // The lone Commit shows that a save commits even when it has nothing to upload.
    EXPECT_EQ(recorder.Transfers(), QStringList({"Commit"}));
    EXPECT_EQ(journalFiles().size(), 1);
}

TEST_F(V730Config, AListThatFailsToSaveStopsTheWalkButTheRootStillCommitsAndJournals)
{
    // Has to come before the export list is created, since the swap works through the class name.
    // The three edits below then meet a list whose save returns false.
    RegisterV730Class(TRefusingList<TTestExportList>::StaticClass());
    config.GetDevices()->FindByName("3")->SetEnabled(true);
    config.GetExports()->FindByName("1")->SetDescription("МЭК 104 верхний");
    config.GetLinks()->FindByName("2")->SetValue("mode", "manual");
    recorder.Calls.clear();

    EXPECT_FALSE(config.SaveAll());
    // Devices come before exports and are uploaded; the export list refuses, so links are not
    // reached and link 2 stays marked as changed. Commit and journal still follow.
    EXPECT_EQ(recorder.Transfers(), QStringList({"SendFile /usr/moravel/cfg/devices/list.ini", "Commit",
                                                 "SendFile " + journalFile(), "Commit"}));
    // The journal takes the pending changes as a whole: the entries for export 1 and link 2 are
    // written although neither was uploaded.
    EXPECT_EQ(Decode1251(controller.FileBytes(journalFile())).count("<r "), 3);
    EXPECT_TRUE(config.GetLinks()->FindByName("2")->GetChanged());
    EXPECT_NE(config.LastSaveTicks(), 0);
}

TEST_F(V730Config, ASaveThatRaisesLeavesCommitAndJournalUndone)
{
    config.GetDevices()->FindByName("3")->SetEnabled(true);
    // One call is refused, the next upload. That makes the first save raise and lets the second
    // one through without any reset.
    controller.RefuseNext(FakeController::Op::SendFile);
    recorder.Calls.clear();
    // An exception differs from a list returning false: it leaves SaveAll at once, so there is no
    // commit and no journal. The entry stays in Changes and LastSaveTicks stays 0.
    EXPECT_THROW(config.SaveAll(), EVX730Excetion);
    EXPECT_EQ(recorder.Transfers(), QStringList({"SendFile /usr/moravel/cfg/devices/list.ini"}));
    EXPECT_TRUE(journalFiles().isEmpty());
    EXPECT_EQ(config.Changes().size(), 1u);
    EXPECT_EQ(config.LastSaveTicks(), 0);

    // The next save sends what the failed one did not.
    EXPECT_TRUE(config.SaveAll());
    EXPECT_EQ(journalFiles(), QStringList({"2026-03-05-14-07-09.123.xml"}));
}

TEST_F(V730Config, AJournalThatDoesNotReachTheControllerStaysPending)
{
    config.GetDevices()->FindByName("3")->SetEnabled(true);
    // Configuration files go below /usr/moravel/, so this prefix stops the journal and nothing
    // else in the save.
    recorder.RefusedPrefix = kJournalFolder;
    EXPECT_TRUE(config.SaveAll());  // the configuration itself went
    EXPECT_FALSE(config.GetDevices()->NeedsUpload());
    // The list no longer needs an upload, but its journal entry is kept, because the two are
    // tracked apart.
    EXPECT_EQ(config.Changes().size(), 1u);
    EXPECT_TRUE(journalFiles().isEmpty());

    recorder.RefusedPrefix.clear();
    config.GetExports()->FindByName("1")->SetDescription("Новое имя");
    EXPECT_TRUE(config.SaveAll());
    EXPECT_TRUE(config.Changes().empty());
    const QString journal = Decode1251(controller.FileBytes(journalFile()));
    // One entry is left from the first save and one comes from the new description, so a late
    // journal is merged with the next instead of being lost.
    EXPECT_EQ(journal.count("<r "), 2);
    EXPECT_TRUE(journal.contains("P=\"/devices/list/3/Enabled\""));
    EXPECT_TRUE(journal.contains("P=\"/exports/list/1/Description\" O=\"МЭК 104\" M=\"Новое имя\""));
}

TEST_F(V730Config, ACommitFailureMakesTheSaveFailAndTheJournalStaysForTheNextSave)
{
    config.GetDevices()->FindByName("3")->SetEnabled(true);
    // The result holds until it is set again, so both commits of the save fail: the one after the
    // uploads and the one after the journal.
    controller.SetCommitResult(-7);
    EXPECT_FALSE(config.SaveAll());
    // The journal's own commit failed too: its entries wait for the next save.
    EXPECT_EQ(config.Changes().size(), 1u);
    controller.SetCommitResult(0);
    config.GetDevices()->FindByName("3")->SetDescription("Ввод 2");
    EXPECT_TRUE(config.SaveAll());
    EXPECT_TRUE(config.Changes().empty());
    // Both saves use the same journal name under the standing clock, so the file read here is the
    // one from the second save. It must hold the entry that was kept as well as the new one.
    const QString journal = Decode1251(controller.FileBytes(journalFile()));
    EXPECT_TRUE(journal.contains("P=\"/devices/list/3/Enabled\""));
    EXPECT_TRUE(journal.contains("M=\"Ввод 2\""));
}

TEST_F(V730Config, TheJournalOfALocalConfigurationWaitsForARemoteSave)
{
    config.GetDevices()->FindByName("3")->SetEnabled(true);
    {
        // The override ends with the block, which puts the last save of the test back in remote
        // mode.
        TScopedGlobal<bool> local(LocalConfigMode, true);
        EXPECT_TRUE(config.SaveAll());
        config.GetDevices()->FindByName("3")->SetDescription("Ввод 2");
        EXPECT_TRUE(config.SaveAll());
    }
    EXPECT_TRUE(journalFiles().isEmpty());
    EXPECT_EQ(config.Changes().size(), 2u);
    // No edit was made since the local saves; the two entries they left waiting are enough to make
    // this save write a journal.
    EXPECT_TRUE(config.SaveAll());
    EXPECT_EQ(Decode1251(controller.FileBytes(journalFile())).count("<r "), 2);
}

TEST_F(V730Config, RestartAndPowerOffWaitForTheSaveThenSendTheirCommand)
{
    const struct
    {
        // A member pointer lets one loop run both commands through the same checks on file,
        // message and timing.
        bool (TV730Config::*command)();
        const char* file;
        const char* caption;
        const char* text;
    } cases[] = {
        {&TV730Config::RestartController, "RebootOS\r\nEND;", "Горячий перезапуск",
         "Команда на горячий перезапуск передана в контроллер!\r\nПримерное время перезапуска - 5 минут."},
        {&TV730Config::PowerOffController, "PowerOff\r\nEND;", "Выключение",
         "Команда на выключение передана в контроллер!\r\n\r\nПитание контроллера можно выключить через 30 "
         "секунд.\r\n\r\nСвязь с контроллером может быть восстановлена только после аппаратного перезапуска "
         "контроллера."},
    };
    QStringList boxes;
    ModelHost().SetInformationBox(
        [&boxes](const QString& caption, const QString& text) { boxes << caption + u'|' + text; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        boxes.clear();
        config.GetDevices()->FindByName("3")->SetEnabled(true);
        EXPECT_TRUE(config.SaveAll());
        // The wait is measured from this value, which the save has just stored as LastSaveTicks.
        const qint64 saved = ticks;
        // Every look at the clock moves it on by 500 ms; the command must not
        // go before 2000 ms have passed since the save.
        TScopedTickSource moving([&] {
            // Checked before the step, so it judges the time given by the previous reading. The
            // readings return saved + 500, + 1000, + 1500 and + 2000, so the command file may
            // appear after the fourth at the earliest.
            EXPECT_FALSE(!controller.FileBytes("/tmp/console_file.txt").isEmpty() && ticks < saved + 2000);
            return ticks += 500;
        });
        EXPECT_TRUE((config.*c.command)());
        EXPECT_GE(ticks, saved + 2000);
        EXPECT_EQ(controller.FileBytes("/tmp/console_file.txt"), QByteArray(c.file));
        EXPECT_EQ(boxes, QStringList({QString::fromUtf8(c.caption) + u'|' + QString::fromUtf8(c.text)}));
        // Back at 0, there is no save left to wait for. The second call below relies on this: the
        // clock moves on whenever it is read, so unchanged ticks prove that it was not read at
        // all.
        EXPECT_EQ(config.LastSaveTicks(), 0);

        // Without a save to wait for, the command goes at once.
        const qint64 before = ticks;
        EXPECT_TRUE((config.*c.command)());
        EXPECT_EQ(ticks, before);
        // Emptied so that the check inside the clock does not take this command's file for the
        // next case's command sent too early.
        controller.PutFile("/tmp/console_file.txt", QByteArray());
    }
}

TEST_F(V730Config, ACommandThatDoesNotReachTheControllerShowsNothingAndKeepsTheConfiguration)
{
    int boxes = 0;
    ModelHost().SetInformationBox([&boxes](const QString&, const QString&) { ++boxes; });
    TV730TypedDynList* devices = config.GetDevices();
    controller.RefuseNext(FakeController::Op::SendFile);
    // A refused upload makes the command return false, whereas SaveAll raises in the same
    // situation.
    EXPECT_FALSE(config.RestartController());
    EXPECT_EQ(boxes, 0);
    // The same list pointer shows that the configuration was not thrown away after the failed
    // command.
    EXPECT_EQ(config.GetDevices(), devices);
    EXPECT_TRUE(config.RestartController());
    EXPECT_EQ(boxes, 1);
}

TEST_F(V730Config, ResetForgetsTheControllerAndTheChoicesRefillFromTheNextOne)
{
    // Each item is a key, an equals sign and a caption. The key is the branch of the node; the
    // first item has an empty key and stands for the task's own parameter list.
    EXPECT_EQ(ValueListItems(config.GetExportValues()),
              QStringList({"=Собственный список параметров", "/exports/cfg/1=МЭК 104", "/exports/cfg/2=Modbus"}));
    EXPECT_EQ(ValueListItems(config.GetLinkValues()), QStringList({"/links/cfg/1=COM1", "/links/cfg/2=Сеть"}));
    EXPECT_EQ(ValueListItems(config.GetTimePlanValues()), QStringList({"=Без расписания"}));
    config.GetDevices()->FindByName("3")->SetEnabled(true);
    // Counted before the reset so that the last line can show that the controller's descriptor is
    // fetched once more, and not once per list.
    const int primaryReads = recorder.Calls.count("GetFile /usr/moravel/primary.ini");

    config.Reset();
    EXPECT_TRUE(config.GetExportValues().IsEmpty());
    EXPECT_TRUE(config.Changes().empty());
    // The controller's content is replaced while the choices are empty, so finding export 7 and
    // neither 1 nor 2 proves that they are read anew.
    PutControllerText("/usr/moravel/cfg/exports/list.ini", "[exports/list]\r\nnextid=8\r\n"
                                                           "[exports/list/7]\r\ntype=1\r\ndescription=Новый\r\n");
    EXPECT_EQ(ValueListItems(config.GetExportValues()),
              QStringList({"=Собственный список параметров", "/exports/cfg/7=Новый"}));
    EXPECT_NE(config.GetExports()->FindByName("7"), nullptr);
    EXPECT_EQ(recorder.Calls.count("GetFile /usr/moravel/primary.ini"), primaryReads + 1);
}

TEST_F(V730Config, TheDeviceChannelsAreTheLinksAndThePoolsTheDeviceTypeAllows)
{
    UsePools("[plc/types/1]\r\ntype=4\r\n[plc/types/2]\r\ntype=6\r\n");
    TV730LinksValueList& meters = config.GetDeviceLinkValues("3");
    // One list is kept per device type, so a reference taken once can be held and still works
    // after a reset, as the end of the test shows.
    EXPECT_EQ(&meters, &config.GetDeviceLinkValues("3"));
    // Device type 3 allows pool kind 4. PLC 1 has type 1, whose entry says type=4, so it is
    // offered; the second pool's type says 6, and the third has type 9, which has no entry. Both
    // are left out.
    EXPECT_EQ(ValueListItems(meters),
              QStringList({"/links/cfg/1=COM1", "/links/cfg/2=Сеть", "/plc/cfg/1=PLC 1"}));
    // An unknown device type offers the links only.
    EXPECT_EQ(ValueListItems(config.GetDeviceLinkValues("99")),
              QStringList({"/links/cfg/1=COM1", "/links/cfg/2=Сеть"}));
    config.Reset();
    // The order of these two checks matters: IsEmpty looks without filling, while GetCount fills
    // the list again and finds two links and one pool.
    EXPECT_TRUE(meters.IsEmpty());
    EXPECT_EQ(meters.GetCount(), 3);
}

TEST_F(V730Config, ThePoolChannelsAreTheLinksAndThePoolsThePoolTypeAllows)
{
    UsePools("[plc/types/1]\r\ntype=4\r\nmdmpooltypes=6,4\r\n[plc/types/2]\r\ntype=6\r\n");
    TV730MdmLinksValueList& chained = config.GetMdmLinkValues("1");
    EXPECT_EQ(&chained, &config.GetMdmLinkValues("1"));
    EXPECT_EQ(static_cast<IV730ConfigRoot&>(config).GetMdmLinkChoices("1"), &chained);
    // Pool type 1 allows kinds 6 and 4, which matches both known pools. The list depends on the
    // type and not on a single pool, so the pool of type 1 is itself among the choices.
    EXPECT_EQ(ValueListItems(chained), QStringList({"/links/cfg/1=COM1", "/links/cfg/2=Сеть", "/plc/cfg/1=PLC 1",
                                                    "/plc/cfg/2=Радио"}));
    // A pool type without "mdmpooltypes", an unknown one and a device type
    // of the same id offer the links only.
    for (const char* typeId : {"2", "99", "3"}) {
        SCOPED_TRACE(typeId);
        // Id 3 is the telling case: device type 3 does allow kind 4, so a lookup in the device
        // types instead of the pool types would add PLC 1 here.
        EXPECT_EQ(ValueListItems(config.GetMdmLinkValues(typeId)),
                  QStringList({"/links/cfg/1=COM1", "/links/cfg/2=Сеть"}));
    }
    config.Reset();
    EXPECT_TRUE(chained.IsEmpty());
    // Two links and two pools, read again by the count itself.
    EXPECT_EQ(chained.GetCount(), 4);
}

TEST_F(V730Config, SingleFilesGoThroughATemporaryFolderThatIsRemovedAfterwards)
{
    controller.PutFile("/usr/moravel/cfg/version.txt", Encode1251(QStringLiteral("Версия 5\r\n")));
    QString text;
    EXPECT_TRUE(config.ReadRemoteFile("/usr/moravel/cfg/version.txt", text));
    // The controller holds code page 1251 bytes, and the read hands them back as decoded text with
    // its line end kept.
    EXPECT_EQ(text, "Версия 5\r\n");
    EXPECT_EQ(recorder.Calls.last(), "GetFile /usr/moravel/cfg/version.txt");

    // A file missing on the controller fails the read; the folder goes too.
    controller.RefuseNext(FakeController::Op::GetFile);
    EXPECT_FALSE(config.ReadRemoteFile("/usr/moravel/cfg/gone.txt", text));
    // Callers have to expect two kinds of failure: a refused transfer returns false, while a
    // missing file raises. A path ending in .. names no file and raises too.
    EXPECT_THROW(config.ReadRemoteFile("/usr/moravel/cfg/missing.txt", text), EVX730FileNotExistsExcetion);
    EXPECT_THROW(config.ReadRemoteFile("/usr/moravel/cfg/..", text), EVX730Excetion);

    EXPECT_TRUE(config.WriteRemoteFile("/tmp/note.txt", "Заметка"));
    EXPECT_EQ(ControllerText("/tmp/note.txt"), "Заметка");
    EXPECT_EQ(recorder.Calls.mid(recorder.Calls.size() - 2), QStringList({"SendFile /tmp/note.txt", "Commit"}));
    controller.RefuseNext(FakeController::Op::SendFile);
    EXPECT_FALSE(config.WriteRemoteFile("/tmp/note.txt", "Другая"));
    // The refused write leaves the earlier text on the controller untouched.
    EXPECT_EQ(ControllerText("/tmp/note.txt"), "Заметка");

    // Without this check an empty record would let the loop pass with nothing compared. The
    // recorder notes a folder before it forwards the call, so folders of refused and raising
    // transfers are checked for removal too.
    ASSERT_FALSE(recorder.LocalFolders.isEmpty());
    for (const QString& folder : recorder.LocalFolders) {
        EXPECT_TRUE(QDir(folder).dirName().startsWith("usf")) << folder.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    }
}

TEST_F(V730Config, DeletionsListingsAndPluginCallsEndWithACommit)
{
    controller.PutFile("/tmp/old.txt", "x");
    recorder.Calls.clear();
    EXPECT_TRUE(config.DeleteRemoteFile("/tmp/old.txt"));
    EXPECT_FALSE(config.DeleteRemoteFile("/tmp/old.txt"));
    // The second delete finds no file and returns false, yet it is followed by a commit just like
    // the first.
    EXPECT_EQ(recorder.Calls, QStringList({"DeleteFile /tmp/old.txt", "Commit", "DeleteFile /tmp/old.txt", "Commit"}));

    TFileList listing(true);
    // An empty folder name or a null list is answered with false.
    EXPECT_FALSE(config.ListRemoteDirectory("", &listing));
    EXPECT_FALSE(config.ListRemoteDirectory("/tmp/", nullptr));
    EXPECT_TRUE(config.ListRemoteDirectory("/usr/moravel/", &listing));
    EXPECT_NE(listing.FindByName("primary.ini"), nullptr);

    // The handler echoes the request and adds the plugin number, so the answer shows both. tag=1
    // reveals that CallPlugin uses plugin 1, while CallPluginMode passes on the number it is
    // given.
    controller.SetPluginHandler([](const QString& request, int number) { return request + QString::number(number); });
    QString answer;
    recorder.Calls.clear();
    EXPECT_TRUE(config.CallPlugin("tag=", answer));
    EXPECT_EQ(answer, "tag=1");
    EXPECT_TRUE(config.CallPluginMode(3, "[/tz/query]\r\ncmd=current", answer));
    EXPECT_EQ(answer, "[/tz/query]\r\ncmd=current3");
    EXPECT_EQ(recorder.Calls, QStringList({"CallPlugin 1", "Commit", "CallPlugin 3", "Commit"}));
}

TEST_F(V730Config, TheControllersIdentityComesFromItsDescriptorAndItsOwnDevice)
{
    PutPrimary("Name=Подстанция 5\r\n");
    // Replaces the fixture's device list before the configuration is asked for anything. The entry
    // named self is the controller's own device, and its description is what GetSelfDescription
    // returns.
    PutControllerText("/usr/moravel/cfg/devices/list.ini", "[devices/list]\r\nnextid=4\r\n"
                                                           "[devices/list/self]\r\ntype=3\r\ndescription=УСПД\r\n");
    EXPECT_EQ(config.GetControllerName(), "Подстанция 5");
    EXPECT_EQ(config.GetSelfDescription(), "УСПД");
    EXPECT_EQ(config.GetSerialNumber(), "");  // the test device declares none
    QStringList progress;
    config.SetOnProgress([&progress](const QString& text) { progress << text; });
    config.GetTagListNoRefresh()->Save();
    config.ShowProgress("Сохранение");
    // Saving the tag list with the handler in place adds no line of its own; the single entry
    // comes from ShowProgress.
    EXPECT_EQ(progress, QStringList({"Сохранение"}));
    EXPECT_EQ(config.GetTagListNoRefresh()->LocalFile(), home.Path() + "V730Config/Device/cfg/tags.ini");
}

TEST_F(V730Config, ATemporaryFolderThatCannotBeMadeIsReportedWithItsName)
{
    // The system's temporary folder is a file: nothing can be made in it.
    const QString notAFolder = home.Path() + "file";
    WriteFileBytes(notAFolder, "x");
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", notAFolder.toUtf8());
    // The guard puts the variable back however the test is left, so later tests get their
    // temporary folder again.
    const auto restore = qScopeGuard([&saved] { qputenv("TMPDIR", saved); });
    const QString name = notAFolder + "/usf";
    QString text;
    try {
        config.ReadRemoteFile("/tmp/a.txt", text);
        // Reached when the call returns normally, which would otherwise let the test pass without
        // comparing a message.
        ADD_FAILURE() << "no exception";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), "Не удалось создать временную директорию " + name + "!");
    }
    try {
        config.WriteRemoteFile("/tmp/a.txt", "x");
        ADD_FAILURE() << "no exception";
    } catch (const EVX730Excetion& e) {
        // Reading and writing have separate message texts, so each is compared letter for letter.
        EXPECT_EQ(e.Message(), "Не удалос создать временную директорию " + name + "!");
    }
    // The temporary folder comes before any transfer, so a failure there must leave the controller
    // uncalled.
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFile), 0);
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), 0);
}

namespace {

inline constexpr char kScheduledDevice[] = "TTestScheduledDevice";

// A device polled by schedule.
class TTestScheduledDevice final : public TV730TypedDynListNode
{
public:
    using TV730TypedDynListNode::TV730TypedDynListNode;

    static const TV730ClassInfo& StaticClass()
    {
        static const TV730ClassInfo info(QString::fromUtf8(kScheduledDevice),
                                         &StandInClass(kCustomDevice, TV730TypedDynListNode::StaticClass()),
                                         V730ClassFactory<TTestScheduledDevice>());
        return info;
    }
    const TV730ClassInfo& ClassType() const override { return StaticClass(); }

protected:
    // The name given here is the prefix of the property and the subsection of the stored value:
    // timeplan yields the property timeplan_active, kept under the key active.
    void OnCreate() override { AddTimePlanProperty("timeplan", "Опрос по расписанию", "Опрос"); }
};

} // namespace

TEST_F(V730Config, AScheduleIsChosenFromTheRootsSchedules)
{
    // Device 3 has type 3, whose entry in the types file says type=0, so class number 0 decides
    // which node is made. The class must be added before the device list is first used.
    DeviceNodeClasses->Add(0, TTestScheduledDevice::StaticClass());
    TV730TypedDynListNode* meter = config.GetDevices()->FindByName("3");
    TV730CustomProperty* schedule = meter->FindProperty("timeplan_active");
    ASSERT_NE(schedule, nullptr);
    // The property points at the root's own list and not at a copy, so its choices are the ones
    // the root refills after a reset.
    EXPECT_EQ(schedule->ValueList(), &config.GetTimePlanValues());
    EXPECT_EQ(schedule->Key(), "active");
    schedule->SetValue("/timeplan/cfg/1");
    EXPECT_TRUE(config.SaveAll());
    // The value goes to the node's own file, in a subsection named after the property group, and
    // not to the device list file.
    const TV730IniFile stored = ControllerIni("/usr/moravel/cfg/devices/3.ini");
    EXPECT_EQ(stored.ReadString("/devices/cfg/3/timeplan", "active", ""), "/timeplan/cfg/1");

    // Under another root the property offers no choices.
    std::unique_ptr<TV730TypedDynListNode> other =
        TV730CustomObject::Create<TTestDeviceList>(Params())->GetModels()->FindModel("3")->CreateNode("5", true);
    EXPECT_EQ(other->FindProperty("timeplan_active")->ValueList(), nullptr);
}
