/*
 * Checks the byte layer under the datagrams and frames: two checksums, little-endian field writers
 * and a bounds-checked reader. Writers append to a growing TQvBytes or overwrite it at an offset;
 * TQvReader walks the result from the front and reports a failed read by returning false. The
 * tests share no state.
 */
#include "QvSlaveBytes.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// The view leaves out the literal's closing zero, which would otherwise change the checksums.
std::span<const uint8_t> ascii(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

} // namespace

TEST(QvSlaveBytes, CrcCheckValuesAndContinuation)
{
    EXPECT_EQ(QvCrc16Arc(ascii("123456789")), 0xBB3D);
    EXPECT_EQ(QvCrc32(ascii("123456789")), 0xCBF43926u);
    // The second argument is the checksum of the bytes before. CRC-32 inverts its result at the
    // end, so going on from a finished value means undoing that inversion first.
    EXPECT_EQ(QvCrc16Arc(ascii("56789"), QvCrc16Arc(ascii("1234"))), 0xBB3D);
    EXPECT_EQ(QvCrc32(ascii("56789"), QvCrc32(ascii("1234"))), 0xCBF43926u);
    // An empty piece must not reset a running value.
    EXPECT_EQ(QvCrc32({}, 0xCBF43926u), 0xCBF43926u);
}

TEST(QvSlaveBytes, Crc16OfEveryLengthMatchesTheBitwiseDefinition)
{
    // Since 151 is odd, the pattern takes all 256 byte values before it repeats.
    TQvBytes bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 151 + 17);
    for (size_t length = 0; length <= bytes.size(); ++length) {
        uint16_t bitwise = 0;
        for (size_t i = 0; i < length; ++i) {
            bitwise ^= bytes[i];
            for (int bit = 0; bit < 8; ++bit)
                bitwise = (bitwise & 1) ? uint16_t((bitwise >> 1) ^ 0xA001) : uint16_t(bitwise >> 1);
        }
        ASSERT_EQ(QvCrc16Arc(std::span(bytes).first(length)), bitwise) << length;
    }
}

TEST(QvSlaveBytes, LittleEndianFields)
{
    TQvBytes out;
    QvPutU16(out, 0x0102);
    QvPutU32(out, 0x03040506);
    QvPutU64(out, 0x0708090A0B0C0D0Eull);
    EXPECT_EQ(out, (TQvBytes {2, 1, 6, 5, 4, 3, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A, 9, 8, 7}));
    // The setters overwrite in place: the u16 sits at offset 0, the u32 at 2 and the u64 at 6, so
    // the size stays 14 bytes.
    QvSetU32(out, 2, 0xA1B2C3D4);
    EXPECT_EQ(QvGetU32(out.data() + 2), 0xA1B2C3D4u);
    QvSetU16(out, 0, 0xBEEF);
    EXPECT_EQ(QvGetU16(out.data()), 0xBEEF);

    TQvReader reader(out);
    uint16_t a = 0;
    uint32_t b = 0;
    uint64_t c = 0;
    ASSERT_TRUE(reader.U16(a) && reader.U32(b) && reader.U64(c));
    EXPECT_EQ(a, 0xBEEF);
    EXPECT_EQ(b, 0xA1B2C3D4u);
    EXPECT_EQ(c, 0x0708090A0B0C0D0Eull);
    EXPECT_TRUE(reader.AtEnd());
}

TEST(QvSlaveBytes, StringKeepsLowSixteenBitsOfLength)
{
    TQvBytes out;
    QvPutString(out, "ab");
    EXPECT_EQ(out, (TQvBytes {2, 0, 'a', 'b', 0}));

    out.clear();
    // 65537 is 0x10001, whose low sixteen bits are 1, so a single character is written and the
    // length still agrees with the text.
    QvPutString(out, std::string(65537, 'x'));
    EXPECT_EQ(out, (TQvBytes {1, 0, 'x', 0}));

    out.clear();
    QvPutString(out, std::string(65535, 'y'));
    ASSERT_EQ(out.size(), 65535u + 3);
    std::string back;
    TQvReader reader(out);
    ASSERT_TRUE(reader.String(back));
    EXPECT_EQ(back, std::string(65535, 'y'));
}

TEST(QvSlaveBytes, ReadersNeverPassTheEnd)
{
    struct Case
    {
        const char* name;
        TQvBytes bytes;
    };
    // In the last case the length 3 covers 'a', 0 and 'b' and the terminator is in place, so the
    // inner zero alone causes the refusal.
    const Case strings[] = {
        {"empty", {}},
        {"half a length", {3}},
        {"text cut short", {3, 0, 'a', 'b'}},
        {"no terminator", {2, 0, 'a', 'b'}},
        {"terminator not zero", {2, 0, 'a', 'b', 'c'}},
        {"zero inside", {3, 0, 'a', 0, 'b', 0}},
    };
    for (const Case& c : strings) {
        TQvReader reader(c.bytes);
        std::string text = "untouched";
        EXPECT_FALSE(reader.String(text)) << c.name;
        EXPECT_EQ(text, "untouched") << c.name;
        // A failed read gives back the length bytes it looked at, so the position stays at the
        // start.
        EXPECT_EQ(reader.Remaining(), c.bytes.size()) << c.name;
    }

    // Failed reads consume nothing: U64 and Bytes(8) leave all seven bytes, U32 then takes four,
    // and the remaining three are too few for a second U32.
    const TQvBytes seven(7, 0xFF);
    TQvReader reader(seven);
    uint64_t wide = 0;
    uint32_t word = 0;
    std::span<const uint8_t> span;
    EXPECT_FALSE(reader.U64(wide));
    EXPECT_FALSE(reader.Bytes(8, span));
    ASSERT_TRUE(reader.U32(word));
    EXPECT_FALSE(reader.U32(word));
    EXPECT_EQ(reader.Remaining(), 3u);
    ASSERT_TRUE(reader.Bytes(3, span));
    EXPECT_EQ(span.size(), 3u);
    uint8_t byte = 0;
    EXPECT_FALSE(reader.U8(byte));
}
