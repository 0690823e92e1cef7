#include "NetInterfaces.h"

#include "QtTestPrinters.h"

#include <gtest/gtest.h>

namespace {

TNetIF netIf(const char* name, bool active = false, const char* address = "", const char* netmask = "",
             const char* gateway = "")
{
    TNetIF result;
    result.Name = QString::fromLatin1(name);
    result.Active = active;
    result.Address = QString::fromLatin1(address);
    result.Netmask = QString::fromLatin1(netmask);
    result.Gateway = QString::fromLatin1(gateway);
    return result;
}

TNetIF read(const QString& text, const char* name)
{
    TNetIF result = netIf(name, true, "stale", "stale", "stale");
    ReadNetIF(SplitInterfacesText(text), result);
    return result;
}

const QString kTwoPorts = "auto lo\niface lo inet loopback\n\n"
                          "auto eth0\niface eth0 inet static\n\thwaddress ether 00:11:22:33:44:55\n"
                          "\taddress 192.168.0.10\n\tnetmask 255.255.255.0\n\tgateway 192.168.0.1\n\n"
                          "#auto eth1\n#iface eth1 inet static\n#\taddress 10.0.0.5\n#\tnetmask 255.0.0.0\n"
                          "#\tgateway \n";

} // namespace

TEST(NetInterfaces, ReadingTakesTheOptionsOfTheInterfacesOwnStanza)
{
    const struct
    {
        const char* name;
        QString text;
        const char* interface;
        TNetIF expected;
    } cases[] = {
        {"in use, hwaddress is no address", kTwoPorts, "eth0",
         netIf("eth0", true, "192.168.0.10", "255.255.255.0", "192.168.0.1")},
        {"commented stanza keeps its commented values", kTwoPorts, "eth1", netIf("eth1", false, "10.0.0.5", "255.0.0.0")},
        {"commented option under a stanza in use reads empty",
         "iface eth0 inet static\n  #address 1.2.3.4\n  netmask 255.0.0.0\n", "eth0",
         netIf("eth0", true, "", "255.0.0.0")},
        {"an option in force wins over a commented one",
         "iface eth0 inet static\n#\taddress 1.2.3.4\n\taddress 5.6.7.8\n", "eth0", netIf("eth0", true, "5.6.7.8")},
        {"the next stanza ends the options",
         "iface eth0 inet static\n\taddress 1.1.1.1\niface eth1 inet static\n\tnetmask 255.0.0.0\n", "eth0",
         netIf("eth0", true, "1.1.1.1")},
        {"auto ends them too", "iface eth0 inet static\nauto eth1\n\taddress 1.1.1.1\n", "eth0", netIf("eth0", true)},
        {"auto lines of several interfaces end them too and name no stanza",
         "auto lo eth0\niface eth0 inet static\n\taddress 1.1.1.1\nauto eth1 eth0\n\tnetmask 255.0.0.0\n", "eth0",
         netIf("eth0", true, "1.1.1.1")},
        {"CR LF lines", "iface eth0 inet static\r\n\taddress 1.1.1.1\r\n", "eth0", netIf("eth0", true, "1.1.1.1")},
        {"no stanza", kTwoPorts, "eth2", netIf("eth2")},
        {"a dhcp stanza is not ours", "iface eth0 inet dhcp\n\taddress 1.1.1.1\n", "eth0", netIf("eth0")},
        {"a longer name is another interface", "iface eth01 inet static\n\taddress 1.1.1.1\n", "eth0", netIf("eth0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TNetIF found = read(c.text, c.interface);
        EXPECT_EQ(found.Active, c.expected.Active);
        EXPECT_EQ(found.Address, c.expected.Address);
        EXPECT_EQ(found.Netmask, c.expected.Netmask);
        EXPECT_EQ(found.Gateway, c.expected.Gateway);
    }
}

TEST(NetInterfaces, PuttingACommentedInterfaceInUseUncommentsItsLines)
{
    QStringList lines = SplitInterfacesText(kTwoPorts);
    WriteNetIF(lines, netIf("eth1", true, "10.0.0.5", "255.0.0.0", "10.0.0.1"));
    EXPECT_EQ(JoinInterfacesLines(lines),
              "auto lo\niface lo inet loopback\n\n"
              "auto eth0\niface eth0 inet static\n\thwaddress ether 00:11:22:33:44:55\n"
              "\taddress 192.168.0.10\n\tnetmask 255.255.255.0\n\tgateway 192.168.0.1\n\n"
              "auto eth1\niface eth1 inet static\n\taddress 10.0.0.5\n\tnetmask 255.0.0.0\n\tgateway 10.0.0.1\n");

    // Off again: everything commented, the values kept for the next time.
    WriteNetIF(lines, netIf("eth1", false, "10.0.0.5", "255.0.0.0", "10.0.0.1"));
    EXPECT_EQ(lines.mid(10), QStringList({"#auto eth1", "#iface eth1 inet static", "#\taddress 10.0.0.5",
                                         "#\tnetmask 255.0.0.0", "#\tgateway 10.0.0.1"}));
    const TNetIF back = read(JoinInterfacesLines(lines), "eth1");
    EXPECT_FALSE(back.Active);
    EXPECT_EQ(back.Gateway, "10.0.0.1");
}

TEST(NetInterfaces, AMissingStanzaIsAppendedWithItsOptionsInReverse)
{
    QStringList lines = SplitInterfacesText("auto lo\niface lo inet loopback\n");
    WriteNetIF(lines, netIf("eth1", true, "10.1.1.1", "255.255.0.0", ""));
    EXPECT_EQ(lines, QStringList({"auto lo", "iface lo inet loopback", "auto eth1", "iface eth1 inet static",
                                  "#\tgateway ", "\tnetmask 255.255.0.0", "\taddress 10.1.1.1"}));
    // The second write finds every line and changes nothing.
    const QStringList once = lines;
    WriteNetIF(lines, read(JoinInterfacesLines(lines), "eth1"));
    EXPECT_EQ(lines, once);
    // Not in use: commented from the start.
    QStringList empty;
    WriteNetIF(empty, netIf("eth0"));
    EXPECT_EQ(empty, QStringList({"#auto eth0", "#iface eth0 inet static", "#\tgateway ", "#\tnetmask ", "#\taddress "}));
}

TEST(NetInterfaces, OnlyTheInterfacesOwnLinesChange)
{
    const QString text = "# eth0 is the service port\nauto eth0\niface eth0 inet static\n"
                         "\thwaddress ether 00:11:22:33:44:55\n\taddress 192.168.0.10\n\tup route add default\n"
                         "auto eth0.5\niface eth0.5 inet static\n\taddress 172.16.0.1\n";
    QStringList lines = SplitInterfacesText(text);
    WriteNetIF(lines, netIf("eth0", false, "192.168.0.11", "255.255.255.0"));
    EXPECT_EQ(JoinInterfacesLines(lines),
              "# eth0 is the service port\n#auto eth0\n#iface eth0 inet static\n#\tgateway \n"
              "#\tnetmask 255.255.255.0\n\thwaddress ether 00:11:22:33:44:55\n#\taddress 192.168.0.11\n"
              "\tup route add default\nauto eth0.5\niface eth0.5 inet static\n\taddress 172.16.0.1\n");
}

TEST(NetInterfaces, AnAutoLineOfSeveralInterfacesKeepsTheOthers)
{
    const QString stanza = "iface eth0 inet static\n\taddress 10.0.0.2\n";
    const QStringList options = {"iface eth0 inet static", "#\tgateway ", "#\tnetmask ", "\taddress 10.0.0.2"};
    struct TCase
    {
        const char* What;
        QString Auto;
        bool Active;
        QStringList Lines;
        QStringList After = {};
    };
    const TCase cases[] = {
        {"switched off: a commented line of its own, the others stay in force", "  auto\teth0  eth1 lo", false,
         {"#auto eth0", "  auto\teth1 lo"}},
        {"in use and in force: nothing changes", "auto eth0 eth1", true, {"auto eth0 eth1"}},
        {"switched on under a commented shared line: a line of its own, the others stay off", "#auto eth0 lo", true,
         {"auto eth0", "#auto eth0 lo"}},
        {"off under a commented shared line: nothing changes", "# auto eth0 lo", false, {"# auto eth0 lo"}},
        {"named after another: not its line, one is appended", "auto lo eth0", true, {"auto lo eth0"}, {"auto eth0"}},
    };
    for (const TCase& c : cases) {
        QStringList lines = SplitInterfacesText(c.Auto + u'\n' + stanza);
        TNetIF wanted = read(JoinInterfacesLines(lines), "eth0");
        wanted.Active = c.Active;
        WriteNetIF(lines, wanted);
        QStringList expected = c.Lines;
        QStringList stanzaLines = options;
        if (!c.Active)
            for (QString& line : stanzaLines)
                if (!line.startsWith(u'#'))
                    line.prepend(u'#');
        expected += stanzaLines;
        expected += c.After;
        EXPECT_EQ(lines, expected) << c.What;
        const QStringList once = lines;
        WriteNetIF(lines, read(JoinInterfacesLines(lines), "eth0"));
        EXPECT_EQ(lines, once) << c.What << ": the second write changes nothing";
    }

    // Off and on again: the shared line ends with the other names only.
    QStringList lines = SplitInterfacesText("auto eth0 eth1\n" + stanza);
    WriteNetIF(lines, netIf("eth0", false, "10.0.0.2"));
    WriteNetIF(lines, netIf("eth0", true, "10.0.0.2"));
    EXPECT_EQ(lines.mid(0, 2), QStringList({"auto eth0", "auto eth1"}));
    EXPECT_TRUE(read(JoinInterfacesLines(lines), "eth0").Active);
}

TEST(NetInterfaces, ASecondOptionLineInForceIsCommentedOut)
{
    QStringList lines = SplitInterfacesText("iface eth0 inet static\n\taddress\n\taddress 1.2.3.4\n");
    TNetIF found = read(JoinInterfacesLines(lines), "eth0");
    EXPECT_EQ(found.Address, "");
    WriteNetIF(lines, found);
    EXPECT_EQ(lines, QStringList({"iface eth0 inet static", "#\tgateway ", "#\tnetmask ", "#\taddress ",
                                  "#\taddress 1.2.3.4", "auto eth0"}));
    EXPECT_EQ(read(JoinInterfacesLines(lines), "eth0").Address, "");
}

TEST(NetInterfaces, TextsOfTheOtherFiles)
{
    EXPECT_EQ(SplitInterfacesText(""), QStringList());
    EXPECT_EQ(SplitInterfacesText("a\r\n\r\nb"), QStringList({"a", "", "b"}));
    EXPECT_EQ(JoinInterfacesLines({"a", "", "b"}), "a\n\nb\n");
    EXPECT_EQ(MacFromAddressFile("00:1a:2b:3c:4d:5e\n"), "00:1a:2b:3c:4d:5e");
    EXPECT_EQ(MacFromAddressFile(" \n"), "");
    for (const char* good : {"0.0.0.0", "192.168.0.1", "255.255.255.255", "10.0.0.100"})
        EXPECT_TRUE(IsDottedQuad(good)) << good;
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "01.2.3.4", "1.2.3.4 ", "1.2.3.4\n", "a.b.c.d",
                            "1..2.3", "١.٢.٣.٤"})
        EXPECT_FALSE(IsDottedQuad(QString::fromUtf8(bad))) << bad;
}
