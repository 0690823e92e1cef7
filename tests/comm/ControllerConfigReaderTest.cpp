/*
 * Checks how a controller's INI files become the program-wide records, from small text helpers up
 * to a whole ReadControllerConfiguration. A test first puts files in place, as short texts of its
 * own or as a copied fixture folder, then calls a reader and compares the globals it filled. The
 * fixtures reset those globals and point a fake controller at a temporary mirror, so folder
 * readers such as ReadLinks find their files through LocalMirrorDir. Before a full read
 * Primary.VersionNumber must be set, because 0 and 20 lead to different service files.
 */
#include "ControllerConfigReader.h"

#include "ConfigMirrorFixture.h"
#include "ControllerFileTree.h"
#include "ProfileIniFile.h"
#include "ProgramSettings.h"
#include "QtTestPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730Exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// ReadPrimaryIni takes no path and looks below the home folder, so the TTempHome must stay alive
// until the read is done. The file is closed when f leaves scope, which puts the text on disk
// before the caller goes on. A failed ASSERT here ends this helper but not the calling test.
void WritePrimary(const TTempHome& home, const QByteArray& text)
{
    ASSERT_TRUE(QDir().mkpath(home.FilePath("V730")));
    QFile f(home.FilePath("V730/primary.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Parses the text in memory, so the tag tests need neither a mirror nor a file.
TProfileIniFile IniOf(const QString& text)
{
    TProfileIniFile ini;
    ini.SetText(text);
    return ini;
}

TEST_F(ConfigReader, PrimaryIniIntoPrimary)
{
    TTempHome home;
    WritePrimary(home, "[Main]\r\nName=Ctl\r\nSoftwareType=st\r\nHardwareType=ht\r\nHardwareModel=hm\r\n"
                       "[Path]\r\nStorage=/st\r\nUserware=/usr/moravel\r\nConfiguration=/usr/moravel/cfg\r\n"
                       "[Version]\r\nVersion=2.0.3.1\r\nDate=01.02.2024\r\nControlSum=abc\r\nControlMethod=md5\r\n");
    EXPECT_EQ(ReadPrimaryIni(), 0);
    EXPECT_EQ(Primary.Name, "Ctl");
    EXPECT_EQ(Primary.SoftwareType, "st");
    EXPECT_EQ(Primary.HardwareType, "ht");
    EXPECT_EQ(Primary.HardwareModel, "hm");
    EXPECT_EQ(Primary.Storage, "/st");
    EXPECT_EQ(Primary.Userware, "/usr/moravel");
    EXPECT_EQ(Primary.Configuration, "/usr/moravel/cfg");
    EXPECT_EQ(Primary.Version, "2.0.3.1");
    EXPECT_EQ(Primary.VersionNumber, 20);
    EXPECT_EQ(Primary.Date, "01.02.2024");
    EXPECT_EQ(Primary.ControlSum, "abc");
    EXPECT_EQ(Primary.ControlMethod, "md5");
    // The fixture emptied this list, so its two codes can only come from the call to
    // ReadPrimaryIni.
    EXPECT_EQ(ConfigFolderCodes, QList<int>({kFolderLinks, kFolderExports}));
}

// A failed read still has effects: the folder codes are filled even when there is no file, and the
// keys that are present reach Primary although the result is kConfigRecordsFailed. Callers must
// therefore go by the return value and not by whether Primary looks filled.
TEST_F(ConfigReader, PrimaryIniWithoutAFolderFails)
{
    TTempHome home;
    EXPECT_EQ(ReadPrimaryIni(), kConfigRecordsFailed) << "no file";
    EXPECT_EQ(ConfigFolderCodes, QList<int>({kFolderLinks, kFolderExports}));

    // Clearing the list lets the second call prove that it fills the codes again, and the stale
    // Storage shows that an absent key overwrites the old value instead of leaving it.
    ConfigFolderCodes.clear();
    Primary.Storage = "stale";
    // Userware and Configuration are given and Storage is not: one missing folder is enough to
    // fail the read.
    WritePrimary(home, "[Path]\r\nUserware=/u\r\nConfiguration=/c\r\n[Version]\r\nVersion=2.0.2.4\r\n");
    EXPECT_EQ(ReadPrimaryIni(), kConfigRecordsFailed);
    EXPECT_EQ(Primary.Storage, "") << "an absent key reads empty";
    EXPECT_EQ(Primary.VersionNumber, 20);
    EXPECT_EQ(ConfigFolderCodes, QList<int>({kFolderLinks, kFolderExports}));
}

// The entry's head comes from three sources: Number is the zero-based index plus one, Name is the
// last part of the section path with FileName made from it by adding .ini, and the rest is read
// from the section's keys or set to defaults.
TEST_F(ConfigMirror, CatalogEntryHead)
{
    Put(kFolderLinks, "list.ini", "[/links/list/eth0]\r\ndescription=LAN\r\ntype=2\r\n[/links/list/com1]\r\n");
    const QString list = GetLocalControllerPath(kFolderLinks) + "list.ini";
    TListSection entry;
    ASSERT_TRUE(ReadCatalogEntry(list, 0, "/links/list/eth0", &entry));
    EXPECT_EQ(entry.Number, 1);
    EXPECT_EQ(entry.Name, "eth0");
    EXPECT_EQ(entry.FileName, "eth0.ini");
    EXPECT_EQ(entry.Description, "LAN");
    EXPECT_EQ(entry.Type, 2);
    // The section has no version or state key, so both of these are defaults.
    EXPECT_EQ(entry.Version, "1.0.0.0");
    EXPECT_EQ(entry.State, "Enabled");
    // com1 is the second section of the file, yet index 4 gives number 5: the number follows the
    // argument, not the place in the file. The same entry object is reused, so the empty
    // description and type 0 also show that nothing of eth0 is left over.
    ASSERT_TRUE(ReadCatalogEntry(list, 4, "/links/list/com1", &entry));
    EXPECT_EQ(entry.Number, 5);
    EXPECT_EQ(entry.Description, "");
    EXPECT_EQ(entry.Type, 0);

    // A missing file, a negative index, an empty section name and a null target are each answered
    // with false and not with an exception.
    EXPECT_FALSE(ReadCatalogEntry(list + "x", 0, "/links/list/eth0", &entry));
    EXPECT_FALSE(ReadCatalogEntry(list, -1, "/links/list/eth0", &entry));
    EXPECT_FALSE(ReadCatalogEntry(list, 0, "", &entry));
    EXPECT_FALSE(ReadCatalogEntry(list, 0, "/links/list/eth0", nullptr));
}

// ReadLinks joins three kinds of file: the two catalogues, the list that names the links, and one
// file per link under the name taken from its list section. Links keeps the order of the list, so
// eth0 becomes number 1 and com1 number 2.
TEST_F(ConfigMirror, LinksWithTheirPortDrivers)
{
    Put(kFolderLinks, "types.ini", "[/links/types]\r\n1=Serial\r\n2=Ethernet\r\n");
    Put(kFolderLinks, "hw.ini", "[/links/hw]\r\n0=none\r\n");
    Put(kFolderLinks, "list.ini", "[/links/list/eth0]\r\ntype=2\r\nstate=Disabled\r\nversion=2.0\r\n"
                                  "[/links/list/com1]\r\ntype=1\r\n");
    Put(kFolderLinks, "eth0.ini", "[/links/cfg/eth0]\r\nip=10.0.0.1\r\nport=502\r\ntimeout=300\r\n"
                                  "group=2\r\nbuffersize=1024\r\nhw=1\r\n");
    Put(kFolderLinks, "com1.ini", "[/links/cfg/com1]\r\nspeed=9600\r\nparity=N\r\nstopbits=1\r\n"
                                  "flowcontrol=none\r\ndatabits=7\r\ndev=/dev/ttyS0\r\n");
    ReadLinks();
    ASSERT_EQ(LinkTypes.size(), 2);
    // The code is the key of the line and not its position: index 1 holds 2=Ethernet, hence code
    // 2.
    EXPECT_EQ(LinkTypes[1].Code, 2);
    EXPECT_EQ(LinkTypes[1].Text, "Ethernet");
    ASSERT_EQ(HWTypes.size(), 1);
    ASSERT_EQ(Links.size(), 2);
    const TLink& eth = Links[0];
    EXPECT_EQ(eth.Number, 1);
    EXPECT_EQ(eth.State, "Disabled");
    EXPECT_EQ(eth.Version, "2.0");
    EXPECT_EQ(eth.IP, "10.0.0.1");
    EXPECT_EQ(eth.Port, 502);
    EXPECT_EQ(eth.Timeout, 300);
    EXPECT_EQ(eth.Group, 2);
    EXPECT_EQ(eth.BufferSize, 1024);
    EXPECT_EQ(eth.HW, 1);
    // eth0.ini has no databits key, so this is the default; com1 below shows that a value in the
    // file, 7, replaces it.
    EXPECT_EQ(eth.DataBits, 8);
    const TLink& com = Links[1];
    EXPECT_EQ(com.Number, 2);
    EXPECT_EQ(com.Speed, "9600");
    EXPECT_EQ(com.Parity, "N");
    EXPECT_EQ(com.StopBits, "1");
    EXPECT_EQ(com.FlowControl, "none");
    EXPECT_EQ(com.DataBits, 7);
    EXPECT_EQ(com.Dev, "/dev/ttyS0");
    EXPECT_EQ(com.IP, "");
}

// Both faults leave ReadLinks as exceptions. ReadControllerConfiguration, by contrast, reports
// such faults through its return value and error text.
TEST_F(ConfigMirror, LinksRefuseABadCatalogueKeyOrName)
{
    Put(kFolderLinks, "types.ini", "[/links/types]\r\nserial=Serial\r\n");
    EXPECT_THROW(ReadLinks(), EConvertError);
    // The catalogue is emptied first, otherwise its bad key would throw again and the list would
    // not be reached.
    Put(kFolderLinks, "types.ini", "");
    Put(kFolderLinks, "list.ini", "[/links/list/a\\\\b]\r\ntype=2\r\n");
    EXPECT_THROW(ReadLinks(), EVX730Excetion) << "a name that leaves the folder";
}

// The type in list.ini decides whether the link keys count: conv has type 3 and gets 2 and 4,
// while iec has type 1 and its link1=7 is passed over, leaving 0.
TEST_F(ConfigMirror, ExportsWithConverterLinks)
{
    Put(kFolderExports, "types.ini", "[/exports/types]\r\n3=Converter\r\n");
    Put(kFolderExports, "list.ini", "[/exports/list/conv]\r\ntype=3\r\n[/exports/list/iec]\r\ntype=1\r\n");
    Put(kFolderExports, "conv.ini", "[/exports/cfg/conv]\r\nlink1=2\r\nlink2=4\r\n");
    Put(kFolderExports, "iec.ini", "[/exports/cfg/iec]\r\nlink1=7\r\n");
    ReadExports();
    ASSERT_EQ(ExportTypes.size(), 1);
    ASSERT_EQ(Exports.size(), 2);
    EXPECT_EQ(Exports[0].Link1, 2);
    EXPECT_EQ(Exports[0].Link2, 4);
    EXPECT_EQ(Exports[1].Link1, 0) << "only converters name links";
}

// This firmware has no service list, so the reader makes a single service itself, with a fixed
// file name and type 4, and takes its scenarios from two sections without a leading slash.
TEST_F(ConfigMirror, GprsScenariosOfFirmware20)
{
    // The keys carry no meaning here: 1 occurs twice and x is no number, yet each value is kept. A
    // lookup by key would lose the second line of scenon.
    Put(kFolderSrv, "gsmconnect.ini", "[srv/cfg/gprsconnect/scenon]\r\n1=AT+CGATT=1\r\n1=ATD*99#\r\n"
                                      "[srv/cfg/gprsconnect/scenoff]\r\nx=ATH\r\n");
    // Two services beforehand and one afterwards show that the list is replaced, not appended to.
    // The service type is seeded to show that this reader leaves the catalogue alone.
    Services = {TService(), TService()};
    ServiceTypes = {{1, "kept"}};
    ReadGprsConnectScenarios();
    ASSERT_EQ(Services.size(), 1);
    EXPECT_EQ(Services[0].FileName, "gsmconnect.ini");
    EXPECT_EQ(Services[0].Type, 4);
    EXPECT_EQ(Services[0].OnScenarios, QStringList({"AT+CGATT=1", "ATD*99#"})) << "repeated keys in file order";
    EXPECT_EQ(Services[0].OffScenarios, QStringList({"ATH"}));
    EXPECT_EQ(ServiceTypes.size(), 1);
}

// Scenario sections are found with and without the leading slash: scenon is written without it and
// scenoff with it, in the same file.
TEST_F(ConfigMirror, ServicesWithScenariosFromSlashSections)
{
    Put(kFolderSrv, "types.ini", "[/srv/types]\r\n4=GPRS\r\nntp=NTP\r\n");
    Put(kFolderSrv, "list.ini", "[/srv/list/gprs]\r\ntype=4\r\n[/srv/list/ntp]\r\ntype=1\r\n");
    Put(kFolderSrv, "gprs.ini", "[srv/cfg/gprs/scenon]\r\n1=ATZ\r\n2=ATD*99#\r\n[/srv/cfg/gprs/scenoff]\r\n1=ATH\r\n");
    ReadServices();
    ASSERT_EQ(ServiceTypes.size(), 2);
    // Service catalogues are more lenient than those of links: the key ntp becomes code 0, where
    // ReadLinks throws EConvertError for a key like that.
    EXPECT_EQ(ServiceTypes[1].Code, 0) << "a service key that is no number";
    ASSERT_EQ(Services.size(), 2);
    EXPECT_EQ(Services[0].OnScenarios, QStringList({"ATZ", "ATD*99#"}));
    EXPECT_EQ(Services[0].OffScenarios, QStringList({"ATH"}));
    // The test writes no ntp.ini, so a service without a file of its own is still listed, with
    // empty scenarios.
    EXPECT_TRUE(Services[1].OnScenarios.isEmpty());
    EXPECT_EQ(Services[1].Number, 2);
}

TEST(ConfigReaderText, VersionNumber)
{
    const struct
    {
        const char* version;
        int number;
    } rows[] = {
        {"2.0.3.1", 20}, {"2.0.2.4", 20}, {"2.0.2.4.26212", 0}, {"1.5.0.10", 15}, {"2.0.3", 0},
        {"2.0.1", 0},    {"a.0.3.1", 0},  {"2.b.3.1", 0},       {"2.0..", 0},     {"", 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(VersionNumber(QString::fromLatin1(row.version)), row.number) << row.version;
}

// The enabled tags come first in the table whatever the order of the sections in the file: Tagsoff
// stands first here, yet its tag 9 lands at index 2. Other tests index the table by this rule.
// MaxNumber takes in disabled tags too, hence 9 and not 7.
TEST_F(ConfigReader, ZRVTagsFromBothSections)
{
    LoadZRVTags(IniOf("[Tagsoff]\r\n9=b\r\n[Tags]\r\n5=a\r\n7=zrv$1\\slot$2\\pin$1\\DO\r\n"));
    ASSERT_EQ(ZRVTags.Tags.size(), 3);
    EXPECT_EQ(ZRVTags.MaxNumber, 9);
    EXPECT_TRUE(ZRVTags.Tags[0].Enabled);
    EXPECT_EQ(ZRVTags.Tags[0].Number, 5);
    EXPECT_EQ(ZRVTags.Tags[0].Name, "a");
    EXPECT_EQ(ZRVTags.Tags[1].Name, "zrv$1\\slot$2\\pin$1\\DO");
    EXPECT_FALSE(ZRVTags.Tags[2].Enabled);
    EXPECT_EQ(ZRVTags.Tags[2].Number, 9);

    // A second load replaces the table and sets MaxNumber back to 0, so no tag of an earlier
    // controller stays behind.
    LoadZRVTags(IniOf(""));
    EXPECT_TRUE(ZRVTags.Tags.isEmpty());
    EXPECT_EQ(ZRVTags.MaxNumber, 0);

    EXPECT_THROW(LoadZRVTags(IniOf("[Tags]\r\nx=a\r\n")), EConvertError);
}

// The number after slot$ must match as a whole and the case must match as well. For controller 1
// and slot 2, tag 2 falls out because its slot is 21, and tag 7 because it is spelt ZRV. Tag 6
// ends right after the slot number and still belongs to it, although it is disabled.
TEST_F(ConfigReader, SlotTagsMatchTheWholePrefix)
{
    LoadZRVTags(IniOf("[Tags]\r\n1=zrv$1\\slot$2\\pin$1\\DO\r\n2=zrv$1\\slot$21\\pin$1\\DO\r\n"
                      "3=v730$1\\pin$2\\DI\r\n4=v730$1\\pin$2\\TS\r\n5=zrv$1\\slot$2\\pin$7\\DI\r\n"
                      "[Tagsoff]\r\n6=zrv$1\\slot$2\r\n7=ZRV$1\\slot$2\\pin$1\\DO\r\n"));
    EXPECT_EQ(Numbers(SelectSlotTags(1, 2, TTagOwner::ModuleSlot)), QList<int>({1, 5, 6}));
    // The same two numbers mean something else for this owner: they are matched against
    // v730$1\pin$2, and the text after the pin, DI or TS, does not matter.
    EXPECT_EQ(Numbers(SelectSlotTags(1, 2, TTagOwner::ControllerPin)), QList<int>({3, 4}));
    EXPECT_TRUE(SelectSlotTags(2, 2, TTagOwner::ModuleSlot).isEmpty());
}

// A tag number need not be unique. After loading, the table holds the numbers 1, 2, 3, 2, since
// the disabled ones follow the enabled, so tag 2 sits at index 1 and index 3 and each change must
// reach both.
TEST_F(ConfigReader, TagStatesByNumber)
{
    LoadZRVTags(IniOf("[Tags]\r\n1=a\r\n2=b\r\n[Tagsoff]\r\n3=c\r\n2=d\r\n"));
    EXPECT_TRUE(SetTagDisabled(2));
    EXPECT_FALSE(ZRVTags.Tags[1].Enabled);
    EXPECT_FALSE(ZRVTags.Tags[3].Enabled) << "every tag of the number";
    EXPECT_FALSE(SetTagEnabled(42));
    // The states are carried over by number. Number 99 matches no tag and is passed over without
    // adding one.
    ApplyTagTable({{true, 3, "c"}, {false, 1, "a"}, {true, 99, "x"}});
    EXPECT_TRUE(ZRVTags.Tags[2].Enabled);
    EXPECT_FALSE(ZRVTags.Tags[0].Enabled);
    // The empty name shows that the number alone finds the tag.
    ApplyTag({true, 2, {}});
    EXPECT_TRUE(ZRVTags.Tags[1].Enabled);
    EXPECT_TRUE(ZRVTags.Tags[3].Enabled);
}

// A delimiter at the end opens no new part, so a$b$ counts 2, but an empty part in the middle does
// count, so a$$b gives 3. Index checks that rely on this count must keep both cases in mind.
TEST(ConfigReaderText, DelimitedParts)
{
    const struct
    {
        const char* text;
        int count;
    } counts[] = {{"", 0}, {"a", 1}, {"a$b", 2}, {"a$b$", 2}, {"a$$b", 3}, {"$", 1}, {"zrv$1\\slot$2\\pin$5\\DO", 4}};
    for (const auto& row : counts)
        EXPECT_EQ(CountDelimitedParts(QString::fromLatin1(row.text), u'$'), row.count) << row.text;

    // The start is zero-based and followed by a count: from a/b/c/d, start 1 and count 2 give b/c.
    EXPECT_EQ(CopyDelimitedParts("a/b/c/d", u'/', 1, 2), "b/c");
    EXPECT_EQ(CopyDelimitedParts("a/b/c/", u'/', 2, 1), "c");
    // Empty text returns empty before the range is checked, although start 3 lies outside it. With
    // text the range is strict: a/b has two parts, so start 1 with count 2 asks for a third and
    // throws.
    EXPECT_EQ(CopyDelimitedParts("", u'/', 3, 1), "");
    EXPECT_THROW(CopyDelimitedParts("a/b", u'/', 1, 2), EVX730Excetion);
    EXPECT_THROW(CopyDelimitedParts("a/b", u'/', -1, 1), EVX730Excetion);

    // The type is the text after the pin number. A name that ends with the pin has an empty type,
    // while a name with fewer than three $ signs, like the v730 one, throws.
    EXPECT_EQ(ZRVPinTagType("zrv$1\\slot$2\\pin$5\\DO"), "DO");
    EXPECT_EQ(ZRVPinTagType("zrv$1\\slot$2\\pin$5"), "");
    EXPECT_THROW(ZRVPinTagType("v730$1\\pin$2\\DI"), EVX730Excetion);

    EXPECT_EQ(ExtractUnixFileName("/usr/moravel/cfg/list.ini"), "list.ini");
    EXPECT_EQ(ExtractUnixFileName("list.ini"), "list.ini");
    EXPECT_EQ(ExtractUnixFileName("/usr/"), "");
}

// Reads a complete mirror in one call and checks values that depend on several files at once, such
// as slot tags from tags.ini, module codes from the model table and impulse limits looked up by
// tag number.
TEST_F(FixtureMirror, ZRVControllerIntoTheRecords)
{
    UseFixture("mirror-zrv");
    // Must be set before the read, because the reader puts it into a meter that has no password of
    // its own; the last device below shows it.
    ProgramSettings.MeterDefaultPassword = "5150";
    Primary.VersionNumber = 0;
    // On success the error text is left as it was, so a caller cannot use it to tell success from
    // failure.
    QString error = "untouched";
    ASSERT_EQ(ReadControllerConfiguration(&error), 0);
    EXPECT_EQ(error, "untouched");

    EXPECT_EQ(Numbers(ZRVTags.Tags), QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(ZRVTags.MaxNumber, 8);
    ASSERT_EQ(LinkTypes.size(), 3);
    EXPECT_EQ(LinkTypes[0].Text, "TCP сервер") << "catalogues are Windows-1251";
    ASSERT_EQ(Links.size(), 2);
    EXPECT_EQ(Links[0].Description, "Канал на центр");
    EXPECT_EQ(Links[0].Port, 2404);
    EXPECT_EQ(Links[1].Dev, "/dev/ttyS1");
    ASSERT_EQ(DevTypes.size(), 3);
    EXPECT_EQ(DevTypes[2].Code, 3);

    ASSERT_EQ(Devices.size(), 4);
    const TZRVScanner& zrv = Devices[0].ZRVScanner;
    EXPECT_EQ(Devices[0].Name, "zrv");
    EXPECT_EQ(zrv.TSScanPeriod, 2);
    EXPECT_EQ(zrv.TSAntiJarPeriod, 20);
    EXPECT_EQ(zrv.TIScanPeriod, 200);
    EXPECT_DOUBLE_EQ(zrv.ResistKoeff, 0.975) << "written with a comma";
    EXPECT_EQ(zrv.DefaultMin, 500);
    EXPECT_EQ(zrv.DefaultMax, 5000);
    EXPECT_EQ(zrv.SlotCount, 2);

    // Modules is zero-based while slots count from 1: index 0 is slot 1 and index 1 is slot 2, the
    // output module whose tags read zrv$1\slot$2.
    const TModule& first = zrv.Modules[0];
    EXPECT_EQ(first.Auto, "8040");
    EXPECT_EQ(first.Kind, 1);
    EXPECT_EQ(first.State, 1);
    EXPECT_EQ(Numbers(first.Tags), QList<int>({1}));
    const TModule& outputs = zrv.Modules[1];
    EXPECT_EQ(outputs.Define, "8041");
    EXPECT_EQ(outputs.Kind, kDiscreteOutputKind);
    EXPECT_EQ(outputs.Code, 195);
    // Modes is indexed by pin minus one, so index 4 is pin 5. A pin without a mode in the file
    // stays 0, as pin 2 does here.
    EXPECT_EQ(outputs.Modes[0], 2);
    EXPECT_EQ(outputs.Modes[1], 0);
    EXPECT_EQ(outputs.Modes[4], 3);
    EXPECT_EQ(Numbers(outputs.Tags), QList<int>({2, 3, 4, 7})) << "disabled signals belong to the slot too";
    EXPECT_EQ(zrv.Modules[2].Define, "NONE");
    EXPECT_EQ(zrv.Modules[2].Code, 0);
    EXPECT_EQ(zrv.Modules[3].Auto, "0");
    EXPECT_EQ(zrv.Modules[3].Define, "0");
    EXPECT_EQ(zrv.Modules[3].Kind, 5);
    EXPECT_EQ(zrv.Modules[3].State, 0);

    // Tag 2 is pin 1 with both limits, tag 3 pin 2 with a maximum only; the
    // TU signal of pin 3 and pin 40 carry none.
    const TImpulseLimits& limits = zrv.Impulses[1];
    EXPECT_EQ(limits.Min[0], 700);
    EXPECT_EQ(limits.Max[0], 9000);
    EXPECT_EQ(limits.Min[1], 500) << "a missing limit is the default";
    EXPECT_EQ(limits.Max[1], 6000);
    EXPECT_EQ(limits.Min[2], 500);
    EXPECT_EQ(limits.Max[2], 5000);
    // Slot 1 holds no output module, so its limits stay at the scanner's default.
    EXPECT_EQ(zrv.Impulses[0].Max[0], 5000);

    const TV730Scanner& inputs = Devices[1].V730Scanner;
    EXPECT_EQ(inputs.ScanPeriod, 40);
    // The record holds a thousand times the value in the file, where the writer puts 20 as 0.02
    // and 500 as 0.5.
    const std::array<double, kV730InputCount> periods{20, 500, 10, 10, 10, 10};
    for (int n = 0; n < kV730InputCount; ++n)
        EXPECT_DOUBLE_EQ(inputs.AntiJarPeriods[n], periods[n]) << "pin " << n + 1;
    EXPECT_EQ(Numbers(inputs.Tags), QList<int>({5, 8})) << "the first signal of pins 1 and 3";

    const TCounter& meter = Devices[2].Counter;
    EXPECT_EQ(meter.LinkNumber, 17);
    EXPECT_EQ(meter.UserName, "admin");
    EXPECT_EQ(meter.Password, "3141");
    EXPECT_DOUBLE_EQ(meter.A, 500.5);
    EXPECT_DOUBLE_EQ(meter.Ktt, 40);
    EXPECT_DOUBLE_EQ(meter.Ks, 0.5);
    EXPECT_EQ(meter.Link, "com1");
    const TCounter& bare = Devices[3].Counter;
    EXPECT_EQ(Devices[3].Type, 5);
    EXPECT_EQ(bare.UserName, "1");
    EXPECT_EQ(bare.Password, "5150") << "the meter password setting";
    EXPECT_DOUBLE_EQ(bare.A, 1000);
    EXPECT_DOUBLE_EQ(bare.Ktn, 1);

    ASSERT_EQ(Services.size(), 2);
    EXPECT_EQ(Services[1].OnScenarios, QStringList({"**.**.**** 08:00:00", "**.**.**** 20:00:00"}));
    EXPECT_EQ(Services[1].OffScenarios, QStringList({"**.**.**** 09:00:00"}));
    ASSERT_EQ(Exports.size(), 2);
    EXPECT_EQ(Exports[1].Link2, 2);
}

TEST_F(FixtureMirror, Firmware20IntoTheRecords)
{
    UseFixture("mirror-fw20");
    // The number 20 makes the reader take the services from gsmconnect.ini instead of a service
    // list.
    Primary.VersionNumber = 20;
    ServiceTypes = {{9, "kept"}};
    ASSERT_EQ(ReadControllerConfiguration(), 0);
    ASSERT_EQ(Links.size(), 1);
    EXPECT_EQ(Links[0].Timeout, 5000);
    // DevTypes ends up empty and the seeded ServiceTypes does not: a catalogue whose file is
    // absent is read as empty, while the service catalogue is not touched at all for this
    // firmware.
    EXPECT_TRUE(DevTypes.isEmpty()) << "no catalogue file";
    ASSERT_EQ(Devices.size(), 1);
    const TV730Scanner& inputs = Devices[0].V730Scanner;
    EXPECT_EQ(inputs.ScanPeriod, 50);
    EXPECT_DOUBLE_EQ(inputs.AntiJarPeriods[5], 10);
    EXPECT_EQ(Numbers(inputs.Tags), QList<int>({1}));
    ASSERT_EQ(Services.size(), 1);
    EXPECT_EQ(Services[0].FileName, "gsmconnect.ini");
    EXPECT_EQ(Services[0].OnScenarios, QStringList({"**.**.**** **:**:**", "01.**.**** 06:00:00"}));
    EXPECT_EQ(Services[0].OffScenarios, QStringList({"**.**.**** 23:00:00"}));
    EXPECT_EQ(ServiceTypes.size(), 1) << "firmware 2.0 has no service catalogue";
    EXPECT_TRUE(Exports.isEmpty());
}

// One broken file fails the whole read and leaves every record as it was.
TEST_F(FixtureMirror, ABrokenFileChangesNoRecord)
{
    // Each row replaces one file of an otherwise good mirror and names a fragment that the error
    // text must contain, so a row cannot pass because of some other failure.
    const struct
    {
        const char* what;
        int folderCode;
        const char* file;
        const char* text;
        const char* reason;
    } rows[] = {
        {"tag number", kFolderCfg, "tags.ini", "[Tags]\r\nx=a\r\n", "'x' - недопустимое целое значение"},
        {"device catalogue key", kFolderDevices, "types.ini", "[/devices/types]\r\nzrv=ZRV\r\n",
         "'zrv' - недопустимое целое значение"},
        {"export catalogue key", kFolderExports, "types.ini", "[/exports/types]\r\n1x=IEC\r\n",
         "'1x' - недопустимое целое значение"},
        {"short signal of an output slot", kFolderCfg, "tags.ini", "[Tags]\r\n3=zrv$1\\slot$2\\pin\r\n",
         "Индекс списка вне границ"},
        {"service without a name", kFolderSrv, "list.ini", "[/srv/list/gprs]\r\ntype=4\r\n[]\r\ntype=1\r\n",
         "Недопустимый раздел [] в файле "},
        {"device name leaving its folder", kFolderDevices, "list.ini", "[/devices/list/a\\b]\r\ntype=2\r\n", "a\\b.ini"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new folder for each row keeps the broken file of one row out of the next.
        QTemporaryDir fresh;
        // This must come before Put, which works out its target folder through the mirror
        // directory of the controller.
        controller.LocalMirrorDir = fresh.path() + '/';
        CopyFolderTree(Fixture("mirror-zrv"), fresh.path());
        Put(row.folderCode, QString::fromUtf8(row.file), row.text);
        Primary.VersionNumber = 0;
        // The records get values that the fixture could not give, some filled and some empty. Both
        // directions are tested this way: nothing old may vanish and nothing newly read may
        // appear.
        ZRVTags = {1, {{true, 1, "old"}}};
        Links = {TLink()};
        Links[0].Name = "old";
        DevTypes = {{7, "old"}};
        Devices = {};
        Services = {TService()};
        Exports = {};

        QString error;
        // Some rows fail in the service files although tags, links and devices are readable, so
        // the reader may not publish a record before all files have been read.
        EXPECT_EQ(ReadControllerConfiguration(&error), kConfigRecordsFailed);
        EXPECT_TRUE(error.startsWith("Не удалось прочитать конфигурацию контроллера: ")) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(row.reason))) << error.toStdString();
        EXPECT_EQ(Numbers(ZRVTags.Tags), QList<int>({1}));
        ASSERT_EQ(Links.size(), 1);
        EXPECT_EQ(Links[0].Name, "old");
        ASSERT_EQ(DevTypes.size(), 1);
        EXPECT_EQ(DevTypes[0].Text, "old");
        EXPECT_TRUE(Devices.isEmpty());
        EXPECT_EQ(Services.size(), 1);
        EXPECT_TRUE(Exports.isEmpty());
    }
}

// UNKNOWN is an entry of the table with its own kind 4 and code 65535. Text that is not in the
// table gets kind 5 and code -1, and this includes none, because the match is case-sensitive.
TEST(ConfigReaderText, ModelTable)
{
    const struct
    {
        const char* define;
        int kind, channels, code;
    } rows[] = {
        {"NONE", 0, 0, 0},        {"8017", 2, 8, 160},  {"8037", 3, 16, 194}, {"8040", 1, 32, 178},
        {"8041", 3, 32, 195},     {"8046", 1, 16, 177}, {"8050", 1, 16, 209}, {"UNKNOWN", 4, 0, 65535},
        {"", 5, 0, -1},           {"none", 5, 0, -1},   {"0", 5, 0, -1},
    };
    for (const auto& row : rows) {
        TModule module;
        module.Define = QString::fromLatin1(row.define);
        // The value 99 occurs in no row, so a field that ApplyModelTable forgot to set would show.
        module.Kind = module.Channels = module.Code = 99;
        ApplyModelTable(module);
        EXPECT_EQ(module.Kind, row.kind) << row.define;
        EXPECT_EQ(module.Channels, row.channels) << row.define;
        EXPECT_EQ(module.Code, row.code) << row.define;
    }
}

// Pins run from 1 to 32 and the type must be exactly DO. Pin 33, pin 0, a pin that is no number
// and the types DI and do all give 0, meaning no impulse pin. A name too short to hold a pin
// throws instead.
TEST(ConfigReaderText, ImpulsePin)
{
    const struct
    {
        const char* name;
        int pin;
    } rows[] = {
        {"zrv$1\\slot$2\\pin$5\\DO", 5}, {"zrv$1\\slot$2\\pin$32\\DO", 32}, {"zrv$1\\slot$2\\pin$33\\DO", 0},
        {"zrv$1\\slot$2\\pin$0\\DO", 0}, {"zrv$1\\slot$2\\pin$x\\DO", 0},   {"zrv$1\\slot$2\\pin$5\\DI", 0},
        {"zrv$1\\slot$2\\pin$5\\do", 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ZRVImpulsePin(QString::fromLatin1(row.name)), row.pin) << row.name;
    EXPECT_THROW(ZRVImpulsePin("zrv$1\\slot$2"), EVX730Excetion);
}

} // namespace
