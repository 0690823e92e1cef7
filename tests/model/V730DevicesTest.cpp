/*
 * Tests the controller's own devices: which classes their type codes lead to, which properties
 * they offer, and what saving the device list leaves on the controller. The fixture writes
 * primary.ini and the local type list. Each test that needs a list then plants list.ini and any
 * device files before it calls devices(), which loads a new list. Edits are made on the nodes and
 * reach the files through list->Save(), after which the files are read back or checked for
 * existence.
 */
#include "QtTestPrinters.h"
#include "TypedModelTestSupport.h"
#include "V730ClassRegistry.h"
#include "V730Devices.h"
#include "V730IniFile.h"

namespace {

const QString kListFile = QStringLiteral("/usr/moravel/cfg/devices/list.ini");
const QString kSelfFile = QStringLiteral("/usr/moravel/cfg/devices/self.ini");

// A controller whose configuration lies in /usr/moravel/cfg and whose
// polling program keeps its data in /usr/moravel/data, with the two own
// device types of the installation.
class V730Devices : public TypedModelTest
{
protected:
    V730Devices()
    {
        PutControllerText("/usr/moravel/primary.ini", "[Main]\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\n"
                                                      "Storage=/usr/moravel/data\r\n[Version]\r\nVersion=2.0.2.4\r\n");
        // The type in list.ini and the argument of FindModel are the ids of these sections, so a
        // test can use just 128 and 244.
        PutLocal("devices/types.ini", "[devices/types/128]\r\ntype=128\r\ndescription=VX730\r\n"
                                      "[devices/types/244]\r\ntype=244\r\ndescription=Q5T5\r\n");
    }

    // Every call loads a separate list, so files have to be planted first. A failed load is
    // recorded, but the list is returned all the same.
    std::unique_ptr<TTestDeviceList> devices()
    {
        auto list = NewList<TTestDeviceList>();
        EXPECT_TRUE(list->EnsureLoaded());
        return list;
    }
    // A missing id and a node of another class both end as null with a recorded failure. EXPECT
    // does not stop the test, so callers assert on the result before they use it.
    template <class T>
    static T* node(TV730TypedDynList& list, const QString& id)
    {
        auto* found = dynamic_cast<T*>(list.FindByName(id));
        EXPECT_NE(found, nullptr) << id.toStdString();
        return found;
    }
};

} // namespace

TEST_F(V730Devices, TheOwnDevicesAreRegisteredByCodeAndByName)
{
    // Compares addresses: the registry has to hand out the one static class object of each type,
    // not an equal copy.
    EXPECT_EQ(DeviceNodeClasses->FindClass(128), &TV730SelfDevice::StaticClass());
    EXPECT_EQ(DeviceNodeClasses->FindClass(244), &TQ5T5SelfDevice::StaticClass());
    for (const char* name : {"TV730CustomDevice", "TV730SimpleDevice", "TV730AddressedDevice", "TSelfDevice",
                             "TV730SelfDevice", "TQ5T5SelfDevice", "TDDOList", "TDDOItem"})
        EXPECT_NE(FindV730Class(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(V730Devices, TheOwnDeviceWritesItsScanPeriodAndOnlyTheDebounceInputsItHas)
{
    const struct
    {
        const char* type;
        const char* className;
        // The stored file's keys 1 to 6 of the debounce section.
        QStringList stored;
    } cases[] = {
        {"128", "TV730SelfDevice", {"0.3", "0.4", "7.5", "7.5", "7.5", "0.2"}},
        {"244", "TQ5T5SelfDevice", {"0.3", "0.4", "7,5", "7,5", "7,5", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Both files are planted again for each type, because the save of the previous pass has
        // already changed self.ini.
        PutControllerText(kListFile, QStringLiteral("[devices/list]\r\nnextid=1\r\n[devices/list/self]\r\ntype=") +
                                         c.type + "\r\ndescription=Контроллер\r\n");
        // Key 6 is left out and keys 3 to 5 use a decimal comma, so the saved text shows which
        // keys the device rewrote.
        PutControllerText(kSelfFile, "[/devices/cfg/self]\r\nserialnumber=A1\r\n"
                                     "[/devices/cfg/self/ts]\r\nScanPeriod=0.1\r\n"
                                     "[/devices/cfg/self/ts/antijarperiod]\r\n1=0.5\r\n2=0.4\r\n3=7,5\r\n"
                                     "4=7,5\r\n5=7,5\r\n");
        auto list = devices();
        auto* self = node<TSelfDevice>(*list, "self");
        ASSERT_NE(self, nullptr);
        EXPECT_EQ(self->ClassName(), c.className);
        EXPECT_EQ(self->GetCaption(), "конфигурации устройства: Контроллер");
        EXPECT_EQ(self->GetValue("ScanPeriod").toDouble(), 0.1);
        // The properties "__1", "__2" and so on stand for the keys 1, 2 and so on of the
        // antijarperiod section.
        EXPECT_EQ(self->GetValue("__1").toDouble(), 0.5);
        EXPECT_EQ(self->GetProperty("__2").Group(), "Тайм-ауты антидребезга, с");
        EXPECT_EQ(self->GetProperty("__2").Caption(), "Ввод 2");
        self->SetValue("ScanPeriod", 0.25);
        self->SetValue("__1", 0.3);
        ASSERT_TRUE(list->Save());

        const TV730IniFile file = ControllerIni(kSelfFile);
        EXPECT_EQ(file.ReadString("/devices/cfg/self/ts", "ScanPeriod", ""), "0.25");
        QStringList stored;
        for (int input = 1; input <= 6; ++input)
            stored << file.ReadString("/devices/cfg/self/ts/antijarperiod", QString::number(input), "");
        // Key 1 carries the edit from 0.5 to 0.3 and key 2 keeps 0.4. Type 128 has the other
        // inputs too: 7,5 becomes 7.5, and the absent key 6 appears as 0.2. Type 244 leaves the
        // text 7,5 as it was and adds no key 6, which reads as the empty default.
        EXPECT_EQ(stored, c.stored);
        // Read-only outside the extended mode: the file keeps its number.
        EXPECT_EQ(file.ReadString("/devices/cfg/self", "serialnumber", ""), "A1");
    }
}

TEST_F(V730Devices, TheSerialNumberIsWritableOnlyWhenTheDeviceWasMadeInTheExtendedMode)
{
    PutControllerText(kListFile, "[devices/list]\r\nnextid=1\r\n");
    for (const bool extended : {false, true}) {
        SCOPED_TRACE(extended);
        // Loaded outside the inner scope, so that only the making of the node runs in the mode
        // under test.
        auto list = devices();
        TV730TypedDynListNode* self = nullptr;
        {
            // The old mode is back at the closing brace. The checks below therefore see a flag
            // that was fixed when the node was made, not one that follows the current mode.
            TScopedGlobal<bool> made{ExclusiveMode, extended};
            self = list->AddNode(list->GetModels()->FindModel("244"));
        }
        ASSERT_NE(self, nullptr);
        EXPECT_EQ(self->GetProperty("serialnumber").ReadOnly(), !extended);
        EXPECT_EQ(self->GetProperty("changetime").ReadOnly(), false);
        // Type 244 has no property for input 3, which is why its stored key survives a save
        // unchanged.
        EXPECT_EQ(self->FindProperty("__3"), nullptr);
    }
}

TEST_F(V730Devices, PairsOfSignalsAreReadAndWrittenWithTheDevice)
{
    PutControllerText(kListFile, "[devices/list]\r\nnextid=1\r\n[devices/list/self]\r\ntype=128\r\n");
    // The keys of doubletags are the ids of the pairs; tag1 and tag2 hold the first and second tag
    // under the same id.
    PutControllerText(kSelfFile, "[/devices/cfg/self]\r\n"
                                 "[/devices/cfg/self/doubletags]\r\n2=\r\nx=\r\n1=\r\n0=\r\n-3=\r\n3=\r\n"
                                 "[/devices/cfg/self/tag1]\r\n1=11\r\n2=21\r\nx=5\r\n"
                                 "[/devices/cfg/self/tag2]\r\n1=12\r\n-3=7\r\n");
    auto list = devices();
    auto* self = node<TSelfDevice>(*list, "self");
    ASSERT_NE(self, nullptr);
    TDDOList& pairs = self->GetDDOList();
    ASSERT_EQ(pairs.GetCount(), 3);
    QStringList read;
    for (int i = 0; i < pairs.GetCount(); ++i) {
        const TDDOItem* pair = pairs.GetItem(i);
        read << QStringLiteral("%1:%2:%3").arg(pair->Id()).arg(pair->FirstTag()).arg(pair->SecondTag());
    }
    read.sort();
    // The ids x, 0 and -3 are dropped, which leaves the positive whole numbers. Pair 2 has no key
    // in tag2 and pair 3 has none in either section, so those tags read as 0.
    EXPECT_EQ(read, QStringList({"1:11:12", "2:21:0", "3:0:0"}));

    // Dropping unusable ids during the load does not count as a change.
    EXPECT_FALSE(self->GetChanged());
    pairs.AddPair("5", 0, 0);
    pairs.AddPair("4", 0, 17);
    EXPECT_TRUE(self->GetChanged());
    ASSERT_TRUE(list->Save());

    const TV730IniFile file = ControllerIni(kSelfFile);
    // Pairs whose tags are both 0 are not stored, so 3 and the new 5 are missing here. A single 0
    // is left out of its own section: 2 appears only in tag1, 4 only in tag2.
    EXPECT_EQ(file.ReadSection("/devices/cfg/self/doubletags"), QStringList({"1", "2", "4"}));
    EXPECT_EQ(file.ReadSection("/devices/cfg/self/tag1"), QStringList({"1", "2"}));
    EXPECT_EQ(file.ReadSection("/devices/cfg/self/tag2"), QStringList({"1", "4"}));
    EXPECT_EQ(file.ReadInteger("/devices/cfg/self/tag2", "4", 0), 17);
    // The default "?" tells a key with an empty value from a key that is absent.
    EXPECT_EQ(file.ReadString("/devices/cfg/self/doubletags", "4", "?"), "");
}

TEST_F(V730Devices, RemovingAStoredDeviceDeletesItsFileAndItsDataFile)
{
    PutControllerText(kListFile, "[devices/list]\r\nnextid=9\r\n[devices/list/7]\r\ntype=244\r\n"
                                 "[devices/list/8]\r\ntype=128\r\ndescription=Счетчик\r\n");
    PutControllerText("/usr/moravel/cfg/devices/7.ini", "[/devices/cfg/7]\r\n");
    PutControllerText("/usr/moravel/cfg/devices/8.ini", "[/devices/cfg/8]\r\n");
    PutControllerText("/usr/moravel/data/_devices_cfg_7.ini", "x");
    // The name begins like that of device 7, so a match on the bare prefix would delete it as
    // well.
    PutControllerText("/usr/moravel/data/_devices_cfg_70.ini", "x");
    auto list = devices();
    for (const char* id : {"7", "8"})
        ASSERT_TRUE(list->Delete(QString::fromLatin1(id)));
    // Cleared after the deletions, so the messages checked below come from Save.
    root.Progress.clear();
    ASSERT_TRUE(list->Save());

    for (const char* gone : {"cfg/devices/7.ini", "cfg/devices/8.ini", "data/_devices_cfg_7.ini"})
        EXPECT_FALSE(controller.Exists(QStringLiteral("/usr/moravel/") + QString::fromLatin1(gone))) << gone;
    EXPECT_TRUE(controller.Exists("/usr/moravel/data/_devices_cfg_70.ini"));
    // Device 7 has no description and is reported by its id. Device 8 is reported by its
    // description, even though no data file was planted for it.
    EXPECT_TRUE(root.Progress.contains("Удаление временных данных: #7"));
    EXPECT_TRUE(root.Progress.contains("Удаление временных данных: Счетчик"));
    EXPECT_EQ(root.Progress.last(), "");
}
