/*
 * Compares the Base64 encoders with the coreutils base64 tool, run on the same bytes, and with a
 * few results written out by hand. One shared input list feeds both the unbroken and the
 * line-broken comparison. The text check fixes which single-byte encoding is applied before
 * Base64.
 */
#include "Base64.h"

#include "QtTestPrinters.h"
#include "TestFiles.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

namespace {

QList<QByteArray> inputs()
{
    // Lengths 0 to 3 give each padding case, and 59, 60, 61 and 120 lie around the 60-byte line
    // boundary.
    return {QByteArray(), "a", "ab", "abc", PatternBytes(59), PatternBytes(60), PatternBytes(61), PatternBytes(120), PatternBytes(1000),
            "\xCF\xE0\xF0\xEE\xEB\xFC"};
}

} // namespace

TEST(Base64, UnbrokenAgreesWithCoreutils)
{
    for (const QByteArray& input : inputs())
        EXPECT_EQ(Base64EncodeBytes(input, false).toLatin1(), RunTool("base64", {"-w", "0"}, input)) << input.size();
    EXPECT_EQ(Base64EncodeText("abc", false), "YWJj");
    EXPECT_EQ(Base64EncodeText("a", false), "YQ==");
    EXPECT_EQ(Base64EncodeText("ab", false), "YWI=");
}

TEST(Base64, BrokenIntoLinesOf60InputBytes)
{
    // 60 input bytes are exactly 80 characters, so the lines fall where
    // base64 -w 80 breaks them; only the line ending differs.
    for (const QByteArray& input : inputs()) {
        QByteArray expected = RunTool("base64", {"-w", "80"}, input);
        expected.replace("\n", "\r\n");
        EXPECT_EQ(Base64EncodeBytes(input, true).toLatin1(), expected) << input.size();
    }
    const QString text = Base64EncodeBytes(PatternBytes(61), true);
    // 61 bytes make a full line and one byte over, which encodes to 4 characters with padding. The
    // text ends in a line break, so the split yields an empty third piece.
    const QStringList lines = text.split("\r\n");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].size(), 80);
    EXPECT_EQ(lines[1].size(), 4);
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(Base64EncodeBytes(QByteArray(), true), "");
}

TEST(Base64, TextIsEncodedAsWindows1251)
{
    EXPECT_EQ(Base64EncodeText(QString::fromUtf8("Пароль"), false).toLatin1(),
              RunTool("base64", {"-w", "0"}, "\xCF\xE0\xF0\xEE\xEB\xFC"));
}
