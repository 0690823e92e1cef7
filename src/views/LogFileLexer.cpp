/*
 * Colours log text line by line. LineStyles() cuts a line into quoted strings, words and the rest,
 * and gives each character a style number, which the colour and font methods turn into a look. No
 * state passes from one line to the next.
 */
#include "LogFileLexer.h"

#include <QColor>
#include <QFont>

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

TLogFileLexer::TLogFileLexer(QObject* parent) : TLineStylingLexer(parent)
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
    QFont font = TLineStylingLexer::defaultFont(style);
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
            // The string includes both quotes. Without a closing quote it runs to the end of the
            // line.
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
            // The key words must match the whole word, in either case. For numbers the first
            // character decides: "12ms" and "0x1F" are coloured whole, "A5" isn't, and "1.5"
            // becomes two numbers around a plain point.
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
