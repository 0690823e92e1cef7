#pragma once

#include "LineStylingLexer.h"

// The highlighter of ".log" files: the key words "RX" and "TX" in red,
// numbers in bold blue, double-quoted strings in italics; words are made of
// digits, letters (Latin and Cyrillic) and "_".
class TLogFileLexer final : public TLineStylingLexer
{
public:
    enum TStyle
    {
        Default = 0,
        KeyWord = 1,
        Number = 2,
        String = 3,
    };

    explicit TLogFileLexer(QObject* parent);

    const char* language() const override;
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    QList<int> StylesOfLine(const QString& line) const override { return LineStyles(line); }

    // The style of each character of one line.
    static QList<int> LineStyles(const QString& line);
};
