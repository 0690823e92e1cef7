// Feeds arbitrary bytes as the controller's interfaces file, reads eth0 and
// eth1 and writes them back with the values read. The lines that belong to
// neither (other interfaces' structure, other options, comments) keep their
// text and order, the other names of "auto" lines in force stay in force,
// the values read come back, at most the two structure lines
// and three options of each interface are added, and a second write changes
// nothing.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "NetInterfaces.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

namespace {

const char* const kNames[] = {"eth0", "eth1"};

bool isOurs(const QString& name)
{
    return name == QLatin1String(kNames[0]) || name == QLatin1String(kNames[1]);
}

QStringList wordsOf(const QString& line, bool* commented = nullptr)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\r\\f\\v]+"));
    QString text = line.trimmed();
    const bool hash = text.startsWith(u'#');
    if (hash)
        text = text.mid(1).trimmed();
    if (commented)
        *commented = hash;
    return text.split(blanks, Qt::SkipEmptyParts);
}

// Whether the window may rewrite the line: a structure line of eth0 or eth1
// (an "auto" line that names one of them first, with or without others) or
// a line of one of the three options (commented or not).
bool owned(const QString& line)
{
    const QStringList words = wordsOf(line);
    if (words.isEmpty())
        return false;
    if (words[0] == QLatin1String("address") || words[0] == QLatin1String("netmask") ||
        words[0] == QLatin1String("gateway"))
        return true;
    for (const char* name : kNames) {
        if (words.size() >= 2 && words[0] == QLatin1String("auto") && words[1] == QLatin1String(name))
            return true;
        if (words.size() == 4 && words[0] == QLatin1String("iface") && words[1] == QLatin1String(name) &&
            words[2] == QLatin1String("inet") && words[3] == QLatin1String("static"))
            return true;
    }
    return false;
}

QStringList foreign(const QStringList& lines)
{
    QStringList result;
    for (const QString& line : lines)
        if (!owned(line))
            result << line;
    return result;
}

// The names other than eth0 and eth1 that "auto" lines in force bring up.
QStringList othersInForce(const QStringList& lines)
{
    QStringList names;
    for (const QString& line : lines) {
        bool commented = false;
        const QStringList words = wordsOf(line, &commented);
        if (commented || words.value(0) != QLatin1String("auto"))
            continue;
        for (const QString& name : words.mid(1))
            if (!isOurs(name))
                names << name;
    }
    names.sort();
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList original = SplitInterfacesText(Decode1251(QByteArrayView(data, qsizetype(size))));
    TNetIF read[2];
    QStringList lines = original;
    for (int i = 0; i < 2; ++i) {
        read[i].Name = QString::fromLatin1(kNames[i]);
        ReadNetIF(original, read[i]);
    }
    for (const TNetIF& netIf : read)
        WriteNetIF(lines, netIf);
    FuzzCheck(foreign(lines) == foreign(original), "other lines kept");
    FuzzCheck(othersInForce(lines) == othersInForce(original), "other interfaces stay up");
    FuzzCheck(lines.size() <= original.size() + 10, "no line added for a value read");
    for (const TNetIF& netIf : read) {
        TNetIF again;
        again.Name = netIf.Name;
        ReadNetIF(lines, again);
        FuzzCheck(again.SameSettings(netIf), "values read back");
    }
    QStringList twice = lines;
    for (const TNetIF& netIf : read)
        WriteNetIF(twice, netIf);
    FuzzCheck(twice == lines, "a second write changes nothing");
    return 0;
}
