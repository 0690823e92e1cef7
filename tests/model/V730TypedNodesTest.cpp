/*
 * Covers the nodes of typed lists, mainly exports, with devices and links where those add
 * something: loading, references, adding, deleting, retyping, read-only rules, templates, orphan
 * files and the list holder. A test typically puts files on the fake controller, makes a list that
 * reads them, edits nodes and saves, then checks the stored INI text, the records in root.Changes
 * and the counts of controller calls. Files have to be written before the list is made. Entry data
 * lives in the list file, property values in a numbered file per node.
 */
#include "QtTestPrinters.h"
#include "TypedModelTestSupport.h"
#include "V730ChoiceLists.h"
#include "V730FamilyModels.h"
#include "V730IniFile.h"

namespace {

const QString kListFile = QStringLiteral("/usr/moravel/cfg/exports/list.ini");

// Two export types: 1 makes TTestExport nodes (code 0), 2 TTestNetExport
// nodes (code 5).
const QString kExportTypes = QStringLiteral("[exports/types/1]\r\ntype=0\r\nroottype=1\r\ndescription=МЭК 104\r\n"
                                            "[exports/types/2]\r\ntype=5\r\ndeftype=0\r\ndescription=Modbus\r\n");

// Entries up to 7 under a counter of 3: a typed entry with a quoted
// description, a read-only one, one of a type nobody describes and one whose
// Id is not a number.
const QString kExportListText = QStringLiteral("[exports/list]\r\nnextid=3\r\n"
                                           "[exports/list/2]\r\ntype=2\r\ndescription=\"Верхний уровень\"\r\n"
                                           "enabled=0\r\norder=9\r\n"
                                           "[exports/list/7]\r\ntype=1\r\ndescription=Служебный\r\nreadonly=1\r\n"
                                           "[exports/list/4]\r\ntype=99\r\ndescription=Старый\r\n"
                                           "[exports/list/abc]\r\n");

class V730TypedNodes : public TypedModelTest
{
protected:
    V730TypedNodes() { PutLocal("exports/types.ini", kExportTypes); }

    std::unique_ptr<TTestExportList> exports() { return NewList<TTestExportList>(); }
    // Pairs an Id with its order number, so the expected text shows both the sorting and the
    // numbers given to entries without an order key.
    static QStringList idsInOrder(TV730TypedDynList& list)
    {
        QStringList ids;
        for (int i = 0; i < list.GetCount(); ++i)
            ids << list.GetItem(i)->Id() + u':' + QString::number(list.GetItem(i)->Order());
        return ids;
    }
};

} // namespace

TEST_F(V730TypedNodes, AListFileWithALaggingCounterLoadsEveryEntryAndCorrectsTheCounter)
{
    PutControllerText(kListFile, kExportListText);
    auto list = exports();
    EXPECT_EQ(list->Section(), "/exports/list/");
    // An entry without an order key gets the number of entries read before it plus 2: 7 follows
    // one entry and gets 3, 4 gets 4, abc gets 5. Entry 2 keeps its 9 and so moves from first to
    // last.
    EXPECT_EQ(idsInOrder(*list), QStringList({"7:3", "4:4", "abc:5", "2:9"}));
    // The highest numeric Id is 7, so the counter of 3 is raised to 8; abc takes no part. The
    // raise counts as a change, so the next save writes the list.
    EXPECT_EQ(list->NextIdValue(), 8);
    EXPECT_TRUE(list->GetChanged());

    TV730TypedDynListNode* upper = list->FindByName("2");
    EXPECT_EQ(&upper->ClassType(), &TTestNetExport::StaticClass());
    EXPECT_EQ(upper->Model(), list->GetModels()->FindModel("2"));
    EXPECT_EQ(upper->ModelCode(), "2");
    EXPECT_EQ(upper->Description(), "Верхний уровень");
    EXPECT_FALSE(upper->Enabled());
    EXPECT_FALSE(upper->ReadOnly());
    EXPECT_EQ(upper->GetValue("Description"), QVariant("Верхний уровень"));
    EXPECT_EQ(upper->GetBranch(), "/exports/cfg/2");

    // A type nobody describes: a node of the family's base class without a
    // description, that keeps the code it was read with.
    TV730TypedDynListNode* old = list->FindByName("4");
    EXPECT_EQ(old->Model(), nullptr);
    EXPECT_EQ(old->ModelCode(), "99");
    EXPECT_EQ(&old->ClassType(), &TTestExport::StaticClass());
    EXPECT_EQ(list->FindByName("abc")->ModelCode(), "");

    // A read-only entry makes every property of its node read-only.
    TV730TypedDynListNode* service = list->FindByName("7");
    EXPECT_TRUE(service->ReadOnly());
    EXPECT_TRUE(service->FindProperty("address")->GetReadOnly());
    EXPECT_TRUE(service->Enabled());

    // The corrected counter and the entries go back; an undescribed entry
    // keeps its old "type".
    EXPECT_TRUE(list->Save());
    const TV730IniFile stored = ControllerIni(kListFile);
    EXPECT_EQ(stored.ReadInteger("/exports/list", "nextid", -1), 8);
    EXPECT_EQ(stored.ReadString("/exports/list/2", "type", ""), "2");
    // roottype and deftype come from the type description: type 2 names no roottype, hence -1, and
    // a deftype of 0. Entry 4 has no description to copy from, so it gets no roottype.
    EXPECT_EQ(stored.ReadInteger("/exports/list/2", "roottype", 0), -1);
    EXPECT_EQ(stored.ReadInteger("/exports/list/2", "deftype", -1), 0);
    EXPECT_EQ(stored.ReadString("/exports/list/2", "description", ""), "Верхний уровень");
    EXPECT_EQ(stored.ReadString("/exports/list/2", "enabled", ""), "0");
    // readonly is written when set and left out otherwise, while enabled is written as 0 or 1.
    EXPECT_FALSE(stored.ValueExists("/exports/list/2", "readonly"));
    EXPECT_EQ(stored.ReadString("/exports/list/7", "readonly", ""), "1");
    EXPECT_EQ(stored.ReadInteger("/exports/list/7", "roottype", 0), 1);
    EXPECT_EQ(stored.ReadString("/exports/list/4", "type", ""), "99");
    EXPECT_FALSE(stored.ValueExists("/exports/list/4", "roottype"));
    EXPECT_FALSE(list->NeedsStore());
    EXPECT_FALSE(list->NeedsUpload());
}

TEST_F(V730TypedNodes, ACounterAboveTheHighestIdIsKeptAndTheListUnchanged)
{
    // The highest Id is 7, but a counter of 12 is valid; lowering it to 8 would let Ids below 12
    // be given out again.
    PutControllerText(kListFile, "[exports/list]\r\nnextid=12\r\n[exports/list/7]\r\ntype=1\r\n");
    auto list = exports();
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->NextIdValue(), 12);
    EXPECT_FALSE(list->GetChanged());

    // No list file on the controller: nothing to correct.
    controller.FailNext(FakeController::Op::GetFile, EVX730FileNotExistsExcetion("Файл не найден."));
    // The failure was armed for the next download, which is this list's; a list without a file
    // loads as empty instead of failing.
    auto missing = exports();
    EXPECT_EQ(missing->GetCount(), 0);
    EXPECT_FALSE(missing->GetChanged());
}

TEST_F(V730TypedNodes, FindByNameTakesEveryFormOfAReference)
{
    PutControllerText(kListFile, "[exports/list]\r\nnextid=13\r\n[exports/list/12]\r\ntype=1\r\n"
                                 "[exports/list/2]\r\ntype=1\r\n");
    auto list = exports();
    const TV730Node* twelve = list->FindById("12");
    ASSERT_NE(twelve, nullptr);
    // A reference may carry the prefix exp$, be a full branch with or without the last slash, or
    // be the bare Id. The match is on text, so 012 does not find 12, and a prefix without an Id
    // finds nothing.
    for (const char* reference : {"exp$12", "/exports/cfg/12", "/exports/cfg/12/", "12"}) {
        SCOPED_TRACE(reference);
        EXPECT_EQ(list->FindByName(QString::fromUtf8(reference)), twelve);
    }
    for (const char* reference : {"exp$", "/exports/cfg/", "/exports/cfg/13", "012"})
        EXPECT_EQ(list->FindByName(QString::fromUtf8(reference)), nullptr) << reference;
}

TEST_F(V730TypedNodes, AddNodeOrdersLastJournalsTheAdditionAndSavesTheTypeKeys)
{
    // Without a list file the numbering starts at Id 2, so the two additions take 2 and 3 and
    // leave a counter of 4.
    auto list = exports();  // no list file on the controller
    TV730CustomModel* modbus = list->GetModels()->FindModel("2");
    TV730TypedDynListNode* first = list->AddNode(modbus);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Order(), 1);
    EXPECT_EQ(first->Id(), "2");
    EXPECT_EQ(first->Model(), modbus);
    EXPECT_EQ(&first->ClassType(), &TTestNetExport::StaticClass());
    EXPECT_TRUE(first->IsNew());
    EXPECT_FALSE(list->TagsRefreshed());
    EXPECT_EQ(root.Changes, QStringList({"A /exports/list/2 Add"}));
    TV730TypedDynListNode* second = list->AddNode(list->GetModels()->FindModel("1"));
    EXPECT_EQ(second->Order(), 2);

    first->SetDescription("Новый экспорт");
    first->SetValue("ip", "10.0.0.1");
    // One save writes both the list entry and the node's own 2.ini, after which the node no longer
    // counts as new.
    EXPECT_TRUE(list->Save());
    const TV730IniFile stored = ControllerIni(kListFile);
    EXPECT_EQ(stored.ReadString("/exports/list/2", "type", ""), "2");
    EXPECT_EQ(stored.ReadString("/exports/list/2", "description", ""), "Новый экспорт");
    EXPECT_EQ(stored.ReadString("/exports/list/2", "enabled", ""), "1");
    EXPECT_EQ(stored.ReadInteger("/exports/list/2", "order", -1), 1);
    EXPECT_EQ(stored.ReadInteger("/exports/list", "nextid", -1), 4);
    EXPECT_TRUE(ControllerText("/usr/moravel/cfg/exports/2.ini").contains("ip=10.0.0.1"));
    EXPECT_FALSE(first->IsNew());
}

TEST_F(V730TypedNodes, EnablingAndDescribingAreJournalledAndReadOnlyNodesRefuseOutsideTheExtendedMode)
{
    PutControllerText(kListFile, kExportListText);
    auto list = exports();
    TV730TypedDynListNode* upper = list->FindByName("2");
    // Clears the store left pending by the counter, so the NeedsStore() checks below react to the
    // edits alone.
    EXPECT_TRUE(list->Save());  // the corrected counter
    upper->SetEnabled(false);  // unchanged and not new: nothing
    upper->SetDescription("Верхний уровень");
    EXPECT_TRUE(root.Changes.isEmpty());
    EXPECT_FALSE(list->NeedsStore());
    upper->SetEnabled(true);
    upper->SetValue("Description", "Верх");
    // Setting equal values above left no record. A change made through SetValue() is recorded in
    // the same form as one made through a setter.
    EXPECT_EQ(root.Changes, QStringList({"M /exports/list/2 Enabled", "M /exports/list/2 Description"}));
    EXPECT_TRUE(list->NeedsStore());
    EXPECT_TRUE(upper->Enabled());

    TV730TypedDynListNode* service = list->FindByName("7");
    root.Changes.clear();
    const QString refusal = QStringLiteral("Объект \"Служебный\" доступен только для чтения!");
    EXPECT_EQ(FailureOf([&] { service->SetEnabled(false); }), refusal);
    EXPECT_EQ(root.Changes, QStringList({"M /exports/list/7 Enabled"}));  // journalled before the test
    EXPECT_TRUE(service->Enabled());
    EXPECT_EQ(FailureOf([&] { service->SetReadOnly(false); }), refusal);
    EXPECT_THROW(service->SetValue("address", 5), EInvalidOperation);
    EXPECT_EQ(FailureOf([&] { list->Delete("7"); }), refusal);
    service->SetDescription("Служебный экспорт");  // no read-only test
    EXPECT_EQ(service->Description(), "Служебный экспорт");

    {
        TScopedGlobal<bool> extended(ExclusiveMode, true);
        service->SetEnabled(false);
        EXPECT_FALSE(service->Enabled());
        // Removal is refused whatever the mode.
        EXPECT_THROW(list->Delete("7"), EVX730Excetion);
        // Clearing the flag is itself a guarded change, so it has to happen while ExclusiveMode is
        // still on; once it is cleared, Delete() works in the normal mode too.
        service->SetReadOnly(false);
    }
    EXPECT_FALSE(service->ReadOnly());
    EXPECT_TRUE(list->Delete("7"));
}

TEST_F(V730TypedNodes, DeletingJournalsTheNodeAndTheNextSaveDeletesItsFile)
{
    PutControllerText(kListFile, kExportListText);
    PutControllerText("/usr/moravel/cfg/exports/4.ini", "[exports/cfg/4]\r\naddress=3\r\n");
    auto list = exports();
    EXPECT_FALSE(list->Delete("exp$5"));
    EXPECT_TRUE(list->Delete("exp$4"));
    EXPECT_EQ(root.Changes, QStringList({"D /exports/list/4 Delete"}));
    EXPECT_EQ(list->FindByName("4"), nullptr);
    EXPECT_FALSE(list->TagsRefreshed());

    // A node added and deleted before a save is freed at once; its deletion
    // is journalled too.
    TV730TypedDynListNode* added = list->AddNode(list->GetModels()->FindModel("1"));
    // Copied first, because the deletion frees the node and the Id is needed for the checks after
    // it.
    const QString id = added->Id();
    EXPECT_TRUE(list->Delete(id));
    EXPECT_EQ(root.Changes.last(), "D /exports/list/" + id + " Delete");

    // The deletion of 4.ini waits for this save. The node added and removed in between had no file
    // on the controller, so it adds no DeleteFile call.
    EXPECT_TRUE(list->Save());
    EXPECT_FALSE(controller.Exists("/usr/moravel/cfg/exports/4.ini"));
    EXPECT_FALSE(ControllerIni(kListFile).SectionExists("/exports/list/4"));
    EXPECT_FALSE(ControllerIni(kListFile).SectionExists("/exports/list/" + id));
    EXPECT_EQ(controller.CallCount(FakeController::Op::DeleteFile), 1);
}

TEST_F(V730TypedNodes, RetypingReplacesTheNodeKeepingItsEntryAndValues)
{
    PutControllerText(kListFile, kExportListText);
    // Both export classes have address, but the plain one has no ip, so one value must survive the
    // change of type and the other must go.
    PutControllerText("/usr/moravel/cfg/exports/2.ini", "[exports/cfg/2]\r\naddress=44\r\nip=10.1.1.1\r\n");
    auto list = exports();
    TV730TypedDynListNode* old = list->FindByName("2");
    EXPECT_EQ(old->GetValue("address"), QVariant(44));
    TV730CustomModel* iec = list->GetModels()->FindModel("1");

    // A node's class is fixed, so a new type means a new node under the same Id. Callers have to
    // go on with the returned pointer, which is what the list now finds, and not with the old one.
    TV730TypedDynListNode* retyped = old->SetModel(iec);
    ASSERT_NE(retyped, nullptr);
    EXPECT_EQ(list->FindByName("2"), retyped);
    EXPECT_EQ(&retyped->ClassType(), &TTestExport::StaticClass());
    EXPECT_EQ(retyped->Model(), iec);
    EXPECT_EQ(retyped->Description(), "Верхний уровень");
    EXPECT_EQ(retyped->Order(), 9);
    EXPECT_FALSE(retyped->Enabled());
    EXPECT_FALSE(retyped->IsNew());
    EXPECT_EQ(retyped->GetValue("address"), QVariant(44));
    EXPECT_EQ(retyped->FindProperty("ip"), nullptr);
    EXPECT_EQ(list->GetCount(), 4);
    // Carrying over description and enabled state and removing the old node leave three records in
    // this order; the replacement itself is not recorded as an addition.
    EXPECT_EQ(root.Changes, QStringList({"M /exports/list/2 Description", "M /exports/list/2 Enabled",
                                         "D /exports/list/2 Delete"}));
    EXPECT_EQ(retyped->SetModel(iec), retyped);

    EXPECT_TRUE(list->Save());
    // The records say Delete, yet the file must stay: the new node has the same Id and writes the
    // same 2.ini.
    EXPECT_EQ(controller.CallCount(FakeController::Op::DeleteFile), 0);
    EXPECT_EQ(ControllerIni(kListFile).ReadString("/exports/list/2", "type", ""), "1");
    const QString file = ControllerText("/usr/moravel/cfg/exports/2.ini");
    EXPECT_TRUE(file.contains("address=44"));
    EXPECT_FALSE(file.contains("ip="));
}

TEST_F(V730TypedNodes, ANewNodeTakesItsTemplateSectionsFromItsId)
{
    PutLocal("devices/types.ini", "[devices/types/3]\r\ntype=0\r\ncfgmodel=meter.ini\r\n");
    PutLocal("devices/meter.ini", "[devices/cfg/%s]\r\naddress=9\r\nmode=poll\r\n"
                                  "[/devices/cfg/%s/tariffs]\r\nT1=1\r\n"
                                  "[devices/cfg/%d]\r\nx=1\r\n");
    PutControllerText("/usr/moravel/cfg/devices/list.ini", "[devices/list]\r\nnextid=7\r\n");
    auto devices = NewList<TTestDeviceList>();
    TV730TypedDynListNode* meter = devices->AddNode(devices->GetModels()->FindModel("3"));
    ASSERT_EQ(meter->Id(), "7");
    EXPECT_EQ(meter->Section(), "/devices/cfg/");
    // The caller owns the returned INI object. For Id 7 the section devices/cfg/%s becomes
    // /devices/cfg/7 with a leading slash, while the one with %d cannot be filled in and keeps its
    // name unchanged.
    const std::unique_ptr<TV730IniFile> ini = meter->CreateTemplateIni();
    EXPECT_EQ(ini->ReadSections(), QStringList({"/devices/cfg/7", "/devices/cfg/7/tariffs", "devices/cfg/%d"}));
    EXPECT_EQ(ini->ReadInteger("/devices/cfg/7", "address", 0), 9);

    // The template node reads the same template under its empty Id.
    TV730TypedDynListNode* prototype = devices->GetModels()->FindModel("3")->GetPrototype();
    EXPECT_EQ(prototype->GetValue("address"), QVariant(9));
    EXPECT_EQ(prototype->GetValue("mode"), QVariant("poll"));
}

TEST(V730TypedNodesPaths, AListEntryPathNamesTheListFileSection)
{
    // The cfg part turns into list and the rest is kept: /sub/cfg/auth/ with Id 4 gives
    // /sub/list/auth/4. A section already in list form just gets the Id, and /sub/, which has
    // neither part, gets list added after it.
    const struct
    {
        const char* section;
        const char* id;
        const char* path;
    } cases[] = {
        {"/links/cfg/", "3", "/links/list/3"},
        {"/devices/list/", "5", "/devices/list/5"},
        {"/sub/", "2", "/sub/list/2"},
        {"/sub/cfg/auth/", "4", "/sub/list/auth/4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TV730TypedDynListNode::ListEntryPath(QString::fromUtf8(c.section), QString::fromUtf8(c.id)),
                  QString::fromUtf8(c.path));
    }
}

TEST_F(V730TypedNodes, OrphanFilesOfTheListFolderAreDeleted)
{
    PutControllerText(kListFile, "[exports/list]\r\nnextid=8\r\n[exports/list/2]\r\ntype=1\r\n"
                                 "[exports/list/7]\r\ntype=1\r\n");
    // A file here is an orphan when its name is digits, its extension is ini or bak and no entry
    // has that Id. 07.ini is one although 7 exists, since names are compared as text; 3.ini.old
    // and .ini are not.
    for (const char* name : {"2.ini", "3.ini", "07.ini", "9.bak", "7.ini", "notes.txt", ".ini", "3.ini.old"})
        PutControllerText(QStringLiteral("/usr/moravel/cfg/exports/") + QString::fromUtf8(name), "x");
    controller.MakeFolder("/usr/moravel/cfg/exports/5");
    auto list = exports();
    // One refused deletion must not stop the rest, so the count of 3 below includes the failed
    // attempt.
    controller.FailNext(FakeController::Op::DeleteFile, EVX730AccessDenied("Доступ запрещен"));
    list->DeleteOrphanFiles();
    EXPECT_EQ(controller.CallCount(FakeController::Op::DeleteFile), 3);
    // The refused deletion (the first in name order) stays; the others go.
    EXPECT_TRUE(controller.Exists("/usr/moravel/cfg/exports/07.ini"));
    EXPECT_FALSE(controller.Exists("/usr/moravel/cfg/exports/3.ini"));
    EXPECT_FALSE(controller.Exists("/usr/moravel/cfg/exports/9.bak"));
    for (const char* kept : {"2.ini", "7.ini", "list.ini", "notes.txt", ".ini", "3.ini.old", "5"})
        EXPECT_TRUE(controller.Exists(QStringLiteral("/usr/moravel/cfg/exports/") + QString::fromUtf8(kept))) << kept;
}

TEST_F(V730TypedNodes, TheDeviceListAlsoDeletesDataFilesOfDevicesItNoLongerHas)
{
    // The storage folder is named in primary.ini, so that file has to be on the controller before
    // the list looks for data files.
    PutControllerText("/usr/moravel/primary.ini", "[Main]\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\n"
                                                  "Storage=/usr/moravel/data\r\n[Version]\r\nVersion=2.0.2.4\r\n");
    PutLocal("devices/types.ini", "[devices/types/3]\r\ntype=0\r\n");
    PutControllerText("/usr/moravel/cfg/devices/list.ini", "[devices/list]\r\nnextid=3\r\n"
                                                           "[devices/list/2]\r\ntype=3\r\n");
    // A data file is named after the device's branch with underscores for slashes: /devices/cfg/4
    // gives _devices_cfg_4.dat. Device 4 has no entry, so its file goes; x is not a number and the
    // xml file has another form, so both stay.
    for (const char* name : {"_devices_cfg_2.dat", "_devices_cfg_4.dat", "_devices_cfg_x.dat", "arh_20240101.xml"})
        PutControllerText(QStringLiteral("/usr/moravel/data/") + QString::fromUtf8(name), "x");
    auto devices = NewList<TTestDeviceList>();
    devices->DeleteOrphanFiles();
    EXPECT_FALSE(controller.Exists("/usr/moravel/data/_devices_cfg_4.dat"));
    for (const char* kept : {"_devices_cfg_2.dat", "_devices_cfg_x.dat", "arh_20240101.xml"})
        EXPECT_TRUE(controller.Exists(QStringLiteral("/usr/moravel/data/") + QString::fromUtf8(kept))) << kept;

    // Other lists leave the storage folder alone.
    PutControllerText("/usr/moravel/data/_devices_cfg_5.dat", "x");
    exports()->DeleteOrphanFiles();
    EXPECT_TRUE(controller.Exists("/usr/moravel/data/_devices_cfg_5.dat"));
}

TEST_F(V730TypedNodes, TheListHolderMakesAndLoadsItsListOnceUntilReset)
{
    PutControllerText(kListFile, kExportListText);
    TV730TypedDynListInfo info(&root, &TTestExportList::StaticClass());
    EXPECT_EQ(info.Created(), nullptr);
    TV730TypedDynList* list = info.GetList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->Loaded());
    EXPECT_EQ(info.GetList(), list);
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFile), 2);  // primary.ini and the list file
    // Reset() gives the list up, so the old pointer must not be used again. The next GetList()
    // makes another and downloads the list file a second time; primary.ini is not fetched again,
    // so the count rises by one.
    info.Reset();
    EXPECT_EQ(info.Created(), nullptr);
    EXPECT_EQ(info.GetList()->GetCount(), 4);
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFile), 3);

    TV730TypedDynListInfo without(&root, nullptr);
    EXPECT_EQ(without.GetList(), nullptr);
}

namespace {

inline constexpr char kGroupedLink[] = "TTestGroupedLink";

// A link declaring the common groups of a serial and network channel and the
// seal-reset settings.
class TTestGroupedLink final : public TV730TypedDynListNode
{
public:
    using TV730TypedDynListNode::TV730TypedDynListNode;

    // The local static is built on the first call and keeps one address for the whole run, which
    // comparisons of class infos by address rely on.
    static const TV730ClassInfo& StaticClass()
    {
        static const TV730ClassInfo info(QString::fromUtf8(kGroupedLink),
                                         &StandInClass(kCustomLink, TV730TypedDynListNode::StaticClass()),
                                         V730ClassFactory<TTestGroupedLink>());
        return info;
    }
    const TV730ClassInfo& ClassType() const override { return StaticClass(); }

protected:
    // These calls declare the properties the test below looks up: ip and the port settings, kept
    // in the links sub-section, and interval and permission, kept in sealreset.
    void OnCreate() override
    {
        AddIPProperties();
        AddComPortProperties();
        AddSealResetProperties();
    }
};

} // namespace

TEST_F(V730TypedNodes, CommonPropertyGroupsKeepTheirKeysInTheirSubSections)
{
    // Registered under code 0 before the list is made, so that type 3, whose code is 0, builds
    // this class.
    LinkNodeClasses->Add(0, TTestGroupedLink::StaticClass());
    PutLocal("links/types.ini", "[links/types/3]\r\ntype=0\r\n");
    PutControllerText("/usr/moravel/cfg/links/3.ini", "[links/cfg/3/links]\r\nspeed=9600\r\n");
    auto links = NewList<TTestLinkTypedList>();
    // With false the node is not new, so its values are read from 3.ini, where speed sits in the
    // links sub-section and not in the main one.
    std::unique_ptr<TV730TypedDynListNode> link = links->GetModels()->FindModel("3")->CreateNode("3", false);
    EXPECT_EQ(link->GetValue("speed"), QVariant("9600"));
    EXPECT_EQ(link->FindProperty("speed")->ValueList(), OptionalBaudRateValues);
    EXPECT_EQ(link->FindProperty("stopbits")->Group(), "яяComProps123|Порт");
    EXPECT_TRUE(link->FindProperty("interval")->Hidden());
    link->SetValue("ip", "192.168.0.5");
    link->SetValue("parity", "even");
    link->SetValue("interval", 120);
    link->SetValue("permission", true);
    // 59 lies below the accepted range; the refused call leaves 120 in place, as the stored value
    // shows.
    EXPECT_THROW(link->SetValue("interval", 59), ERangeError);

    TV730IniFile ini;
    link->StoreToIniFile(ini);
    EXPECT_EQ(ini.ReadString("/links/cfg/3/links", "ip", ""), "192.168.0.5");
    EXPECT_EQ(ini.ReadString("/links/cfg/3/links", "parity", ""), "even");
    EXPECT_EQ(ini.ReadInteger("/links/cfg/3/sealreset", "interval", 0), 120);
    EXPECT_EQ(ini.ReadString("/links/cfg/3/sealreset", "permission", ""), "1");
}
