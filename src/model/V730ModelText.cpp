/*
 * Normalises folders and paths, picks words out of command lines, parses integers and fills name
 * patterns. The routines keep no state and depend on their arguments alone. Those that can refuse
 * an input return false and leave the output parameter as it was, so a caller may preset it.
 */
#include "V730ModelText.h"

#include <algorithm>
#include <limits>

QString EnsureSlashes(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString result = text;
    if (!result.startsWith(u'/'))
        result.prepend(u'/');
    // Tested after the leading slash is in place, so "/" counts as both ends and stays "/", while
    // "cfg" becomes "/cfg/".
    if (!result.endsWith(u'/'))
        result.append(u'/');
    return result;
}

bool StartsWithRest(const QString& text, const QString& prefix, QString& rest)
{
    if (!text.startsWith(prefix))
        return false;
    rest = text.mid(prefix.size());
    return true;
}

QString DeviceToLocalPath(const QString& text)
{
    for (const QString& device : {QStringLiteral("Device\\"), QStringLiteral("Device/")}) {
        QString rest;
        // The last character of the matched prefix is its separator, so "Device\a.ini" gives
        // "Local\a.ini" and the slash form keeps its slash.
        if (StartsWithRest(text, device, rest))
            return QStringLiteral("Local") + device.back() + rest;
    }
    return text;
}

QString NoControllerFolder(const QString& /*text*/)
{
    return {};
}

QString GetTextAfterBar(const QString& text)
{
    const qsizetype bar = text.indexOf(u'|');
    return bar < 0 ? text : text.mid(bar + 1);
}

QString FileNameOfPath(const QString& path)
{
    // The later of the two separators wins, so "a/b\c" gives "c"; a kind that does not occur
    // counts as -1.
    const qsizetype separator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return separator < 0 ? QString() : path.mid(separator + 1);
}

QString BranchOfCommandLine(const QString& commandLine)
{
    // The long switch is tried first wherever it stands. In "--branch  /sync/cfg/1 -v" the search
    // for the word starts at 9, skips the second blank to 10 and stops at the blank at 21.
    for (const QString& option : {QStringLiteral("--branch "), QStringLiteral("-b ")}) {
        const qsizetype at = commandLine.indexOf(option);
        if (at < 0)
            continue;
        qsizetype start = at + option.size();
        while (start < commandLine.size() && commandLine[start] == u' ')
            ++start;
        qsizetype end = commandLine.indexOf(u' ', start);
        if (end < 0)
            end = commandLine.size();
        return commandLine.mid(start, end - start);
    }
    return {};
}

bool TextNamesBranch(const QString& text, const QString& branch)
{
    // A longer number must not end the search: in "/sync/cfg/12 /sync/cfg/1" the first hit for
    // "/sync/cfg/1" is followed by "2", and the second, at the end of the text, matches.
    for (qsizetype at = text.indexOf(branch); at >= 0; at = text.indexOf(branch, at + 1)) {
        const qsizetype end = at + branch.size();
        if (end == text.size() || !text[end].isDigit())
            return true;
    }
    return false;
}

QString StripLeadingZeros(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    while (i < trimmed.size() && trimmed[i] == u'0')
        ++i;
    return trimmed.mid(i);
}

bool TryTextToInt(QStringView text, int& value)
{
    qsizetype i = 0;
    const bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+'))
        i = 1;
    if (i == text.size())
        return false;
    // The negative range reaches one further, to 2147483648. Checking after each digit keeps the
    // magnitude far inside 64 bits, however long the text is.
    const qint64 limit = qint64(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        // Compared by range because QChar::isDigit would also accept the digits of other scripts.
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        if (magnitude > limit)
            return false;
    }
    value = int(negative ? -magnitude : magnitude);
    return true;
}

int TextToIntDef(const QString& text, int defaultValue)
{
    int value = 0;
    return TryTextToInt(text, value) ? value : defaultValue;
}

bool FormatWithArgument(const QString& pattern, char16_t directive, const QString& argument, QString& result)
{
    // Checked first, then written into one allocation: every signal name of
    // a configuration is made here at each reconciliation.
    const QChar lower = QChar(directive).toLower();
    const QStringView text(pattern);
    qsizetype size = text.size();
    bool argumentUsed = false;
    // Stepping by two passes over the character after "%", so the second half of "%%" is not taken
    // for a new directive.
    for (qsizetype at = text.indexOf(u'%'); at >= 0; at = text.indexOf(u'%', at + 2)) {
        const QChar next = at + 1 < text.size() ? text[at + 1] : QChar();
        if (next == u'%') {
            size -= 1;
        } else if (next.toLower() == lower && !argumentUsed) {
            // The two directive characters give way to the argument. "TS%d%%" with "12" goes from
            // 6 to 6 here, then to 5 for the "%%", which fits "TS12%".
            size += argument.size() - 2;
            argumentUsed = true;
        } else {
            return false;
        }
    }
    // The buffer starts uninitialised, so the second pass must write exactly the size counted
    // above; a change to one loop needs the same change in the other.
    QString formatted(size, Qt::Uninitialized);
    QChar* out = formatted.data();
    const auto put = [&out](QStringView part) {
        std::copy(part.begin(), part.end(), out);
        out += part.size();
    };
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(u'%'); at >= 0; at = text.indexOf(u'%', from)) {
        put(text.sliced(from, at - from));
        // Reading one past the "%" stays in range, since the first pass has refused a pattern that
        // ends in a lone "%".
        if (text[at + 1] == u'%')
            *out++ = u'%';
        else
            put(argument);
        from = at + 2;
    }
    put(text.sliced(from));
    result = formatted;
    return true;
}

QString PrintableText(const QString& text)
{
    QString shown = text;
    for (QChar& c : shown) {
        if (c.unicode() < 0x20)
            c = u'?';
    }
    return shown;
}
