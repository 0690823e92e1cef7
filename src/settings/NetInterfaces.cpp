#include "NetInterfaces.h"

#include <QRegularExpression>

namespace {

const QString kAuto = QStringLiteral("auto");
const QString kAllowAuto = QStringLiteral("allow-auto");
const QString kIface = QStringLiteral("iface");
const char* const kOptions[] = {"address", "netmask", "gateway"};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v';
}

// From i on: past the blanks, past the word.
qsizetype skipBlanks(QStringView text, qsizetype i)
{
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return i;
}

qsizetype skipWord(QStringView text, qsizetype i)
{
    while (i < text.size() && !isBlank(text[i]))
        ++i;
    return i;
}

// A line taken apart: whether it is commented, and its words after the "#".
struct TLine
{
    bool Commented = false;
    QStringList Words;
};

TLine parse(const QString& line)
{
    TLine parsed;
    QString text = line.trimmed();
    if (text.startsWith(u'#')) {
        parsed.Commented = true;
        text = text.mid(1).trimmed();
    }
    for (qsizetype i = skipBlanks(text, 0); i < text.size();) {
        const qsizetype end = skipWord(text, i);
        parsed.Words << text.mid(i, end - i);
        i = skipBlanks(text, end);
    }
    return parsed;
}

// The interface's own "auto" line: "auto" and its name
// alone, in force or commented.
bool isOwnAutoLine(const TLine& line, const QString& name)
{
    return line.Words.size() == 2 && line.Words[0] == kAuto && line.Words[1] == name;
}

// A line in force that brings the interface up at boot: "auto" or its
// synonym "allow-auto" naming it anywhere among the names that follow.
bool namesInForce(const TLine& line, const QString& name)
{
    return !line.Commented && !line.Words.isEmpty() && (line.Words[0] == kAuto || line.Words[0] == kAllowAuto) &&
           line.Words.indexOf(name, 1) > 0;
}

bool isStanzaLine(const TLine& line, const QString& name)
{
    return line.Words.size() == 4 && line.Words[0] == kIface && line.Words[1] == name &&
           line.Words[2] == QLatin1String("inet") && line.Words[3] == QLatin1String("static");
}

bool endsStanza(const TLine& line)
{
    return !line.Words.isEmpty() && (line.Words[0] == kAuto || line.Words[0] == kIface);
}

int findLine(const QStringList& lines, const QString& name, bool (*matches)(const TLine&, const QString&))
{
    for (int i = 0; i < lines.size(); ++i)
        if (matches(parse(lines[i]), name))
            return i;
    return -1;
}

// The option's line in the stanza that begins at the line stanza: with
// inForceFirst the first line in force, else the first commented one;
// without it the first line of either kind. -1 when there is none.
int findOption(const QStringList& lines, int stanza, const QString& option, bool inForceFirst)
{
    int commented = -1;
    for (int i = stanza + 1; i < lines.size(); ++i) {
        const TLine line = parse(lines[i]);
        if (endsStanza(line))
            break;
        if (line.Words.isEmpty() || line.Words[0] != option)
            continue;
        if (!line.Commented || !inForceFirst)
            return i;
        if (commented < 0)
            commented = i;
    }
    return commented;
}

// A second option line in force would win over the one just written, on
// the controller and at the next reading.
void commentDuplicates(QStringList& lines, int stanza, int written, const QString& option)
{
    for (int i = stanza + 1; i < lines.size(); ++i) {
        const TLine line = parse(lines[i]);
        if (endsStanza(line))
            break;
        if (i != written && !line.Commented && !line.Words.isEmpty() && line.Words[0] == option)
            lines[i] = u'#' + lines[i];
    }
}

QString* valueOf(TNetIF& netIf, int option)
{
    switch (option) {
    case 0:
        return &netIf.Address;
    case 1:
        return &netIf.Netmask;
    default:
        return &netIf.Gateway;
    }
}

QString commentedIf(bool commented, const QString& line)
{
    return commented ? u'#' + line : line;
}

// A structural line in force or commented; a commented one keeps its "#".
void setStructuralLine(QStringList& lines, int index, const QString& line, bool active)
{
    if (index < 0)
        lines.append(commentedIf(!active, line));
    else if (active)
        lines[index] = line;
    else if (!lines[index].trimmed().startsWith(u'#'))
        lines[index] = u'#' + lines[index];
}

// The line without the name among its names, every other word and the blanks
// before it kept. Words as parse() takes them: the text between the leading
// and trailing white space, split at blanks.
QString withoutName(const QString& line, const QString& name)
{
    const QStringView text(line);
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].isSpace())
        ++begin;
    while (end > begin && text[end - 1].isSpace())
        --end;
    const QStringView words = text.first(end);
    QString result = text.first(begin).toString();
    for (qsizetype gap = begin; gap < end;) {
        const qsizetype word = skipBlanks(words, gap);
        const qsizetype next = skipWord(words, word);
        if (gap == begin || words.sliced(word, next - word) != name)
            result += words.sliced(gap, next - gap);
        gap = next;
    }
    return result += text.sliced(end);
}

// Other interfaces may share an "auto" line with this one: only its own name
// ever changes there, so that every other name keeps being brought up (or not)
// whatever is written and in whichever order. The interface's own line
// "auto <name>" is the one switched in place or appended.
void setAutoLine(QStringList& lines, const QString& name, bool active)
{
    const int own = findLine(lines, name, isOwnAutoLine);
    if (active) {
        // Brought up by another line already: a second one would name it twice.
        if ((own >= 0 && !parse(lines[own]).Commented) || findLine(lines, name, namesInForce) < 0)
            setStructuralLine(lines, own, kAuto + u' ' + name, true);
        return;
    }
    for (QString& line : lines) {
        if (!namesInForce(parse(line), name))
            continue;
        const QString rest = withoutName(line, name);
        line = parse(rest).Words.size() > 1 ? rest : u'#' + line;
    }
    if (own < 0)
        lines.append(u'#' + kAuto + u' ' + name);
}

} // namespace

QStringList SplitInterfacesText(const QString& text)
{
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

QString JoinInterfacesLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + u'\n';
    return text;
}

void ReadNetIF(const QStringList& lines, TNetIF& netIf)
{
    netIf.Active = false;
    netIf.Address.clear();
    netIf.Netmask.clear();
    netIf.Gateway.clear();
    const int stanza = findLine(lines, netIf.Name, isStanzaLine);
    if (stanza < 0)
        return;
    netIf.Active = !parse(lines[stanza]).Commented;
    for (int option = 0; option < 3; ++option) {
        const int index = findOption(lines, stanza, QString::fromLatin1(kOptions[option]), true);
        if (index < 0)
            continue;
        const TLine line = parse(lines[index]);
        if (line.Commented && netIf.Active)
            continue;
        // Words end at blanks, the line at any white space: a value with white
        // space of another kind at its end would not read back as written.
        *valueOf(netIf, option) = line.Words.value(1).trimmed();
    }
}

void WriteNetIF(QStringList& lines, const TNetIF& netIf)
{
    setAutoLine(lines, netIf.Name, netIf.Active);
    setStructuralLine(lines, findLine(lines, netIf.Name, isStanzaLine),
                      kIface + u' ' + netIf.Name + QStringLiteral(" inet static"), netIf.Active);
    const int stanza = findLine(lines, netIf.Name, isStanzaLine);
    TNetIF values = netIf;
    for (int option = 0; option < 3; ++option) {
        const QString name = QString::fromLatin1(kOptions[option]);
        const QString& value = *valueOf(values, option);
        const QString line = commentedIf(!netIf.Active || value.isEmpty(), u'\t' + name + u' ' + value);
        // The first line of the option takes the value, and no other stays
        // in force: the next reading finds the value there again, and the
        // next writing the same line.
        int index = findOption(lines, stanza, name, false);
        if (index < 0) {
            index = stanza + 1;
            lines.insert(index, line);
        } else {
            lines[index] = line;
        }
        commentDuplicates(lines, stanza, index, name);
    }
}

QString MacFromAddressFile(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).value(0);
}

bool IsDottedQuad(const QString& text)
{
    // Anchored as a whole: "$" alone would let a final line feed through.
    static const QRegularExpression quad(QRegularExpression::anchoredPattern(
        QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])(\\.(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])){3}")));
    return quad.match(text).hasMatch();
}
