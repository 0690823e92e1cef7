/*
 * Checks four kinds of protocol device from their numeric code through to the files they store. A
 * test makes a device with NewDevice, inspects its class and properties, then asks which signals
 * it would declare for a given element list or map. Those questions go through a helper that edits
 * a cloned property list, so one device can answer many of them in turn without being changed. The
 * last test takes the other path: it sets values on the devices themselves, saves the shared
 * device list and reads back the ini file of each device.
 */
#include "QtTestPrinters.h"
#include "TypedModelTestSupport.h"
#include "V730ChoiceLists.h"
#include "V730ClassRegistry.h"
#include "V730IniFile.h"
#include "V730MapProperties.h"
#include "V730ProtocolDevices.h"
#include "V730SignalMapProperties.h"

namespace {

// A device list whose installation describes the four protocol codes.
class V730ProtocolDevices : public TypedDeviceListTest
{
protected:
    // Runs before each test body, so the codes are already described when a test calls NewDevice.
    V730ProtocolDevices() { UseDeviceCodes({36, 124, 240, 241}, "Протокол", 3); }

    // The signals the device declares with the value of one property
    // changed in an editor's copy.
    static QStringList declared(TV730TypedDynListNode& device, const QString& name, const QString& value,
                                QStringList* descriptions = nullptr)
    {
        // The value goes into a clone that is passed to GetTagSet, so the device's own properties
        // stay as they were and the next call starts from the same state.
        std::unique_ptr<TV730PropertyList> copy = device.CloneProperties();
        copy->Get(name).SetValue(value);
        const std::unique_ptr<TV730TagsSet> set = device.GetTagSet(false, copy.get());
        QStringList names;
        // Names are collected in the order of the set. The tests compare whole lists, so that
        // order is part of what they check.
        for (int i = 0; i < set->GetCount(); ++i) {
            names << set->GetItem(i)->Name();
            // Descriptions are appended, not replaced, so the caller passes an empty list when it
            // wants them to match the returned names by index.
            if (descriptions)
                *descriptions << set->GetItem(i)->Description();
        }
        return names;
    }
};

} // namespace

TEST_F(V730ProtocolDevices, EachCodeMakesItsClassOfTheSimpleDevices)
{
    const struct
    {
        int code;
        // Held by reference, because the checks below compare addresses: both lookups and the made
        // device must yield the very same class object, not an equal one.
        const TV730ClassInfo& info;
    } rows[] = {{124, TV730IECDevice::StaticClass()},
                {240, TV730IEC103Device::StaticClass()},
                {241, TV730IEC61850Device::StaticClass()},
                {36, TV730ModbusDevice::StaticClass()}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(DeviceNodeClasses->FindClass(row.code), &row.info);
        EXPECT_EQ(FindV730Class(row.info.Name()), &row.info);
        EXPECT_EQ(row.info.Parent(), &TV730SimpleDevice::StaticClass());
        TV730TypedDynListNode* device = NewDevice(row.code);
        // Stops the test here, since the next lines dereference the device.
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(&device->ClassType(), &row.info);
        EXPECT_TRUE(device->GetProperty("linkname").Required());
    }
}

TEST_F(V730ProtocolDevices, TheRelayHasTheOutstationsSettingsWithoutThoseOfIEC101)
{
    TV730TypedDynListNode* outstation = NewDevice(124);
    TV730TypedDynListNode* relay = NewDevice(240);
    ASSERT_NE(outstation, nullptr);
    ASSERT_NE(relay, nullptr);
    // These five names serve three checks: present in the outstation, absent from the relay, and
    // exactly the difference between the two property counts. A property added to just one of the
    // classes breaks the count even if its name is not listed here.
    const QStringList iec101 = {"is101", "LinkAddrLen", "CommonAddrLen", "COTLen", "ObjAddrLen"};
    for (const QString& name : iec101) {
        EXPECT_NE(outstation->FindProperty(name), nullptr) << name.toStdString();
        EXPECT_EQ(relay->FindProperty(name), nullptr) << name.toStdString();
    }
    EXPECT_EQ(outstation->GetProperties().GetCount(), relay->GetProperties().GetCount() + iec101.size());
    // The sum is 32, which leaves the relay 27 properties once the five above are taken off.
    EXPECT_EQ(outstation->GetProperties().GetCount(), 2 + 14 + 16);
    EXPECT_EQ(outstation->GetValue("ObjAddrLen"), 2);
    EXPECT_EQ(outstation->GetProperty("COTLen").Caption(), "04|Длина причины передачи (COT), 1..2");
    // The cast works on the address of the returned reference, so a Config of another class gives
    // null and is caught by the assertions below instead of throwing.
    auto* elements = dynamic_cast<TV730IECClientDataProperty*>(&outstation->GetProperty("Config"));
    auto* relayElements = dynamic_cast<TV730IECClientDataProperty*>(&relay->GetProperty("Config"));
    ASSERT_NE(elements, nullptr);
    ASSERT_NE(relayElements, nullptr);
    EXPECT_FALSE(elements->ShowFunctionColumn());
    EXPECT_TRUE(relayElements->ShowFunctionColumn());
    EXPECT_TRUE(elements->AffectsTags());

    TV730CustomProperty& nine = outstation->GetProperty("_PollPeriod_9");
    TV730CustomProperty& ten = outstation->GetProperty("_PollPeriod_10");
    // The caption pads the group number to two places, so 9 gets an extra space and lines up with
    // 10. The key is the bare number, as the check on "10" shows.
    EXPECT_EQ(nine.Caption(), "Группа  9, с");
    EXPECT_EQ(ten.Caption(), "Группа 10, с");
    EXPECT_EQ(ten.Key(), "10");
    EXPECT_EQ(ten.SubSection(), "IEC/GroupPollPeriod");
    EXPECT_EQ(outstation->GetProperty("TimeSyncPeriod").SubSection(), "IEC");
    EXPECT_TRUE(outstation->GetProperty("usetagdo").Hidden());
    {
        // The mode is switched on before the device is made and holds to the end of this block.
        // The property hidden in the ordinary device above is visible in this one.
        TScopedGlobal<bool> extended(ExclusiveMode, true);
        TV730TypedDynListNode* shown = NewDevice(124);
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(shown->GetProperty("usetagdo").Hidden());
    }
}

TEST_F(V730ProtocolDevices, EachAddressedElementDeclaresTheSignalsOfItsType)
{
    TV730TypedDynListNode* outstation = NewDevice(124);
    ASSERT_NE(outstation, nullptr);
    const QString id = outstation->Id();
    const struct
    {
        const char* type;
        // Suffixes in the order in which the signals are expected. Types 47 and the empty one
        // declare nothing even though the element has a valid address.
        QStringList kinds;
    } cases[] = {
        {"0", {"DI"}},          {"1", {"AI"}},          {"2", {"DDI"}},         {"45", {"CMD", "DO"}},
        {"58", {"CMD", "DO"}},  {"46", {"CMD", "DDO"}}, {"59", {"CMD", "DDO"}}, {"48", {"AO", "CMD"}},
        {"49", {"AO", "CMD"}},  {"50", {"AO", "CMD"}},  {"61", {"AO", "CMD"}},  {"62", {"AO", "CMD"}},
        {"63", {"AO", "CMD"}},  {"47", {}},             {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        QStringList expected;
        // With type 45 and address 5 this gives two names, ending in value$5\CMD and value$5\DO,
        // both under the device's own id.
        for (const QString& kind : c.kinds)
            expected << QString("dev$%1\\value$5\\%2").arg(id, kind);
        EXPECT_EQ(declared(*outstation, "Config", QString("[1]\r\ntype=%1\r\niecadr=5\r\n").arg(c.type)), expected);
    }
    // Without an address, or below 0, nothing; the same element twice, one
    // signal.
    EXPECT_EQ(declared(*outstation, "Config",
                       "[1]\r\ntype=0\r\n[2]\r\ntype=0\r\niecadr=-1\r\n[3]\r\ntype=1\r\niecadr=7\r\n"
                       "[4]\r\ntype=1\r\niecadr=7\r\n"),
              QStringList({QString("dev$%1\\value$7\\AI").arg(id)}));
    TV730TypedDynListNode* relay = NewDevice(240);
    ASSERT_NE(relay, nullptr);
    // The relay reads the same element text by the same rule: type 45 at address 3 again yields a
    // CMD and a DO.
    EXPECT_EQ(declared(*relay, "Config", "[1]\r\ntype=45\r\niecadr=3\r\n"),
              QStringList({"dev$" + relay->Id() + "\\value$3\\CMD", "dev$" + relay->Id() + "\\value$3\\DO"}));
    // A list with no Config at all is an error, unlike a Config that merely holds no usable
    // elements. The map devices in the next test treat a missing map as no signals.
    TV730PropertyList withoutElements;
    EXPECT_EQ(FailureOf([&] { outstation->GetTagSet(false, &withoutElements); }), "Параметр Config отсутствует!");
}

TEST_F(V730ProtocolDevices, MapRowsUpToTheFirstMissingOneNameAndDescribeTheSignals)
{
    const struct
    {
        int code;
        const char* map;
        // The two maps keep the signal suffix under different keys; the rest of the row format is
        // the same in this test.
        const char* suffixKey;
    } cases[] = {{241, "IEC61850Map", "Tag"}, {36, "ModbusMap", "TagName"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TV730TypedDynListNode* device = NewDevice(c.code);
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(device->GetProperty(c.map).AffectsTags());
        const QString key = QString::fromLatin1(c.suffixKey);
        // Rows 1 and 2 have a suffix, row 3 has just a description, row 4 does not exist and row 5
        // is complete. Two signals are expected, so reading has ended before row 5 and row 3 adds
        // nothing.
        const QString text = "[1]\r\n" + key + "=\\i$1\\AI\r\n@Description=Ток фазы A\r\n[2]\r\n" + key +
                             "=\\o$2\\DO\r\n[3]\r\n@Description=Пусто\r\n[5]\r\n" + key + "=\\i$5\\AI\r\n";
        QStringList descriptions;
        const QString prefix = "dev$" + device->Id();
        EXPECT_EQ(declared(*device, c.map, text, &descriptions),
                  QStringList({prefix + "\\i$1\\AI", prefix + "\\o$2\\DO"}));
        // Descriptions stay paired with names: row 2 has none and gives an empty string, and the
        // text of row 3 must not slip into its place.
        EXPECT_EQ(descriptions, QStringList({"Ток фазы A", ""}));
        TV730PropertyList withoutMap;
        EXPECT_EQ(device->GetTagSet(false, &withoutMap)->GetCount(), 0);
    }
}

TEST_F(V730ProtocolDevices, ServerAndSlaveFilesHoldNoInstallationTimeOrSerialNumber)
{
    TV730TypedDynListNode* server = NewDevice(241);
    TV730TypedDynListNode* slave = NewDevice(36);
    ASSERT_NE(server, nullptr);
    ASSERT_NE(slave, nullptr);
    for (TV730TypedDynListNode* device : {server, slave}) {
        EXPECT_EQ(device->FindProperty("changetime"), nullptr);
        EXPECT_EQ(device->FindProperty("serialnumber"), nullptr);
        // The first test shows that linkname is a required property, so it gets a value before the
        // list is saved.
        device->SetValue("linkname", "/links/cfg/2");
    }
    slave->SetValue("ip", "10.0.0.5");
    slave->SetValue("port", "502");
    EXPECT_EQ(slave->GetProperty("ProtocolType").ValueList(), ModbusProtocolTypeValues);
    // One call on the list stores both devices; the checks below then read one file per device,
    // named by its id.
    ASSERT_TRUE(devices->Save());
    for (TV730TypedDynListNode* device : {server, slave}) {
        const QString section = "/devices/cfg/" + device->Id();
        const TV730IniFile file = ControllerIni("/usr/moravel/cfg/devices/" + device->Id() + ".ini");
        EXPECT_FALSE(file.ValueExists(section, "changetime"));
        EXPECT_FALSE(file.ValueExists(section, "serialnumber"));
        EXPECT_EQ(file.ReadString(section, "linkname", ""), "/links/cfg/2");
    }
    const TV730IniFile slaveFile = ControllerIni("/usr/moravel/cfg/devices/" + slave->Id() + ".ini");
    // The address and port land in the links subsection, while PDUSize sits in the device's own
    // section.
    EXPECT_EQ(slaveFile.ReadString("/devices/cfg/" + slave->Id() + "/links", "ip", ""), "10.0.0.5");
    EXPECT_EQ(slaveFile.ReadString("/devices/cfg/" + slave->Id() + "/links", "port", ""), "502");
    // The test never sets PDUSize, nor scanperiod below, so 253 and 2100 are defaults that must
    // reach the file without any edit.
    EXPECT_EQ(slaveFile.ReadString("/devices/cfg/" + slave->Id(), "PDUSize", ""), "253");
    EXPECT_EQ(ControllerIni("/usr/moravel/cfg/devices/" + server->Id() + ".ini")
                  .ReadString("/devices/cfg/" + server->Id() + "/links", "scanperiod", ""),
              "2100");
}
