#pragma once

#include <QStringView>

#include <algorithm>

// Calls fn with each line of the text, a view into it. Line breaks are CR LF,
// LF or CR; a break at the end of the text makes no empty last line, and the
// empty text has no line.
template <class Fn>
void ForEachLine(QStringView text, const Fn& fn)
{
    // The next CR and the next LF are each found by the vectorised search and
    // kept until the walk passes them, so every character is searched once
    // for each and a text without one of them is not searched again per line.
    const qsizetype n = text.size();
    const auto next = [&](char16_t c, qsizetype from) {
        const qsizetype at = text.indexOf(QChar(c), from);
        return at < 0 ? n : at;
    };
    qsizetype cr = -1;
    qsizetype lf = -1;
    qsizetype i = 0;
    while (i < n) {
        if (cr < i)
            cr = next(u'\r', i);
        if (lf < i)
            lf = next(u'\n', i);
        const qsizetype end = std::min(cr, lf);
        fn(text.sliced(i, end - i));
        i = end;
        if (i < n && text[i] == u'\r')
            ++i;
        if (i < n && text[i] == u'\n')
            ++i;
    }
}
