/*
 * Runs the export control, telecontrol and set point subsystems of a configuration against ini
 * texts held by a fake controller. A typical test puts the text in place, finds the subsystem by
 * name in the configuration's list, changes its items or properties, saves the whole list and
 * compares the text the controller then holds. The text has to be there before the first access
 * that loads it, because a subsystem reads its file on demand. The set point tests also involve
 * the configuration's tag list, since a set point that disappears can take its signal out of that
 * list.
 */
#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "V730ChoiceLists.h"
#include "V730Config.h"
#include "V730ControlSubSystems.h"
#include "V730IniFile.h"
#include "V730SignalMapProperties.h"

namespace {

const QString kListFile = QStringLiteral("/usr/moravel/cfg/sub/list.ini");
const QString kControlFile = QStringLiteral("/usr/moravel/cfg/sub/control.ini");

// A controller whose subsystems are read by the program's root with the
// installation's own subsystem types.
class V730ControlSubSystems : public ModelObjectTest
{
protected:
    V730ControlSubSystems()
    {
        // The members, config among them, are built before this body runs, so the list file has to
        // be in place by the first GetSubSystems() and not by config's construction. It has no
        // entry for a subsystem, yet the tests find control, controltu and setpoint by name.
        PutControllerText(kListFile, "[/sub/list]\r\nnextid=1\r\n");
    }

    TV730SubSystemList& subsystems()
    {
        auto* list = dynamic_cast<TV730SubSystemList*>(config.GetSubSystems());
        EXPECT_NE(list, nullptr);
        return *list;
    }
    // T selects the class the node must have. The cast gives null both for a name that is not in
    // the list and for a node of another class, so one check covers the two cases, and the id in
    // the message tells which lookup failed.
    template <class T>
    T& subsystem(const char* id)
    {
        auto* node = dynamic_cast<T*>(subsystems().FindByName(QString::fromUtf8(id)));
        EXPECT_NE(node, nullptr) << id;
        return *node;
    }
    TV730ControlExportSubSystem& control() { return subsystem<TV730ControlExportSubSystem>("control"); }

    // Declared ahead of config on purpose: members are built in this order and destroyed in
    // reverse, so the flag is already false while config is constructed and is let go only after
    // config is gone.
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
};

} // namespace

TEST_F(V730ControlSubSystems, ExportControlItemsLoadFromTheirSectionsInNameOrder)
{
    // Sections one level below /sub/cfg/control become items. The bare section gives none, and
    // /sub/cfg/controller/3 merely begins with the same letters. Section 10 has no keys at all and
    // still counts as an item.
    PutControllerText(kControlFile, "[/sub/cfg/control]\r\nx=1\r\n"
                                    "[/sub/cfg/control/7]\r\nEnableControl=0\r\nIp1=10.0.0.1\r\nIp3=10.0.0.3\r\n"
                                    "[/sub/cfg/control/12]\r\nEnableTime=0\r\n"
                                    "[/sub/cfg/controller/3]\r\nEnableControl=0\r\n"
                                    "[/sub/cfg/control/10]\r\n");
    TV730ControlExportSubSystem& node = control();
    EXPECT_EQ(node.ModelCode(), "4");
    EXPECT_EQ(node.Description(), "Управление экспортом");
    // Names sort as text and not as numbers, so "12" comes before "7", whatever the order of the
    // sections in the file.
    EXPECT_EQ(ItemNames(node), QStringList({"10", "12", "7"}));

    // A key absent from the section reads as true: item 12 sets just EnableTime and item 10 sets
    // nothing. Item 7 has Ip1 and Ip3 but no Ip2; the gap does not end the list, and the two
    // addresses are joined with a line break.
    const struct
    {
        const char* name;
        bool enableControl;
        bool enableTime;
        const char* ipFilter;
    } cases[] = {
        {"7", false, true, "10.0.0.1\r\n10.0.0.3"},
        {"12", true, false, ""},
        {"10", true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TV730ControlExportItem* item = node.FindItem(c.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetValue("EnableControl").toBool(), c.enableControl);
        EXPECT_EQ(item->GetValue("EnableTime").toBool(), c.enableTime);
        EXPECT_EQ(item->GetValue("IPFilter").toString(), c.ipFilter);
    }
    // The 3 belongs to the controller section, so the match has to include the slash after
    // control. The empty name below would be the bare section taken for an item.
    EXPECT_EQ(node.FindItem("3"), nullptr);
    EXPECT_EQ(node.FindItem(""), nullptr);
}

TEST_F(V730ControlSubSystems, ExportControlItemsDeclareTheirRestrictions)
{
    // No control file is put here, and the new item has no stored section, so the values compared
    // below are the declared defaults.
    TV730ControlExportItem* item = control().AddItem("5");
    ASSERT_NE(item, nullptr);
    const struct
    {
        const char* name;
        const char* caption;
        QVariant value;
    } cases[] = {
        {"EnableControl", "Разрешить управление ТУ", true},
        {"EnableTime", "Разрешить синхронизацию времени", true},
        {"IPFilter", "Фильтр по IP-адресу", QString()},
    };
    // Comparing the count first closes the table: a property added to the item without a row here
    // fails at this line, which the lookups by name in the loop would not notice.
    ASSERT_EQ(item->GetProperties().GetCount(), int(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TV730CustomProperty& property = item->GetProperty(c.name);
        EXPECT_EQ(property.Key(), c.name);
        EXPECT_EQ(property.SubSection(), "");
        EXPECT_EQ(property.Caption(), c.caption);
        EXPECT_EQ(property.Group(), "Ограничения");
        EXPECT_EQ(property.GetValue(), c.value);
    }
    // The general property interface used in the loop does not show the class of the filter, so it
    // is checked separately.
    EXPECT_NE(dynamic_cast<TV730IPFilterProperty*>(&item->GetProperty("IPFilter")), nullptr);
}

TEST_F(V730ControlSubSystems, ExportControlStoreErasesDeletedItemsAndWritesTheRestInNameOrder)
{
    // Section b stands before the foreign section /other and section a after it, so the stored
    // text shows both what is erased and where the remaining items are written again.
    PutControllerText(kControlFile, "[/sub/cfg/control/b]\r\nEnableControl=0\r\nEnableTime=1\r\n"
                                    "[/other]\r\nkeep=1\r\n"
                                    "[/sub/cfg/control/a]\r\nEnableControl=1\r\nEnableTime=1\r\nIp1=1.2.3.4\r\n");
    TV730ControlExportSubSystem& node = control();
    // Neither an unknown name nor one that differs in case finds an item. A deletion that finds
    // nothing must leave the subsystem unchanged, or it would cause a needless store.
    EXPECT_FALSE(node.DeleteItem("c"));
    EXPECT_FALSE(node.DeleteItem("A"));
    EXPECT_FALSE(node.GetChanged());

    EXPECT_TRUE(node.DeleteItem("a"));
    EXPECT_TRUE(node.GetChanged());
    EXPECT_EQ(node.FindItem("a"), nullptr);
    // The new item gets a value for its filter alone, but its section is written with the defaults
    // EnableTime=1 and EnableControl=1 as well. The two lines of the filter become Ip1 and Ip2.
    node.AddItem("c")->SetValue("IPFilter", "192.168.0.1\r\n192.168.0.2");
    ASSERT_TRUE(subsystems().Save());
    // The text of /other survives and moves to the front, since b's old section is erased and
    // written anew behind it. The keys of b also change order: EnableTime now precedes
    // EnableControl, although the file had them the other way round.
    EXPECT_EQ(ControllerText(kControlFile),
              "[/other]\r\nkeep=1\r\n\r\n"
              "[/sub/cfg/control/b]\r\nEnableTime=1\r\nEnableControl=0\r\n\r\n"
              "[/sub/cfg/control/c]\r\nEnableTime=1\r\nEnableControl=1\r\nIp1=192.168.0.1\r\nIp2=192.168.0.2\r\n\r\n");
}

TEST_F(V730ControlSubSystems, ExportControlNamesCompareExactly)
{
    PutControllerText(kControlFile, "");
    TV730ControlExportSubSystem& node = control();
    TV730ControlExportItem* lower = node.AddItem("x");
    TV730ControlExportItem* upper = node.AddItem("X");
    ASSERT_NE(lower, upper);
    // Upper case sorts first because the comparison goes by character code: X is 88 and x is 120.
    EXPECT_EQ(ItemNames(node), QStringList({"X", "x"}));
    EXPECT_EQ(node.FindItem("x"), lower);
    EXPECT_EQ(node.FindItem("X"), upper);
    // A second item of one Name could only overwrite the first's section.
    EXPECT_EQ(node.AddItem("x"), lower);
    // AddItem returned the item already there, so the count stays at 2 and the pointer taken
    // earlier remains the one in the list.
    EXPECT_EQ(node.GetCount(), 2);
    EXPECT_TRUE(node.DeleteItem("X"));
    EXPECT_EQ(ItemNames(node), QStringList({"x"}));
}

TEST_F(V730ControlSubSystems, AChangedExportControlItemMarksTheSubsystem)
{
    // EnableControl is left out of the stored section so that the saved text shows the default
    // being written along with the changed key.
    PutControllerText(kControlFile, "[/sub/cfg/control/1]\r\nEnableTime=1\r\n");
    TV730ControlExportSubSystem& node = control();
    TV730ControlExportItem* item = node.FindItem("1");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(node.GetChanged());
    // The change is made on the item, not on the node. It has to reach the node's own flag,
    // because the save goes through the subsystem list and would otherwise find nothing to store.
    item->SetValue("EnableTime", false);
    EXPECT_TRUE(node.GetChanged());
    ASSERT_TRUE(subsystems().Save());
    EXPECT_FALSE(node.GetChanged());
    EXPECT_EQ(ControllerText(kControlFile), "[/sub/cfg/control/1]\r\nEnableTime=0\r\nEnableControl=1\r\n\r\n");
}

TEST_F(V730ControlSubSystems, ExportControlLoadFailurePassesOn)
{
    PutControllerText(kControlFile, "[/sub/cfg/control/1]\r\n");
    TV730ControlExportSubSystem& node = control();
    // The fault is armed after the node has been found, so it hits the fetch that AddItem starts
    // in order to load the existing items. Arming it earlier could spend it on the lookup of the
    // subsystem.
    controller.FailNext(FakeController::Op::GetFile, EVX730AccessDenied("Доступ запрещён"));
    EXPECT_EQ(FailureOf([&] { node.AddItem("2"); }), "Доступ запрещён");
    EXPECT_FALSE(node.GetChanged());
    // The fault applies to one call, so the file can be fetched again here. Item 1 is read from
    // it, and no item 2 is left over from the failed call.
    EXPECT_EQ(ItemNames(node), QStringList({"1"}));
}

namespace {

const QString kTelecontrolFile = QStringLiteral("/usr/moravel/cfg/sub/controltu.ini");
const QString kSetPointFile = QStringLiteral("/usr/moravel/cfg/sub/setpoint.ini");
const QString kTagsFile = QStringLiteral("/usr/moravel/cfg/tags.ini");

// Names the property classes that the telecontrol table tells apart; isKind ties each value to its
// class.
enum class Kind
{
    Boolean,
    Integer,
    PulseConfig,
    Signal,
};

// The cast also accepts a class derived from the expected one, so this asks whether the property
// can act as that kind and not whether it is exactly that class.
bool isKind(TV730CustomProperty& property, Kind kind)
{
    switch (kind) {
    case Kind::Boolean:
        return dynamic_cast<TV730BoolProperty*>(&property) != nullptr;
    case Kind::Integer:
        return dynamic_cast<TV730IntegerProperty*>(&property) != nullptr;
    case Kind::PulseConfig:
        return dynamic_cast<TV730ControlTCConfigProperty*>(&property) != nullptr;
    case Kind::Signal:
        return dynamic_cast<TV730TagChoiceProperty*>(&property) != nullptr;
    }
    // Each enumerator returns inside the switch. This line is for a value outside them and gives
    // the function a result on that path too.
    return false;
}

// Where a property keeps its value below the object's section: its own
// sub-section, or for a signal reference the kind's section path.
QString placeOf(TV730CustomProperty& property)
{
    if (auto* signal = dynamic_cast<TV730TagChoiceProperty*>(&property))
        return signal->SectionPath() + u'|' + signal->KeyName();
    // The bar separates section from key. A property without a sub-section keeps the bar in front,
    // as in "|EnableControl", while Config gives "impulse|Config" and the first indication signal
    // "indication/tag|1".
    return property.SubSection() + u'|' + property.Key();
}

} // namespace

TEST_F(V730ControlSubSystems, TelecontrolDeclaresEveryPropertyOfItsTable)
{
    // With an empty file nothing overrides the declarations, so the value column of the table
    // holds the defaults.
    PutControllerText(kTelecontrolFile, "");
    auto& node = subsystem<TV730ControlTCSubSystem>("controltu");
    const struct
    {
        const char* name;
        const char* place;
        Kind kind;
        const char* caption;
        const char* group;
        QVariant value;
        // The two limits are compared for integer properties alone. In rows of other kinds the
        // zeros are there just to fill the columns.
        int minimum;
        int maximum;
        // Compared as a pointer: the property has to refer to this very list object, and a copy
        // with equal entries would fail.
        TV730ValueList* choices;
        // On an empty file schema is 1; in that state the scheme 2 rows are visible and the scheme
        // 3 rows hidden.
        bool hidden;
    } cases[] = {
        {"EnableControl", "|EnableControl", Kind::Boolean, "Разрешить телеуправление", "Основные", true, 0, 0, nullptr,
         false},
        {"DefaultType", "|DefaultType", Kind::Integer, "Тип импульса по умолчанию", "По умолчанию", 101, 98, 103,
         PulseTypeValues, false},
        {"DefaultMin", "|DefaultMin", Kind::Integer, "Длительность короткого импульса", "По умолчанию", 1000, 1,
         2147483647, nullptr, false},
        {"DefaultMax", "|DefaultMax", Kind::Integer, "Длительность длинного импульса", "По умолчанию", 10000, 1,
         2147483647, nullptr, false},
        {"Config", "impulse|Config", Kind::PulseConfig, "Конфигурация", "Основные",
         "[DefType]\r\n\r\n[Min]\r\n\r\n[Max]\r\n\r\n", 0, 0, nullptr, false},
        {"schema", "|schema", Kind::Integer, "Номер схемы управления", "01|Общие", 1, 1, 2, ControlSchemeValues,
         false},
        {"TuMode_indication1", "indication/tag|1", Kind::Signal, "010|Тег для индикации дистанционного режима",
         "Индикация состояния", QString(), 0, 0, nullptr, false},
        {"_TuModeIndicationValon_1", "indication/valon|1", Kind::Integer,
         "011|Значение состояния \"Вкл\" для дистанционного режима", "Индикация состояния", 1, 0, 1, nullptr, false},
        {"TuMode_indication2", "indication/tag|2", Kind::Signal, "020|Тег для индикации местного режима",
         "Индикация состояния", QString(), 0, 0, nullptr, false},
        {"_TuModeIndicationValon_2", "indication/valon|2", Kind::Integer,
         "021|Значение состояния \"Вкл\" для местного режима", "Индикация состояния", 1, 0, 1, nullptr, false},
        {"TuMode_indication3", "indication/tag|3", Kind::Signal, "030|Тег для индикации ручного режима",
         "Индикация состояния", QString(), 0, 0, nullptr, false},
        {"_TuModeIndicationValon_3", "indication/valon|3", Kind::Integer,
         "031|Значение состояния \"Вкл\" для ручного режима", "Индикация состояния", 1, 0, 1, nullptr, false},
        {"TuMode_schema2_1", "schema/2/tag|1", Kind::Signal, "01|Тег состояния переключателя", "Настройка Схемы 2",
         QString(), 0, 0, nullptr, false},
        {"_TuModeSchema2Valon_1", "schema/2/valon|1", Kind::Integer, "02|Значение состояния \"Вкл\"",
         "Настройка Схемы 2", 1, 0, 1, nullptr, false},
        {"TuMode_schema3_1", "schema/3/tag|1", Kind::Signal, "010|Тег состояния переключателя \"Дистанционный\", ",
         "Настройка Схемы 3", QString(), 0, 0, nullptr, true},
        {"_TuModeSchema3Valon_1", "schema/3/valon|1", Kind::Integer,
         "011|Значение состояния \"Вкл\" переключателя \"Дистанционный\"", "Настройка Схемы 3", 1, 0, 1, nullptr,
         true},
        {"TuMode_schema3_2", "schema/3/tag|2", Kind::Signal, "020|Тег состояния переключателя \"Местный\"",
         "Настройка Схемы 3", QString(), 0, 0, nullptr, true},
        {"_TuModeSchema3Valon_2", "schema/3/valon|2", Kind::Integer,
         "021|Значение состояния \"Вкл\" переключателя \"Местный\"", "Настройка Схемы 3", 1, 0, 1, nullptr, true},
        {"TuMode_schema3_3", "schema/3/tag|3", Kind::Signal, "030|Тег состояния переключателя \"Ручной\"",
         "Настройка Схемы 3", QString(), 0, 0, nullptr, true},
        {"_TuModeSchema3Valon_3", "schema/3/valon|3", Kind::Integer,
         "031|Значение состояния \"Вкл\" переключателя \"Ручной\"", "Настройка Схемы 3", 1, 0, 1, nullptr, true},
    };
    ASSERT_EQ(node.GetProperties().GetCount(), int(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TV730CustomProperty& property = node.GetProperty(c.name);
        EXPECT_TRUE(isKind(property, c.kind));
        EXPECT_EQ(placeOf(property), c.place);
        EXPECT_EQ(property.Caption(), c.caption);
        EXPECT_EQ(property.Group(), c.group);
        EXPECT_EQ(property.GetValue(), c.value);
        EXPECT_EQ(property.ValueList(), c.choices);
        EXPECT_EQ(property.Hidden(), c.hidden);
        EXPECT_FALSE(property.HasError());
        if (auto* number = dynamic_cast<TV730IntegerProperty*>(&property)) {
            EXPECT_EQ(number->Minimum(), c.minimum);
            EXPECT_EQ(number->Maximum(), c.maximum);
        }
    }
    // DefaultType accepts 98 to 103, but the choices skip 100 and 102, so the range is wider than
    // the list offered. Its default of 101 is one of the entries.
    EXPECT_EQ(ValueListItems(*PulseTypeValues),
              QStringList({"98=По умолчанию", "99=Постоянный", "101=Короткий", "103=Длинный"}));
}

TEST_F(V730ControlSubSystems, TelecontrolWritesItsSectionsAndReadsThemBack)
{
    PutControllerText(kTelecontrolFile, "");
    {
        auto& node = subsystem<TV730ControlTCSubSystem>("controltu");
        node.SetValue("DefaultMin", 500);
        // The three headings inside this one value are stored as three sections below impulse. Max
        // has no lines and is still written, as a bare heading, so that the text can be put
        // together again on reading.
        node.SetValue("Config", "[DefType]\r\n7=99\r\n[Min]\r\n7=200\r\n[Max]\r\n");
        // Signals 1 and 3 stay empty and get no line in the file, whereas the valon numbers are
        // written even at their defaults. That is why the indication/valon section opens before
        // indication/tag: the first signal in display order writes nothing, so the valon key after
        // it comes first.
        node.SetValue("TuMode_indication2", "self\\di$2\\DI");
        node.SetValue("_TuModeSchema3Valon_2", 0);
        ASSERT_TRUE(subsystems().Save());
    }
    // In display order: by group, then by caption.
    EXPECT_EQ(ControllerText(kTelecontrolFile),
              "[/sub/cfg/controltu]\r\nschema=1\r\nEnableControl=1\r\nDefaultMax=10000\r\nDefaultMin=500\r\n"
              "DefaultType=101\r\n\r\n"
              "[/sub/cfg/controltu/indication/valon]\r\n1=1\r\n2=1\r\n3=1\r\n\r\n"
              "[/sub/cfg/controltu/indication/tag]\r\n2=self\\di$2\\DI\r\n\r\n"
              "[/sub/cfg/controltu/schema/2/valon]\r\n1=1\r\n\r\n"
              "[/sub/cfg/controltu/schema/3/valon]\r\n1=1\r\n2=0\r\n3=1\r\n\r\n"
              "[/sub/cfg/controltu/impulse/DefType]\r\n7=99\r\n\r\n"
              "[/sub/cfg/controltu/impulse/Min]\r\n7=200\r\n\r\n"
              "[/sub/cfg/controltu/impulse/Max]\r\n\r\n");

    // A second configuration shares no objects with the first, so what it returns comes from the
    // stored text and not from values still held in memory.
    TV730Config again;
    auto* node = dynamic_cast<TV730ControlTCSubSystem*>(
        dynamic_cast<TV730SubSystemList*>(again.GetSubSystems())->FindByName("controltu"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetValue("DefaultMin").toInt(), 500);
    EXPECT_EQ(node->GetValue("TuMode_indication2").toString(), "self\\di$2\\DI");
    // The signal left out of the file reads back as an empty string, the same value it had before
    // the save.
    EXPECT_EQ(node->GetValue("TuMode_indication1").toString(), "");
    EXPECT_EQ(node->GetValue("_TuModeSchema3Valon_2").toInt(), 0);
    // The content is unchanged but the layout is normalised: a blank line now follows each
    // section, which the text given to SetValue did not have.
    EXPECT_EQ(node->GetValue("Config").toString(), "[DefType]\r\n7=99\r\n\r\n[Min]\r\n7=200\r\n\r\n[Max]\r\n\r\n");
}

TEST_F(V730ControlSubSystems, SetPointsDeclareTheirSignalsUpToTheFirstMissingSection)
{
    // Numbering is followed from 1 and stops at the first missing number. In the first row section
    // 2 exists without a ResID and is merely skipped, but 3 is absent, so section 4 and its 40 are
    // never reached. In the second row the sections stand out of order in the text and the signals
    // still come out as 1, 2, 3.
    const struct
    {
        const char* name;
        QString value;
        // Each entry is the signal's name, a bar and its description, which comes from @ResID and
        // is empty without it. The ResID goes into the name as it stands: 5%s must not be read as
        // a format.
        QStringList signalNames;
    } cases[] = {
        {"sections 1, 2 and 4, 2 without ResID",
         "[1]\r\nResID=12\r\n@ResID=Давление\r\n[2]\r\nResID=\r\n[4]\r\nResID=40\r\n",
         {"self\\sp\\i$12\\DI|Давление"}},
        {"sections 1 to 3", "[2]\r\nResID=20\r\n@Tag=x\r\n[1]\r\nResID=12\r\n[3]\r\nResID=5%s\r\n",
         {"self\\sp\\i$12\\DI|", "self\\sp\\i$20\\DI|", "self\\sp\\i$5%s\\DI|"}},
        {"section 1 without ResID", "[1]\r\nResID=\r\n[2]\r\nResID=20\r\n", {"self\\sp\\i$20\\DI|"}},
        {"no section 1", "[2]\r\nResID=20\r\n", {}},
        {"the list's own keys only", "[&]\r\nResID=1\r\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutControllerText(kSetPointFile, "");
        // A new configuration for each row keeps the set points of the previous row from counting
        // as vanished in this one.
        TV730Config fresh;
        auto* node = dynamic_cast<TV730SubSystemSetPoint*>(
            dynamic_cast<TV730SubSystemList*>(fresh.GetSubSystems())->FindByName("setpoint"));
        ASSERT_NE(node, nullptr);
        node->SetValue("SetPointList", c.value);
        std::unique_ptr<TV730TagsSet> set = node->GetTagSet(false);
        QStringList signalNames;
        for (int i = 0; i < set->GetCount(); ++i)
            signalNames << set->GetItem(i)->Name() + u'|' + set->GetItem(i)->Description();
        EXPECT_EQ(signalNames, c.signalNames);
    }
}

TEST_F(V730ControlSubSystems, SetPointsDeclareTheSignalsOfAListGivenToThem)
{
    PutControllerText(kSetPointFile, "[/sub/cfg/setpoint/SPMap/1]\r\nResID=1\r\n");
    auto& node = subsystem<TV730SubSystemSetPoint>("setpoint");
    // The clone belongs to the test and is edited apart from the node, which still holds ResID 1.
    // Getting 7 and a count of 1 shows that the list passed in replaces the node's own and is not
    // added to it.
    std::unique_ptr<TV730PropertyList> edited = node.CloneProperties();
    edited->Get("SetPointList").SetValue("[1]\r\nResID=7\r\n");
    std::unique_ptr<TV730TagsSet> set = node.GetTagSet(false, edited.get());
    ASSERT_EQ(set->GetCount(), 1);
    EXPECT_EQ(set->GetItem(0)->Name(), "self\\sp\\i$7\\DI");
}

TEST_F(V730ControlSubSystems, AVanishedSetPointTakesItsMarkedSignalAlong)
{
    // Tag 4 belongs to no set point. It checks that the removal does not reach beyond the signals
    // that set points declare.
    PutControllerText(kTagsFile, "[/Tags]\r\n1=self\\sp\\i$1\\DI\r\n2=self\\sp\\i$2\\DI\r\n3=self\\sp\\i$3\\DI\r\n"
                                 "4=dev$1\\x\\DI\r\n");
    PutControllerText(kSetPointFile, "[/sub/cfg/setpoint/SPMap/1]\r\nResID=1\r\n[/sub/cfg/setpoint/SPMap/2]\r\n"
                                     "ResID=2\r\n[/sub/cfg/setpoint/SPMap/3]\r\nResID=3\r\n");
    auto& node = subsystem<TV730SubSystemSetPoint>("setpoint");
    TV730TagList* tags = config.GetTagList();
    // The first GetTagList call sees all three set points, before the list shrinks. The assertion
    // also protects the next use of this tag, where the lookup result is dereferenced directly.
    ASSERT_NE(tags->FindTag("self\\sp\\i$2\\DI"), nullptr);

    // Set points 2 and 3 go; only 2's signal was marked for removal by the
    // list that owns it.
    node.SetValue("SetPointList", "[1]\r\nResID=1\r\n");
    tags->FindTag("self\\sp\\i$2\\DI")->MarkForRemoval();
    ASSERT_TRUE(subsystems().Save());
    EXPECT_EQ(tags->FindTag("self\\sp\\i$2\\DI"), nullptr);
    // Set point 3 has vanished just as 2 has, but its signal carries no mark and stays. Removal
    // needs both conditions together.
    EXPECT_NE(tags->FindTag("self\\sp\\i$3\\DI"), nullptr);
    EXPECT_NE(tags->FindTag("self\\sp\\i$1\\DI"), nullptr);
    EXPECT_NE(tags->FindTag("dev$1\\x\\DI"), nullptr);

    // Nothing vanished since: a marked signal of a set point that is still
    // there stays.
    tags->FindTag("self\\sp\\i$1\\DI")->MarkForRemoval();
    // The returned set is dropped at once; the call is made for what it might do to the tag list.
    node.GetTagSet(false);
    EXPECT_NE(tags->FindTag("self\\sp\\i$1\\DI"), nullptr);
}

TEST_F(V730ControlSubSystems, AVanishedSetPointFoundWhileTheSignalListIsFirstReconciled)
{
    // The reconciliation that removing the signal starts asks the set points
    // for their signals once more, from inside the first call.
    PutControllerText(kTagsFile, "[/Tags]\r\n1=self\\sp\\i$1\\DI\r\n2=self\\sp\\i$2\\DI\r\n");
    PutControllerText(kSetPointFile, "[/sub/cfg/setpoint/SPMap/1]\r\nResID=1\r\n[/sub/cfg/setpoint/SPMap/2]\r\n"
                                     "ResID=2\r\n");
    auto& node = subsystem<TV730SubSystemSetPoint>("setpoint");
    // Set points 1 and 2 are asked for before the list shrinks, so that 2 can count as vanished
    // afterwards.
    node.GetTagSet(false);
    node.SetValue("SetPointList", "[1]\r\nResID=1\r\n");
    // The list is fetched without a refresh so that marking the signal does not itself start the
    // reconciliation. That is left to GetTagList below.
    config.GetTagListNoRefresh()->FindTag("self\\sp\\i$2\\DI")->MarkForRemoval();

    TV730TagList* tags = config.GetTagList();
    EXPECT_EQ(tags->FindTag("self\\sp\\i$2\\DI"), nullptr);
    EXPECT_NE(tags->FindTag("self\\sp\\i$1\\DI"), nullptr);
}

TEST_F(V730ControlSubSystems, StoredSetPointsLeaveTheirAnnotationsInMemory)
{
    PutControllerText(kSetPointFile, "[/sub/cfg/setpoint/SPMap/1]\r\nResID=1\r\n");
    auto& node = subsystem<TV730SubSystemSetPoint>("setpoint");
    TV730CustomProperty& property = node.GetProperty("SetPointList");
    EXPECT_EQ(property.Caption(), "Уставки");
    EXPECT_EQ(property.Group(), "Общие");
    EXPECT_EQ(dynamic_cast<TV730ListEditProperty&>(property).ListName(), "SPMap");
    EXPECT_FALSE(dynamic_cast<TV730ListEditProperty&>(property).EditHandler());

    // Sections 1 and 2 form the unbroken run, so their @ lines are dropped from the file while
    // Koef, an ordinary key, is kept. Section 4 lies behind the missing 3 and is stored as it is,
    // @ResID included.
    const QString value = "[1]\r\nResID=12\r\n@ResID=Давление\r\n@Tag=dev$1\\p\\AI\r\nKoef=2\r\n"
                          "[2]\r\n@Tag=y\r\nResID=13\r\n"
                          "[4]\r\nResID=40\r\n@ResID=Внешняя\r\n";
    node.SetValue("SetPointList", value);
    // Taken after SetValue has made its own entry, so a later difference could only come from the
    // save.
    const size_t journalled = config.Changes().size();
    ASSERT_TRUE(subsystems().Save());
    EXPECT_EQ(ControllerText(kSetPointFile), "[/sub/cfg/setpoint/SPMap/1]\r\nResID=12\r\nKoef=2\r\n\r\n"
                                             "[/sub/cfg/setpoint/SPMap/2]\r\nResID=13\r\n\r\n"
                                             "[/sub/cfg/setpoint/SPMap/4]\r\nResID=40\r\n@ResID=Внешняя\r\n\r\n");
    // What the file leaves out must remain in the property, with the lines in their original
    // order. The save may neither record this as a change in the journal nor leave the node marked
    // as changed.
    EXPECT_EQ(node.GetValue("SetPointList").toString(), value);
    EXPECT_EQ(config.Changes().size(), journalled);
    EXPECT_FALSE(node.GetChanged());
}

TEST_F(V730ControlSubSystems, SetPointsThatCannotBeReadAreNotTakenForVanished)
{
    PutControllerText(kTagsFile, "[/Tags]\r\n1=self\\sp\\i$1\\DI\r\n");
    PutControllerText(kSetPointFile, "[/sub/cfg/setpoint/SPMap/1]\r\nResID=1\r\n");
    auto& node = subsystem<TV730SubSystemSetPoint>("setpoint");
    // Set point 1 is seen and its signal marked first, so one of the two conditions for removal is
    // already met when the empty list is passed in.
    config.GetTagList()->FindTag("self\\sp\\i$1\\DI")->MarkForRemoval();

    // This list has no SetPointList property at all. It yields no signals, but that must not be
    // taken as the disappearance of set point 1, or the marked signal would be removed.
    TV730PropertyList without;
    EXPECT_EQ(node.GetTagSet(false, &without)->GetCount(), 0);
    EXPECT_EQ(node.GetTagSet(false)->GetCount(), 1);
    EXPECT_NE(config.GetTagListNoRefresh()->FindTag("self\\sp\\i$1\\DI"), nullptr);
}

TEST_F(V730ControlSubSystems, AReadOnlySetPointNodeStillSaves)
{
    PutControllerText(kSetPointFile, "[/sub/cfg/setpoint/SPMap/1]\r\nResID=1\r\n");
    auto& node = subsystem<TV730SubSystemSetPoint>("setpoint");
    const QString value = "[1]\r\nResID=2\r\n@Tag=x\r\n";
    // The value is set before the node becomes read-only. It contains an @Tag line, so the save
    // has to keep that line out of the file and leave it in memory while the node refuses edits.
    node.SetValue("SetPointList", value);
    node.ApplyReadOnly(true);
    // The assertion inside the lambda leaves just the lambda when it fails. FailureOf gives this
    // fixed text when nothing was thrown.
    EXPECT_EQ(FailureOf([&] { ASSERT_TRUE(subsystems().Save()); }), "<no exception>");
    EXPECT_EQ(node.GetValue("SetPointList").toString(), value);
}
