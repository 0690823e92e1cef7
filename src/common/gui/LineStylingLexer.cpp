/*
 * Turns the character styles of StylesOfLine into the byte runs that Scintilla expects. The range
 * is widened back to a line start, read as bytes, decoded and split, then styled in order from
 * that start, so every byte must be accounted for.
 */
#include "LineStylingLexer.h"

#include <Qsci/qsciscintilla.h>

namespace {

// Scintilla styles bytes: a character of a UTF-8 document takes as many
// styling positions as its encoding has bytes (a surrogate pair counts once).
int utf8Length(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x80 ? 1 : u < 0x800 ? 2 : c.isHighSurrogate() ? 4 : c.isLowSurrogate() ? 0 : 3;
}

} // namespace

void TLineStylingLexer::styleText(int start, int end)
{
    QsciScintilla* scintilla = editor();
    if (!scintilla)
        return;
    int line = 0;
    int index = 0;
    scintilla->lineIndexFromPosition(start, &line, &index);
    start = int(scintilla->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
    // One byte more for the closing NUL: 10 to 15 needs 6 bytes, cut to 5 below.
    QByteArray bytes(end - start + 1, Qt::Uninitialized);
    scintilla->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, start, end, bytes.data());
    bytes.truncate(end - start);
    const bool utf8 = scintilla->isUtf8();
    const QString text = utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    startStyling(start);
    const QStringList lines = text.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QList<int> styles = StylesOfLine(lines[n]);
        // StylesOfLine must return at least one style for each UTF-16 unit of the line.
        for (qsizetype i = 0; i < lines[n].size(); ++i)
            setStyling(utf8 ? utf8Length(lines[n][i]) : 1, styles[i]);
        if (n + 1 < lines.size())
            setStyling(1, 0);
    }
}
