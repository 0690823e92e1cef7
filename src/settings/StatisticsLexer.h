#pragma once

#include "LineStylingLexer.h"

// The highlighter of the plug-in query's statistics: the unit words "байт",
// "Кбайт", "мин" and "сек" in grey, numbers in bold blue.
class TStatisticsLexer final : public TLineStylingLexer
{
public:
    enum TStyle
    {
        Default = 0,
        Unit = 1,
        Number = 2,
    };

    explicit TStatisticsLexer(QObject* parent);

    const char* language() const override;
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    QList<int> StylesOfLine(const QString& line) const override { return LineStyles(line); }

    // The style of each character of one line.
    static QList<int> LineStyles(const QString& line);
};
