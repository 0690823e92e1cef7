/*
 * Checks a read-only stream buffer over a character range, both directly and through std::istream.
 * The tests move its cursor by single bytes, blocks, put-backs and rewinds, and look at what
 * happens at either end of the range.
 */
#include "char_array_buffer.h"

#include <gtest/gtest.h>

#include <istream>

namespace {

TEST(char_array_buffer, EmptyRangeGivesEndOfFileAtOnce)
{
    qv::char_array_buffer buffer("", std::size_t{0});
    std::istream in(&buffer);
    EXPECT_EQ(buffer.in_avail(), 0);
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
    EXPECT_TRUE(in.fail());
}

TEST(char_array_buffer, ReadsExactlyItsRange)
{
    const char bytes[] = "abcdefXYZ";
    char out[8] = {};
    qv::char_array_buffer buffer(bytes, 6);

    std::istream in(&buffer);
    in.read(out, 6);
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(std::string(out, 6), "abcdef");

    buffer.Rewind();
    in.clear();
    // Asks for one byte more than the range holds: six arrive, and the stream then fails.
    in.read(out, 7);
    EXPECT_EQ(in.gcount(), 6);
    EXPECT_TRUE(in.fail());

    buffer.Reset(bytes + 6, bytes + 9);
    // The failed read left the stream in a failed state, and without clearing it the next read
    // would deliver nothing.
    in.clear();
    EXPECT_EQ(buffer.in_avail(), 3);
    in.read(out, 3);
    EXPECT_EQ(std::string(out, 3), "XYZ");
    EXPECT_EQ(buffer.in_avail(), 0);
}

TEST(char_array_buffer, ByteByByteAndBlockReadsAgree)
{
    const char bytes[] = "0123456789";
    qv::char_array_buffer buffer(bytes);
    EXPECT_EQ(buffer.sgetc(), '0') << "peeking does not move the cursor";
    EXPECT_EQ(buffer.sbumpc(), '0');
    char block[4];
    EXPECT_EQ(buffer.sgetn(block, 4), 4);
    EXPECT_EQ(std::string(block, 4), "1234");
    EXPECT_EQ(buffer.sbumpc(), '5');
    EXPECT_EQ(buffer.sgetn(block, 4), 4);
    // One, four, one and four bytes have used up all ten, so a block read now gives 0 and a single
    // read gives end of file.
    EXPECT_EQ(buffer.sgetn(block, 4), 0);
    EXPECT_EQ(buffer.sbumpc(), std::char_traits<char>::eof());
}

TEST(char_array_buffer, TextConstructorStopsBeforeTheZero)
{
    qv::char_array_buffer buffer("abc");
    std::istream in(&buffer);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "abc");
}

TEST(char_array_buffer, PutBackOnlyOfTheByteBeforeTheCursor)
{
    const char bytes[] = {'\xC8', 'B'};
    qv::char_array_buffer buffer(bytes, sizeof bytes);
    EXPECT_EQ(buffer.sputbackc('\xC8'), std::char_traits<char>::eof()) << "nothing before the first byte";
    // Where char is signed, 0xC8 is -56. It must come out as 200, since negative results could be
    // mistaken for end of file.
    EXPECT_EQ(buffer.sbumpc(), 0xC8) << "bytes come out as unsigned values";
    // The byte before the cursor is 0xC8, so putting back another one is refused and the cursor
    // stays.
    EXPECT_EQ(buffer.sputbackc('A'), std::char_traits<char>::eof());
    EXPECT_EQ(buffer.sputbackc('\xC8'), 0xC8);
    EXPECT_EQ(buffer.sbumpc(), 0xC8);
    EXPECT_EQ(buffer.sungetc(), 0xC8) << "an unget is a put-back of whatever byte it was";
}

TEST(char_array_buffer, WritesAndSeeksFail)
{
    qv::char_array_buffer buffer("abc");
    EXPECT_EQ(buffer.sputc('x'), std::char_traits<char>::eof());
    EXPECT_EQ(buffer.pubseekoff(1, std::ios::beg, std::ios::in), std::streampos(-1));
}

} // namespace
