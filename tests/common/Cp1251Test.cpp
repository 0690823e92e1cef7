#include "Cp1251.h"

#include <gtest/gtest.h>

TEST(Cp1251, EveryByteRoundTrips)
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString text = Decode1251(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(Encode1251(text), all);
    // The UTF-8 a reader hands on carries the same characters, 0x98 too.
    QByteArray utf8;
    for (int i = 0; i < 256; ++i)
        utf8 += Utf8Of1251Byte(static_cast<unsigned char>(i));
    EXPECT_EQ(QString::fromUtf8(utf8), text);
}

TEST(Cp1251, KnownLetters)
{
    struct Case
    {
        unsigned char byte;
        char16_t unicode;
    } cases[] = {{0xC0, u'А'}, {0xFF, u'я'}, {0xA8, u'Ё'}, {0xB8, u'ё'}, {0xB9, u'№'}, {0x95, u'\u2022'}, {0x41, u'A'}};
    for (const auto& c : cases) {
        const char b = char(c.byte);
        EXPECT_EQ(Decode1251(QByteArrayView(&b, 1)), QString(QChar(c.unicode))) << int(c.byte);
        EXPECT_EQ(Encode1251Char(QChar(c.unicode)), b) << int(c.byte);
    }
}

TEST(Cp1251, CharacterWithoutByteBecomesQuestionMark)
{
    // "€" has a byte (0x88); the smiley, the CJK letter and the emoji (a
    // surrogate pair) have none and become one "?" each.
    EXPECT_EQ(Encode1251(QString::fromUtf8("a€☺中b😀c")), QByteArray("a\x88??b?c"));
}
