#include "StatisticsLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFont>

namespace {

int utf8Length(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x80 ? 1 : u < 0x800 ? 2 : c.isHighSurrogate() ? 4 : c.isLowSurrogate() ? 0 : 3;
}

bool isUnit(QStringView word)
{
    for (const char16_t* unit : {u"байт", u"Кбайт", u"мин", u"сек"})
        if (word == QStringView(unit))
            return true;
    return false;
}

} // namespace

TStatisticsLexer::TStatisticsLexer(QObject* parent) : QsciLexerCustom(parent) {}

const char* TStatisticsLexer::language() const
{
    return "Statistics";
}

QString TStatisticsLexer::description(int style) const
{
    switch (style) {
    case Default:
        return QStringLiteral("Default");
    case Unit:
        return QStringLiteral("Unit");
    case Number:
        return QStringLiteral("Number");
    default:
        return {};
    }
}

QColor TStatisticsLexer::defaultColor(int style) const
{
    switch (style) {
    case Unit:
        return Qt::gray;
    case Number:
        return Qt::blue;
    default:
        return Qt::black;
    }
}

QFont TStatisticsLexer::defaultFont(int style) const
{
    QFont font = QsciLexerCustom::defaultFont(style);
    font.setBold(style == Number);
    return font;
}

QList<int> TStatisticsLexer::LineStyles(const QString& line)
{
    QList<int> styles(line.size(), Default);
    qsizetype i = 0;
    while (i < line.size()) {
        if (!line[i].isLetterOrNumber()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < line.size() && line[end].isLetterOrNumber())
            ++end;
        const QStringView word = QStringView(line).mid(i, end - i);
        const int style = line[i].isDigit() ? Number : isUnit(word) ? Unit : Default;
        std::fill(styles.begin() + i, styles.begin() + end, style);
        i = end;
    }
    return styles;
}

void TStatisticsLexer::styleText(int start, int end)
{
    QsciScintilla* scintilla = editor();
    if (!scintilla)
        return;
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
