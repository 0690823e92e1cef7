/*
 * Checks how a ZRV device builds its slot properties and signal names from the installation's
 * module types and from the found and wanted modules in its own file. The fixture's constructor
 * puts the type, module and list files in place; self() then writes the device's file and fetches
 * the device through the config. A slot's wanted module decides which pin modes and intervals are
 * shown, where the pin modes are stored and which pins have signals. The tests follow that choice
 * through loading, a direct change, an edited copy and saving.
 */
#include "QtTestPrinters.h"
#include "TypedModelTestSupport.h"
#include "V730ChoiceLists.h"
#include "V730ClassRegistry.h"
#include "V730Config.h"
#include "V730DeviceProperties.h"
#include "V730IniFile.h"
#include "V730ZRVDevices.h"

#include <QFile>

namespace {

const QString kListFile = QStringLiteral("/usr/moravel/cfg/devices/list.ini");
const QString kSelfFile = QStringLiteral("/usr/moravel/cfg/devices/self.ini");

// Three module types and a section whose code is no number; 9001 has every
// pin kind and no description.
const char kModules[] = "[/devices/types/129/moduletypes/8037]\r\norder=5\r\nDescription=I-8037\r\nDO=16\r\n"
                        "[/devices/types/129/moduletypes/x12]\r\nDescription=Нет\r\n"
                        "[/devices/types/129/moduletypes/8017]\r\norder=1\r\nDescription=I-8017\r\nAI=8\r\n"
                        "[/devices/types/129/moduletypes/9001]\r\nAI=1\r\nAO=2\r\nDI=1\r\nDO=1\r\n";

// A ZRV controller under the program's root: its own device "self" holds
// the slots of its file.
class V730ZRVDevices : public TypedModelTest
{
protected:
    // The number 129 ties these files together: types.ini declares it, modules.ini lists its
    // modules under it, and list.ini gives it to the device self. The class registry maps the same
    // number to TZRVSelfDevice.
    V730ZRVDevices()
    {
        PutLocal("devices/types.ini", "[devices/types/129]\r\ntype=129\r\ndescription=ЗРВ\r\n");
        PutLocal("devices/modules.ini", kModules);
        PutControllerText(kListFile, "[devices/list]\r\nnextid=1\r\n[devices/list/self]\r\ntype=129\r\n"
                                     "description=ЗРВ\r\n");
    }

    // The own device of a file with these sections.
    TZRVSelfDevice* self(const QString& file)
    {
        // The file has to be there before the devices are fetched, since the slots are declared
        // from its contents.
        PutControllerText(kSelfFile, file);
        TV730TypedDynList* devices = config.GetDevices();
        auto* found = devices ? dynamic_cast<TZRVSelfDevice*>(devices->FindByName("self")) : nullptr;
        // EXPECT_NE records the failure but still lets the helper return null, because gtest's
        // ASSERT macros can't be used in a function that returns a value. That is why callers
        // repeat the check with ASSERT_NE before they use the device.
        EXPECT_NE(found, nullptr);
        return found;
    }
    // "name hidden/shown sub-section" of the property.
    static QString state(TZRVSelfDevice& device, const QString& name)
    {
        // Joins four facts into one string, so a failed comparison prints them together, for
        // example "_Slot1PI_1 hidden ro slot/1/ProtectionInterval".
        TV730CustomProperty& p = device.GetProperty(name);
        return p.Name() + (p.Hidden() ? " hidden " : " shown ") + (p.ReadOnly() ? "ro " : "rw ") + p.SubSection();
    }

    // Constructed before the constructor's body writes the local files, so the tests depend on it
    // reading them when asked and not when created.
    TV730Config config;
};

// Slot 1: found 8037, wanted 8017 with one pin mode and one interval set;
// slot 2: found 8037, nothing wanted.
const char kTwoSlots[] = "[/devices/cfg/self/slot/auto]\r\ncount=2\r\n1=8037\r\n2=8037\r\n"
                         "[/devices/cfg/self/slot/define]\r\n1=8017\r\n"
                         "[/devices/cfg/self/slot/state]\r\n2=1\r\n"
                         "[/devices/cfg/self/slot/1/8017/mode]\r\n1=3\r\n"
                         "[/devices/cfg/self/slot/2/ProtectionInterval]\r\n16=250\r\n";

} // namespace

TEST_F(V730ZRVDevices, TheModuleTypesComeFromTheInstallationAndBecomeTheRootsChoices)
{
    EXPECT_EQ(DeviceNodeClasses->FindClass(129), &TZRVSelfDevice::StaticClass());
    TZRVSelfDevice* device = self("");
    ASSERT_NE(device, nullptr);
    TZRVModuleTypes* types = device->GetModuleTypes();
    ASSERT_NE(types, nullptr);
    // The file has four sections, but x12 isn't a number and gives no type.
    ASSERT_EQ(types->GetCount(), 3);
    EXPECT_EQ(types->FindById("x12"), nullptr);
    const TZRVModuleType* all = types->FindById("9001");
    ASSERT_NE(all, nullptr);
    // Without "order" a type takes its section's place in the file.
    EXPECT_EQ(all->Order(), 3);
    // A type without a Description goes by its code.
    EXPECT_EQ(all->Description(), "9001");
    EXPECT_EQ(QList<int>({all->AI(), all->AO(), all->DI(), all->DO()}), QList<int>({1, 2, 1, 1}));
    // The entry for no module comes first, then the types by their order and not by their code:
    // 8017 has 1, 9001 has 3 and 8037 has 5.
    EXPECT_EQ(ValueListItems(config.GetModuleValues()),
              QStringList({"8000=Без модуля", "8017=I-8017", "9001=9001", "8037=I-8037"}));
    EXPECT_EQ(config.ZRVModuleDOCount("8037"), 16);
    // A listed type without a DO key and a code that isn't listed at all both give 0.
    EXPECT_EQ(config.ZRVModuleDOCount("8017"), 0);
    EXPECT_EQ(config.ZRVModuleDOCount("1234"), 0);
}

TEST_F(V730ZRVDevices, WithoutModulesIniEverySlotHoldsAModuleOfNoListedType)
{
    // The constructor has already written this file, so it must go before self() loads the device.
    QFile::remove(ConfigFolder() + "Local/cfg/devices/modules.ini");
    TZRVSelfDevice* device = self(kTwoSlots);
    ASSERT_NE(device, nullptr);
    // Null and not an empty list, so code that uses the module types has to check for it.
    EXPECT_EQ(device->GetModuleTypes(), nullptr);
    EXPECT_EQ(ValueListItems(config.GetModuleValues()), QStringList({"8000=Без модуля"}));
    // Slot 2 holds 8037, whose sixteen outputs would show this interval if the module type were
    // known.
    EXPECT_TRUE(device->GetProperty("_Slot2PI_1").Hidden());
    // The state signals don't depend on the module type, so they remain; without a type there are
    // no pins to declare.
    EXPECT_EQ(ItemNames(*device->GetTagSet(false)),
              QStringList({"self\\slot$1\\Disable\\DI", "self\\slot$1\\ErrorCfg\\DI", "self\\slot$2\\Disable\\DI",
                           "self\\slot$2\\ErrorCfg\\DI"}));
}

TEST_F(V730ZRVDevices, EachSlotOfTheCountDeclaresItsModulesPinModesAndIntervals)
{
    TZRVSelfDevice* device = self(kTwoSlots);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetSlotCount(), 2);
    for (int slot : {1, 2}) {
        int inGroup = 0;
        TV730PropertyList& properties = device->GetProperties();
        for (int i = 0; i < properties.GetCount(); ++i)
            inGroup += properties.GetItem(i)->Group() == QString("Слот %1").arg(slot) ? 1 : 0;
        // Two module properties, the enabled flag, 8 pin modes and 32 intervals make 43. The sum
        // is the same for both slots although their wanted modules differ, so properties that
        // don't suit a module are declared and hidden, not left out.
        EXPECT_EQ(inGroup, 2 + 1 + 8 + 32) << slot;
    }
    EXPECT_EQ(device->FindProperty("_SlotMT_3"), nullptr);
    EXPECT_EQ(state(*device, "_ASlotMT_1"), "_ASlotMT_1 hidden ro slot/auto");
    EXPECT_EQ(device->GetValue("_ASlotMT_1"), "8037");
    EXPECT_EQ(device->GetValue("_SlotMT_1"), "8017");
    // Nothing wanted: the slot wants what it holds.
    EXPECT_EQ(device->GetValue("_SlotMT_2"), "8037");
    EXPECT_EQ(device->GetValue("_SlotEnabled_2"), true);
    EXPECT_EQ(device->GetProperty("_SlotMT_1").ValueList(), &config.GetModuleValues());
    EXPECT_EQ(device->GetProperty("_SlotMT_1").Caption(), "0|Модуль");
    // The found module 8037 differs from the wanted 8017. Slot 2 can't have this error, because
    // its wanted module was taken from the found one.
    EXPECT_TRUE(device->GetProperty("_SlotMT_1").HasError());
    EXPECT_EQ(device->GetProperty("_SlotMT_1").ErrorText(), "В слот установлен модуль I-8037");
    EXPECT_FALSE(device->GetProperty("_SlotMT_2").HasError());

    // Pin modes are stored under the code of the wanted module, so a slot can keep separate modes
    // for separate modules.
    EXPECT_EQ(state(*device, "_Slot1PinMode_8"), "_Slot1PinMode_8 shown rw slot/1/8017/mode");
    EXPECT_EQ(device->GetValue("_Slot1PinMode_1"), 3);
    EXPECT_EQ(device->GetProperty("_Slot1PinMode_1").Caption(), "Режим пин 1");
    EXPECT_EQ(device->GetProperty("_Slot1PinMode_1").ValueList(), AnalogRangeValues);
    EXPECT_EQ(state(*device, "_Slot2PinMode_1"), "_Slot2PinMode_1 hidden ro slot/2/8037/mode");

    // 8017 has no DO, 8037 sixteen.
    EXPECT_EQ(state(*device, "_Slot1PI_1"), "_Slot1PI_1 hidden ro slot/1/ProtectionInterval");
    EXPECT_EQ(state(*device, "_Slot2PI_16"), "_Slot2PI_16 shown rw slot/2/ProtectionInterval");
    // The first interval past the sixteen outputs of 8037.
    EXPECT_EQ(state(*device, "_Slot2PI_17"), "_Slot2PI_17 hidden ro slot/2/ProtectionInterval");
    EXPECT_EQ(device->GetValue("_Slot2PI_16"), 250);
    // The number is padded to two digits in the prefix, which puts Z09 before Z10 when captions
    // are compared as text, but not in the words after it.
    EXPECT_EQ(device->GetProperty("_Slot2PI_9").Caption(), "Z09|Защитный интервал 9, мс");
    EXPECT_EQ(device->GetProperty("_Slot2PI_10").Caption(), "Z10|Защитный интервал 10, мс");
}

TEST_F(V730ZRVDevices, ADeviceWithoutCountHasOnlyItsScanSettings)
{
    TZRVSelfDevice* device = self("[/devices/cfg/self/TI]\r\nScanPeriod=250\r\n");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetSlotCount(), 0);
    EXPECT_EQ(device->FindProperty("_SlotMT_1"), nullptr);
    EXPECT_EQ(device->GetValue("_TI_ScanPeriod"), 250);
    // The file has no TS section, so this value and AntiJarPeriod are the defaults, while the TI
    // period above comes from the file.
    EXPECT_EQ(device->GetValue("_TS_ScanPeriod"), 100);
    EXPECT_EQ(device->GetValue("AntiJarPeriod"), 10);
    EXPECT_EQ(device->GetProperty("_TS_ScanPeriod").Caption(), "0|Период опроса cигналов ТC, мс");
    EXPECT_EQ(device->GetProperty("AntiJarPeriod").SubSection(), "TS");
}

TEST_F(V730ZRVDevices, AChangedWantedModuleMovesThePinModesAndShowsItsIntervals)
{
    TZRVSelfDevice* device = self(kTwoSlots);
    ASSERT_NE(device, nullptr);
    // One change has to move the pin modes to the sub-section of 8037, hide them, show sixteen
    // intervals and clear the error, since the wanted module now equals the found one. Slot 2
    // below goes the opposite way.
    device->SetValue("_SlotMT_1", "8037");
    EXPECT_EQ(state(*device, "_Slot1PinMode_1"), "_Slot1PinMode_1 hidden ro slot/1/8037/mode");
    EXPECT_EQ(state(*device, "_Slot1PI_16"), "_Slot1PI_16 shown rw slot/1/ProtectionInterval");
    EXPECT_EQ(state(*device, "_Slot1PI_17"), "_Slot1PI_17 hidden ro slot/1/ProtectionInterval");
    EXPECT_FALSE(device->GetProperty("_SlotMT_1").HasError());
    device->SetValue("_SlotMT_2", "8017");
    EXPECT_EQ(state(*device, "_Slot2PinMode_1"), "_Slot2PinMode_1 shown rw slot/2/8017/mode");
    EXPECT_EQ(state(*device, "_Slot2PI_1"), "_Slot2PI_1 hidden ro slot/2/ProtectionInterval");
}

TEST_F(V730ZRVDevices, AnEditedCopyTakesTheWantedModuleBeforeThePinModesItShows)
{
    TZRVSelfDevice* device = self(kTwoSlots);
    ASSERT_NE(device, nullptr);
    std::unique_ptr<TV730PropertyList> copy = device->CloneProperties();
    copy->Get("_SlotMT_2").SetValue("8017");
    // In the device this pin mode is still hidden and read-only under slot/2/8037/mode.
    // AssignProperties therefore has to apply the module first; in the other order the value would
    // meet the property of the old module.
    copy->Get("_Slot2PinMode_4").SetValue(2);
    device->AssignProperties(*copy);
    EXPECT_EQ(device->GetValue("_SlotMT_2"), "8017");
    EXPECT_EQ(device->GetValue("_Slot2PinMode_4"), 2);
    EXPECT_EQ(device->GetProperty("_Slot2PinMode_4").SubSection(), "slot/2/8017/mode");
}

TEST_F(V730ZRVDevices, EverySlotDeclaresItsStateSignalsAndThePinsOfItsWantedModule)
{
    // The slots cover three cases: slot 1 has no wanted module and falls back to the found 9001,
    // slot 2 wants the code for no module although 8037 was found, and slot 3 wants a code that
    // isn't listed.
    TZRVSelfDevice* device = self("[/devices/cfg/self/slot/auto]\r\ncount=3\r\n1=9001\r\n2=8037\r\n"
                                  "[/devices/cfg/self/slot/define]\r\n2=8000\r\n3=7777\r\n");
    ASSERT_NE(device, nullptr);
    // The counts of 9001 are AI=1, AO=2, DI=1 and DO=1, so pin 2 has just an AO, while pin 1 has
    // all four kinds and also CMD and CNT. Slots 2 and 3 keep their state signals alone.
    EXPECT_EQ(ItemNames(*device->GetTagSet(false)),
              QStringList({"self\\slot$1\\Disable\\DI", "self\\slot$1\\ErrorCfg\\DI", "self\\slot$1\\pin$1\\AI",
                           "self\\slot$1\\pin$1\\AO", "self\\slot$1\\pin$1\\CMD", "self\\slot$1\\pin$1\\CNT",
                           "self\\slot$1\\pin$1\\DI", "self\\slot$1\\pin$1\\DO", "self\\slot$1\\pin$2\\AO",
                           "self\\slot$2\\Disable\\DI", "self\\slot$2\\ErrorCfg\\DI", "self\\slot$3\\Disable\\DI",
                           "self\\slot$3\\ErrorCfg\\DI"}));
    // An editor's copy tells the pins of the module it wants.
    std::unique_ptr<TV730PropertyList> copy = device->CloneProperties();
    copy->Get("_SlotMT_2").SetValue("8017");
    // The copy is passed along and not assigned, so these eight AI pins come from the copy's 8017
    // while the device itself still wants no module in slot 2.
    EXPECT_EQ(ItemNames(*device->GetTagSet(false, copy.get())).filter("slot$2\\pin$"),
              QStringList({"self\\slot$2\\pin$1\\AI", "self\\slot$2\\pin$2\\AI", "self\\slot$2\\pin$3\\AI",
                           "self\\slot$2\\pin$4\\AI", "self\\slot$2\\pin$5\\AI", "self\\slot$2\\pin$6\\AI",
                           "self\\slot$2\\pin$7\\AI", "self\\slot$2\\pin$8\\AI"}));
}

TEST_F(V730ZRVDevices, TheStoredFileEndsWithTheNumbersOfTheDevicesSignalsOnce)
{
    // The signal list already numbers the slot's signals; an older numbers
    // section of the file is dropped.
    PutControllerText("/usr/moravel/cfg/tags.ini", "[/Tags]\r\n3=dev$4\\f\\AI\r\n21=self\\slot$1\\ErrorCfg\\DI\r\n"
                                                   "22=self\\slot$1\\Disable\\DI\r\n30=self\\slot$1\\pin$1\\AI\r\n"
                                                   "\r\n[/TagsOff]\r\n31=self\\slot$1\\pin$2\\AI\r\n");
    TZRVSelfDevice* device =
        self("[/devices/cfg/self/slot/auto]\r\ncount=1\r\n1=8017\r\n[/devices/cfg/self/Tags]\r\n7\r\n9\r\n");
    ASSERT_NE(device, nullptr);
    // The first pass replaces the old Tags section; the second saves over a file that already ends
    // with the section written by the first. A different period each time gives both saves
    // something to write.
    for (const char* period : {"250", "300"}) {
        device->SetValue("_TI_ScanPeriod", QString::fromLatin1(period));
        ASSERT_TRUE(config.GetDevices()->Save());
        const QString text = ControllerText(kSelfFile);
        // The old section is spelled Tags and the new one tags, so the case is ignored to count
        // them both.
        EXPECT_EQ(text.count("/tags]", Qt::CaseInsensitive), 1) << text.toStdString();
        QStringList numbers;
        // The expected order is by signal name and not by number, which puts 22 before 21.
        for (const char* name : {"self\\slot$1\\Disable\\DI", "self\\slot$1\\ErrorCfg\\DI"})
            numbers << QString::number(config.GetTagListNoRefresh()->FindTag(QString::fromLatin1(name))->Number());
        for (int pin = 1; pin <= 8; ++pin) {
            // tags.ini numbers just the first two pins. The other six get their numbers from the
            // tag list, so the test looks them up and doesn't fix them in advance.
            const TV730Tag* tag = config.GetTagListNoRefresh()->FindTag(QString("self\\slot$1\\pin$%1\\AI").arg(pin));
            ASSERT_NE(tag, nullptr);
            numbers << QString::number(tag->Number());
        }
        // The numbers of the stored signal list are kept, including 31, which stands in its
        // TagsOff section.
        EXPECT_EQ(numbers.mid(0, 4), QStringList({"22", "21", "30", "31"}));
        // The section must be the last one and holds bare numbers, one to a line, without keys.
        EXPECT_TRUE(text.endsWith("\r\n\r\n[/devices/cfg/self/tags]\r\n" + numbers.join("\r\n") + "\r\n"))
            << text.toStdString();
        EXPECT_EQ(ControllerIni(kSelfFile).ReadString("/devices/cfg/self/TI", "ScanPeriod", ""), period);
    }
}
