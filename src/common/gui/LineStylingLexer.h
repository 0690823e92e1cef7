#pragma once

#include <Qsci/qscilexercustom.h>

#include <QList>
#include <QString>

// A highlighter whose styles are decided one line at a time: styling always
// restarts at the beginning of the line the editor asks about, so a construct
// that ends with its line (a quoted string) is never cut in half.
class TLineStylingLexer : public QsciLexerCustom
{
public:
    using QsciLexerCustom::QsciLexerCustom;

    void styleText(int start, int end) final;

    // The style of each character of one line; line breaks take style 0.
    virtual QList<int> StylesOfLine(const QString& line) const = 0;
};
