/*
 * Runs the controller's service list from INI text to nodes and back. A test writes the list file
 * and, where needed, a service's own settings file, then asks the fixture's config for the list,
 * which reads them into typed nodes. Properties are read or set on a node, and config.SaveAll()
 * writes them back, so that the resulting file can be compared as text or read by key. The files
 * have to be in place before the list is first asked for; a second setup of the same service needs
 * config.Reset() in between.
 */
#include "FileUtils.h"
#include "ModelTestSupport.h"
#include "OtherUtils.h"
#include "QtTestPrinters.h"
#include "V730BlobProperties.h"
#include "V730ChoiceLists.h"
#include "V730ClassRegistry.h"
#include "V730Config.h"
#include "V730IniFile.h"
#include "V730Services.h"

#include <QDir>

namespace {

// Holds one section per service, /srv/list/<Id>; the settings of a service lie beside it in a file
// named after the Id, such as s.ini.
const QString kListFile = QStringLiteral("/usr/moravel/cfg/srv/list.ini");

// A controller's services, read by the program's root with the
// installation's own service types.
class V730Services : public ModelObjectTest
{
protected:
    // Runs after the members below are built, so config already exists, but before a test body
    // asks it for services.
    V730Services() { UseShippedTypes("srv"); }

    // Asks the config anew on each call instead of keeping a pointer, which lets a test go on
    // using it after config.Reset().
    TV730SrvList& services()
    {
        auto* list = dynamic_cast<TV730SrvList*>(config.GetServices());
        EXPECT_NE(list, nullptr);
        return *list;
    }
    // The list holding one service of the type with Id "s" and these
    // settings.
    TV730TypedDynListNode* service(const QString& type, const QString& settings)
    {
        // The Id ties the two files together: "s" ends the section name in the list and names the
        // settings file. Both are written before services() is called, so the node finds its
        // settings.
        PutControllerText(kListFile, "[/srv/list/s]\r\ntype=" + type + "\r\ndescription=Служба\r\n");
        PutControllerText("/usr/moravel/cfg/srv/s.ini", settings);
        TV730TypedDynListNode* node = services().FindByName("s");
        EXPECT_NE(node, nullptr);
        return node;
    }

    // Declared before config on purpose: the flag is already false while config is constructed,
    // and config is destroyed first.
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
};

} // namespace

TEST_F(V730Services, EntriesAreTakenInFileOrderWithoutDefaultsOrCounter)
{
    // The list's own section makes no entry but does take position 0. So "ag" gets order 1 and
    // "old" 3, while "ev" stands at position 2 and takes 7 from its "order" key.
    PutControllerText(kListFile, "[/srv/list]\r\nnextid=1\r\n"
                                 "[/srv/list/ag]\r\ntype=3\r\ndescription=Архивы\r\nreadonly=1\r\n"
                                 "[/srv/list/ev]\r\ntype=1\r\norder=7\r\nenabled=0\r\n"
                                 "[/srv/list/old]\r\ntype=42\r\ndescription=Старая\r\n"
                                 "[/srv/list/none]\r\ndescription=Без типа\r\n"
                                 "[/srv/list/eraser]\r\ntype=5\r\n");
    // Written under "sub", not "srv", because a tag eraser keeps its settings where the subsystems
    // do, although it is listed among the services.
    PutControllerText("/usr/moravel/cfg/sub/eraser.ini", "[/sub/cfg/eraser]\r\n");
    // An entry with a type of no known class (42) and one with no type at all are both kept, as
    // plain TV730CustomSrv nodes.
    const struct
    {
        // propertyCount includes hidden properties: the 9 of "ag" are maxreportcount, cutterfix
        // and the seven expert settings of the archive test further down.
        const char* id;
        const char* className;
        int order;
        bool enabled;
        int propertyCount;
    } expected[] = {
        // Without "order", the position among all sections of the file.
        {"ag", "TV730AgCutterSrv", 1, true, 9},
        {"ev", "TV730EventServerSrv", 7, false, 0},
        {"old", "TV730CustomSrv", 3, true, 0},
        {"none", "TV730CustomSrv", 4, true, 0},
        {"eraser", "TV730TagEraserSrv", 5, true, 0},
    };
    TV730SrvList& list = services();
    EXPECT_EQ(list.GetCaption(), "списка служб");
    // The loop looks entries up by Id and would not notice a surplus one, so the count is checked
    // first.
    ASSERT_EQ(list.GetCount(), int(std::size(expected)));
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        TV730TypedDynListNode* node = list.FindByName(e.id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->ClassName(), e.className);
        EXPECT_EQ(node->Order(), e.order);
        EXPECT_EQ(node->Enabled(), e.enabled);
        // Holds for "ag" too: its readonly=1 in the list file has no effect on the node.
        EXPECT_FALSE(node->ReadOnly());
        EXPECT_EQ(node->GetProperties().GetCount(), e.propertyCount);
    }
    // The unknown code survives as text, although no model belongs to it. Callers of Model() must
    // therefore expect null.
    EXPECT_EQ(list.FindByName("old")->ModelCode(), "42");
    EXPECT_EQ(list.FindByName("old")->Model(), nullptr);
    EXPECT_EQ(list.FindByName("ag")->GetCaption(), "конфигурации службы: Архивы");

    // The eraser is a subsystem: its file and section are those of "sub".
    TV730TypedDynListNode* eraser = list.FindByName("eraser");
    EXPECT_EQ(eraser->RemoteFolder(), "/usr/moravel/cfg/sub/");
    EXPECT_EQ(eraser->Section(), "/sub/cfg/");
    EXPECT_TRUE(eraser->ClassType().InheritsFrom(TV730CustomSubSystem::StaticClass()));
    EXPECT_EQ(list.FindByName("ag")->RemoteFolder(), "/usr/moravel/cfg/srv/");
}

TEST_F(V730Services, ServiceTypesAreTheSubsystemsCounterpartsWithTextCodes)
{
    // Classes are compared by the address of their class info, so StaticClass() has to return the
    // same object each time.
    const struct
    {
        int code;
        const TV730ClassInfo* nodeClass;
    } codes[] = {{0, &TV730CustomSrv::StaticClass()},          {1, &TV730EventServerSrv::StaticClass()},
                 {2, &TV730TimeSynchroSrv::StaticClass()},     {3, &TV730AgCutterSrv::StaticClass()},
                 {4, &TV730GPRSConnectService::StaticClass()}, {5, &TV730TagEraserSrv::StaticClass()}};
    for (const auto& c : codes)
        EXPECT_EQ(SrvNodeClasses->FindClass(c.code), c.nodeClass) << c.code;

    QDir().mkpath(ConfigFolder() + "Local/cfg/srv");
    // Here a type's Id need not be its class code. Service "m" names type "gprs", whose own type=4
    // selects TV730GPRSConnectService; service "t" names type "8", whose type=2 selects the time
    // synchronisation class.
    EXPECT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/srv/types.ini",
                               "[/srv/types/gprs]\r\ntype=4\r\ndescription=Модем\r\n[/srv/types/8]\r\ntype=2\r\n"
                               "program=stub\r\n",
                               false, false));
    PutControllerText(kListFile, "[/srv/list/m]\r\ntype=gprs\r\n[/srv/list/t]\r\ntype=8\r\n");
    TV730SrvModelList* models = services().GetModels();
    ASSERT_NE(models, nullptr);
    ASSERT_EQ(models->GetCount(), 2);
    EXPECT_EQ(models->FindModel("gprs")->Description(), "Модем");
    EXPECT_EQ(models->FindModel("gprs")->Order(), 0);
    EXPECT_EQ(services().FindByName("m")->ClassName(), "TV730GPRSConnectService");
    // Compares addresses: the service refers to the model object held by the list, not to a copy.
    EXPECT_EQ(dynamic_cast<TV730CustomSrv*>(services().FindByName("t"))->GetModel(), models->FindModel("8"));
}

TEST_F(V730Services, TheGPRSServiceKeepsOneUseGPRSKeyPerSlot)
{
    // The number in a property name such as _2_UseGPRS selects the section, here slot2; the key in
    // the file is plain UseGPRS in each slot.
    TV730TypedDynListNode* gprs = service("4", "[/srv/cfg/s]\r\nGSMType=23\r\nextra=1\r\n"
                                               "[/srv/cfg/s/slot2]\r\nUseGPRS=0\r\n");
    // The file has no slot1 section, so this is the default, true.
    EXPECT_EQ(gprs->GetValue("_1_UseGPRS").toBool(), true);
    EXPECT_EQ(gprs->GetValue("_2_UseGPRS").toBool(), false);
    EXPECT_EQ(gprs->GetProperty("GSMType").GetDisplayText(), "23");
    EXPECT_EQ(gprs->GetProperty("_1_UseGPRS").Group(), "Параметры слота 1");
    EXPECT_EQ(gprs->GetProperty("_2_UseGPRS").Caption(), "0|Использовать GPRS");
    EXPECT_EQ(gprs->GetProperty("SlotControlMode").ValueList(), SimSlotModeValues);

    // Both slots are flipped, so that a mix-up of the two sections would show in the saved file.
    gprs->SetValue("_1_UseGPRS", false);
    gprs->SetValue("_2_UseGPRS", true);
    gprs->SetValue("MainSlot", 2);
    ASSERT_TRUE(config.SaveAll());
    // Keys already in the file keep their places, the unknown "extra" included. Missing ones
    // follow with their current values, so the defaults SlotControlMode=0, SlotSwitchActions=1 and
    // MainSlotHour=2 are written although nobody set them. The new slot1 section comes after the
    // existing slot2.
    EXPECT_EQ(ControllerText("/usr/moravel/cfg/srv/s.ini"),
              "[/srv/cfg/s]\r\nGSMType=23\r\nextra=1\r\nSlotControlMode=0\r\nMainSlot=2\r\n"
              "SlotSwitchActions=1\r\nMainSlotHour=2\r\n\r\n"
              "[/srv/cfg/s/slot2]\r\nUseGPRS=1\r\n\r\n"
              "[/srv/cfg/s/slot1]\r\nUseGPRS=0\r\n\r\n");
}

TEST_F(V730Services, IntegersWithoutMaximumRefuseWhatExceeds32Bits)
{
    const struct
    {
        const char* type;
        const char* name;
        const char* key;
        const char* section;
        // The property's default, which stays in force when the file's number does not fit.
        // 4294967297 is 2^32 + 1 and would turn into 1 if it were merely cut to 32 bits.
        int kept;
    } cases[] = {
        {"4", "GSMType", "GSMType", "/srv/cfg/s", 0},
        {"3", "interval", "interval", "/srv/cfg/s/sealreset", 86400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the previous round loaded, so that the new s.ini is read for the same Id.
        config.Reset();
        TV730TypedDynListNode* node =
            service(c.type, QStringLiteral("[%1]\r\n%2=4294967297\r\n").arg(c.section, c.key));
        EXPECT_EQ(node->GetValue(c.name).toInt(), c.kept);
        // One above the largest signed 32-bit value: setting it throws and leaves the old value.
        // The largest value itself, 2147483647, is accepted below.
        EXPECT_NE(FailureOf([&] { node->SetValue(c.name, "2147483648"); }), "<no exception>");
        EXPECT_EQ(node->GetValue(c.name).toInt(), c.kept);
        node->SetValue(c.name, "2147483647");
        EXPECT_EQ(node->GetValue(c.name).toInt(), 2147483647);
    }
}

TEST_F(V730Services, ArchiveKeepingReadsAndWritesItsExpertSettingsEvenWhenHidden)
{
    const char* const expert[] = {"eventbuffer", "dumptimeout", "checkfstimeout", "tagname", "enabled",
                                  "permission", "interval"};
    // One flat set of properties is gathered from several sections: tagname and enabled come from
    // confighwlock, permission and interval from sealreset, and cutterfix from the sections below
    // fix.
    TV730TypedDynListNode* archives =
        service("3", "[/srv/cfg/s]\r\nmaxreportcount=30\r\neventbuffer=200\r\ncheckfstimeout=60\r\n"
                     "[/srv/cfg/s/confighwlock]\r\ntagname=dev$1\\Lock\\DI\r\nenabled=1\r\n"
                     "[/srv/cfg/s/sealreset]\r\npermission=1\r\ninterval=600\r\n"
                     "[/srv/cfg/s/fix/1]\r\nperiod=3600\r\n[/srv/cfg/s/fix/1/tag]\r\n1=dev$1\\A\\AI\r\n");
    for (const char* name : expert)
        EXPECT_TRUE(archives->GetProperty(name).Hidden()) << name;
    EXPECT_FALSE(archives->GetProperty("maxreportcount").Hidden());
    EXPECT_EQ(archives->GetValue("eventbuffer").toInt(), 200);
    // Not in the file: 60 is the default, unlike checkfstimeout, whose 60 is read.
    EXPECT_EQ(archives->GetValue("dumptimeout").toInt(), 60);
    EXPECT_EQ(archives->GetValue("tagname").toString(), "dev$1\\Lock\\DI");
    EXPECT_TRUE(archives->GetValue("enabled").toBool());
    EXPECT_EQ(archives->GetValue("interval").toInt(), 600);
    // fix/1 and its subsection fix/1/tag together make one element.
    EXPECT_EQ(archives->GetProperty("cutterfix").GetDisplayText(), ElementCountText(1));

    archives->SetValue("maxreportcount", 31);
    archives->SetValue("dumptimeout", 90);
    archives->SetValue("enabled", false);
    ASSERT_TRUE(config.SaveAll());
    // The changed maxreportcount keeps its place and dumptimeout, new to the file, ends its
    // section. The fixation sections return unchanged, although cutterfix was never touched.
    EXPECT_EQ(ControllerText("/usr/moravel/cfg/srv/s.ini"),
              "[/srv/cfg/s]\r\nmaxreportcount=31\r\neventbuffer=200\r\ncheckfstimeout=60\r\ndumptimeout=90\r\n\r\n"
              "[/srv/cfg/s/confighwlock]\r\ntagname=dev$1\\Lock\\DI\r\nenabled=0\r\n\r\n"
              "[/srv/cfg/s/sealreset]\r\npermission=1\r\ninterval=600\r\n\r\n"
              "[/srv/cfg/s/fix/1]\r\nperiod=3600\r\n\r\n[/srv/cfg/s/fix/1/tag]\r\n1=dev$1\\A\\AI\r\n\r\n");
}

TEST_F(V730Services, TheFixationEditorChangesTheIntervalsOnlyWhenConfirmed)
{
    TV730TypedDynListNode* archives =
        service("3", "[/srv/cfg/s]\r\n[/srv/cfg/s/fix/1]\r\nperiod=3600\r\n");
    // A cast to a reference throws if the property has another type, which ends the test here.
    auto& fixation = dynamic_cast<TV730ListEditProperty&>(archives->GetProperty("cutterfix"));
    const QString before = fixation.GetValue().toString();
    QStringList shown;
    bool confirm = false;
    // Stands in for the dialog. It captures "confirm" by reference, so one registration serves
    // both the cancelled and the confirmed call.
    ModelHost().RegisterEditor("TfrmFixByTime", [&](TV730CustomProperty& property, QObject*) {
        shown << property.GetDisplayCaption() + u':' + property.GetValue().toString();
        if (confirm)
            property.SetValue("[#]\r\nEditorVersion=1\r\n[1]\r\nperiod=60\r\n[2]\r\nperiod=120\r\n");
    });

    fixation.Edit(nullptr);
    EXPECT_EQ(shown, QStringList({"Периодическая фиксация:" + before}));
    EXPECT_EQ(fixation.GetValue().toString(), before);
    EXPECT_FALSE(archives->GetChanged());

    confirm = true;
    fixation.Edit(nullptr);
    // Two, not three: the section [#], which carries the editor's version, is stored with the
    // others but is not an element.
    EXPECT_EQ(fixation.GetDisplayText(), ElementCountText(2));
    ASSERT_TRUE(config.SaveAll());
    // Read by key, so the order of the sections does not matter. Element 1 had period 3600 before
    // and now holds the editor's 60.
    const TV730IniFile ini = ControllerIni("/usr/moravel/cfg/srv/s.ini");
    EXPECT_EQ(ini.ReadString("/srv/cfg/s/fix/#", "EditorVersion", ""), "1");
    EXPECT_EQ(ini.ReadString("/srv/cfg/s/fix/2", "period", ""), "120");
    EXPECT_EQ(ini.ReadString("/srv/cfg/s/fix/1", "period", ""), "60");
}

TEST_F(V730Services, TimeCorrectionCoefficientsAreUnboundedFloats)
{
    // A decimal comma is accepted when reading; saving writes the same number with a point, -1.25.
    TV730TypedDynListNode* correction = service("2", "[/srv/cfg/s]\r\nCFon=-1,25\r\n");
    EXPECT_EQ(correction->GetValue("CFon").toDouble(), -1.25);
    EXPECT_EQ(correction->GetValue("CFoff").toDouble(), 0.0);
    // Far beyond 32 bits, and expected in the file as plain digits without an exponent.
    correction->SetValue("CFoff", 1e12);
    ASSERT_TRUE(config.SaveAll());
    EXPECT_EQ(ControllerText("/usr/moravel/cfg/srv/s.ini"), "[/srv/cfg/s]\r\nCFon=-1.25\r\nCFoff=1000000000000\r\n\r\n");
}
