/*
 * Pins down the text helpers by example: token readers, fixed-width and hex formatting, Russian
 * plurals, transliteration and number parsing. The token readers share one pattern: the caller
 * owns pos or the stream, passes it back unchanged, and each call carries on where the previous
 * one stopped. The number parsers differ in how they report bad text: by a default, by false or by
 * an exception. Larger sets of cases sit in tables, with the input streamed into the failure
 * message.
 */
#include "OtherUtils.h"
#include "V730Exception.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Collects tokens until pos passes the end of the text. The loop ends only because each
// ExtractNextToken call moves pos forward.
std::vector<QString> allNextTokens(const QString& text, QChar delim, bool keepEmpty)
{
    std::vector<QString> out;
    int pos = 1;
    while (pos <= text.size())
        out.push_back(ExtractNextToken(text, delim, pos, keepEmpty));
    return out;
}

} // namespace

TEST(OtherUtils, ExtractNextToken)
{
    // Positions count from 1. After "a" pos is 3, just past the first delimiter; the empty token
    // there is skipped, and after "b" pos is 5, one past the end. A further call returns an empty
    // text and leaves pos alone.
    int pos = 1;
    EXPECT_EQ(ExtractNextToken("a;;b", u';', pos, false), "a");
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(ExtractNextToken("a;;b", u';', pos, false), "b");
    EXPECT_EQ(pos, 5);
    EXPECT_EQ(ExtractNextToken("a;;b", u';', pos, false), "");
    EXPECT_EQ(pos, 5);

    EXPECT_EQ(allNextTokens("a;;b", u';', true), (std::vector<QString> {"a", "", "b"}));
    EXPECT_EQ(allNextTokens(";;a;", u';', false), (std::vector<QString> {"a"}));
    // A trailing delimiter leaves no token after it, even with keepEmpty.
    EXPECT_EQ(allNextTokens("a;", u';', true), (std::vector<QString> {"a"}));
}

TEST(OtherUtils, ExtractPrevToken)
{
    const QString date = "1.2.2024";
    // Reading backwards starts with pos on the last character, 8 here, and 0 means that nothing is
    // left.
    int pos = int(date.size());
    EXPECT_EQ(ExtractPrevToken(date, u'.', pos, false), "2024");
    EXPECT_EQ(ExtractPrevToken(date, u'.', pos, false), "2");
    EXPECT_EQ(ExtractPrevToken(date, u'.', pos, false), "1");
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(ExtractPrevToken(date, u'.', pos, false), "");
    EXPECT_EQ(pos, 0);

    pos = 4;
    EXPECT_EQ(ExtractPrevToken("a..b", u'.', pos, false), "b");
    EXPECT_EQ(ExtractPrevToken("a..b", u'.', pos, false), "a");
    // With keepEmpty the gap between the two dots is a token of its own, where the calls above
    // went straight on to "a".
    pos = 4;
    EXPECT_EQ(ExtractPrevToken("a..b", u'.', pos, true), "b");
    EXPECT_EQ(ExtractPrevToken("a..b", u'.', pos, true), "");
}

TEST(OtherUtils, ExtractNextWord)
{
    QString word;
    // Here pos counts from 0. It ends up past the delimiters after the word as well: two blanks,
    // "ab", the comma and a blank make 6, the index of "c".
    int pos = 0;
    EXPECT_TRUE(ExtractNextWord("  ab, cd", " ,", pos, word));
    EXPECT_EQ(word, "ab");
    EXPECT_EQ(pos, 6);
    EXPECT_TRUE(ExtractNextWord("  ab, cd", " ,", pos, word));
    EXPECT_EQ(word, "cd");
    EXPECT_FALSE(ExtractNextWord("  ab, cd", " ,", pos, word));
}

TEST(OtherUtils, ReadStreamToken)
{
    // A run of blanks, tabs and line ends separates tokens as one gap. The byte 0xC0 is the
    // Cyrillic capital A in Windows-1251, so the stream is decoded from that code page and not
    // from UTF-8.
    QByteArray data("  one\t\r\ntwo\xC0 ");
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    EXPECT_EQ(ReadStreamToken(buf), "one");
    EXPECT_EQ(ReadStreamToken(buf), QString::fromUtf8("twoА"));
    EXPECT_EQ(ReadStreamToken(buf), "");
}

TEST(OtherUtils, StrToFixedBuffer)
{
    // Short text is padded on the left and long text keeps its last four characters. Reversal
    // comes before the cut: "abcdef" becomes "fedcba", whose last four are "dcba"; cutting first
    // would give "fedc".
    const struct
    {
        const char* text;
        bool reverse;
        const char* expected;
    } cases[] = {
        {"ab", false, "..ab"},
        {"ab", true, "..ba"},
        {"abcdef", false, "cdef"},
        {"abcdef", true, "dcba"},
        {"", false, "...."},
    };
    for (const auto& c : cases) {
        char buf[4];
        StrToFixedBuffer(c.text, buf, 4, c.reverse, '.');
        // The buffer is filled to its full width with no terminating zero, so the length has to be
        // given.
        EXPECT_EQ(std::string(buf, 4), c.expected) << c.text << c.reverse;
    }
}

TEST(OtherUtils, SmallTextRoutines)
{
    const unsigned char bytes[] = {0x0A, 0xFF};
    EXPECT_EQ(BytesToHex(bytes, 2, u' '), "0A FF");
    // A zero character as separator means no separator, not a zero byte between the pairs.
    EXPECT_EQ(BytesToHex(bytes, 2, QChar(0)), "0AFF");
    EXPECT_EQ(BytesToHex(bytes, 0, u' '), "");
    EXPECT_EQ(IntToHexNoLeadingZeros(255), "FF");
    EXPECT_EQ(IntToHexNoLeadingZeros(0), "0");
    // A negative number is shown as its 32-bit two's complement pattern.
    EXPECT_EQ(IntToHexNoLeadingZeros(-1), "FFFFFFFF");
    EXPECT_EQ(TrimLeadingZeros("000120"), "120");
    // The last zero stays, so a zero value does not turn into an empty text.
    EXPECT_EQ(TrimLeadingZeros("000"), "0");
    EXPECT_EQ(TrimBlank(" \t a b \r\n"), "a b");
    // Text made up of blanks alone comes back unchanged, not empty.
    EXPECT_EQ(TrimBlank(" \t "), " \t ");
    // Only the first comma is replaced.
    EXPECT_EQ(CommaToDot("1,5,6"), "1.5,6");
    EXPECT_EQ(ReplaceChar("a\\b\\c", u'\\', u'/'), "a/b/c");
    EXPECT_TRUE(SameTextLen(QString::fromUtf8("Привет"), QString::fromUtf8("пРИВЕТ")));
    EXPECT_FALSE(SameTextLen("abc", "abcd"));
    EXPECT_EQ(RemovePrefixText("DEV$12", "dev$"), "12");
    EXPECT_EQ(RemovePrefixText("x12", "dev$"), "x12");
    EXPECT_EQ(BoolToDigitText(true), "1");
    EXPECT_EQ(BoolToDigitText(false), "0");
}

TEST(OtherUtils, ElementCountText)
{
    // The word form follows the last two digits: 21 and 101 go with 1, 22 and 124 with 2, while
    // 11, 12, 111 and 112 take the form used for 5. A negative count gives the bare number without
    // a word.
    const struct
    {
        int n;
        const char* text;
    } cases[] = {{0, "0 элементов"},    {1, "1 элемент"},       {2, "2 элемента"},     {3, "3 элемента"},
                 {5, "5 элементов"},    {11, "11 элементов"},   {12, "12 элементов"},  {20, "20 элементов"},
                 {21, "21 элемент"},    {22, "22 элемента"},    {25, "25 элементов"},  {101, "101 элемент"},
                 {111, "111 элементов"}, {112, "112 элементов"}, {124, "124 элемента"}, {-3, "-3"}};
    for (const auto& c : cases)
        EXPECT_EQ(ElementCountText(c.n), QString::fromUtf8(c.text)) << c.n;
}

TEST(OtherUtils, TransliterateToLatin)
{
    // A capital that maps to several Latin letters has only the first of them in upper case, even
    // inside an all-capital word, as in "TsAP". The hard sign becomes an apostrophe, and Latin
    // letters and digits pass through.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {{"Щука", "Shchuka"},
                 {"Жёлтый ёж", "Zhyoltyy yozh"},
                 {"Объект №5", "Ob'ekt #5"},
                 {"Съезд", "S'ezd"},
                 {"ЦАП-1 Юг", "TsAP-1 Yug"},
                 {"latin 123", "latin 123"}};
    for (const auto& c : cases)
        EXPECT_EQ(TransliterateToLatin(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

TEST(OtherUtils, FloatParsingAcceptsEitherSeparator)
{
    // Leading blanks are accepted but trailing ones are not, nor are a second separator, digit
    // grouping, overflow, NAN or digits outside ASCII.
    const struct
    {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},       {"1,5", true, 1.5},     {"  -2.25", true, -2.25}, {"+3", true, 3},
        {"1e3", true, 1000},      {"1,5E-2", true, 0.015}, {".5", true, 0.5},       {"5.", true, 5},
        {"1 500,5", false, 0},    {"", false, 0},         {"1.5 ", false, 0},       {"1.5.3", false, 0},
        {"1,5.3", false, 0},      {"abc", false, 0},      {"1e", false, 0},         {"-", false, 0},
        {"1e999", false, 0},      {"NAN", false, 0},      {"٣", false, 0},
    };
    for (const auto& c : cases) {
        // The default -77 equals none of the values in the table, so a refused text cannot be
        // mistaken for a parsed one.
        const double v = StrToFloatDefAnySeparator(QString::fromUtf8(c.text), -77);
        EXPECT_DOUBLE_EQ(v, c.ok ? c.value : -77) << c.text;
        EXPECT_DOUBLE_EQ(TextToFloatDef(QString::fromUtf8(c.text), -77), v) << c.text;
    }
}

TEST(OtherUtils, TryExtractFloat)
{
    double v = -1;
    EXPECT_TRUE(TryExtractFloat(QString::fromUtf8("12,5 кВт"), v));
    EXPECT_DOUBLE_EQ(v, 12.5);
    EXPECT_FALSE(TryExtractFloat(QString::fromUtf8("нет"), v));
    // A failed search sets v to 0 and does not keep the 12.5 from the call before.
    EXPECT_EQ(v, 0);
    // Text before and after the number is ignored, and the minus sign belongs to the number.
    EXPECT_DOUBLE_EQ(ExtractFloatDef("t=-3.5C", 9), -3.5);
    EXPECT_DOUBLE_EQ(ExtractFloatDef("none", 9), 9);
}

TEST(OtherUtils, StrToFloatLocalIsStrict)
{
    EXPECT_DOUBLE_EQ(StrToFloatLocal("1,5"), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloatLocal("1.5"), 1.5);
    EXPECT_THROW(StrToFloatLocal("1,5x"), EConvertError);
    EXPECT_THROW(StrToFloatLocal(""), EConvertError);
}
