#include "StatisticsLexer.h"

#include <QColor>
#include <QFont>

namespace {

bool isUnit(QStringView word)
{
    for (const char16_t* unit : {u"байт", u"Кбайт", u"мин", u"сек"})
        if (word == QStringView(unit))
            return true;
    return false;
}

} // namespace

TStatisticsLexer::TStatisticsLexer(QObject* parent) : TLineStylingLexer(parent) {}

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
    QFont font = TLineStylingLexer::defaultFont(style);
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
