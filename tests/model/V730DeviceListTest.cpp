/*
 * Checks how a controller's device list keeps the start entries of the "start" subsystem in step
 * with its devices, and how it finds a device by serial number. The fixture tests write controller
 * files with putDevices() and, where entries matter, PutStartEntries(), then work through
 * devices(), which takes the list from config. Entries change in memory first and reach the file
 * when the subsystems are saved. A test that runs a second round calls config.Reset() before it,
 * so that the next devices() starts from the files as they are then. The last test checks the
 * parser of the serial file by itself.
 */
#include "FileUtils.h"
#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "TestFiles.h"
#include "V730Config.h"
#include "V730DeviceList.h"
#include "V730IniFile.h"
#include "V730UsersProcesses.h"

#include <QFile>

namespace {

const QString kListFile = QStringLiteral("/usr/moravel/cfg/devices/list.ini");
const QString kSerialFile = QStringLiteral("/usr/moravel/data/serial.xml");

// Device types of the tests: a meter polled per link, a device polled per
// device, a program that serves every device at once, the own device.
const char kDeviceTypes[] = "[/devices/types/1]\r\ntype=33\r\nprogram=nzif\r\n"
                            "[/devices/types/2]\r\ntype=0\r\nprogram=modpoll\r\n"
                            "[/devices/types/3]\r\ntype=0\r\nprogram=agent\r\nsingleagent=1\r\n"
                            "[/devices/types/4]\r\ntype=128\r\n";

// A controller of the hardware class of its software type, with a "start"
// subsystem, under the program's root.
class V730DeviceList : public ModelObjectTest
{
protected:
    V730DeviceList()
    {
        putPrimary("VX730");
        // The types go to the local folder, the lists to the controller. A device's "type=1" names
        // the section /devices/types/1 here, not a type code: it leads to code 33 and the program
        // nzif.
        EXPECT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/devices/types.ini", kDeviceTypes, false, false));
        PutControllerText("/usr/moravel/cfg/sub/list.ini", "[/sub/list]\r\nnextid=1\r\n[/sub/list/start]\r\ntype=1\r\n");
    }

    void putPrimary(const QString& softwareType)
    {
        PutControllerText("/usr/moravel/primary.ini", "[Main]\r\nSoftwareType=" + softwareType +
                                                          "\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\n"
                                                          "Userware=/usr/moravel/bin\r\nStorage=/usr/moravel/data\r\n"
                                                          "[Version]\r\nVersion=2.0.2.4\r\n");
    }
    // Devices of the list file: "Id=type" pairs; a meter's link follows
    // after a "@" ("5=1@/links/cfg/1").
    void putDevices(const QStringList& devices)
    {
        // nextid lies above the ids the tests use, so a device added later gets id 20 and the
        // config path /devices/cfg/20.
        QString list = "[/devices/list]\r\nnextid=20\r\n";
        for (const QString& device : devices) {
            // "5=1@/links/cfg/1" splits into id "5", type "1" and link "/links/cfg/1".
            const QString id = device.section('=', 0, 0);
            const QString type = device.section('=', 1).section('@', 0, 0);
            list += "[/devices/list/" + id + "]\r\ntype=" + type + "\r\ndescription=Устройство " + id + "\r\n";
            // "4=1@" writes a config file with an empty linkname, while "5=2" writes no config
            // file at all.
            if (device.contains('@'))
                PutControllerText("/usr/moravel/cfg/devices/" + id + ".ini",
                                  "[/devices/cfg/" + id + "]\r\nlinkname=" + device.section('@', 1) + "\r\n");
        }
        PutControllerText(kListFile, list);
    }
    ::TV730DeviceList& devices()
    {
        auto* list = dynamic_cast<::TV730DeviceList*>(config.GetDevices());
        EXPECT_NE(list, nullptr);
        return *list;
    }
    // Saves the devices, then the subsystems that keep the start entries.
    void saveAll()
    {
        // The list must be saved first: its Save() brings the start entries in step in memory, and
        // the subsystems then write them out. A failed ASSERT leaves saveAll() but not the test
        // that called it.
        ASSERT_TRUE(devices().Save());
        ASSERT_TRUE(config.GetSubSystems()->Save());
    }

    // Declared before config, so LocalConfigMode is already false when config is built and stays
    // so until config is destroyed.
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
};

} // namespace

TEST_F(V730DeviceList, ASaveLeavesExactlyTheStartEntriesTheDevicesNeed)
{
    // Devices 1 and 2 share a link and need one nzif entry between them, 3 needs its own for link
    // 12, 4 has no link and needs none, 5 needs a modpoll entry of its own, and 6 and 7 share the
    // single agent.
    putDevices({"self=4", "1=1@/links/cfg/1", "2=1@/links/cfg/1", "3=1@/links/cfg/12", "4=1@", "5=2", "6=3", "7=3"});
    // The entry of link 7 has no device and must go, as must the second agent entry. The unknown
    // userprog, the nzif under another folder and the agent with odd arguments must stay, and the
    // spaces around the scanner's path must not hide it.
    PutStartEntries({"/usr/moravel/bin/userprog|x", "/usr/moravel/bin/nzif|--branch /links/cfg/1",
                     "/usr/moravel/bin/nzif|--branch /links/cfg/7", "/usr/moravel/bin/agent|--whatever",
                     "/usr/moravel/bin/agent", " /usr/moravel/bin/ReRovurir045 |--branch /devices/cfg/self",
                     "/opt/other/nzif|--branch /links/cfg/7"});
    ASSERT_TRUE(devices().EnsureLoaded());
    // True although link 7 is stale and modpoll is missing: the answer tells whether the devices
    // changed since loading, not whether the entries in the file match them.
    EXPECT_TRUE(devices().StartEntriesValid());
    // A device without a link is deleted: nothing of the others changes.
    ASSERT_TRUE(devices().Delete("4"));
    // Device 4 had no entry, yet deleting it is enough to put the entries out of step.
    EXPECT_FALSE(devices().StartEntriesValid());
    saveAll();
    EXPECT_TRUE(devices().StartEntriesValid());
    // Kept entries hold their order and new ones go to the end, modpoll of device 5 before nzif of
    // device 3, so additions do not follow the order of the devices.
    EXPECT_EQ(StartEntries(), QStringList({"/usr/moravel/bin/userprog|x", "/usr/moravel/bin/nzif|--branch /links/cfg/1",
                                           "/usr/moravel/bin/agent|--whatever",
                                           "/usr/moravel/bin/ReRovurir045|--branch /devices/cfg/self",
                                           "/opt/other/nzif|--branch /links/cfg/7",
                                           "/usr/moravel/bin/modpoll|--branch /devices/cfg/5",
                                           "/usr/moravel/bin/nzif|--branch /links/cfg/12"}));
    // The deleted device's section and file are gone.
    EXPECT_FALSE(ControllerIni(kListFile).SectionExists("/devices/list/4"));
    EXPECT_FALSE(controller.Exists("/usr/moravel/cfg/devices/4.ini"));
}

TEST_F(V730DeviceList, TheScannerOfTheHardwareClassIsAddedOnce)
{
    const struct
    {
        const char* software;
        const char* entry;
    } cases[] = {
        {"VX730", "/usr/moravel/bin/ReRovurir045|--branch /devices/cfg/self"},
        {"ZRV", "/usr/moravel/bin/VoVurevozAZ8o41|-m --branch /devices/cfg/self"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.software);
        // Drops the list and the subsystems of the round before, which would otherwise answer for
        // the files written below.
        config.Reset();
        putPrimary(c.software);
        // No "self" device is listed here, yet the scanner's entry for /devices/cfg/self is
        // expected: it depends on the software type alone.
        putDevices({"1=1@/links/cfg/1"});
        PutStartEntries({"/usr/moravel/bin/userprog"});
        devices().SyncStartEntries();
        ASSERT_TRUE(config.GetSubSystems()->Save());
        // userprog was put without a bar and comes back as "userprog|": an entry is read as
        // program, bar and arguments, even when the arguments are empty.
        const QStringList once = {"/usr/moravel/bin/userprog|", "/usr/moravel/bin/nzif|--branch /links/cfg/1",
                                  QString::fromUtf8(c.entry)};
        EXPECT_EQ(StartEntries(), once);
        // No type names the scanner's program: its entry still counts.
        config.Reset();
        devices().SyncStartEntries();
        ASSERT_TRUE(config.GetSubSystems()->Save());
        EXPECT_EQ(StartEntries(), once);
    }
}

TEST_F(V730DeviceList, AStartEntryIsMadeOnlyOfPlainTextsAndOnlyWithAStartSubsystem)
{
    // The first link holds characters that are not allowed in an entry. Device 1 gets none, and
    // device 2 must still get its own.
    putDevices({"1=1@/links/cfg/1$(reboot)", "2=1@/links/cfg/2"});
    PutStartEntries({});
    devices().SyncStartEntries();
    ASSERT_TRUE(config.GetSubSystems()->Save());
    EXPECT_EQ(StartEntries(), QStringList({"/usr/moravel/bin/nzif|--branch /links/cfg/2",
                                           "/usr/moravel/bin/ReRovurir045|--branch /devices/cfg/self"}));
    // The refused link has to show up in the log, and in one line only.
    EXPECT_EQ(log.filter("/links/cfg/1$(reboot)").size(), 1) << log.join('\n').toStdString();

    // Without the "start" subsystem nothing is touched, and the entries
    // count as in step.
    config.Reset();
    PutControllerText("/usr/moravel/cfg/sub/list.ini", "[/sub/list]\r\nnextid=1\r\n");
    ASSERT_TRUE(devices().Delete("2"));
    ASSERT_TRUE(devices().Save());
    EXPECT_TRUE(devices().StartEntriesValid());
    // Both entries written in the first half are still there, also the nzif entry of the deleted
    // device 2.
    EXPECT_EQ(StartEntries().size(), 2);
}

TEST_F(V730DeviceList, AdditionsRemovalsAndNewLinksPutTheEntriesOutOfStep)
{
    putDevices({"1=1@/links/cfg/1"});
    PutStartEntries({});
    ::TV730DeviceList& list = devices();
    EXPECT_EQ(list.GetCaption(), "списка устройств");
    // Tags that begin with "dev$1\" or "self\" belong to the devices, and one with "exp$1\" does
    // not.
    EXPECT_TRUE(list.IsOwnTag("dev$1\\f\\AI"));
    EXPECT_TRUE(list.IsOwnTag("self\\i$1\\DI"));
    EXPECT_FALSE(list.IsOwnTag("exp$1\\x\\DI"));

    TV730CustomDevice* meter = list.GetItem(0);
    // The network address is no part of a start entry, so changing it leaves the entries in step.
    // The link is part of the nzif arguments, so changing it does not.
    meter->SetValue("netaddress", "17");
    EXPECT_TRUE(list.StartEntriesValid());
    meter->SetValue("linkname", "/links/cfg/2");
    EXPECT_FALSE(list.StartEntriesValid());
    saveAll();
    EXPECT_TRUE(list.StartEntriesValid());
    EXPECT_EQ(StartEntries().filter("nzif"), QStringList({"/usr/moravel/bin/nzif|--branch /links/cfg/2"}));

    TV730CustomDevice* added = list.Add(dynamic_cast<TV730DeviceModel*>(list.GetModels()->FindModel("2")));
    ASSERT_NE(added, nullptr);
    EXPECT_FALSE(list.StartEntriesValid());
    saveAll();
    EXPECT_EQ(StartEntries().filter("modpoll"), QStringList({"/usr/moravel/bin/modpoll|--branch /devices/cfg/20"}));

    EXPECT_FALSE(list.Delete("99"));
    // The saveAll() above had brought the entries in step, so even a Delete() that finds no device
    // and returns false puts them out of step again.
    EXPECT_FALSE(list.StartEntriesValid());
}

TEST_F(V730DeviceList, SerialNumbersNameTheirDevicesAndTheFileIsFetchedOnce)
{
    putDevices({"3=2", "5=2"});
    // Of two lines of one key the first in sorted order ("80+2=3") names the
    // device, though the file has it second.
    PutControllerText(kSerialFile, "<r S=\"123\" K=\"1\" D=\"dev$5\"/>\r\n<r S=\"124\" K=\"2\" D=\"/devices/cfg/3\"/>\r\n"
                                   "<r S=\"125\" K=\"3\" D=\"9\"/>\r\n<r S=\"80\" K=\"2\" D=\"5\"/>\r\n"
                                   "<r S=\"80\" K=\"2\" D=\"3\"/>");
    ::TV730DeviceList& list = devices();
    // Taken after devices(), so the count covers just the lookups below: the first one fetches the
    // file, the others use the map it left.
    const int fetched = controller.CallCount(FakeController::Op::GetFile);
    // Serial and number are joined to the key "123+1", whose value "dev$5" leads to device 5. The
    // forms "/devices/cfg/3" and plain "3" are understood as well.
    TV730CustomDevice* five = list.FindBySerialMap("123", 1);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->Id(), "5");
    ASSERT_NE(list.FindBySerialMap("80", 2), nullptr);
    EXPECT_EQ(list.FindBySerialMap("80", 2)->Id(), "3");
    ASSERT_NE(list.FindBySerialMap("124", 2), nullptr);
    EXPECT_EQ(list.FindBySerialMap("124", 2)->Id(), "3");
    // The key "125+3" exists but names device 9, which is not in the list. For "123+2" below there
    // is no key at all.
    EXPECT_EQ(list.FindBySerialMap("125", 3), nullptr);
    EXPECT_EQ(list.FindBySerialMap("123", 2), nullptr);
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFile), fetched + 1);
}

TEST_F(V730DeviceList, AMissingOrBrokenSerialFileRaisesOnceAndLeavesTheMapEmpty)
{
    const struct
    {
        const char* file;  // null: no file
        const char* reason;
    } cases[] = {
        {nullptr, "Файл не найден."},
        {"<r S=\"1\" K=\"2\" D=\"3\">", "Ошибка в формате XML: "},
        {"<!DOCTYPE r [<!ENTITY a \"b\">]>", "Ошибка в формате XML: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // A list remembers that its serial file failed, so every case needs a fresh one.
        config.Reset();
        putDevices({"3=2"});
        if (c.file)
            PutControllerText(kSerialFile, QString::fromUtf8(c.file));
        else
            QFile::remove(controller.LocalPath(kSerialFile));
        ::TV730DeviceList& list = devices();
        const int fetched = controller.CallCount(FakeController::Op::GetFile);
        const QString message = FailureOf([&list] { list.FindBySerialMap("1", 2); });
        EXPECT_TRUE(message.startsWith("Не удалось загрузить файл: /usr/moravel/data/serial.xml.\r\n\u2022 "
                                       + QString::fromUtf8(c.reason)))
            << message.toStdString();
        // The heading must not be wrapped around itself when the failure passes through several
        // levels.
        EXPECT_EQ(message.count("Не удалось загрузить файл"), 1);
        // The second lookup neither raises nor fetches again: it finds an empty map.
        EXPECT_EQ(list.FindBySerialMap("1", 2), nullptr);
        EXPECT_EQ(controller.CallCount(FakeController::Op::GetFile), fetched + 1);
    }
}

TEST(V730SerialMap, ElementsROfTheRootGiveTheirKeyAndDevice)
{
    // The text has no root element of its own. The x element and the r nested in q are skipped,
    // and an r without S and K gives the key "+". Key "1+2" occurs twice, and "3" wins because
    // "1+2=3" sorts before "1+2=dev$7".
    const QMap<QString, QString> map = ::TV730DeviceList::ParseSerialFile(
        "<r S=\"1\" K=\"2\" D=\"dev$7\"/><r D=\"4\"/><x S=\"5\" K=\"6\" D=\"8\"/>"
        "<q><r S=\"9\" K=\"9\" D=\"9\"/></q><r S=\"1\" K=\"2\" D=\"3\"/>");
    EXPECT_EQ(map, (QMap<QString, QString>{{"1+2", "3"}, {"+", "4"}}));
}
