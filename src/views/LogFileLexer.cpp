#include "LogFileLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFont>

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

int utf8Length(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x80 ? 1 : u < 0x800 ? 2 : c.isHighSurrogate() ? 4 : c.isLowSurrogate() ? 0 : 3;
}

} // namespace

TLogFileLexer::TLogFileLexer(QObject* parent) : QsciLexerCustom(parent)
{
}

const char* TLogFileLexer::language() const
{
    return "Log";
}

QString TLogFileLexer::description(int style) const
{
    switch (style) {
    case Default:
        return QStringLiteral("Default");
    case KeyWord:
        return QStringLiteral("Key word");
    case Number:
        return QStringLiteral("Number");
    case String:
        return QStringLiteral("String");
    default:
        return {};
    }
}

QColor TLogFileLexer::defaultColor(int style) const
{
    switch (style) {
    case KeyWord:
        return Qt::red;
    case Number:
        return Qt::blue;
    default:
        return Qt::black;
    }
}

QFont TLogFileLexer::defaultFont(int style) const
{
    QFont font = QsciLexerCustom::defaultFont(style);
    font.setBold(style == Number);
    font.setItalic(style == String);
    return font;
}

QList<int> TLogFileLexer::LineStyles(const QString& line)
{
    QList<int> styles(line.size(), Default);
    qsizetype i = 0;
    while (i < line.size()) {
        const QChar c = line[i];
        if (c == u'"') {
            qsizetype end = line.indexOf(u'"', i + 1);
            end = end < 0 ? line.size() : end + 1;
            std::fill(styles.begin() + i, styles.begin() + end, String);
            i = end;
        } else if (isWordChar(c)) {
            qsizetype end = i;
            while (end < line.size() && isWordChar(line[end]))
                ++end;
            const QStringView word = QStringView(line).mid(i, end - i);
            int style = Default;
            if (word.compare(u"RX", Qt::CaseInsensitive) == 0 || word.compare(u"TX", Qt::CaseInsensitive) == 0)
                style = KeyWord;
            else if (c.isDigit())
                style = Number;
            std::fill(styles.begin() + i, styles.begin() + end, style);
            i = end;
        } else {
            ++i;
        }
    }
    return styles;
}

void TLogFileLexer::styleText(int start, int end)
{
    QsciScintilla* scintilla = editor();
    if (!scintilla)
        return;
    // Strings end with their line, so styling restarts at a line's beginning.
    int line = 0;
    int index = 0;
    scintilla->lineIndexFromPosition(start, &line, &index);
    start = int(scintilla->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
    QByteArray bytes(end - start + 1, Qt::Uninitialized);
    scintilla->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, start, end, bytes.data());
    bytes.truncate(end - start);
    const QString text = scintilla->isUtf8() ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    startStyling(start);
    const QStringList lines = text.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QList<int> styles = LineStyles(lines[n]);
        for (qsizetype i = 0; i < lines[n].size(); ++i)
            setStyling(scintilla->isUtf8() ? utf8Length(lines[n][i]) : 1, styles[i]);
        if (n + 1 < lines.size())
            setStyling(1, Default);
    }
}
