/*
 * Checks both directions of the frame format: parsing a master's query and building the slave's
 * answer. A frame is a six-byte prefix, the options, an optional data section of chunks and a
 * 12-byte suffix with data length and CRC-32. Queries are made by QueryFrame and answers read back
 * by ParseAnswer, both test helpers, so parser and builder are tested separately. Damaged queries
 * must give a particular TQvFrameError, and compressed data is a single zlib stream spread over
 * the chunks.
 */
#include "QvSlaveFrame.h"

#include "QvSlaveTestSupport.h"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace QvTest;
using TChunks = std::vector<TQvBytes>;

namespace {

// The i / 251 term shifts the sequence, which would otherwise repeat after 256 bytes, so data
// moved by 256 bytes does not compare equal.
TQvBytes pattern(size_t size)
{
    TQvBytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t((i * 7 + i / 251) & 0xFF);
    return bytes;
}

TQvBytes join(const std::vector<TQvBytes>& pieces)
{
    TQvBytes joined;
    for (const TQvBytes& piece : pieces)
        QvPutBytes(joined, piece);
    return joined;
}

// A successful answer with a data section, still empty.
TQvAnswerFrame dataAnswer(uint8_t type)
{
    TQvAnswerFrame answer;
    answer.type = type;
    QvPutU32(answer.options, 0);
    QvPutString(answer.options, "");
    answer.hasData = true;
    return answer;
}

} // namespace

TEST(QvSlaveFrame, ParsesPingQuery)
{
    // 01 00 00 00 00 00, data length 0 and the CRC-32 of the six prefix bytes.
    const TQvBytes prefix {1, 0, 0, 0, 0, 0};
    // Byte 0 is the type, byte 1 the compression, and bytes 2 to 5 the options length. With the
    // u64 data length and the u32 CRC this makes 18 bytes.
    TQvBytes stream = prefix;
    QvPutU64(stream, 0);
    QvPutU32(stream, QvCrc32(prefix));
    ASSERT_EQ(stream.size(), 18u);
    TQvQueryFrame frame;
    ASSERT_EQ(ParseQvQueryFrame(stream, frame), TQvFrameError::None);
    EXPECT_EQ(frame.type, 1);
    EXPECT_TRUE(frame.options.empty());
    EXPECT_TRUE(frame.data.empty());
}

TEST(QvSlaveFrame, ParsesUploadChunksPlainAndCompressed)
{
    const TQvBytes data = pattern(70000);
    const TQvBytes options = TransferOptions(0, data.size(), "/x.bin");
    const std::vector<TQvBytes> plainChunks {TQvBytes(data.begin(), data.begin() + 65535),
                                             TQvBytes(data.begin() + 65535, data.end())};
    TQvQueryFrame frame;
    ASSERT_EQ(ParseQvQueryFrame(QueryFrame(8, options, plainChunks), frame), TQvFrameError::None);
    EXPECT_EQ(frame.options, options);
    EXPECT_EQ(frame.data, data);

    // The master leaves the data length of a compressed query 0; the zlib
    // stream may be cut anywhere between chunks.
    const TQvBytes packed = Compress(data);
    // Guards the cut after three bytes below. It falls just behind the two-byte zlib header, so
    // the parser has to carry its inflate state from one chunk to the next.
    ASSERT_GT(packed.size(), 10u);
    const std::vector<TQvBytes> packedChunks {TQvBytes(packed.begin(), packed.begin() + 3),
                                              TQvBytes(packed.begin() + 3, packed.end())};
    ASSERT_EQ(ParseQvQueryFrame(QueryFrame(8, options, packedChunks, 1, 0), frame), TQvFrameError::None);
    EXPECT_EQ(frame.compression, 1);
    EXPECT_EQ(frame.data, data);

    // Empty data: the terminator alone, or the empty zlib stream.
    ASSERT_EQ(ParseQvQueryFrame(QueryFrame(8, options, TChunks {}), frame), TQvFrameError::None);
    // The same frame object held 70,000 bytes from the parse before, so this also shows that old
    // data is dropped.
    EXPECT_TRUE(frame.data.empty());
    ASSERT_EQ(ParseQvQueryFrame(QueryFrame(8, options, TChunks {Compress({})}, 1, 0), frame),
              TQvFrameError::None);
    EXPECT_TRUE(frame.data.empty());
}

TEST(QvSlaveFrame, IgnoresBytesAfterSuffix)
{
    TQvBytes stream = QueryFrame(4, PathOptions("/a"));
    stream.push_back(0xEE);
    TQvQueryFrame frame;
    EXPECT_EQ(ParseQvQueryFrame(stream, frame), TQvFrameError::None);
}

TEST(QvSlaveFrame, EveryTruncationIsRefused)
{
    // With options and two chunks of different sizes, the cuts fall in all parts of the frame.
    // Truncated has to be told apart from BadCrc, down to the cut that lacks just the last byte.
    const TQvBytes full = QueryFrame(13, TQvBytes(8, 1), TChunks {pattern(40), pattern(3)});
    for (size_t length = 0; length < full.size(); ++length) {
        const TQvBytes cut(full.begin(), full.begin() + length);
        TQvQueryFrame frame;
        EXPECT_EQ(ParseQvQueryFrame(cut, frame), TQvFrameError::Truncated) << length;
    }
}

TEST(QvSlaveFrame, RefusesDamagedFrames)
{
    const TQvBytes options = TransferOptions(0, 5, "/f");
    TQvBytes badCrc = QueryFrame(8, options, TChunks {pattern(5)});
    // The frame's last byte belongs to the stored CRC, not to what it covers.
    badCrc[badCrc.size() - 1] ^= 0x01;
    TQvBytes badByte = QueryFrame(8, options, TChunks {pattern(5)});
    // The options start at byte 6, so this bit lies in them; the CRC covers the options as well.
    badByte[8] ^= 0x40;
    TQvBytes notZlib = pattern(30);
    TQvBytes cutZlib = Compress(pattern(3000));
    // The first half is valid zlib data that stops before its end marker.
    cutZlib.resize(cutZlib.size() / 2);
    // An options length far beyond the frame must not be trusted.
    TQvBytes hugeOptions = QueryFrame(4, PathOptions("/a"));
    // The options length is at offset 2. In 32 bits this value plus the 18 bytes of prefix and
    // suffix wraps round to 2, so a bounds check done by such an addition would accept it.
    QvSetU32(hugeOptions, 2, 0xFFFFFFF0u);
    struct Case
    {
        const char* name;
        TQvBytes stream;
        TQvFrameError expected;
    };
    // QueryFrame computes a matching CRC for the queries built here, so those cases reach the
    // check they are named after. In "data length" the suffix announces 6 bytes and 5 arrive.
    const Case cases[] = {
        {"CRC-32", badCrc, TQvFrameError::BadCrc},
        {"data byte", badByte, TQvFrameError::BadCrc},
        {"options length", hugeOptions, TQvFrameError::Truncated},
        {"data length", QueryFrame(8, options, TChunks {pattern(5)}, 0, 6), TQvFrameError::BadDataLength},
        {"no section, length", QueryFrame(4, PathOptions("/a"), std::nullopt, 0, 1), TQvFrameError::BadDataLength},
        {"compression 2", QueryFrame(4, PathOptions("/a"), std::nullopt, 2), TQvFrameError::BadCompression},
        {"not zlib", QueryFrame(8, options, TChunks {notZlib}, 1), TQvFrameError::BadCompression},
        {"zlib cut", QueryFrame(8, options, TChunks {cutZlib}, 1), TQvFrameError::BadCompression},
    };
    for (const Case& c : cases) {
        TQvQueryFrame frame;
        EXPECT_EQ(ParseQvQueryFrame(c.stream, frame), c.expected) << c.name;
    }
}

TEST(QvSlaveFrame, RefusesInflationBeyondLimit)
{
    // One byte above the limit is enough. Zeros shrink to a small fraction, so the limit has to be
    // applied to the inflated size.
    const TQvBytes zeros(QvMaxInflatedQuery + 1, 0);
    TQvQueryFrame frame;
    const TQvBytes packed = Compress(zeros);
    std::vector<TQvBytes> chunks;
    // The packed stream may exceed one chunk; std::min stops the last piece at its end.
    for (size_t at = 0; at < packed.size(); at += QvMaxChunkSize)
        chunks.emplace_back(packed.begin() + at, packed.begin() + std::min(packed.size(), at + QvMaxChunkSize));
    EXPECT_EQ(ParseQvQueryFrame(QueryFrame(8, TransferOptions(0, zeros.size(), "/z"), chunks, 1), frame),
              TQvFrameError::TooLarge);
}

TEST(QvSlaveFrame, BuildsPingAnswer)
{
    TQvAnswerFrame answer;
    answer.type = 0x81;
    // Without options or a data section the answer is just prefix and suffix, with no chunk
    // terminator between them.
    const TQvBytes stream = BuildQvAnswerFrame(answer, QvMaxChunkSize);
    const TQvBytes prefix {0x81, 0, 0, 0, 0, 0};
    TQvBytes expected = prefix;
    QvPutU64(expected, 0);
    QvPutU32(expected, QvCrc32(prefix));
    EXPECT_EQ(stream, expected);
}

TEST(QvSlaveFrame, ChunksJoinedDataBySize)
{
    TQvAnswerFrame answer = dataAnswer(0x87);
    answer.pieces = {pattern(10), pattern(15)};
    // Pieces are joined before they are cut: 10 + 15 = 25 bytes in steps of 7 give 7, 7, 7 and 4.
    // The second chunk holds the last three bytes of the first piece and four of the next.
    const TAnswer parsed = ParseAnswer(BuildQvAnswerFrame(answer, 7));
    ASSERT_TRUE(parsed.complete);
    EXPECT_TRUE(parsed.crcOk);
    ASSERT_EQ(parsed.chunks.size(), 4u);
    EXPECT_EQ(parsed.chunks[0].size(), 7u);
    EXPECT_EQ(parsed.chunks[3].size(), 4u);
    EXPECT_EQ(parsed.Data(), join(answer.pieces));
    EXPECT_EQ(parsed.dataLength, 25u);

    // No data at all: the terminator alone; a data section is not there
    // unless asked for.
    answer.pieces = {TQvBytes {}};
    EXPECT_TRUE(ParseAnswer(BuildQvAnswerFrame(answer, 7)).chunks.empty());
    answer.hasData = false;
    const TQvBytes bare = BuildQvAnswerFrame(answer, 7);
    // With hasData off, even the terminator is left out.
    EXPECT_EQ(bare.size(), QvPrefixSize + answer.options.size() + QvSuffixSize);
}

TEST(QvSlaveFrame, CompressedAnswersInflateAndCountPlainBytes)
{
    TQvAnswerFrame answer = dataAnswer(0x87);
    answer.compression = 1;
    answer.pieces = {pattern(200000)};
    const TAnswer parsed = ParseAnswer(BuildQvAnswerFrame(answer, 1000));
    ASSERT_TRUE(parsed.complete);
    EXPECT_TRUE(parsed.crcOk);
    EXPECT_GT(parsed.chunks.size(), 1u);
    // The chunk size limits the compressed bytes, whereas the data length below counts the plain
    // ones.
    for (const TQvBytes& chunk : parsed.chunks)
        EXPECT_LE(chunk.size(), 1000u);
    EXPECT_EQ(parsed.Data(), answer.pieces[0]);
    EXPECT_EQ(parsed.dataLength, 200000u);
}

TEST(QvSlaveFrame, EachPieceInflatesFromItsOwnChunk)
{
    // What a reader that takes one directory entry per inflate step relies
    // on: every chunk but the last inflates to exactly one piece.
    TQvAnswerFrame answer = dataAnswer(0x83);
    answer.chunkPerPiece = true;
    answer.pieces = {pattern(40), pattern(31), pattern(70000)};

    const TAnswer plain = ParseAnswer(BuildQvAnswerFrame(answer, 5));
    // With chunkPerPiece the size 5 passed above does not split the pieces: 40 and 31 bytes stay
    // whole, and 70,000 becomes 65,535 and 4,465.
    ASSERT_EQ(plain.chunks.size(), 4u); // a piece above 65,535 bytes needs two
    EXPECT_EQ(plain.chunks[0], answer.pieces[0]);
    EXPECT_EQ(plain.chunks[1], answer.pieces[1]);

    answer.compression = 1;
    // The large piece goes, so that each one left fits a single chunk and the loop below can match
    // them by index.
    answer.pieces.pop_back();
    const TAnswer packed = ParseAnswer(BuildQvAnswerFrame(answer, 5));
    ASSERT_TRUE(packed.crcOk);
    ASSERT_EQ(packed.chunks.size(), answer.pieces.size() + 1);
    // One inflate state serves all the chunks, since they are parts of a single stream.
    z_stream stream {};
    ASSERT_EQ(inflateInit(&stream), Z_OK);
    for (size_t i = 0; i < packed.chunks.size(); ++i) {
        // Far more room than the largest piece needs, so inflate stops for lack of input and not
        // of space.
        TQvBytes out(1000);
        // zlib declares next_in without const by default, though inflate does not write to the
        // input.
        stream.next_in = const_cast<Bytef*>(packed.chunks[i].data());
        stream.avail_in = uInt(packed.chunks[i].size());
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        const int result = inflate(&stream, Z_SYNC_FLUSH);
        EXPECT_EQ(stream.avail_in, 0u) << i;
        // inflate lowers avail_out by what it wrote: after the first piece 960 is left, so 40
        // bytes are kept.
        out.resize(out.size() - stream.avail_out);
        if (i < answer.pieces.size()) {
            // The whole piece must come out here, so the builder has to flush the compressor after
            // each piece; otherwise its last bytes would turn up with a later chunk.
            EXPECT_EQ(result, Z_OK) << i;
            EXPECT_EQ(out, answer.pieces[i]) << i;
        } else {
            // The final chunk closes the stream and yields no bytes of its own.
            EXPECT_EQ(result, Z_STREAM_END);
            EXPECT_TRUE(out.empty());
        }
    }
    inflateEnd(&stream);
    // 40 + 31 plain bytes; the closing chunk adds nothing.
    EXPECT_EQ(packed.dataLength, 71u);
}
