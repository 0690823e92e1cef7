#pragma once

#include <QString>
#include <QStringList>

// The controller's network interfaces file ("interfaces" of /etc/network/,
// the stanza format of the ifupdown tools) as far as the network window owns
// it: for each Ethernet interface its "auto" line, its stanza line
// "iface <name> inet static" and the option lines address, netmask and
// gateway of that stanza. Every other line stays as it was, in its order.
//
// Lines are matched by their words, after blanks and an optional "#": a line
// "hwaddress ..." is no address line, and "auto eth0.5" no auto line of
// eth0. A stanza's options end at the next "auto" or "iface" line.
//
// An interface's own "auto" line is "auto <name>" alone. An "auto" or
// "allow-auto" line naming several interfaces is no one's: switching an
// interface off takes its name alone out of such a line (the others stay up),
// and an interface such a line brings up already gets no second line. Writing
// one interface thus never changes what the file says about another.

// One interface: its name ("eth0"), whether it is in use, and its values.
struct TNetIF
{
    QString Name;
    bool Active = false;
    QString Address;
    QString Netmask;
    QString Gateway;
    QString Mac;

    // The values the file holds (not the MAC).
    bool SameSettings(const TNetIF& other) const
    {
        return Active == other.Active && Address == other.Address && Netmask == other.Netmask &&
               Gateway == other.Gateway;
    }
};

// The lines of the file's text: LF separated, a trailing CR of a line
// dropped, no empty line for a final LF.
QStringList SplitInterfacesText(const QString& text);
// The lines joined with LF, a final LF included.
QString JoinInterfacesLines(const QStringList& lines);

// Reads the interface's settings from the lines. Without a stanza line the
// interface is not in use and its values are empty. Under a stanza in use a
// commented option reads empty; under a commented stanza the commented
// options keep their values, so that turning an interface off and on again
// keeps its addresses.
void ReadNetIF(const QStringList& lines, TNetIF& netIf);
// Writes the interface's settings into the lines: the "auto" and stanza lines
// commented or not, each option line replaced or inserted after the stanza
// line ("#" before it when the interface is not in use or the value is
// empty); missing "auto" and stanza lines are appended. A second option
// line in force of the same name is commented out.
void WriteNetIF(QStringList& lines, const TNetIF& netIf);

// The MAC address in the text of /sys/class/net/<name>/address: its first
// word.
QString MacFromAddressFile(const QString& text);
// Four decimal groups 0-255 without leading zeros.
bool IsDottedQuad(const QString& text);
