/*
 * Checks the module device classes through a device list on the test controller: which class a
 * type code makes, the defaults and captions of its properties, and where their values land in the
 * saved file. One table, ModuleClasses, feeds both the fixture, which describes its codes before a
 * test starts, and the class test. Tests of stored values create a device by code, change it, save
 * through savedFile and read the text back; the confirmation test works on copies of the
 * properties and saves nothing.
 */
#include "QtTestPrinters.h"
#include "TypedModelTestSupport.h"
#include "V730ChoiceLists.h"
#include "V730ClassRegistry.h"
#include "V730IniFile.h"
#include "V730MapProperties.h"
#include "V730ModuleDevices.h"
#include "V730SignalMapProperties.h"

namespace {

struct TClassRow
{
    const char* className;
    const char* parentName;
    std::vector<int> codes;
};

// The rows are built once, on the first call, and then shared. A code added here gets a type
// section from the fixture and is checked by the class test, so both stay in step.
const std::vector<TClassRow>& ModuleClasses()
{
    static const std::vector<TClassRow> rows = {
        {"TV730OVENMV1108ADevice", "TV730AddressedDevice", {125, 195}},
        {"TV730OVENMK1108D4RDevice", "TV730OVENMV1108ADevice", {151}},
        {"TV730OVENMV11016DDevice", "TV730OVENMK1108D4RDevice", {152}},
        {"TV730OVENMU11016PDevice", "TV730OVENMK1108D4RDevice", {154}},
        {"TV730OVENTRM200", "TV730OVENMK1108D4RDevice", {163}},
        {"TV730OVENMV1102ADevice", "TV730OVENMV1108ADevice", {179}},
        {"TV730OVENST410Device",
         "TV730OVENMV1108ADevice",
         {189, 204, 205, 206, 207, 208, 248, 249, 250, 251, 252}},
        {"TV730OVENMDIODevice", "TV730OVENMV1108ADevice", {89}},
        {"TV730EnergyStorage", "TV730AddressedDevice", {245}},
        {"TV730ASUNOST200", "TV730AddressedDevice", {246}},
        {"TV730AVRDevice", "TV730CustomDevice", {187}},
        {"TV730TagBankDevice", "TV730CustomDevice", {226}},
        {"TV730AgConfirmDevice", "TV730CustomDevice", {247}},
    };
    return rows;
}

// A device list whose installation describes every module code, each type
// section numbered by its code.
class V730ModuleDevices : public TypedDeviceListTest
{
protected:
    V730ModuleDevices()
    {
        std::vector<int> codes;
        // Joins the code lists of the rows into one, since a class may serve several codes;
        // TV730OVENST410Device alone contributes eleven.
        for (const TClassRow& row : ModuleClasses())
            codes.insert(codes.end(), row.codes.begin(), row.codes.end());
        UseDeviceCodes(codes, "Модуль", 1);
    }

    TV730IniFile savedFile(TV730TypedDynListNode* device)
    {
        // The list must be saved before the device's file is read back. The check does not stop on
        // failure, because a fatal gtest assertion cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(devices->Save());
        return ControllerIni("/usr/moravel/cfg/devices/" + device->Id() + ".ini");
    }
};

} // namespace

TEST_F(V730ModuleDevices, EachCodeMakesItsClassBelowItsParent)
{
    for (const TClassRow& row : ModuleClasses()) {
        const TV730ClassInfo* info = FindV730Class(QString::fromLatin1(row.className));
        ASSERT_NE(info, nullptr) << row.className;
        ASSERT_NE(info->Parent(), nullptr);
        EXPECT_EQ(info->Parent()->Name(), row.parentName);
        for (int code : row.codes) {
            SCOPED_TRACE(code);
            // Compared as pointers: the lookup by code, the lookup by name and the device's own
            // ClassType must give the same class info object.
            EXPECT_EQ(DeviceNodeClasses->FindClass(code), info);
            TV730TypedDynListNode* device = NewDevice(code);
            ASSERT_NE(device, nullptr);
            EXPECT_EQ(&device->ClassType(), info);
        }
    }
}

TEST_F(V730ModuleDevices, ModulesPollEveryTenSecondsOrContinuouslyByTheirClass)
{
    // A period of 0 is held as 0 but shown as a word. Descent alone does not settle the default:
    // 151 and 163 descend from the class of 125 and have 0, while 179 descends from it too and
    // keeps 10000.
    const struct
    {
        int code;
        int timeout;
        const char* shown;
    } cases[] = {{125, 10000, "10000"}, {179, 10000, "10000"}, {151, 0, "Непрерывно"}, {163, 0, "Непрерывно"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TV730TypedDynListNode* module = NewDevice(c.code);
        ASSERT_NE(module, nullptr);
        TV730CustomProperty& timeout = module->GetProperty("timeout");
        EXPECT_EQ(timeout.GetValue(), c.timeout);
        EXPECT_EQ(timeout.GetDisplayText(), c.shown);
        EXPECT_EQ(timeout.Caption(), "Период опроса, мс");
        EXPECT_EQ(module->GetValue("notclosechannel"), false);
        EXPECT_NE(module->FindProperty("netaddress"), nullptr);
    }
}

TEST_F(V730ModuleDevices, TheEnergyStorageKeepsNoSerialNumberAndNoAddress)
{
    TV730TypedDynListNode* storage = NewDevice(245);
    ASSERT_NE(storage, nullptr);
    // Code 245 has the same parent class as 246 below, yet lacks these two properties, and the
    // saved file must then lack their keys as well.
    EXPECT_EQ(storage->FindProperty("serialnumber"), nullptr);
    EXPECT_EQ(storage->FindProperty("netaddress"), nullptr);
    EXPECT_EQ(storage->GetValue("GridVoltageFailThreshold").toDouble(), 110);
    storage->SetValue("linkname", "/links/cfg/1");
    storage->SetValue("GridVoltageFailThreshold", 95.5);
    const TV730IniFile file = savedFile(storage);
    const QString section = "/devices/cfg/" + storage->Id();
    EXPECT_FALSE(file.ValueExists(section, "serialnumber"));
    EXPECT_FALSE(file.ValueExists(section, "netaddress"));
    EXPECT_EQ(file.ReadString(section, "linkname", ""), "/links/cfg/1");
    EXPECT_EQ(file.ReadString(section, "GridVoltageFailThreshold", ""), "95.5");
    // The ST200 unit keeps what every addressed device has.
    TV730TypedDynListNode* st200 = NewDevice(246);
    ASSERT_NE(st200, nullptr);
    EXPECT_EQ(st200->GetProperties().GetCount(), 4);
}

TEST_F(V730ModuleDevices, TheReserveAutomationKeepsEachElementInItsOwnSubSection)
{
    TV730TypedDynListNode* avr = NewDevice(187);
    ASSERT_NE(avr, nullptr);
    EXPECT_EQ(avr->FindProperty("serialnumber"), nullptr);
    EXPECT_EQ(avr->GetProperty("ViewTime").Caption(), "04|Время отображения результата команды, с");
    auto* choice = dynamic_cast<TV730TagChoiceProperty*>(&avr->GetProperty("Avr_bvn2cmdontag"));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->Group(), "12|Команда включения ШВН-2");
    EXPECT_EQ(choice->Caption(), "010|Тег для команды \"Вкл\"");
    EXPECT_EQ(avr->GetProperty("_Avrbvn2cmdon_inverse").ValueList(), NoYesValues);
    EXPECT_EQ(avr->GetProperty("_Avrbvn2cmdon_TypeImpulse").ValueList(), PulseCodeValues);
    EXPECT_EQ(avr->FindProperty("_Avrstatavr_TypeImpulse"), nullptr);

    // The name is flat but the storage is nested: this property ends up as the key tag in the
    // subsection bvn/2/cmd_on, and the next one as inverse in svn/cmd_off.
    avr->SetValue("Avr_bvn2cmdontag", "dev$4\\o$1\\DO");
    avr->SetValue("_Avrsvncmdoff_inverse", 1);
    const TV730IniFile file = savedFile(avr);
    const QString section = "/devices/cfg/" + avr->Id();
    EXPECT_EQ(file.ReadString(section + "/bvn/2/cmd_on", "tag", ""), "dev$4\\o$1\\DO");
    // Values nobody set are written too, with their defaults: 0 and 101 here, 99 in disableavr and
    // 20 for DiagnosticTime. The default of TypeImpulse thus differs between elements.
    EXPECT_EQ(file.ReadString(section + "/bvn/2/cmd_on", "inverse", ""), "0");
    EXPECT_EQ(file.ReadString(section + "/bvn/2/cmd_on", "TypeImpulse", ""), "101");
    EXPECT_EQ(file.ReadString(section + "/disableavr", "TypeImpulse", ""), "99");
    EXPECT_EQ(file.ReadString(section + "/svn/cmd_off", "inverse", ""), "1");
    EXPECT_FALSE(file.ValueExists(section + "/statavr", "TypeImpulse"));
    EXPECT_EQ(file.ReadString(section, "DiagnosticTime", ""), "20");
}

TEST_F(V730ModuleDevices, TheSignalBankChoosesItsScheduleInItsTimeplanSection)
{
    TV730TypedDynListNode* bank = NewDevice(226);
    ASSERT_NE(bank, nullptr);
    EXPECT_NE(dynamic_cast<TV730TagBankMapProperty*>(&bank->GetProperty("TU")), nullptr);
    TV730CustomProperty& schedule = bank->GetProperty("active");
    // The subsection is appended to the device's own section on saving, so for a device with Id 7
    // the value lands in /devices/cfg/7/timeplan.
    EXPECT_EQ(schedule.SubSection(), "timeplan");
    EXPECT_EQ(schedule.Caption(), "02|Расписание");
    bank->SetValue("active", "/timeplan/cfg/2");
    EXPECT_EQ(savedFile(bank).ReadString("/devices/cfg/" + bank->Id() + "/timeplan", "active", ""),
              "/timeplan/cfg/2");
}

TEST_F(V730ModuleDevices, AConfirmationRowWithASignalGivesTheDeviceItsInputOutputAndCommand)
{
    TV730TypedDynListNode* confirm = NewDevice(247);
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->GetProperty("TS").AffectsTags());
    const QString id = confirm->Id();
    // Rows are taken from 1 upwards until a number is missing. A row 2 with an empty TagName is
    // passed over and 3 still counts, but with no section 2 at all the walk ends after 1. A
    // section given twice counts once, and an empty map gives no rows.
    const struct
    {
        const char* map;
        QList<int> rows;
    } cases[] = {
        {"[1]\r\nTagName=a\r\n[2]\r\nTagName=\r\n[3]\r\nTagName=c\r\n", {1, 3}},
        {"[1]\r\nTagName=a\r\n[3]\r\nTagName=c\r\n", {1}},
        {"[1]\r\nTagName=a\r\n[1]\r\nTagName=b\r\n", {1}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        // GetTagSet is handed the properties to work from, so each case edits a fresh copy and the
        // device keeps its own map.
        std::unique_ptr<TV730PropertyList> copy = confirm->CloneProperties();
        copy->Get("TS").SetValue(QString::fromUtf8(c.map));
        QStringList expected;
        for (int n : c.rows)
            expected << QString("dev$%1\\i$%2\\DI").arg(id).arg(n) << QString("dev$%1\\o$%2\\CMD").arg(id).arg(n)
                     << QString("dev$%1\\o$%2\\DO").arg(id).arg(n);
        // The names are built row by row but compared in sorted order: for rows 1 and 3, i$3 has
        // to move ahead of o$1.
        expected.sort();
        EXPECT_EQ(ItemNames(*confirm->GetTagSet(false, copy.get())), expected);
    }
    // A list without the map declares nothing beyond the type's signals.
    TV730PropertyList empty;
    EXPECT_EQ(ItemNames(*confirm->GetTagSet(false, &empty)), QStringList());
}
