/*
 * Checks the functions that read and edit an interfaces file as a list of lines.
 * SplitInterfacesText makes the list, ReadNetIF fills a TNetIF from the stanza of the name it
 * carries, WriteNetIF changes the list in place, and JoinInterfacesLines turns it back into text.
 * The name must be set before reading, since it selects the stanza. Several tests write a second
 * time with the values just read back, because a repeated write must leave the lines as they are.
 */
#include "NetInterfaces.h"

#include "QtTestPrinters.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The defaults describe a port that is off and has no values, which is also what reading gives
// when no stanza fits.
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
    // Starts as active and with "stale" in the three values, so a field that ReadNetIF forgets to
    // reset shows up as a failure.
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
        {"a value ends at white space of any kind", QString::fromUtf8("iface eth0 inet static\n\taddress 1.1.1.1\u00a0 x\n"),
         "eth0", netIf("eth0", true, "1.1.1.1")},
        {"CR LF lines", "iface eth0 inet static\r\n\taddress 1.1.1.1\r\n", "eth0", netIf("eth0", true, "1.1.1.1")},
        {"no stanza", kTwoPorts, "eth2", netIf("eth2")},
        {"a dhcp stanza is not ours", "iface eth0 inet dhcp\n\taddress 1.1.1.1\n", "eth0", netIf("eth0")},
        {"a longer name is another interface", "iface eth01 inet static\n\taddress 1.1.1.1\n", "eth0", netIf("eth0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is read from its own text, so no case depends on the one before it.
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
    // Skips the ten lines of lo and eth0 and compares the five that belong to eth1.
    EXPECT_EQ(lines.mid(10), QStringList({"#auto eth1", "#iface eth1 inet static", "#\taddress 10.0.0.5",
                                         "#\tnetmask 255.0.0.0", "#\tgateway 10.0.0.1"}));
    const TNetIF back = read(JoinInterfacesLines(lines), "eth1");
    EXPECT_FALSE(back.Active);
    EXPECT_EQ(back.Gateway, "10.0.0.1");
}

TEST(NetInterfaces, AMissingStanzaIsAppendedWithItsOptionsInReverse)
{
    QStringList lines = SplitInterfacesText("auto lo\niface lo inet loopback\n");
    // The options are put in one by one directly below the iface line: address, then netmask, then
    // gateway. Each pushes the earlier ones down, so the gateway ends up first. It has no value
    // and is therefore written as a comment.
    WriteNetIF(lines, netIf("eth1", true, "10.1.1.1", "255.255.0.0", ""));
    EXPECT_EQ(lines, QStringList({"auto lo", "iface lo inet loopback", "auto eth1", "iface eth1 inet static",
                                  "#\tgateway ", "\tnetmask 255.255.0.0", "\taddress 10.1.1.1"}));
    // The second write finds every line and changes nothing.
    const QStringList once = lines;
    // Takes the values from the text just written, as a window opened again would. The commented
    // gateway line must be recognised, or a second one would be added.
    WriteNetIF(lines, read(JoinInterfacesLines(lines), "eth1"));
    EXPECT_EQ(lines, once);
    // Not in use: commented from the start.
    QStringList empty;
    // Works on a list without lines too: the whole stanza is created, commented because the port
    // is off.
    WriteNetIF(empty, netIf("eth0"));
    EXPECT_EQ(empty, QStringList({"#auto eth0", "#iface eth0 inet static", "#\tgateway ", "#\tnetmask ", "#\taddress "}));
}

TEST(NetInterfaces, OnlyTheInterfacesOwnLinesChange)
{
    // Holds lines that are easily mistaken for those of eth0: a remark that begins with its name,
    // an hwaddress line, a route command, and the stanza of eth0.5, whose name starts the same
    // way.
    const QString text = "# eth0 is the service port\nauto eth0\niface eth0 inet static\n"
                         "\thwaddress ether 00:11:22:33:44:55\n\taddress 192.168.0.10\n\tup route add default\n"
                         "auto eth0.5\niface eth0.5 inet static\n\taddress 172.16.0.1\n";
    QStringList lines = SplitInterfacesText(text);
    // The address is changed where it stands, below hwaddress. Netmask and gateway have no line
    // yet and go in right after the iface line.
    WriteNetIF(lines, netIf("eth0", false, "192.168.0.11", "255.255.255.0"));
    EXPECT_EQ(JoinInterfacesLines(lines),
              "# eth0 is the service port\n#auto eth0\n#iface eth0 inet static\n#\tgateway \n"
              "#\tnetmask 255.255.255.0\n\thwaddress ether 00:11:22:33:44:55\n#\taddress 192.168.0.11\n"
              "\tup route add default\nauto eth0.5\niface eth0.5 inet static\n\taddress 172.16.0.1\n");
}

namespace {

// The names that "auto" and "allow-auto" lines in force bring up, once each.
QStringList upNames(const QStringList& lines)
{
    QStringList names;
    for (const QString& line : lines) {
        // Splits at blanks and tabs alike, since the file may use either between names.
        const QStringList words = line.trimmed().split(QRegularExpression("[ \t]+"), Qt::SkipEmptyParts);
        // value(0) gives a blank string for a line without words, where an index would be out of
        // range. The first word of a commented line is "#auto" or "#", so such a line doesn't
        // count.
        if (words.value(0) == "auto" || words.value(0) == "allow-auto")
            names += words.mid(1);
    }
    // Sorted because the expected names are listed in that order, whatever order the lines have.
    names.sort();
    names.removeDuplicates();
    return names;
}

QStringList autoLines(const QStringList& lines)
{
    QStringList found;
    for (const QString& line : lines) {
        // The comment sign is removed only for the test below; the line itself is returned as it
        // stands, so the expected lists show which ones are commented.
        const QString text = line.trimmed().remove(QRegularExpression("^#\\s*"));
        if (text.startsWith("auto") || text.startsWith("allow-auto"))
            found << line;
    }
    return found;
}

} // namespace

TEST(NetInterfaces, AnAutoLineOfSeveralInterfacesChangesOnlyForTheOneWritten)
{
    // One step of a case: the interface to write and the state it is to get.
    struct TWrite
    {
        const char* Name;
        bool Active;
    };
    // A starting text, the writes to make, and the result. The order of the writes may move lines
    // about, but it must not change which interfaces come up.
    struct TCase
    {
        const char* What;
        QString Text;
        std::vector<TWrite> Writes;
        QStringList AutoLines; // after writing in the order given
        QStringList Up;        // after writing in either order
    };
    // A name switched off is cut from a line in force that it shares, together with the blank
    // before it: "  auto\teth0  eth1 lo " loses "\teth0" and keeps the rest, blanks included. A
    // commented "#auto" line then stands for the port itself. A commented shared line is left
    // alone when a port goes on, because uncommenting "#auto eth0 lo" would bring up lo too; the
    // port gets its own "auto eth0".
    const TCase cases[] = {
        {"off: its name alone leaves the shared line", "auto eth0 lo\n#iface eth0 inet static\n", {{"eth0", false}},
         {"auto lo", "#auto eth0"}, {"lo"}},
        {"both off: neither takes over what is left of the line",
         "auto eth0 eth1 lo\n#iface eth0 inet static\n#auto eth1\n", {{"eth0", false}, {"eth1", false}},
         {"auto lo", "#auto eth1", "#auto eth0"}, {"lo"}},
        {"one off, the other on: the other stays up on the shared line",
         "auto eth0 eth1 lo\n#iface eth0 inet static\n#auto eth1\n", {{"eth0", false}, {"eth1", true}},
         {"auto eth1 lo", "#auto eth1", "#auto eth0"}, {"eth1", "lo"}},
        {"its own line switched in place, the shared one left to the others",
         "auto lo eth1 eth0\nauto eth0\niface eth0 inet static\n", {{"eth0", false}, {"eth1", true}},
         {"auto lo eth1", "#auto eth0"}, {"eth1", "lo"}},
        {"named after another and off: taken out there too", "auto lo eth0\niface eth0 inet static\n",
         {{"eth0", false}}, {"auto lo", "#auto eth0"}, {"lo"}},
        {"blanks of the others kept", "  auto\teth0  eth1 lo \n", {{"eth0", false}}, {"  auto  eth1 lo ", "#auto eth0"},
         {"eth1", "lo"}},
        {"allow-auto is the same", "allow-auto eth0 eth1 wlan0\nallow-auto eth1\n", {{"eth0", false}, {"eth1", false}},
         {"allow-auto wlan0", "#allow-auto eth1", "#auto eth0", "#auto eth1"}, {"wlan0"}},
        {"on and brought up already: no second line", "auto lo eth0\n#auto eth0\n", {{"eth0", true}},
         {"auto lo eth0", "#auto eth0"}, {"eth0", "lo"}},
        {"on under a commented shared line: its own line, the others stay off", "#auto eth0 lo\n", {{"eth0", true}},
         {"#auto eth0 lo", "auto eth0"}, {"eth0"}},
        {"off under a commented shared line: nothing changes there", "# auto eth0 lo\n", {{"eth0", false}},
         {"# auto eth0 lo", "#auto eth0"}, {}},
    };
    for (const TCase& c : cases) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.What) + (reversed ? ", written in reverse" : ""));
            // A copy, because the table is const and the reversed round turns the order around.
            std::vector<TWrite> writes = c.Writes;
            if (reversed)
                std::reverse(writes.begin(), writes.end());
            QStringList lines = SplitInterfacesText(c.Text);
            for (const TWrite& w : writes) {
                // Read from the case's starting text and not from the lines already changed, the
                // way a window loads its ports once and then writes them one after another.
                TNetIF wanted = read(c.Text, w.Name);
                wanted.Active = w.Active;
                WriteNetIF(lines, wanted);
            }
            EXPECT_EQ(upNames(lines), c.Up);
            // The added lines stand in the order of the writes, so their exact sequence is
            // compared for the given order only.
            if (!reversed) {
                EXPECT_EQ(autoLines(lines), c.AutoLines);
            }
            // Writing again what is now read must find nothing to do, in either order. A write
            // that kept adding "#auto" lines would fail here.
            const QStringList once = lines;
            for (const TWrite& w : writes)
                WriteNetIF(lines, read(JoinInterfacesLines(lines), w.Name));
            EXPECT_EQ(lines, once) << "the second write changes nothing";
        }
    }
}

TEST(NetInterfaces, ASecondOptionLineInForceIsCommentedOut)
{
    // The first address line is in force but has no value; the second one has.
    QStringList lines = SplitInterfacesText("iface eth0 inet static\n\taddress\n\taddress 1.2.3.4\n");
    TNetIF found = read(JoinInterfacesLines(lines), "eth0");
    EXPECT_EQ(found.Address, "");
    WriteNetIF(lines, found);
    // The blank address turns its own line into a comment. The second line has to be commented
    // too: a line in force wins over a commented one, so the next read would otherwise bring up
    // 1.2.3.4. The stanza is in use and had no auto line, so one is added at the end.
    EXPECT_EQ(lines, QStringList({"iface eth0 inet static", "#\tgateway ", "#\tnetmask ", "#\taddress ",
                                  "#\taddress 1.2.3.4", "auto eth0"}));
    EXPECT_EQ(read(JoinInterfacesLines(lines), "eth0").Address, "");
}

TEST(NetInterfaces, TextsOfTheOtherFiles)
{
    // No text means no lines, not a list with one blank line.
    EXPECT_EQ(SplitInterfacesText(""), QStringList());
    // CR goes with the line break, a blank line inside is kept, and a last line without a line
    // break still counts.
    EXPECT_EQ(SplitInterfacesText("a\r\n\r\nb"), QStringList({"a", "", "b"}));
    // The last line gets its line break as well, so splitting and joining can add one that the
    // text lacked.
    EXPECT_EQ(JoinInterfacesLines({"a", "", "b"}), "a\n\nb\n");
    EXPECT_EQ(MacFromAddressFile("00:1a:2b:3c:4d:5e\n"), "00:1a:2b:3c:4d:5e");
    // White space alone counts as no address.
    EXPECT_EQ(MacFromAddressFile(" \n"), "");
    for (const char* good : {"0.0.0.0", "192.168.0.1", "255.255.255.255", "10.0.0.100"})
        EXPECT_TRUE(IsDottedQuad(good)) << good;
    // A part above 255, a leading zero and white space at the end are all refused. The line break
    // is listed apart because a pattern ending in "$" could let it pass. The last entry uses
    // Arabic-Indic digits, which Unicode counts as digits, hence fromUtf8 here.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "01.2.3.4", "1.2.3.4 ", "1.2.3.4\n", "a.b.c.d",
                            "1..2.3", "١.٢.٣.٤"})
        EXPECT_FALSE(IsDottedQuad(QString::fromUtf8(bad))) << bad;
}
