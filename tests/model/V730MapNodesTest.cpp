/*
 * Checks the map properties as parts of a device: loading and saving through the device's file,
 * editing, and the effect on the signal list and the signal names. TTestMapDevice carries four
 * maps and declares its signals from two of them in FillTagSet. The fixture registers that class
 * under a type code, describes the type and lays out the device files, all before a test first
 * asks the root for its devices. After an accepted edit the root's signal list is compared with
 * what the device now declares, and after a save the controller's files and names are read back.
 */
#include "QtTestPrinters.h"
#include "TestFiles.h"
#include "TypedModelTestSupport.h"
#include "V730Config.h"
#include "V730IniFile.h"
#include "V730MapProperties.h"
#include "V730SignalMapProperties.h"

// The map kinds inside a device of the program's root, loaded from and saved
// to the fake controller.

namespace {

// The name the class info below is registered with.
inline constexpr char kMapDevice[] = "TTestMapDevice";

// A gateway device with the map kinds, whose Modbus rows declare its signals
// as the polled Modbus devices do ("dev$" Id and the row's "TagName"), and
// whose alarm-confirmation rows an input and an output each.
class TTestMapDevice final : public TV730TypedDynListNode
{
public:
    using TV730TypedDynListNode::TV730TypedDynListNode;

    static const TV730ClassInfo& StaticClass()
    {
        // A function-local static gives the class one info object with a lasting address, which
        // its parent and its factory are tied to at the first call.
        static const TV730ClassInfo info(QString::fromUtf8(kMapDevice),
                                         &StandInClass(kCustomDevice, TV730TypedDynListNode::StaticClass()),
                                         V730ClassFactory<TTestMapDevice>());
        return info;
    }
    const TV730ClassInfo& ClassType() const override { return StaticClass(); }

    // With a property list given, the signals are taken from it, and with null from the node's own
    // properties. The same code can therefore tell what a different set of values would declare.
    void FillTagSet(TV730TagsSet& set, TV730PropertyList* properties) override
    {
        const TV730PropertyList& source = properties ? *properties : GetProperties();
        const QString map = VarToStr(source.Get("ModbusMap").GetValue());
        for (const QString& line : map.split("\r\n")) {
            // Eight is the length of "TagName=", so the rest of the line is the signal's path
            // within the device: for device 6, "TagName=\i$1\AI" gives "dev$6\i$1\AI".
            if (line.startsWith("TagName="))
                set.Add("dev$" + Id() + line.mid(8))->SetState(kTagOn);
        }
        // The cast is to a reference, so a property of another class under the name TS throws
        // instead of giving null.
        const int rows = dynamic_cast<const TV730AgConfirmMapProperty&>(source.Get("TS")).Count();
        // Rows are numbered from 1, as in the file: row 2 of device 6 declares dev$6\i$2\DI and
        // dev$6\o$2\DO.
        for (int n = 1; n <= rows; ++n) {
            set.Add(QString("dev$%1\\i$%2\\DI").arg(Id()).arg(n))->SetState(kTagOn);
            set.Add(QString("dev$%1\\o$%2\\DO").arg(Id()).arg(n))->SetState(kTagOn);
        }
    }

protected:
    // The names given here are those that FillTagSet and the tests look up. The maps are created
    // with the node, before any file is loaded, and Id() is already known by then.
    void OnCreate() override
    {
        Properties().AddNew<TV730IEC61850MasterMapProperty>(Root(), "IEC61850Map", "Основные", "5|Карта тэгов", "")
            ->SetAffectsTags(true);
        Properties().AddNew<TV730ModBusMasterMapProperty>(Root(), "ModbusMap", "Параметры опроса", "05|Модбас карта", "")
            ->SetAffectsTags(true);
        Properties().AddNew<TV730AgConfirmMapProperty>(Root(), "TS", "Основные", "01|Набор сигналов", "", Id())
            ->SetAffectsTags(true);
        // FillTagSet does not read the routes, so this property is not marked as affecting the
        // signals.
        Properties().AddNew<TV730SPODUSRoutingTableProperty>(Root(), "route", "Основные", "05|Таблица маршрутов", "");
    }
};

// The folder comes from the environment, so the test program has to be started with
// OVX_TEST_SOURCE_DIR set; otherwise the path begins at /data.
QString fixture(const char* name)
{
    return QString::fromLocal8Bit(qgetenv("OVX_TEST_SOURCE_DIR")) + "/data/" + QString::fromUtf8(name);
}

class V730MapNodes : public TypedModelTest
{
protected:
    V730MapNodes()
    {
        // Code 60 links the class to types.ini below: type 1 in the device list leads to type=60
        // and so to TTestMapDevice, while type 2 leads to code 0. Both must be in place before the
        // devices are read.
        DeviceNodeClasses->Add(60, TTestMapDevice::StaticClass());
        RegisterV730Class(TTestTagOwningDeviceList::StaticClass());
        PutLocal("devices/types.ini", "[devices/types/1]\r\ntype=60\r\n[devices/types/2]\r\ntype=0\r\n");
        // nextid=10 leaves a gap after 7, so the id of an added device shows that this key was
        // used. Device 7 differs from 6 by being read-only.
        PutControllerText("/usr/moravel/cfg/devices/list.ini",
                          "[devices/list]\r\nnextid=10\r\n"
                          "[devices/list/5]\r\ntype=2\r\ndescription=Счётчик\r\n"
                          "[devices/list/6]\r\ntype=1\r\ndescription=Шлюз\r\n"
                          "[devices/list/7]\r\ntype=1\r\ndescription=Только чтение\r\nreadonly=1\r\n");
        controller.PutFile("/usr/moravel/cfg/devices/6.ini", ReadFileBytes(fixture("maps.ini")));
        // Device 7 gets the same maps as 6, with the section names turned to its own number so
        // that its node finds them.
        controller.PutFile("/usr/moravel/cfg/devices/7.ini",
                           ReadFileBytes(fixture("maps.ini")).replace("cfg/6", "cfg/7"));
        // The one signal listed belongs to device 1, so signals of devices 6 and 7 can get into
        // the list only through FillTagSet.
        PutControllerText("/usr/moravel/cfg/tags.ini", "[/Tags]\r\n1=dev$1\\value$1\\DI\r\n");
    }

    TV730TypedDynListNode& device(const QString& id)
    {
        TV730TypedDynListNode* node = config.GetDevices()->FindByName(id);
        EXPECT_NE(node, nullptr);
        return *node;
    }
    template <class T>
    T& property(const QString& id, const QString& name)
    {
        // A property of another class throws std::bad_cast here, which fails the test at once.
        return dynamic_cast<T&>(device(id).GetProperty(name));
    }

    // Comes before config so that the root is constructed and destroyed with the mode switched
    // off.
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
};

} // namespace

TEST_F(V730MapNodes, MapsLoadAndSaveBackByteForByte)
{
    TV730TypedDynListNode& node = device("6");
    EXPECT_EQ(property<TV730IEC61850MasterMapProperty>("6", "IEC61850Map").Count(), 1);
    EXPECT_EQ(property<TV730ModBusMasterMapProperty>("6", "ModbusMap").Count(), 3);
    EXPECT_EQ(property<TV730AgConfirmMapProperty>("6", "TS").Count(), 1);
    EXPECT_EQ(property<TV730AgConfirmMapProperty>("6", "TS").DeviceId(), "6");
    auto& route = property<TV730SPODUSRoutingTableProperty>("6", "route");
    EXPECT_EQ(route.Count(), 2);
    // The row for id 5 carries the description that device 5 has in list.ini.
    EXPECT_TRUE(route.Text().contains("Name=Счётчик\r\nid=5\r\n"));

    // Marks the node as changed without naming a property, so that Save writes a file whose
    // contents should come out the same.
    node.Modified(nullptr);
    ASSERT_TRUE(node.Save());
    EXPECT_EQ(controller.FileBytes("/usr/moravel/cfg/devices/6.ini"), ReadFileBytes(fixture("maps.ini")));

    // A changed map reaches the file, and a reload reads what was saved.
    property<TV730IEC61850MasterMapProperty>("6", "IEC61850Map").AcceptEditorResult("[Z]\r\n[1]\r\n[2]\r\nTag=x\r\n", 2);
    ASSERT_TRUE(node.Save());
    TV730IniFile saved = ControllerIni("/usr/moravel/cfg/devices/6.ini");
    // The accepted text has an empty general part, [Z], and its section disappears from the file.
    EXPECT_FALSE(saved.SectionExists("/devices/cfg/6/TagMap"));
    EXPECT_EQ(saved.ReadSectionValues("/devices/cfg/6/2"), QStringList({"Tag=x"}));
    // Row 1 is empty, yet it must be in the file: rows are read up to the first missing number, so
    // without it the reload would not reach row 2.
    ASSERT_TRUE(node.Load());
    EXPECT_EQ(property<TV730IEC61850MasterMapProperty>("6", "IEC61850Map").Count(), 2);
}

TEST_F(V730MapNodes, AReadOnlyNodeLoadsOutsideTheExtendedModeAndJournalsNothing)
{
    TV730TypedDynListNode& node = device("7");
    ASSERT_TRUE(node.ReadOnly());
    EXPECT_TRUE(node.EnsureLoaded());
    EXPECT_EQ(property<TV730ModBusMasterMapProperty>("7", "ModbusMap").Count(), 3);
    EXPECT_EQ(property<TV730SPODUSRoutingTableProperty>("7", "route").Count(), 2);
    // IsModified is true after a mere load, so it does not tell that the user changed something;
    // the journal and NeedsStore below do.
    EXPECT_TRUE(property<TV730SPODUSRoutingTableProperty>("7", "route").IsModified());
    EXPECT_EQ(config.Changes().size(), 0u);
    EXPECT_FALSE(node.NeedsStore());
}

TEST_F(V730MapNodes, EditorsGetTheNodesDescriptionAndPrefix)
{
    auto& map = property<TV730ModBusMasterMapProperty>("6", "ModbusMap");
    QStringList seen;
    // The editor is found by its name. This one changes nothing and just notes what an editor form
    // would be given.
    ModelHost().RegisterEditor("TfrmMBMasterTagMap", [&](TV730CustomProperty& edited, QObject*) {
        auto& modbus = dynamic_cast<TV730ModBusMasterMapProperty&>(edited);
        seen << modbus.EditorCaption() << modbus.EditorDescription() << modbus.DevicePrefix();
    });
    map.Edit(nullptr);
    EXPECT_EQ(seen, QStringList({"Модбас карта для \"Шлюз\"", "Шлюз", "dev$6"}));
    auto& route = property<TV730SPODUSRoutingTableProperty>("6", "route");
    EXPECT_EQ(route.EditorCaption(), "Таблица маршрутов для \"Шлюз\"");
}

// A device added through the list is not loaded before its first save: its
// maps know their device from the start all the same.
TEST_F(V730MapNodes, TheMapsOfADeviceAddedAfterTheLoadKnowTheirDevice)
{
    TV730TypedDynList* devices = config.GetDevices();
    TV730TypedDynListNode* added = devices->AddNode(devices->GetModels()->FindModel("1"));
    ASSERT_NE(added, nullptr);
    // The id is the nextid of list.ini, not one more than the highest device number, which would
    // be 8.
    ASSERT_EQ(added->Id(), "10");
    // The maps exist before the description is set, so their captions have to follow the later
    // change.
    added->SetDescription("Новый шлюз");
    QStringList seen;
    ModelHost().RegisterEditor("TfrmMBMasterTagMap", [&](TV730CustomProperty& edited, QObject*) {
        auto& modbus = dynamic_cast<TV730ModBusMasterMapProperty&>(edited);
        seen << modbus.EditorCaption() << modbus.DevicePrefix();
    });
    property<TV730ModBusMasterMapProperty>("10", "ModbusMap").Edit(nullptr);
    EXPECT_EQ(seen, QStringList({"Модбас карта для \"Новый шлюз\"", "dev$10"}));
    EXPECT_EQ(property<TV730SPODUSRoutingTableProperty>("10", "route").EditorCaption(),
              "Таблица маршрутов для \"Новый шлюз\"");
}

TEST_F(V730MapNodes, ModbusMasterEditRemovesTheSignalsTheDeviceStoppedDeclaring)
{
    // tags.ini does not list these signals; they are here because the device declares them from
    // the rows of its Modbus map.
    TV730TagList* tags = config.GetTagList();
    ASSERT_NE(tags->FindTag("dev$6\\i$1\\AI"), nullptr);
    ASSERT_NE(tags->FindTag("dev$6\\i$3\\AI"), nullptr);
    auto& map = property<TV730ModBusMasterMapProperty>("6", "ModbusMap");
    // One editor plays both parts: with the flag down it returns without AcceptEditorResult, which
    // is what a cancelled form amounts to.
    bool accept = false;
    ModelHost().RegisterEditor("TfrmMBMasterTagMap", [&](TV730CustomProperty& edited, QObject*) {
        if (accept)
            dynamic_cast<TV730ModBusMasterMapProperty&>(edited).AcceptEditorResult(
                "[Z]\r\nMBMapEditorVersion=2\r\n\r\n[1]\r\nTagName=\\i$1\\AI\r\n\r\n", 1);
    });
    map.Edit(nullptr);  // cancelled: every signal stays
    EXPECT_NE(tags->FindTag("dev$6\\i$3\\AI"), nullptr);
    EXPECT_EQ(map.Count(), 3);

    // The accepted text keeps row 1 alone, so the device stops declaring i$3 and that signal must
    // go, while i$1 stays.
    accept = true;
    map.Edit(nullptr);
    EXPECT_EQ(map.Count(), 1);
    EXPECT_EQ(tags->FindTag("dev$6\\i$3\\AI"), nullptr);
    EXPECT_NE(tags->FindTag("dev$6\\i$1\\AI"), nullptr);
    EXPECT_NE(tags->FindTag("dev$7\\i$3\\AI"), nullptr);  // another device's own
}

TEST_F(V730MapNodes, AlarmConfirmationSaveNamesTheDeviceSignals)
{
    // Replaces the fixture's list before the root is first used, so that signal 1 is the device's
    // own and has the name "Ток".
    PutControllerText("/usr/moravel/cfg/tags.ini", "[/Tags]\r\n1=dev$6\\i$1\\AI\r\n");
    PutControllerText("/usr/moravel/cfg/tagsextinfo.ini", "[/Tags/ExtInfo/1]\r\nName=Ток\r\n");
    auto& confirmations = property<TV730AgConfirmMapProperty>("6", "TS");
    // Row 1 names a signal with a description, row 2 one that the signal list does not have.
    confirmations.AcceptEditorResult("[1]\r\nTagName=dev$6\\i$1\\AI\r\n\r\n[2]\r\nTagName=dev$6\\i$9\\AI\r\n\r\n", 2);
    ASSERT_TRUE(device("6").Save());
    TV730TagExtInfoList* names = config.GetTagListNoRefresh()->GetExtInfo();
    // Row 1 builds its three names from "Ток"; row 2 has no name to build on and falls back to its
    // number, "ввод 2" and "вывод 2". The CMD signals are not declared by FillTagSet, yet they
    // must have names after the save.
    const struct
    {
        QString signal;
        QString name;
    } expected[] = {
        {"dev$6\\i$1\\DI", "Ток, тревога"},    {"dev$6\\o$1\\DO", "Ток, квитанция"},    {"dev$6\\o$1\\CMD", "Ток: Команда"},
        {"dev$6\\i$2\\DI", "ввод 2, тревога"}, {"dev$6\\o$2\\DO", "вывод 2, квитанция"}, {"dev$6\\o$2\\CMD", "вывод 2: Команда"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(names->GetNameByTag(e.signal, "<missing>"), e.name) << e.signal.toStdString();
    // Being named in a row does not bring an unknown signal into the list.
    EXPECT_EQ(config.GetTagListNoRefresh()->FindTag("dev$6\\i$9\\AI"), nullptr);
}
