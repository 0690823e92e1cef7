#pragma once

#include <QStringView>

// Calls fn with each line of the text, a view into it. Line breaks are CR LF,
// LF or CR; a break at the end of the text makes no empty last line, and the
// empty text has no line.
template <class Fn>
void ForEachLine(QStringView text, const Fn& fn)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        while (i < n && text[i] != u'\r' && text[i] != u'\n')
            ++i;
        fn(text.sliced(start, i - start));
        if (i < n && text[i] == u'\r')
            ++i;
        if (i < n && text[i] == u'\n')
            ++i;
    }
}
