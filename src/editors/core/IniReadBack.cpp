#include "IniReadBack.h"

#include <algorithm>

namespace {

bool writtenInQuotes(QStringView value)
{
    return std::any_of(value.begin(), value.end(), [](QChar c) { return c == u' ' || c == u'\t' || c == u';'; });
}

// What a load takes off the ends: inside quotes the control characters and
// blanks, of a bare value also what QString counts as space.
QStringView trimmedOnLoad(QStringView value, bool quoted)
{
    const auto trims = [quoted](QChar c) { return c.unicode() <= 32 || (!quoted && c.isSpace()); };
    while (!value.isEmpty() && trims(value.front()))
        value = value.sliced(1);
    while (!value.isEmpty() && trims(value.back()))
        value.chop(1);
    return value;
}

} // namespace

QString IniValueAsReadBack(QStringView value)
{
    // Each load of a bare value also frees it of one pair of enclosing double
    // quotes (a quoted value cut at a ";" can leave such a pair), and what a
    // load leaves can be written otherwise the next time: the value is taken
    // as it reads back once no further save changes it.
    for (;;) {
        const bool quoted = writtenInQuotes(value);
        const QStringView read = trimmedOnLoad(value, quoted);
        if (!quoted && read.size() >= 2 && read.front() == u'"' && read.back() == u'"')
            value = read.sliced(1, read.size() - 2);
        else if (read.size() != value.size())
            value = read;
        else
            return value.toString();
    }
}
