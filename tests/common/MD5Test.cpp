/*
 * Compares the MD5 functions for buffers, strings, streams and files with the system's md5sum
 * tool. Digests are compared as uppercase hex without separators. Input that cannot be read yields
 * a value-initialised digest instead of an exception.
 */
#include "MD5.h"

#include "QtTestPrinters.h"
#include "TestFiles.h"
#include "ToolProcess.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// "Пароль №1" in Windows-1251.
const QByteArray kCyrillic1251("\xCF\xE0\xF0\xEE\xEB\xFC \xB9\x31");

// MD5 works on blocks of 64 bytes and appends at least nine bytes of padding and length. The empty
// input tests padding alone, and 61 bytes leave too little room, so the padding spills into a
// second block.
QList<QByteArray> inputs()
{
    return {QByteArray(), "a", "abc", "The quick brown fox jumps over the lazy dog", "0123456789ABCDEF",
            PatternBytes(61), kCyrillic1251, PatternBytes(256), PatternBytes(10000)};
}

// The tool prints 32 lowercase hex digits followed by the input's name, hence the cut and the
// change of case.
QByteArray md5sumHex(const QByteArray& bytes)
{
    return RunTool("md5sum", {"-"}, bytes).left(32).toUpper();
}

} // namespace

TEST(MD5, AgreesWithMd5sum)
{
    for (const QByteArray& input : inputs()) {
        const TMD5Digest d = Md5OfBuffer(input.constData(), input.size());
        EXPECT_EQ(Md5DigestToHex(d, "").toLatin1(), md5sumHex(input)) << input.size();
    }
}

TEST(MD5, StringIsDigestedAsWindows1251)
{
    EXPECT_EQ(Md5DigestToHex(Md5OfString(QString::fromUtf8("Пароль №1")), "").toLatin1(), md5sumHex(kCyrillic1251));
    EXPECT_EQ(Md5OfString(""), Md5OfBuffer("", 0));
}

TEST(MD5, DigestToHex)
{
    const TMD5Digest empty = Md5OfString("");
    // The separator goes between the four groups of eight digits, not at the ends.
    EXPECT_EQ(Md5DigestToHex(empty, "-"), "D41D8CD9-8F00B204-E9800998-ECF8427E");
    EXPECT_EQ(Md5DigestToHex(empty, ""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(Md5DigestToHex(empty, " : "), "D41D8CD9 : 8F00B204 : E9800998 : ECF8427E");
}

TEST(MD5, StreamFromItsStartWithPositionKept)
{
    QByteArray data = PatternBytes(10000);
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // Starts in the middle, to show that the digest still covers the whole stream and that the
    // position is put back.
    ASSERT_TRUE(buffer.seek(5000));
    EXPECT_EQ(Md5DigestToHex(Md5OfStream(buffer), "").toLatin1(), md5sumHex(data));
    EXPECT_EQ(buffer.pos(), 5000);

    // This buffer is never opened, so nothing can be read from it.
    QBuffer closed(&data);
    EXPECT_EQ(Md5OfStream(closed), TMD5Digest {});
}

TEST(MD5, FileOrZeroDigest)
{
    QTemporaryDir tmp;
    const QString name = tmp.filePath("data.bin");
    const QByteArray data = PatternBytes(9000);
    WriteFileBytes(name, data);
    EXPECT_EQ(Md5DigestToHex(Md5OfFile(name), "").toLatin1(), md5sumHex(data));
    // Differs from the digest of empty data, which begins with D41D8CD9, so a missing file is not
    // mistaken for an empty one.
    EXPECT_EQ(Md5OfFile(tmp.filePath("missing.bin")), TMD5Digest {});
    EXPECT_EQ(Md5OfFile(tmp.path()), TMD5Digest {}) << "a folder cannot be read as a file";
}
