/*
 * Checks the streaming zlib wrappers by packing and unpacking whole buffers through output windows
 * of chosen sizes. Filter moves the input and output pointers it is given, and its result tells
 * whether to call again. The two helpers own that loop and collect the output after each call; the
 * tests then compare data, byte totals, the end-of-stream flag and the errors raised.
 */
#include "Compression.h"

#include "QvTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <new>

using qv::compression::Deflater;
using qv::compression::Inflater;
using qv::compression::ZlibParams;
using qvtest::Bytes;

namespace {

// Runs a whole stream through the deflater with the given output room.
Bytes DeflateAll(const Bytes& input, const ZlibParams& params, std::size_t room)
{
    Deflater deflater(params);
    Bytes out;
    Bytes buffer(room);
    const uint8_t* in = input.data();
    bool more = true;
    while (more) {
        uint8_t* o = buffer.data();
        // The final true marks the input as complete, so the loop goes on past the last input byte
        // until the trailer is out.
        more = deflater.Filter(in, input.data() + input.size(), o, buffer.data() + room, true);
        out.insert(out.end(), buffer.data(), o);
    }
    EXPECT_EQ(deflater.total_in(), input.size());
    EXPECT_EQ(deflater.total_out(), out.size());
    return out;
}

// Inflates in pieces of the given sizes, draining the output each time.
Bytes InflateAll(Inflater& inflater, const Bytes& input, std::size_t in_piece, std::size_t room)
{
    Bytes out;
    Bytes buffer(room);
    for (std::size_t at = 0; at < input.size() && !inflater.stream_end(); at += in_piece) {
        const uint8_t* in = input.data() + at;
        const uint8_t* end = input.data() + std::min(input.size(), at + in_piece);
        // One input piece can unpack to far more than the room, so the same piece is offered again
        // until a call moves neither pointer.
        for (;;) {
            const uint8_t* before = in;
            uint8_t* o = buffer.data();
            const bool more = inflater.Filter(in, end, o, buffer.data() + room);
            out.insert(out.end(), buffer.data(), o);
            if (!more || (in == before && o == buffer.data()))
                break;
        }
    }
    return out;
}

TEST(Compression, CheckPassesSuccessAndRaisesTheRest)
{
    EXPECT_NO_THROW(qv::compression::Check(Z_OK));
    EXPECT_NO_THROW(qv::compression::Check(Z_STREAM_END));
    EXPECT_THROW(qv::compression::Check(Z_MEM_ERROR), std::bad_alloc);
    // Z_MEM_ERROR maps to std::bad_alloc; these codes keep their number in zlib_error and share
    // one fixed text.
    for (int code : {Z_BUF_ERROR, Z_DATA_ERROR, Z_STREAM_ERROR, Z_NEED_DICT, Z_VERSION_ERROR}) {
        try {
            qv::compression::Check(code);
            ADD_FAILURE() << "no exception for " << code;
        } catch (const qv::compression::zlib_error& e) {
            EXPECT_EQ(e.code(), code);
            EXPECT_STREQ(e.what(), "zlib error");
        }
    }
}

TEST(Compression, EmptyInputFinishesAsTheEightByteEmptyStream)
{
    Deflater deflater{ZlibParams{}};
    uint8_t out[64];
    const uint8_t* in = nullptr;
    uint8_t* o = out;
    EXPECT_FALSE(deflater.Filter(in, nullptr, o, out + sizeof out, true)) << "the stream has ended";
    // 78 9C is the zlib header, 03 00 an empty final block, and 00 00 00 01 the Adler-32 of no
    // data, high byte first.
    EXPECT_EQ(Bytes(out, o), (Bytes{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
}

TEST(Compression, RoundTripThroughSmallBuffers)
{
    // 100000 bytes that hardly pack are followed by 200000 equal ones, so both dense input and
    // very long expansions cross the buffer edges.
    Bytes data = qvtest::IncompressibleBytes(100000);
    data.resize(300000, 'z');
    for (std::size_t room : {std::size_t{7}, std::size_t{1000}, std::size_t{65535}}) {
        SCOPED_TRACE(room);
        const Bytes packed = DeflateAll(data, ZlibParams{}, room);
        Inflater inflater(15);
        EXPECT_EQ(InflateAll(inflater, packed, 333, room), data);
        EXPECT_TRUE(inflater.stream_end());
        EXPECT_EQ(inflater.total_in(), packed.size());
        EXPECT_EQ(inflater.total_out(), data.size());
    }
}

TEST(Compression, RawStreamWithoutHeader)
{
    ZlibParams raw;
    raw.no_header = true;
    const Bytes data = qvtest::ToBytes("raw deflate, no zlib header and no trailer");
    const Bytes packed = DeflateAll(data, raw, 256);
    EXPECT_NE(packed[0], 0x78);
    // Negative window bits tell zlib to expect no header or trailer, which has to match no_header
    // on the packing side.
    Inflater inflater(-15);
    EXPECT_EQ(InflateAll(inflater, packed, packed.size(), 256), data);
}

TEST(Compression, InflaterWithoutProgressIsNotAnError)
{
    Inflater inflater(15);
    uint8_t out[16];
    const uint8_t* in = nullptr;
    uint8_t* o = out;
    // Check raises on Z_BUF_ERROR, yet a call with no input must simply ask for more; InflateAll
    // relies on this between pieces.
    EXPECT_TRUE(inflater.Filter(in, nullptr, o, out + sizeof out));
    EXPECT_EQ(o, out);
    EXPECT_FALSE(inflater.stream_end());
}

TEST(Compression, CorruptStreamRaisesDataError)
{
    Bytes packed = DeflateAll(qvtest::ToBytes("some text to pack"), ZlibParams{}, 256);
    // Offset 3 lies behind the two header bytes, so the header still reads well and the damage is
    // met in the packed data.
    packed[3] ^= 0xFF;
    Inflater inflater(15);
    try {
        InflateAll(inflater, packed, packed.size(), 256);
        ADD_FAILURE() << "corrupt stream accepted";
    } catch (const qv::compression::zlib_error& e) {
        EXPECT_EQ(e.code(), Z_DATA_ERROR);
    }
}

TEST(Compression, BadParametersFailAtConstruction)
{
    ZlibParams bad;
    // Levels end at 9 and window bits at 15 for a zlib stream, so both constructors must throw
    // before a Filter call is possible.
    bad.level = 42;
    EXPECT_THROW(Deflater{bad}, qv::compression::zlib_error);
    EXPECT_THROW(Inflater{99}, qv::compression::zlib_error);
}

} // namespace
