#include "LineStylingLexer.h"

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

namespace {

// Digits take style 1, everything else style 0.
class TDigitLexer final : public TLineStylingLexer
{
public:
    using TLineStylingLexer::TLineStylingLexer;
    const char* language() const override { return "Digits"; }
    QString description(int style) const override { return style <= 1 ? QStringLiteral("s") : QString(); }
    QList<int> StylesOfLine(const QString& line) const override
    {
        QList<int> styles;
        for (QChar c : line)
            styles << (c.isDigit() ? 1 : 0);
        return styles;
    }
};

// The style Scintilla holds at each byte of the document.
QList<int> ByteStyles(QsciScintilla& editor)
{
    QList<int> styles;
    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    for (long i = 0; i < length; ++i)
        styles << int(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(i)));
    return styles;
}

} // namespace

// Styles are set per byte: a character outside ASCII must cover all of its
// bytes, or every style after it on the line lands one byte early.
TEST(LineStylingLexer, EachCharacterStylesAllOfItsBytes)
{
    struct Case
    {
        const char* name;
        QString text;
        QList<int> bytes;
    };
    const Case cases[] = {
        {"ascii", "a1\n2b", {0, 1, 0, 1, 0}},
        {"cyrillic before a digit", "ж5", {0, 0, 1}},
        {"three-byte sign", u"€7"_qs, {0, 0, 0, 1}},
        {"surrogate pair", QString::fromUtf8("\xF0\x9F\x98\x80" "9"), {0, 0, 0, 0, 1}},
        {"lines after a wide one", "я\n8", {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QsciScintilla editor;
        editor.setUtf8(true);
        auto* lexer = new TDigitLexer(&editor);
        editor.setLexer(lexer);
        editor.setText(c.text);
        lexer->styleText(0, int(editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)));
        EXPECT_EQ(ByteStyles(editor), c.bytes);
    }
}
