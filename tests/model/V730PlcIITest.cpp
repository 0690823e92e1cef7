/*
 * Checks the list of modem pools against a fake controller: loading, saving, the start entries
 * that launch the pool programs, and the settings of the pool types. A test first puts the
 * controller's files in place, then calls pools(), which makes the configuration read them. Saving
 * goes through saveAll, because the start entries belong to the subsystems and reach the
 * controller with those. Results are read back from the controller's files or from a configuration
 * that has been reset. Some tests use the small type table below, others replace it with the
 * shipped types.
 */
#include "Cp1251.h"
#include "FileUtils.h"
#include "ModelTestSupport.h"
#include "ProgramSettings.h"
#include "QtTestPrinters.h"
#include "TestFiles.h"
#include "V730Config.h"
#include "V730IniFile.h"
#include "V730PlcII.h"
#include "V730PlcProperties.h"
#include "V730ScalarProperties.h"

#include <QDir>

namespace {

// The controller's list of pools, written by putPools and named in the message of a refused save.
const QString kListFile = QStringLiteral("/usr/moravel/cfg/plc/list.ini");

// Pool types of the tests: three with programs, one without, one whose
// program is also another's name in a folder of the user's.
const char kPoolTypes[] = "[/plc/types/1]\r\ntype=1\r\nprogram=plcpool\r\n"
                          "[/plc/types/15]\r\ntype=15\r\nprogram=reservepool\r\nmdmpooltypes=1,19\r\n"
                          "[/plc/types/19]\r\ntype=19\r\nprogram=lumorrfpool\r\n"
                          "[/plc/types/17]\r\ntype=17\r\n"
                          "[/plc/types/3]\r\ntype=3\r\nprogram=rimpool\r\n";

// A controller with the "start" subsystem under the program's root.
class V730PlcII : public ModelObjectTest
{
protected:
    // The configuration member already exists when this body runs, so the type file written here
    // is picked up only because types are read later, on first use.
    V730PlcII()
    {
        PutStarter();
        QDir().mkpath(ConfigFolder() + "Local/cfg/plc");
        EXPECT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/plc/types.ini", kPoolTypes, false, false));
    }

    // Pools of the list file: "Id=type" pairs.
    void putPools(const QStringList& pools)
    {
        // The next pool added takes Id 20, clear of the small Ids used by the tests. A pair such
        // as "2=15" becomes section /plc/list/2 with type 15 and the description "Пул 2".
        QString list = "[/plc/list]\r\nnextid=20\r\n";
        for (const QString& pool : pools) {
            const QString id = pool.section('=', 0, 0);
            list += "[/plc/list/" + id + "]\r\ntype=" + pool.section('=', 1) + "\r\ndescription=Пул " + id + "\r\n";
        }
        PutControllerText(kListFile, list);
    }
    ::TV730PlcIIList& pools()
    {
        auto* list = dynamic_cast<::TV730PlcIIList*>(config.GetPlcIIs());
        EXPECT_NE(list, nullptr);
        return *list;
    }
    // Saves the pools, then the subsystems that keep the start entries.
    void saveAll()
    {
        // The order matters: saving the pools brings the start entries up to date, and saving the
        // subsystems then writes them. The assertion skips the second step if the first fails.
        ASSERT_TRUE(pools().Save());
        ASSERT_TRUE(config.GetSubSystems()->Save());
    }

    // Declared before the configuration, so the mode is already set when that is constructed.
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
};

} // namespace

TEST_F(V730PlcII, TheWalkFromTheLastEntryKeepsOneEntryPerPoolAndAddsTheMissingOnes)
{
    putPools({"1=1", "2=15", "3=19", "4=17", "5=1"});
    PutStartEntries({
        "/usr/moravel/bin/userprog|x",
        // A bare program name names no folder: never a pool's entry.
        "plcpool|--branch /plc/cfg/7",
        // Two entries for pool 1: the later one, met first, serves it.
        "/usr/moravel/bin/plcpool|--branch /plc/cfg/1 --log",
        "/usr/moravel/bin/plcpool|--branch /plc/cfg/1",
        // No pool has branch 9.
        "/usr/moravel/bin/plcpool|--branch /plc/cfg/9",
        // The short switch and another folder serve as well.
        " /opt/pools/reservepool |-b /plc/cfg/2",
        // The branch is one word: "/plc/cfg/5x" is not pool 5's.
        "/usr/moravel/bin/plcpool|--branch /plc/cfg/5x",
        // Pool 3 is of another type.
        "/usr/moravel/bin/plcpool|--branch /plc/cfg/3",
    });
    ::TV730PlcIIList& list = pools();
    // Loading alone detects that the entries do not match the pools; nothing has been changed by
    // the user yet.
    EXPECT_TRUE(list.StartEntriesStale());
    saveAll();
    EXPECT_FALSE(list.StartEntriesStale());
    // Of eight entries four stay: the user's program, the bare name, the later entry of pool 1,
    // and pool 2's with its own folder and switch but without the stray blanks. Those for "--log",
    // branch 9, branch 5x and pool 3 under the wrong program go. Pools 3 and 5 then have no entry,
    // so new ones are appended in pool order, with the default folder and the long switch.
    EXPECT_EQ(StartEntries(), QStringList({"/usr/moravel/bin/userprog|x", "plcpool|--branch /plc/cfg/7",
                                           "/usr/moravel/bin/plcpool|--branch /plc/cfg/1",
                                           "/opt/pools/reservepool|-b /plc/cfg/2",
                                           // Pool 4's type names no program: no entry.
                                           "/usr/moravel/bin/lumorrfpool|--branch /plc/cfg/3",
                                           "/usr/moravel/bin/plcpool|--branch /plc/cfg/5"}));
}

TEST_F(V730PlcII, AdditionsAndDeletionsMakeTheEntriesStaleUntilTheNextSave)
{
    putPools({"1=1"});
    PutStartEntries({"/usr/moravel/bin/plcpool|--branch /plc/cfg/1"});
    ::TV730PlcIIList& list = pools();
    // The single entry already matches the single pool, so this gives a clean starting state for
    // the checks that follow.
    list.SyncStartEntries();
    EXPECT_FALSE(list.StartEntriesStale());

    TV730CustomPlcII* added = list.Add(list.GetModels()->FindModel("19"));
    ASSERT_NE(added, nullptr);
    // The Id comes from nextid in the list file, not from the highest Id in use, which is 1.
    EXPECT_EQ(added->Id(), "20");
    EXPECT_TRUE(list.StartEntriesStale());
    saveAll();
    EXPECT_FALSE(list.StartEntriesStale());
    EXPECT_EQ(StartEntries(), QStringList({"/usr/moravel/bin/plcpool|--branch /plc/cfg/1",
                                           "/usr/moravel/bin/lumorrfpool|--branch /plc/cfg/20"}));

    // A failed deletion changes nothing.
    EXPECT_FALSE(list.Delete("99"));
    EXPECT_FALSE(list.StartEntriesStale());
    // Delete takes the signal name "plc$1" here and the bare Id "20" further down; both forms must
    // find the pool.
    ASSERT_TRUE(list.Delete("plc$1"));
    EXPECT_TRUE(list.StartEntriesStale());
    saveAll();
    EXPECT_EQ(StartEntries(), QStringList({"/usr/moravel/bin/lumorrfpool|--branch /plc/cfg/20"}));
    EXPECT_FALSE(ControllerIni(kListFile).SectionExists("/plc/list/1"));

    // A save that fails leaves the entries alone and stale.
    ASSERT_TRUE(list.Delete("20"));
    // The refused write surfaces as an exception from Save, not as a false result, and it must
    // come before the start entries are touched.
    controller.RefuseNext(FakeController::Op::SendFile, 10);
    EXPECT_EQ(FailureOf([&] { list.Save(); }), "Не удалось записать файл: " + kListFile + ".");
    EXPECT_TRUE(list.StartEntriesStale());
    EXPECT_EQ(StartEntries(), QStringList({"/usr/moravel/bin/lumorrfpool|--branch /plc/cfg/20"}));
}

TEST_F(V730PlcII, WithoutTheStartSubsystemNothingChangesAndTheEntriesStayStale)
{
    // This subsystem list has no entries, so there is no "start" subsystem to hold the changes.
    PutControllerText("/usr/moravel/cfg/sub/list.ini", "[/sub/list]\r\nnextid=1\r\n");
    putPools({"1=1"});
    PutStartEntries({"/usr/moravel/bin/plcpool|--branch /plc/cfg/8"});
    // The pools themselves can still be saved. The entry for branch 8, which matches no pool,
    // would be removed if the entries were synchronised, so its survival shows that they were left
    // alone.
    ASSERT_TRUE(pools().Save());
    EXPECT_TRUE(pools().StartEntriesStale());
    EXPECT_EQ(StartEntries(), QStringList({"/usr/moravel/bin/plcpool|--branch /plc/cfg/8"}));
}

TEST_F(V730PlcII, TheListOwnsThePoolSignalsAndFillsThePoolChoicesWhenLoaded)
{
    putPools({"1=1", "2=15"});
    ::TV730PlcIIList& list = pools();
    EXPECT_EQ(list.GetCaption(), "списка задач модемных пулов");
    EXPECT_FALSE(config.GetPlcValues().IsEmpty());
    // The choices pair a pool's branch path with its description. Settings that refer to a pool
    // therefore store the path, while the user sees the description.
    EXPECT_EQ(ValueListItems(config.GetPlcValues()), QStringList({"/plc/cfg/1=Пул 1", "/plc/cfg/2=Пул 2"}));
    // The prefix before the number decides: the two tags differ only in "plc$" and "dev$".
    EXPECT_TRUE(list.IsOwnTag("plc$1\\state\\DI"));
    EXPECT_FALSE(list.IsOwnTag("dev$1\\state\\DI"));
    EXPECT_EQ(config.FindListByTag("plc$2\\state\\DI"), &list);
    // A pool can be looked up by its signal name or by its branch path, and both lead to the same
    // object. Index 1 is the second pool, as items keep the order of the file.
    EXPECT_EQ(list.FindByName("plc$2"), list.GetItem(1));
    EXPECT_EQ(list.FindByName("/plc/cfg/2"), list.GetItem(1));
    EXPECT_EQ(list.GetItem(1)->GetCaption(), "конфигурации модемного пула: Пул 2");
    EXPECT_EQ(list.GetItem(1)->GetModel(), list.GetModels()->FindModel("15"));
}

TEST_F(V730PlcII, TheFirmwareBuildAboveThe32BitRangeSurvivesALoadAndAStore)
{
    putPools({"3=19"});
    PutControllerText("/usr/moravel/cfg/plc/3.ini", "[/plc/cfg/3]\r\nUpdateBuild=4294967296\r\nNetPANID=7\r\n");
    TV730CustomPlcII* pool = pools().GetItem(0);
    ASSERT_NE(pool, nullptr);
    // 4294967296 is 2 to the power 32, one more than an unsigned 32-bit integer can hold, so the
    // value has to travel as a 64-bit integer.
    EXPECT_EQ(pool->GetValue("UpdateBuild"), QVariant(qint64(4294967296LL)));
    // The base modem's band and version are the controller's: shown, never
    // the user's.
    EXPECT_EQ(pool->FindProperty("RFBand")->GetDisplayText(), "Не определён");
    EXPECT_TRUE(pool->FindProperty("RFBand")->ReadOnly());
    EXPECT_EQ(pool->FindProperty("BSSoftwareVersion")->GetDisplayText(), "---");
    EXPECT_TRUE(pool->FindProperty("BSSoftwareVersion")->ReadOnly());
    // Changing another setting makes the pool's file be written again, which is where a truncated
    // build number would show.
    pool->SetValue("NetPANID", 8);
    saveAll();
    TV730IniFile file = ControllerIni("/usr/moravel/cfg/plc/3.ini");
    EXPECT_EQ(file.ReadString("/plc/cfg/3", "UpdateBuild", ""), "4294967296");
    EXPECT_EQ(file.ReadString("/plc/cfg/3", "NetPANID", ""), "8");

    // 3000000000 exceeds the signed 32-bit maximum of 2147483647. It is given as text, so the
    // conversion from user input is covered as well.
    pool->SetValue("UpdateBuild", "3000000000");
    saveAll();
    // The reset discards the loaded pools, so the next pools() call reads the controller's files
    // again. The pointer obtained earlier must not be used after this.
    config.Reset();
    EXPECT_EQ(pools().GetItem(0)->GetValue("UpdateBuild"), QVariant(qint64(3000000000LL)));
    // One above the value loaded earlier, which makes 4294967296 the upper limit of the setting.
    EXPECT_THROW(pools().GetItem(0)->SetValue("UpdateBuild", "4294967297"), ERangeError);
}

TEST_F(V730PlcII, TheShippedTypesMakeTheirClassesWithTheirInterlockAndAStateSignal)
{
    // Replaces the small type table that the fixture wrote, so it has to run before the first
    // pools() call.
    UseShippedTypes("plc");
    WriteFileBytes(ConfigFolder() + "Local/cfg/plc/pooltags",
                   ReadFileBytes(QString::fromLocal8Bit(qgetenv("OVX_TEST_SOURCE_DIR")) +
                                 "/../../data/Local/cfg/plc/pooltags"));
    const QByteArray shipped = ReadFileBytes(ConfigFolder() + "Local/cfg/plc/types.ini");
    // Equal counts mean that no line feed stands without a carriage return before it.
    EXPECT_EQ(shipped.count("\r\n"), shipped.count('\n'));
    TScopedGlobal<bool> extended{ExclusiveMode, true};
    // Removed means the pool has no interlock setting at all. On and Off are visible defaults,
    // while the Fixed values are the same defaults with the setting hidden from the user.
    enum TInterlock { Removed, On, Off, FixedOn, FixedOff };
    const struct
    {
        int code;
        const char* className;
        TInterlock interlock;
    } cases[] = {
        {1, "TV730ModemPlcII", On},        {3, "TV730RIMPlcII", Off},           {4, "TV730RfMdmCE831", On},
        {6, "TV730RfMdmCE831", On},        {7, "TV730MirtekMdm", Off},          {11, "TV730IncotexSprintMdm", On},
        {12, "TV730LinkST200Mdm", FixedOn}, {13, "TV730LinkMilurICMdm", Removed}, {14, "TV730LinkST200F3Mdm", Off},
        {15, "TV730PoolReserv", FixedOn},  {16, "TV730PoolPrimeMdm", On},       {17, "TV730PoolTPPMdm", FixedOff},
        {18, "TV730ModemCE832", Removed},  {19, "TV730LumorRFPoolMdm", Off},
    };
    TV730PlcIIModelList* models = pools().GetModels();
    ASSERT_NE(models, nullptr);
    // Ties the table to the shipped file: a type added there fails here until it gets a row of its
    // own.
    ASSERT_EQ(models->GetCount(), int(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TV730PlcIIModel* model = models->FindModel(QString::number(c.code));
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->TypeCode(), c.code);
        EXPECT_FALSE(model->ProgramName().isEmpty());
        EXPECT_EQ(model->FirmwarePath(), c.code == 19 ? "/media/flash/LumorRF" : "");
        // Creates a pool with Id 9 outside the list; that Id reappears in the signal name plc$9
        // checked below.
        std::unique_ptr<TV730TypedDynListNode> pool = model->CreateNode("9", true);
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pool->ClassName(), c.className);
        const auto* interlock = dynamic_cast<const TV730BoolProperty*>(pool->FindProperty("interlock"));
        // Must stop the pass on a mismatch, because the checks below apply only where the setting
        // exists.
        ASSERT_EQ(interlock != nullptr, c.interlock != Removed);
        if (interlock) {
            EXPECT_EQ(interlock->GetAsBoolean(), c.interlock == On || c.interlock == FixedOn);
            EXPECT_EQ(interlock->Hidden(), c.interlock == FixedOn || c.interlock == FixedOff);
        }
        const std::unique_ptr<TV730TagsSet> tags = pool->GetTagSet(false);
        ASSERT_EQ(tags->GetCount(), 1);
        EXPECT_EQ(tags->GetItem(0)->Name(), "plc$9\\state\\DI");
    }
    // Only the reserve pool chains to other pools: to every type but its own.
    EXPECT_EQ(models->FindModel("15")->ModemPoolTypes(),
              QStringList({"1", "11", "12", "13", "14", "16", "17", "18", "19", "3", "4", "6", "7"}));
    // A pool type that chains to no others gives an empty list. The codes of type 15 above come in
    // text order, which puts 19 before 3.
    EXPECT_EQ(models->FindModel("1")->ModemPoolTypes(), QStringList());
}

TEST_F(V730PlcII, TypeSpecificSettings)
{
    UseShippedTypes("plc");
    // Replaced before the models and nodes are made, so a default equal to this text can only have
    // come from the setting.
    TScopedGlobal<QString> routers{ProgramSettings.SprintRouterPassword, QStringLiteral("Другой")};
    TV730PlcIIModelList* models = pools().GetModels();
    // A call returns a new pool owned by the caller. Used inline, it lives only to the end of that
    // statement, so pools examined over several lines are kept in variables.
    const auto node = [&](int code) { return models->FindModel(QString::number(code))->CreateNode("9", true); };

    // The older radio modem polls by a schedule, the newer reports its router.
    const auto scheduled = node(4);
    ASSERT_NE(scheduled->FindProperty("timeplan_active"), nullptr);
    EXPECT_EQ(scheduled->FindProperty("timeplan_active")->SubSection(), "timeplan");
    EXPECT_EQ(scheduled->FindProperty("TypeDescription"), nullptr);
    const auto routed = node(6);
    EXPECT_EQ(routed->FindProperty("timeplan_active"), nullptr);
    ASSERT_NE(routed->FindProperty("TypeDescription"), nullptr);
    EXPECT_TRUE(routed->FindProperty("TypeDescription")->ReadOnly());

    // The router's default password is the program's setting.
    EXPECT_EQ(node(11)->GetValue("password"), "Другой");

    // Concentrators: three addresses, three required ports.
    const auto concentrators = node(1);
    for (const char* name : {"plcbaseaddress1", "plcbaseaddress2", "plcbaseaddress3"})
        EXPECT_NE(concentrators->FindProperty(name), nullptr) << name;
    // The addresses are defaults of the type, since no file has been loaded for this pool.
    EXPECT_EQ(concentrators->GetValue("plcbaseaddress2"), "3002");
    EXPECT_TRUE(concentrators->FindProperty("linkname3")->Required());
    EXPECT_FALSE(node(7)->FindProperty("linkname2")->Required());

    // The CE832 group's port setting lives in a sub-section of its own.
    EXPECT_EQ(node(18)->FindProperty("parity")->SubSection(), "linknamegroup");

    const auto lumor = node(19);
    EXPECT_TRUE(lumor->FindProperty("UpdateBuild")->Hidden());
    // Here the schedule sits among the main settings, unlike timeplan_active of type 4, which has
    // a "timeplan" sub-section.
    EXPECT_EQ(lumor->FindProperty("timeplan")->SubSection(), "");
}

TEST_F(V730PlcII, TheCoordinatorsNetworkReportIsReadButNeverWritten)
{
    putPools({"4=17"});
    PutControllerText("/usr/moravel/cfg/plc/4.ini",
                      "[/plc/cfg/4]\r\nInfoMAC=00124B0001\r\nInfoPANID=4660\r\nJoinInterval=5\r\n");
    TV730CustomPlcII* coordinator = pools().GetItem(0);
    EXPECT_EQ(coordinator->GetValue("InfoMAC"), "00124B0001");
    // The file holds the number in decimal and the pool shows it in hexadecimal: 4660 is 0x1234.
    EXPECT_EQ(coordinator->GetValue("InfoPANID"), "1234");
    // The assignment is accepted without an error, but the stored address must survive the save.
    // The JoinInterval change makes sure that the file really is written, so the check does not
    // pass for want of a save.
    coordinator->SetValue("InfoMAC", "FF");
    coordinator->SetValue("JoinInterval", 6);
    saveAll();
    TV730IniFile file = ControllerIni("/usr/moravel/cfg/plc/4.ini");
    EXPECT_EQ(file.ReadString("/plc/cfg/4", "InfoMAC", ""), "00124B0001");
    EXPECT_EQ(file.ReadString("/plc/cfg/4", "JoinInterval", ""), "6");
}

TEST_F(V730PlcII, TheRIMPoolNamesItsMapFilesAfterItsIdAndStoresTheNames)
{
    // The Storage and Configuration paths given here reappear in the expected names: the sgp and
    // jpg files go under the store, the xml file under the configuration folder.
    PutControllerText("/usr/moravel/primary.ini", "[Main]\r\nSoftwareType=VX730\r\n[Path]\r\n"
                                                  "Configuration=/usr/moravel/cfg\r\nUserware=/usr/moravel/bin\r\n"
                                                  "Storage=/usr/moravel/store\r\n[Version]\r\nVersion=2.0.2.4\r\n");
    putPools({"4=3"});
    PutControllerText("/usr/moravel/cfg/plc/4.ini", "[/plc/cfg/4]\r\nsgpfile=/old/rim.sgp\r\n");
    const QString storage = QStringLiteral("/usr/moravel/store/");
    ::TV730PlcIIList& list = pools();
    TV730CustomPlcII* rim = list.GetItem(0);
    ASSERT_NE(rim, nullptr);
    // Naming the files after the Id is no change of the user's.
    rim->EnsureLoaded();
    // The names must be filled in without being recorded as edits; otherwise merely opening the
    // pool would leave something to save.
    EXPECT_TRUE(config.Changes().empty());
    // The shared old name reads as none, so the pool's own name stands.
    EXPECT_EQ(rim->GetValue("sgpfile"), storage + "RaRaV/rim4.sgp");
    EXPECT_EQ(rim->GetValue("jpgfile"), storage + "RaRaV/rim4.jpg");
    EXPECT_TRUE(rim->FindProperty("jpgfile")->Hidden());
    EXPECT_EQ(rim->GetValue("xmlfile"), "/usr/moravel/cfg/plc/rim4.xml");
    EXPECT_EQ(rim->GetValue("selfxmlfile"), config.GetInfo()->GetCommand() + "RaRaV/rim4.xml");
    EXPECT_TRUE(rim->FindProperty("selfxmlfile")->ReadOnly());
    EXPECT_FALSE(rim->FindProperty("xmlfile")->ReadOnly());

    TV730CustomPlcII* added = list.Add(list.GetModels()->FindModel("3"));
    ASSERT_NE(added, nullptr);
    // An unrelated change makes the loaded pool's file be written, so the absence of sgpfile below
    // is a result of the save.
    rim->SetValue("address", 12);
    saveAll();
    // A new pool writes the names it was given; the loaded pool writes no
    // name for the shared one it dropped.
    const QString id = added->Id();
    const TV730IniFile file = ControllerIni("/usr/moravel/cfg/plc/" + id + ".ini");
    EXPECT_EQ(file.ReadString("/plc/cfg/" + id, "sgpfile", ""), storage + "RaRaV/rim" + id + ".sgp");
    EXPECT_EQ(file.ReadString("/plc/cfg/" + id, "jpgfile", ""), storage + "RaRaV/rim" + id + ".jpg");
    const TV730IniFile loaded = ControllerIni("/usr/moravel/cfg/plc/4.ini");
    EXPECT_FALSE(loaded.ValueExists("/plc/cfg/4", "sgpfile"));
    EXPECT_EQ(loaded.ReadString("/plc/cfg/4", "address", ""), "12");

    // The type's template names no file.
    TV730TypedDynListNode* prototype = list.GetModels()->FindModel("3")->GetPrototype();
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(prototype->GetValue("sgpfile"), "");
    EXPECT_EQ(prototype->GetValue("xmlfile"), "");
}

TEST_F(V730PlcII, TheReservePoolChainsToTheLinksAndThePoolsOfTheTypesItsTypeLists)
{
    // Only the link types are the shipped ones; the pool types stay those of the fixture, where
    // type 15 lists 1 and 19.
    UseShippedTypes("links");
    PutControllerText("/usr/moravel/cfg/links/list.ini", "[/links/list]\r\nnextid=2\r\n"
                                                         "[/links/list/1]\r\ntype=3\r\ndescription=COM1\r\n");
    putPools({"1=1", "2=15", "3=19", "4=17"});
    TV730CustomPlcII* reserve = pools().GetItem(1);
    ASSERT_NE(reserve, nullptr);
    for (const char* name : {"linkname1", "linkname5"}) {
        TV730ValueList* channels = reserve->FindProperty(name)->ValueList();
        ASSERT_NE(channels, nullptr) << name;
        // Links come first, then the pools of types 1 and 19, which are Ids 1 and 3. Pool 2 is the
        // reserve pool itself and pool 4 has type 17, so neither is offered.
        EXPECT_EQ(ValueListItems(*channels), QStringList({"/links/cfg/1=COM1", "/plc/cfg/1=Пул 1", "/plc/cfg/3=Пул 3"}));
    }
    // One channel is enough for a reserve pool: the first is required and the second may stay
    // empty.
    EXPECT_TRUE(reserve->FindProperty("linkname1")->Required());
    EXPECT_FALSE(reserve->FindProperty("linkname2")->Required());
    // Other pools chain to links only.
    EXPECT_EQ(ValueListItems(*pools().GetItem(2)->FindProperty("linkname")->ValueList()),
              QStringList({"/links/cfg/1=COM1"}));
}

TEST_F(V730PlcII, SettingsThePoolDeclaresAreReadFromItsFileBeforeTheyAreShown)
{
    ASSERT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/plc/types.ini",
                               QString(kPoolTypes) + "[/plc/types/12]\r\ntype=12\r\n", false, false));
    putPools({"2=12"});
    PutControllerText("/usr/moravel/cfg/plc/2.ini", "[/plc/cfg/2]\r\ninterlock=0\r\n");
    TV730CustomPlcII* modem = pools().GetItem(0);
    ASSERT_NE(modem, nullptr);
    // Nothing here loads the pool explicitly, so its file must have been read by the time the
    // setting is returned; the 0 stored there has to win over a default.
    const auto* interlock = dynamic_cast<const TV730BoolProperty*>(modem->FindProperty("interlock"));
    ASSERT_NE(interlock, nullptr);
    EXPECT_FALSE(interlock->GetAsBoolean());
    EXPECT_TRUE(modem->Loaded());
}

TEST(V730PlcIIAgentName, TheBranchSeparatorsBecomeHyphens)
{
    // Slashes and backslashes both turn into hyphens, and one more hyphen joins the program to the
    // branch. "/plc/cfg/2" becomes "-plc-cfg-2", hence the double hyphen after the program name;
    // an empty branch leaves just the joining one.
    const struct
    {
        const char* program;
        const char* branch;
        const char* name;
    } cases[] = {
        {"lumorrfpool", "/plc/cfg/2", "lumorrfpool--plc-cfg-2"},
        {"p", "\\plc\\cfg\\12", "p--plc-cfg-12"},
        {"p", "", "p-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildAgentInstanceName(c.program, c.branch), c.name) << c.branch;
}
