#include "IniReadBack.h"

#include <algorithm>

QString IniValueAsReadBack(QStringView value)
{
    const bool quoted =
        std::any_of(value.begin(), value.end(), [](QChar c) { return c == u' ' || c == u'\t' || c == u';'; });
    if (quoted)
        return value.toString();
    // Each load of a bare value also frees it of one pair of enclosing double
    // quotes (a quoted value cut at a ";" can leave such a pair): the value is
    // taken as it reads back once no further save changes it.
    const auto blank = [](QChar c) { return c.unicode() <= 32 || c.isSpace(); };
    for (;;) {
        while (!value.isEmpty() && blank(value.front()))
            value = value.sliced(1);
        while (!value.isEmpty() && blank(value.back()))
            value.chop(1);
        if (value.size() < 2 || value.front() != u'"' || value.back() != u'"')
            return value.toString();
        value = value.sliced(1, value.size() - 2);
    }
}
