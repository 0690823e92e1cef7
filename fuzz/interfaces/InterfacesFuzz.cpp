// Feeds arbitrary bytes as the controller's interfaces file, reads eth0 and
// eth1 and writes each of them alone, with the values read and switched the
// other way. A write changes nothing the file says about anything else: the
// names that "auto" and "allow-auto" lines bring up, the other interface's
// stanza, every other line in its order. The interface written reads back as
// written and is brought up exactly when it is in use, a second write changes
// nothing, and writing both gives the same in either order.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "NetInterfaces.h"

#include <cstddef>
#include <cstdint>

namespace {

const char* const kNames[] = {"eth0", "eth1"};

QStringList wordsOf(const QString& line, bool* commented = nullptr)
{
    QString text = line.trimmed();
    const bool hash = text.startsWith(u'#');
    if (hash)
        text = text.mid(1).trimmed();
    if (commented)
        *commented = hash;
    // Split at blanks by hand: a regular expression per line would slow the
    // run down many times under the sanitizers.
    for (QChar& c : text)
        if (c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v')
            c = u' ';
    return text.split(u' ', Qt::SkipEmptyParts);
}

bool bringsUp(const QStringList& words)
{
    return words.value(0) == QLatin1String("auto") || words.value(0) == QLatin1String("allow-auto");
}

bool isOption(const QString& word)
{
    return word == QLatin1String("address") || word == QLatin1String("netmask") || word == QLatin1String("gateway");
}

bool broughtUp(const QStringList& lines, const QString& name)
{
    for (const QString& line : lines) {
        bool commented = false;
        const QStringList words = wordsOf(line, &commented);
        if (!commented && bringsUp(words) && words.indexOf(name, 1) > 0)
            return true;
    }
    return false;
}

// What the lines say about everything but the interface: every line in its
// order, except the lines the interface may write (its own "auto" line, its
// first static stanza line and that stanza's option lines); lines in force
// that bring interfaces up are given as their keyword and the other names.
QStringList aboutOthers(const QStringList& lines, const QString& name)
{
    const QStringList stanza = {QStringLiteral("iface"), name, QStringLiteral("inet"), QStringLiteral("static")};
    QStringList view;
    bool stanzaFound = false;
    bool inStanza = false;
    for (const QString& line : lines) {
        bool commented = false;
        const QStringList words = wordsOf(line, &commented);
        if (!stanzaFound && words == stanza) {
            stanzaFound = inStanza = true;
            continue;
        }
        if (words.value(0) == QLatin1String("auto") || words.value(0) == QLatin1String("iface"))
            inStanza = false;
        if (inStanza && isOption(words.value(0)))
            continue;
        if (bringsUp(words)) {
            QStringList others = words.mid(1);
            const bool named = others.removeAll(name) > 0;
            if (named && others.isEmpty())
                continue;
            if (!commented) {
                view << words[0] + u' ' + others.join(u' ');
                continue;
            }
        }
        view << line;
    }
    return view;
}

TNetIF readBack(const QStringList& lines, const QString& name)
{
    TNetIF netIf;
    netIf.Name = name;
    ReadNetIF(lines, netIf);
    return netIf;
}

void checkOneWrite(const QStringList& original, const TNetIF& netIf)
{
    QStringList lines = original;
    WriteNetIF(lines, netIf);
    FuzzCheck(aboutOthers(lines, netIf.Name) == aboutOthers(original, netIf.Name), "the others are told the same");
    FuzzCheck(readBack(lines, netIf.Name).SameSettings(netIf), "values read back");
    FuzzCheck(broughtUp(lines, netIf.Name) == netIf.Active, "brought up exactly when in use");
    FuzzCheck(lines.size() <= original.size() + 5, "no line added for a value read");
    QStringList twice = lines;
    WriteNetIF(twice, netIf);
    FuzzCheck(twice == lines, "a second write changes nothing");
}

// Both written, eth0 first or eth1 first: the same values and the same
// interfaces brought up; the other lines as they were.
void checkBothOrders(const QStringList& original, const TNetIF (&wanted)[2])
{
    QStringList forward = original;
    QStringList reverse = original;
    WriteNetIF(forward, wanted[0]);
    WriteNetIF(forward, wanted[1]);
    WriteNetIF(reverse, wanted[1]);
    WriteNetIF(reverse, wanted[0]);
    const auto rest = [](const QStringList& lines) {
        return aboutOthers(aboutOthers(lines, QString::fromLatin1(kNames[0])), QString::fromLatin1(kNames[1]));
    };
    FuzzCheck(rest(forward) == rest(original) && rest(reverse) == rest(original), "both written: the rest kept");
    for (const TNetIF& netIf : wanted) {
        FuzzCheck(readBack(forward, netIf.Name).SameSettings(netIf) && readBack(reverse, netIf.Name).SameSettings(netIf),
                  "both written: values read back");
        FuzzCheck(broughtUp(forward, netIf.Name) == netIf.Active && broughtUp(reverse, netIf.Name) == netIf.Active,
                  "both written: brought up exactly when in use");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList original = SplitInterfacesText(Decode1251(QByteArrayView(data, qsizetype(size))));
    TNetIF read[2];
    TNetIF flipped[2];
    for (int i = 0; i < 2; ++i) {
        read[i].Name = QString::fromLatin1(kNames[i]);
        ReadNetIF(original, read[i]);
        flipped[i] = read[i];
        flipped[i].Active = !read[i].Active;
        checkOneWrite(original, read[i]);
        checkOneWrite(original, flipped[i]);
    }
    checkBothOrders(original, read);
    checkBothOrders(original, flipped);
    return 0;
}
