#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "TestFiles.h"
#include "V730ClassRegistry.h"
#include "V730Config.h"
#include "V730Global.h"
#include "V730IniFile.h"
#include "V730Links.h"

#include <QDir>

namespace {

// A controller with a serial link, a TCP client link and a link of a type the
// installation does not describe, with both alias files, under a root of the
// program that reads the installation's own link types.
class V730Links : public ModelObjectTest
{
protected:
    V730Links()
    {
        UseShippedTypes("links");
        // Link N has its entry in /links/list/N and its settings in N.ini under /links/cfg/N.
        // There is no 3.ini, so link 3 has to be made from its list entry alone. nextid is one
        // above the highest id in use.
        PutControllerText("/usr/moravel/cfg/links/list.ini",
                          "[/links/list]\r\nnextid=4\r\n"
                          "[/links/list/1]\r\ntype=3\r\ndescription=Порт 1\r\n"
                          "[/links/list/2]\r\ntype=2\r\ndescription=Центр\r\n"
                          "[/links/list/3]\r\ntype=77\r\ndescription=Чужой\r\n");
        // databits and flowcontrol are absent, so reading them shows the defaults. extra is a key
        // the serial link does not declare; a later test looks for it after a save.
        PutControllerText("/usr/moravel/cfg/links/1.ini",
                          "[/links/cfg/1]\r\ndev=/dev/ttyS1\r\nspeed=19200\r\nparity=even\r\nstopbits=1.5\r\n"
                          "buffersize=2048\r\nlogger=2\r\nextra=kept\r\n");
        PutControllerText("/usr/moravel/cfg/links/2.ini",
                          "[/links/cfg/2]\r\nip=10.0.0.5\r\nport=2404\r\nipdev=eth1\r\nrxtimeout=0.5\r\n");
        // The sections stand in the order 2, x, 1: the choices have to follow the file and not the
        // number, x is not accepted as an id, and /other lies outside the alias path.
        PutControllerText("/usr/moravel/cfg/links/comports.ini",
                          "[/links/comports/2]\r\ndev=/dev/ttyS1\r\ndescription=RS-485\r\n"
                          "[/links/comports/x]\r\ndev=/dev/bad\r\n"
                          "[/links/comports/1]\r\ndev=/dev/ttyS0\r\ndescription=RS-232\r\n"
                          "[/other]\r\ndev=/dev/ttyS9\r\n");
        // Adapter 1 has no order key and gets its position, 1; adapter 2 states 9, which wins over
        // its position, 2.
        PutControllerText("/usr/moravel/cfg/links/netadapters.ini",
                          "[/links/netadapters/1]\r\nipdev=eth0\r\ndescription=LAN\r\n"
                          "[/links/netadapters/2]\r\nipdev=eth1\r\ndescription=WAN\r\norder=9\r\n");
    }

    TV730LinkList& links()
    {
        // The alias lists are reached through the concrete list class, so the result of GetLinks
        // is cast first.
        auto* list = dynamic_cast<TV730LinkList*>(config.GetLinks());
        EXPECT_NE(list, nullptr);
        return *list;
    }
    static QStringList names(TV730CustomObject& node) { return ItemNames(node.GetProperties()); }

    // Declared before config, so that the mode is already set when the root is constructed and is
    // given back after the root is destroyed.
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
};

// The order counts: the tests compare whole name lists, with these names ahead of those of the
// particular kind.
const QStringList kCommon = {"logger", "loggerlen", "identify", "buffersize", "packtimeout", "reopentimeout",
                             "rxtimeout"};

} // namespace

TEST_F(V730Links, LinksAreMadeByTheirTypeCodeAndReadTheirKeys)
{
    TV730LinkList& list = links();
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetCaption(), "списка портов");
    // GetModel takes a position in the list of types, while FindModel in the later tests takes the
    // type code as text.
    EXPECT_EQ(list.GetModels()->GetModel(0)->Description(), "TCP сервер");

    TV730CustomLink* serial = list.GetItem(0);
    EXPECT_EQ(serial->ClassName(), "TV730COMLink");
    EXPECT_EQ(serial->GetModel()->TypeCode(), 3);
    EXPECT_EQ(serial->GetCaption(), "конфигурации порт: Порт 1");
    EXPECT_EQ(serial->GetValue("dev").toString(), "/dev/ttyS1");
    EXPECT_EQ(serial->GetValue("speed").toInt(), 19200);
    EXPECT_EQ(serial->GetValue("stopbits").toDouble(), 1.5);
    // Neither this key nor flowcontrol is in 1.ini; 8 and "none" are the defaults of the property.
    EXPECT_EQ(serial->GetValue("databits").toInt(), 8);
    EXPECT_EQ(serial->GetValue("flowcontrol").toString(), "none");
    EXPECT_EQ(serial->GetValue("buffersize").toInt(), 2048);
    EXPECT_EQ(serial->GetProperty("logger").GetDisplayText(), "2");
    EXPECT_TRUE(serial->GetProperty("pnpdevice").Hidden());

    TV730CustomLink* client = list.GetItem(1);
    EXPECT_EQ(client->ClassName(), "TV730TCPClientLink");
    EXPECT_EQ(client->GetValue("ip").toString(), "10.0.0.5");
    EXPECT_EQ(client->GetValue("port").toInt(), 2404);
    EXPECT_EQ(client->GetValue("rxtimeout").toDouble(), 0.5);
    // 2.ini has no IPFamily either, so 4 comes from the default.
    EXPECT_EQ(client->GetValue("IPFamily").toInt(), 4);

    // No model describes type 77. The link is still made, as the base class with a null model and
    // the common properties, so code that asks a link for its model has to expect null.
    TV730CustomLink* foreign = list.GetItem(2);
    EXPECT_EQ(foreign->ClassName(), "TV730CustomLink");
    EXPECT_EQ(foreign->GetModel(), nullptr);
    EXPECT_EQ(names(*foreign), kCommon);
}

TEST_F(V730Links, EachKindDeclaresItsPropertiesAfterTheCommonOnes)
{
    const struct
    {
        int code;
        const char* className;
        QStringList main;
    } cases[] = {
        {1, "TV730TCPServerLink", {"port", "ipdev"}},
        {2, "TV730TCPClientLink", {"ip", "port", "ipdev", "IPFamily"}},
        {3, "TV730COMLink", {"dev", "speed", "databits", "parity", "stopbits", "flowcontrol", "pnpdevice"}},
        {4, "TV730UDPServerLink", {"port", "ipdev"}},
        {5, "TV730UDPClientLink", {"ip", "port", "ipdev", "IPFamily"}},
    };
    TV730LinkList& list = links();
    // Code 0 is registered to the base class, the same class the link of unknown type 77 gets.
    EXPECT_EQ(LinkNodeClasses->FindClass(0), &TV730CustomLink::StaticClass());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        ASSERT_NE(LinkNodeClasses->FindClass(c.code), nullptr);
        EXPECT_EQ(LinkNodeClasses->FindClass(c.code)->Name(), c.className);
        // The list already holds the three links of the fixture and grows with each pass, so the
        // new link is taken from the result of Add and not by index.
        TV730CustomLink* link = list.Add(list.GetModels()->FindModel(QString::number(c.code)));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->ClassName(), c.className);
        EXPECT_EQ(names(*link), kCommon + c.main);
    }
}

TEST_F(V730Links, ANewTcpClientNeedsItsAddressAndPort)
{
    TV730CustomLink* link = links().Add(links().GetModels()->FindModel("2"));
    ASSERT_NE(link, nullptr);
    // The address and the port have no default: a new link shows them empty and in error until
    // they are filled in, whereas IPFamily starts valid with 4.
    for (const char* name : {"ip", "port"}) {
        TV730CustomProperty& property = link->GetProperty(name);
        EXPECT_EQ(property.GetDisplayText(), "") << name;
        EXPECT_TRUE(property.HasError()) << name;
    }
    EXPECT_EQ(link->GetValue("IPFamily").toInt(), 4);
    EXPECT_TRUE(link->GetProperty("loggerlen").Hidden());
    // The flag is raised before another link is added, because the check is about a link made
    // while the mode is on; the first link was made without it.
    TScopedGlobal<bool> extended(ExclusiveMode, true);
    EXPECT_FALSE(links().Add(links().GetModels()->FindModel("2"))->GetProperty("loggerlen").Hidden());
}

TEST_F(V730Links, SavedLinksWriteTheirKeysAndKeepTheOthers)
{
    TV730CustomLink* serial = links().GetItem(0);
    serial->SetValue("speed", 38400);
    // Zero is saved by leaving the key out: the file had logger=2 and must have no logger line
    // after the save.
    serial->SetValue("logger", 0);
    serial->SetValue("parity", "odd");
    ASSERT_TRUE(config.SaveAll());
    // Read after SaveAll, since this object is a snapshot of the controller's file at that moment.
    const TV730IniFile ini = ControllerIni("/usr/moravel/cfg/links/1.ini");
    EXPECT_EQ(ini.ReadString("/links/cfg/1", "speed", ""), "38400");
    EXPECT_EQ(ini.ReadString("/links/cfg/1", "parity", ""), "odd");
    EXPECT_FALSE(ini.ValueExists("/links/cfg/1", "logger"));
    EXPECT_EQ(ini.ReadString("/links/cfg/1", "dev", ""), "/dev/ttyS1");
    EXPECT_EQ(ini.ReadString("/links/cfg/1", "extra", ""), "kept");
    // A save of one link must not leak its keys into the file of another.
    EXPECT_FALSE(ControllerText("/usr/moravel/cfg/links/2.ini").contains("speed"));
}

TEST_F(V730Links, AliasFilesFillTheRootsPortAndAdapterChoices)
{
    EXPECT_EQ(ValueListItems(config.GetSerialPortValues()),
              QStringList({"/dev/ttyS1=RS-485", "/dev/ttyS0=RS-232"}));
    // The first entry has an empty value before the "=": it stands for any adapter and comes from
    // the list itself, not from netadapters.ini.
    EXPECT_EQ(ValueListItems(config.GetNetAdapterValues()),
              QStringList({"=Произвольный", "eth0=LAN", "eth1=WAN"}));
    // The value of a link choice is the path of its settings section and the text is its
    // description; the link of unknown type is offered like the others.
    EXPECT_EQ(ValueListItems(config.GetLinkValues()),
              QStringList({"/links/cfg/1=Порт 1", "/links/cfg/2=Центр", "/links/cfg/3=Чужой"}));

    TV730SerialPortAliasList& ports = links().GetSerialPortAliases();
    EXPECT_EQ(ports.GetCaption(), "списка последовательных портов");
    ASSERT_NE(ports.FindByDeviceName("/dev/ttyS0"), nullptr);
    EXPECT_EQ(ports.FindByDeviceName("/dev/ttyS0")->Id(), "1");
    // The section is the third in the file but the order is 2, because the rejected x takes no
    // place in the count.
    EXPECT_EQ(ports.FindByDeviceName("/dev/ttyS0")->Order(), 2);
    // Device names are compared with regard to case.
    EXPECT_EQ(ports.FindByDeviceName("/DEV/TTYS0"), nullptr);
    EXPECT_EQ(ports.FindByDeviceName("/dev/bad"), nullptr);
    TV730NetAdaptersAliasList& adapters = links().GetNetAdapterAliases();
    EXPECT_EQ(adapters.GetCaption(), "списка сетевых адаптеров");
    EXPECT_EQ(adapters.FindByDeviceName("eth0")->Order(), 1);
    EXPECT_EQ(adapters.FindByDeviceName("eth1")->Order(), 9);

    // The link properties offer the root's lists.
    EXPECT_EQ(links().GetItem(0)->GetProperty("dev").ValueList(), &config.GetSerialPortValues());
    // Addresses are compared, not contents: the property has to refer to the root's own list and
    // not to a copy of it.
    EXPECT_EQ(links().GetItem(1)->GetProperty("ipdev").ValueList(), &config.GetNetAdapterValues());
}

TEST_F(V730Links, MissingAliasFilesLeaveOnlyTheAnyAdapterEntry)
{
    // The constructor has written both files, so they are taken away before anything asks for the
    // aliases.
    QFile::remove(controller.LocalPath("/usr/moravel/cfg/links/comports.ini"));
    QFile::remove(controller.LocalPath("/usr/moravel/cfg/links/netadapters.ini"));
    EXPECT_EQ(ValueListItems(config.GetSerialPortValues()), QStringList());
    EXPECT_EQ(ValueListItems(config.GetNetAdapterValues()), QStringList({"=Произвольный"}));
    // The entry for any adapter is found by an empty device name and has id 0, below the ids used
    // in the file.
    TV730Alias* any = links().GetNetAdapterAliases().FindByDeviceName("");
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(any->Id(), "0");
}

TEST_F(V730Links, AliasFilesAreNeverWrittenOrSent)
{
    // Both alias lists are loaded first, so that they are present in the root when SaveAll runs.
    links().GetSerialPortAliases();
    links().GetNetAdapterAliases();
    const QByteArray before = controller.FileBytes("/usr/moravel/cfg/links/comports.ini");
    // Gives SaveAll a real change to write, so that it does not succeed merely for want of work.
    links().GetItem(0)->SetValue("speed", 4800);
    ASSERT_TRUE(config.SaveAll());
    EXPECT_EQ(controller.FileBytes("/usr/moravel/cfg/links/comports.ini"), before);
    EXPECT_FALSE(links().GetSerialPortAliases().GetChanged());
}

TEST_F(V730Links, ChangingTheTypeReplacesTheLinkAndKeepsSharedValues)
{
    TV730CustomLink* client = links().GetItem(1);
    // Type 2 becomes type 5, and both kinds declare ip, port, ipdev and IPFamily, so the values
    // can be carried over by name. From here on the test uses the returned node and no longer the
    // old pointer.
    TV730TypedDynListNode* replaced = client->SetModel(links().GetModels()->FindModel("5"));
    auto* udp = dynamic_cast<TV730UDPClientLink*>(replaced);
    ASSERT_NE(udp, nullptr);
    EXPECT_EQ(udp->Id(), "2");
    EXPECT_EQ(udp->GetValue("ip").toString(), "10.0.0.5");
    EXPECT_EQ(udp->GetValue("port").toInt(), 2404);
    // The path of the link stays the same, and looking it up has to give the new object.
    EXPECT_EQ(links().FindByName("/links/cfg/2"), udp);
}
