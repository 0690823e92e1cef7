/*
 * Checks how the program-wide records are written back into the controller's mirror of INI files.
 * Most tests read a fixture mirror into the records, change a few fields, write, and then compare
 * either exact file bytes or the records after another read. Reading first matters, since the
 * writer merges some files, such as the scanner's, with what they already hold, while link files
 * are made anew. The last test spoils one record at a time and expects both files and records to
 * stay as they were.
 */
#include "ControllerConfigWriter.h"

#include "ConfigMirrorFixture.h"
#include "ControllerConfigReader.h"
#include "Cp1251.h"
#include "ProfileIniFile.h"
#include "QtTestPrinters.h"
#include "V730Exception.h"

#include <QDirIterator>
#include <QMap>

#include <gtest/gtest.h>

namespace {

// Lets the expected text be written with plain line feeds. The text must not hold \r\n already,
// because each \n gets a \r in front.
QByteArray Crlf1251(const QString& text)
{
    QString crlf = text;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return Encode1251(crlf);
}

// Every file below the mirror root with its bytes.
QMap<QString, QByteArray> MirrorFiles(const QString& root)
{
    // The map is keyed by the path relative to the root, so two snapshots compare equal whatever
    // order the folder is walked in, and an added or removed file shows up as well as a changed
    // one.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), ReadFileBytes(path));
    }
    return files;
}

// PathOf asks for the mirror folder on each call, so these helpers follow the controller when a
// test moves LocalMirrorDir. BytesOf suits tests of exact layout and IniOf those where only keys
// and values matter.
class ConfigWriter : public FixtureMirror
{
protected:
    QString PathOf(int folderCode, const char* name) const
    {
        return GetLocalControllerPath(folderCode) + QString::fromUtf8(name);
    }
    QByteArray BytesOf(int folderCode, const char* name) const { return ReadFileBytes(PathOf(folderCode, name)); }
    TProfileIniFile IniOf(int folderCode, const char* name) const { return TProfileIniFile(PathOf(folderCode, name)); }
    // Afterwards the files and the records describe the same controller, which is the starting
    // point for tests that change one field and look for its effect.
    void ReadZRVFixture()
    {
        UseFixture("mirror-zrv");
        Primary.VersionNumber = 0;
        ASSERT_EQ(ReadControllerConfiguration(), 0);
    }
};

TEST_F(ConfigWriter, LinksIntoAnEmptyMirrorByteForByte)
{
    ASSERT_TRUE(CreateMirrorFolders(dir.path()));
    TLink eth;
    eth.Name = "eth0";
    eth.FileName = "eth0.ini";
    eth.Type = 2;
    eth.Version = "1.0.0.0";
    eth.Description = "Канал на центр";
    eth.State = "Enabled";
    eth.Group = 1;
    eth.BufferSize = 512;
    eth.Timeout = 3000;
    eth.Port = 2404;
    eth.IP = "10.0.0.7";
    eth.HW = 3;
    eth.Dev = "/dev/ttyS0";
    // The copy keeps port 2404 and the IP address on purpose: com is made a type 3 link below, and
    // neither value may then appear in com1.ini.
    TLink com = eth;
    com.Name = "com1";
    com.FileName = "com1.ini";
    com.Type = 3;
    com.State = "Disabled";
    Links = {eth, com};

    WriteLinks();
    const QByteArray list = Crlf1251("[/links/list/eth0]\ntype=2\nversion=1.0.0.0\ndescription=Канал на центр\n"
                                     "state=Enabled\n\n[/links/list/com1]\ntype=3\nversion=1.0.0.0\n"
                                     "description=Канал на центр\nstate=Disabled\n");
    EXPECT_EQ(BytesOf(kFolderLinks, "list.ini"), list);
    EXPECT_EQ(BytesOf(kFolderLinks, "eth0.ini"),
              "[/links/cfg/eth0]\r\ngroup=1\r\nbuffersize=512\r\ntimeout=3000\r\nport=2404\r\nip=10.0.0.7\r\n");
    // The serial settings that were not set are written as empty keys and not left out, and
    // databits=8 is the default of the record.
    EXPECT_EQ(BytesOf(kFolderLinks, "com1.ini"),
              "[/links/cfg/com1]\r\ngroup=1\r\nbuffersize=512\r\ntimeout=3000\r\nhw=3\r\nflowcontrol=\r\n"
              "parity=\r\nspeed=\r\nstopbits=\r\ndatabits=8\r\ndev=/dev/ttyS0\r\n");

    const QMap<QString, QByteArray> first = MirrorFiles(dir.path());
    // The files exist now, unlike at the first call, so this takes the path that replaces them and
    // would reveal added blank lines or repeated sections.
    WriteLinks();
    EXPECT_EQ(MirrorFiles(dir.path()), first) << "a second write changes no byte";
}

TEST_F(ConfigWriter, LinkFilesHoldTheKeysOfTheirTypeOnly)
{
    // Three keys are common to all rows. Type 1 adds port, type 2 adds port and ip, type 3 adds
    // the serial keys, and a type outside these, 7, gets the common keys alone.
    const struct
    {
        int type;
        QStringList keys;
    } rows[] = {
        {1, {"group", "buffersize", "timeout", "port"}},
        {2, {"group", "buffersize", "timeout", "port", "ip"}},
        {3, {"group", "buffersize", "timeout", "hw", "flowcontrol", "parity", "speed", "stopbits", "databits", "dev"}},
        {7, {"group", "buffersize", "timeout"}},
    };
    ASSERT_TRUE(CreateMirrorFolders(dir.path()));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        // The old file held keys of every type and another section.
        Put(kFolderLinks, "l.ini", "[/links/cfg/l]\r\nip=1.2.3.4\r\nport=1\r\nhw=2\r\ndev=x\r\n[other]\r\na=1\r\n");
        TLink link;
        link.Name = "l";
        link.FileName = "l.ini";
        link.Type = row.type;
        Links = {link};
        WriteLinks();
        const TProfileIniFile ini = IniOf(kFolderLinks, "l.ini");
        EXPECT_EQ(ini.ReadSections(), QStringList({"/links/cfg/l"})) << "the file is made anew";
        EXPECT_EQ(ini.ReadSection("/links/cfg/l"), row.keys);
    }
}

// Tests the round trip in both directions: what was written reads back into equal records, and
// writing those records again gives equal files.
TEST_F(ConfigWriter, FixtureReadsBackAsWrittenAndAgainWithoutChange)
{
    ReadZRVFixture();
    const QList<TLink> links = Links;
    const QList<TDevice> devices = Devices;
    const QList<TService> services = Services;
    const TTAGS tags = ZRVTags;

    QString error;
    ASSERT_EQ(WriteControllerConfiguration(&error), 0) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    // The snapshot is taken after the first write and not from the fixture, whose own layout may
    // differ from the writer's.
    const QMap<QString, QByteArray> written = MirrorFiles(dir.path());
    ASSERT_EQ(ReadControllerConfiguration(), 0);
    EXPECT_EQ(Links, links);
    EXPECT_EQ(Devices, devices);
    EXPECT_EQ(Services, services);
    EXPECT_EQ(ZRVTags, tags);

    ASSERT_EQ(WriteControllerConfiguration(), 0);
    EXPECT_EQ(MirrorFiles(dir.path()), written) << "writing twice gives the same files";
}

TEST_F(ConfigWriter, DeviceFilesOfTheFixture)
{
    ReadZRVFixture();
    ASSERT_EQ(WriteControllerConfiguration(), 0);

    EXPECT_EQ(BytesOf(kFolderDevices, "list.ini"),
              Crlf1251("[/devices/list/zrv]\ndescription=Телемеханика\ntype=1\nversion=1.0.0.0\nstate=Enabled\n\n"
                       "[/devices/list/inputs]\ndescription=Входы\ntype=2\nversion=1.0.0.0\nstate=Enabled\n\n"
                       "[/devices/list/meter1]\ndescription=Ввод 1\ntype=3\nversion=1.0.0.0\nstate=Enabled\n\n"
                       "[/devices/list/meter2]\ndescription=Ввод 2\ntype=5\nversion=1.0.0.0\nstate=Disabled\n"));
    const TProfileIniFile zrv = IniOf(kFolderDevices, "zrv.ini");
    // The comma is kept for this key, while the numbers in inputs.ini and meter1.ini are written
    // with a point.
    EXPECT_EQ(zrv.ReadString("/devices/cfg/zrv/TS", "resistkoeff", {}), "0,975");
    // All eight slots are written although the scanner's slot count is 2.
    EXPECT_EQ(zrv.ReadSectionValues("/devices/cfg/zrv/slot/define"),
              QStringList({"1=8040", "2=8041", "3=NONE", "4=0", "5=0", "6=0", "7=0", "8=0"}));
    EXPECT_EQ(zrv.ReadSectionValues("/devices/cfg/zrv/slot/state"), QStringList({"1=1", "2=1"})) << "never written";

    // The periods are divided by 1000 on the way out, so 20 becomes 0.02 and 500 becomes 0.5. The
    // reader does the reverse.
    EXPECT_EQ(BytesOf(kFolderDevices, "inputs.ini"),
              "[/devices/cfg/inputs/TS]\r\nScanPeriod=40\r\n\r\n[/devices/cfg/inputs/TS/AntiJarPeriod]\r\n"
              "1=0.02\r\n2=0.5\r\n3=0.01\r\n4=0.01\r\n5=0.01\r\n6=0.01\r\n");
    EXPECT_EQ(BytesOf(kFolderDevices, "meter1.ini"),
              "[/devices/cfg/meter1]\r\nLinkNumber=17\r\nUserName=admin\r\nPassword=3141\r\nA=500.5\r\nKtt=40\r\n"
              "Ktn=1\r\nKs=0.5\r\nLink=com1\r\n");
    EXPECT_FALSE(QFile::exists(PathOf(kFolderDevices, "meter2.ini"))) << "a type 5 meter keeps its list entry only";
    // The dependency is the section name itself, built from the meter's Link and its name, so the
    // section has no keys.
    EXPECT_EQ(BytesOf(kFolderLinks, "depends.ini"), "[links/depends/com1/devices/meter1]\r\n");
}

// The writer adds to the scanner's files instead of replacing them, and a value equal to its
// default is not written. Setting a field back to the default therefore leaves the older value in
// the file.
TEST_F(ConfigWriter, SlotModesAndImpulseLimitsOnlyWhereSet)
{
    ReadZRVFixture();
    TZRVScanner& zrv = Devices[0].ZRVScanner;
    TModule& outputs = zrv.Modules[1];
    // Mode 0 is not written, so 5=3 survives, while the new mode at index 6 is added as 7=4.
    outputs.Modes[4] = 0;  // the file holds 5=3
    outputs.Modes[6] = 4;
    outputs.State = 0;     // the file holds 1
    TImpulseLimits& limits = zrv.Impulses[1];
    // Limits are stored under the tag number, not the pin: index 0 is pin 1, which belongs to tag
    // 2. The default is not written, so 2=700 stays, whereas 7000 for tag 3 replaces 6000.
    limits.Min[0] = zrv.DefaultMin;  // the file holds 2=700
    limits.Max[1] = 7000;            // tag 3, the file holds 3=6000
    limits.Min[2] = 1;               // pin 3 is a TU signal: no limit
    zrv.Impulses[0].Min[0] = 2;      // slot 1 is no output module
    ASSERT_EQ(WriteControllerConfiguration(), 0);

    const TProfileIniFile ini = IniOf(kFolderDevices, "zrv.ini");
    EXPECT_EQ(ini.ReadSectionValues("/devices/cfg/zrv/slot/2/8041/mode"), QStringList({"1=2", "5=3", "7=4"}));
    // The write brings the record back in line with the file, since slot states are not written:
    // the 0 set above is gone afterwards.
    EXPECT_EQ(Devices[0].ZRVScanner.Modules[1].State, 1) << "taken back from the file";
    const TProfileIniFile controlTU = IniOf(kFolderSub, "controltu.ini");
    EXPECT_EQ(controlTU.ReadSectionValues("sub/controltu/impulse/Min"), QStringList({"2=700"}));
    EXPECT_EQ(controlTU.ReadSectionValues("sub/controltu/impulse/Max"), QStringList({"2=9000", "3=7000"}));
}

// A signal is held twice, in the table of its slot and in ZRVTags. The write first carries the
// slot's state over to ZRVTags by number and then saves tags.ini, so the change made here reaches
// the file.
TEST_F(ConfigWriter, ASlotSignalDisabledMovesToTagsoff)
{
    ReadZRVFixture();
    // Tag 2 is disabled through the output slot's table only.
    TTagTable& slotTags = Devices[0].ZRVScanner.Modules[1].Tags;
    ASSERT_EQ(slotTags[0].Number, 2);
    slotTags[0].Enabled = false;
    ASSERT_EQ(WriteControllerConfiguration(), 0);
    const TProfileIniFile tagsIni(GetLocalControllerPath(kFolderCfg) + "tags.ini");
    EXPECT_EQ(tagsIni.ReadSection("Tags"), QStringList({"1", "3", "4", "5", "6"}));
    EXPECT_EQ(tagsIni.ReadSection("Tagsoff"), QStringList({"2", "7", "8"}));
}

TEST_F(ConfigReader, SaveZRVTagsWritesEveryTagOnSectionFirst)
{
    // Number 5 occurs three times, twice enabled and once disabled. All three must survive, in
    // table order within their section, so the writer cannot store tags by key.
    ZRVTags.Tags = {{false, 9, "b"}, {true, 5, "a"}, {false, 3, "zrv$1\\slot$2\\pin$1\\DO"}, {true, 5, "again"},
                    {false, 5, "off"}};
    TProfileIniFile ini;
    // The section [tags] repeats [Tags] in other case and must go too, otherwise its old tag 4
    // would come back at the next read. Sections of other names keep their content and order, and
    // the two tag sections move to the end.
    ini.SetText("[Other]\r\nx=1\r\n[Tags]\r\n1=old\r\n[Tagsoff]\r\n2=old\r\n[Last]\r\ny=2\r\n[tags]\r\n4=repeated\r\n");
    SaveZRVTags(ini);
    EXPECT_EQ(ini.GetText(), "[Other]\r\nx=1\r\n[Last]\r\ny=2\r\n\r\n[Tags]\r\n5=a\r\n5=again\r\n"
                             "\r\n[Tagsoff]\r\n9=b\r\n3=zrv$1\\slot$2\\pin$1\\DO\r\n5=off\r\n");

    // Read back, the tags are all there, the enabled ones first; written
    // again, the file stays as it was.
    const TTagTable written = ZRVTags.Tags;
    LoadZRVTags(ini);
    EXPECT_EQ(ZRVTags.Tags.size(), written.size());
    const QString text = ini.GetText();
    SaveZRVTags(ini);
    EXPECT_EQ(ini.GetText(), text);
}

// In this firmware's file the lines are numbered Time1, Time2 and stand without quotes, unlike the
// service files of the other layout.
TEST_F(ConfigWriter, GprsScenariosOfFirmware20)
{
    UseFixture("mirror-fw20");
    Primary.VersionNumber = 20;
    ASSERT_EQ(ReadControllerConfiguration(), 0);
    Services[0].OnScenarios = {"**.**.**** 06:00:00", "интервал: 30м"};
    // An empty list leaves no trace: the expected file has no scenoff section at all.
    Services[0].OffScenarios = {};
    ASSERT_EQ(WriteControllerConfiguration(), 0);
    const QByteArray written = "[srv/cfg/gprsconnect/scenon]\r\nTime1=**.**.**** 06:00:00\r\nTime2=" +
                               Encode1251(u"интервал: 30м") + "\r\n";
    EXPECT_EQ(BytesOf(kFolderSrv, "gsmconnect.ini"), written);

    Services.clear();
    WriteGprsConnectScenarios();
    EXPECT_EQ(BytesOf(kFolderSrv, "gsmconnect.ini"), written) << "without a service nothing is written";
}

// Here the scenario lines are put in quotes and each section ends with a blank line, the last one
// too. Reading the file again must drop the quotes, which the final comparison shows.
TEST_F(ConfigWriter, ServiceScenariosInTheControllersDialect)
{
    ReadZRVFixture();
    Services[1].OnScenarios = {"01.**.2024 08:00:00", "**.**.**** 20:00:00", "**.**.**** 21:00:00"};
    WriteServiceScenarios();
    EXPECT_EQ(BytesOf(kFolderSrv, "gprs.ini"),
              "[/srv/cfg/gprs/scenon]\r\nTime1=\"01.**.2024 08:00:00\"\r\nTime2=\"**.**.**** 20:00:00\"\r\n"
              "Time3=\"**.**.**** 21:00:00\"\r\n\r\n[/srv/cfg/gprs/scenoff]\r\nTime1=\"**.**.**** 09:00:00\"\r\n\r\n");
    ReadServices();
    EXPECT_EQ(Services[1].OnScenarios, QStringList({"01.**.2024 08:00:00", "**.**.**** 20:00:00", "**.**.**** 21:00:00"}));
}

// A step that cannot be written fails the whole write before any file changes.
TEST_F(ConfigWriter, AFailingStepWritesNoFile)
{
    // Each spoil function changes the global records directly, so it has to run after the fixture
    // has been read. The reason is a fragment of the error text that ties the failure to that
    // change.
    const struct
    {
        const char* what;
        std::function<void()> spoil;
        const char* reason;
    } rows[] = {
        {"link name leaving its folder", [] { Links[1].FileName = "../x.ini"; }, "../x.ini"},
        {"link name too long for the file system",
         [] {
             // 251 bytes fit a new file but not the temporary name that replaces one.
             Links[1].Name = QString(247, u'n');
             Links[1].FileName = Links[1].Name + ".ini";
         },
         "Слишком длинное имя файла"},
        {"device name too long",
         [] {
             Devices[1].Name = QString(300, u'n');
             Devices[1].FileName = Devices[1].Name + ".ini";
         },
         "Слишком длинное имя файла"},
        {"link named after the folder's list",
         [] {
             // The link's own file would be list.ini, which is also the catalogue of its folder,
             // so one would overwrite the other.
             Links[0].Name = "list";
             Links[0].FileName = "list.ini";
         },
         "list.ini"},
        {"GPRS service named after the folder's catalogue",
         [] {
             Services[1].Name = "types";
             Services[1].FileName = "types.ini";
         },
         "types.ini"},
        {"device name leaving its folder", [] { Devices[2].FileName = "a/b.ini"; }, "a/b.ini"},
        {"a line planted in a description", [] { Devices[0].Description = "x\r\ny=1"; }, "description"},
        {"a character Windows-1251 cannot carry", [] { Devices[1].Description = "Счётчик \u4e2d"; },
         "В тексте есть символы, которых нет в кодировке Windows-1251"},
        {"a line planted in a scenario", [] { Services[1].OffScenarios = {"1", "ATH\r\n[x]"}; }, "/srv/cfg/gprs/scenoff"},
        {"a short signal of an output slot", [] { Devices[0].ZRVScanner.Modules[1].Tags[0].Name = "zrv$1\\slot$2"; },
         "Индекс списка вне границ"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir fresh;
        // Must be set before UseFixtureIn, because the read inside it finds the files through this
        // directory.
        controller.LocalMirrorDir = fresh.path() + '/';
        UseFixtureIn(fresh.path());
        const QMap<QString, QByteArray> before = MirrorFiles(fresh.path());
        row.spoil();
        // Every row also disables a signal in the slot table alone. A write that carried slot
        // states over before failing would change ZRVTags, and the last check would see it.
        Devices[0].ZRVScanner.Modules[1].Tags[1].Enabled = false;
        // The copies are taken after the spoiling, so the comparison below asks that the failed
        // write left even the spoiled records as they were.
        const QList<TDevice> devices = Devices;
        const TTAGS tags = ZRVTags;

        QString error;
        EXPECT_EQ(WriteControllerConfiguration(&error), kConfigRecordsFailed);
        EXPECT_TRUE(error.startsWith("Не удалось записать конфигурацию контроллера: ")) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(row.reason))) << error.toStdString();
        // The service rows fail although links and devices could be written, so all contents must
        // be prepared and checked before the first file is replaced.
        EXPECT_EQ(MirrorFiles(fresh.path()), before);
        EXPECT_EQ(Devices, devices);
        EXPECT_EQ(ZRVTags, tags) << "no slot state reached the signal list";
    }
}

} // namespace
