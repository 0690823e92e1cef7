#include "IniReadBack.h"

#include <algorithm>

QString IniValueAsReadBack(QStringView value)
{
    const bool quoted =
        std::any_of(value.begin(), value.end(), [](QChar c) { return c == u' ' || c == u'\t' || c == u';'; });
    if (!quoted) {
        const auto blank = [](QChar c) { return c.unicode() <= 32 || c.isSpace(); };
        while (!value.isEmpty() && blank(value.front()))
            value = value.sliced(1);
        while (!value.isEmpty() && blank(value.back()))
            value.chop(1);
    }
    return value.toString();
}
