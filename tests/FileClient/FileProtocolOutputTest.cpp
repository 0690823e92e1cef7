/*
 * Checks the query frames that Output makes of a transaction by pulling them out piece by piece,
 * as a datagram sender does. Pull reads until the last flag comes; the tests then compare the raw
 * bytes or decode them into a Frame. A transaction must be set before the first read, and its
 * compression setting is fixed at that moment. After a Reset, reading throws.
 */
#include "FileProtocolOutput.h"

#include "FileTransactions.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <istream>

using qv::stream_protocol::Output;
using qvtest::Bytes;
using qvtest::Frame;

namespace {

// What the datagram layer sees of one frame: the bytes of every Read.
struct Pulled
{
    Bytes frame;
    std::vector<Bytes> reads;
    std::vector<bool> firsts;
    std::vector<bool> lasts;
};

// Reads until the last flag comes, which may be with an empty read, and keeps the bytes both
// joined and read by read.
Pulled Pull(Output& output, std::size_t room)
{
    Pulled pulled;
    Bytes buffer(room);
    for (bool last = false; !last;) {
        bool first = false;
        const std::size_t n = output.Read(buffer.data(), room, first, last);
        EXPECT_LE(n, room);
        pulled.reads.emplace_back(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
        pulled.frame.insert(pulled.frame.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
        pulled.firsts.push_back(first);
        pulled.lasts.push_back(last);
        // Must stay above the reads a proper frame needs: the upload of 70000 bytes makes a frame
        // of 70059, so room for one byte takes some 70060 reads.
        if (pulled.reads.size() > 100000) {
            ADD_FAILURE() << "the frame does not end";
            break;
        }
    }
    return pulled;
}

std::filesystem::path LocalFile(const Bytes& content)
{
    // The counter gives each upload a file of its own, so that a later one does not overwrite
    // content an earlier Output may still be reading.
    static int serial = 0;
    const std::filesystem::path path = qvtest::WorkFolder() / ("upload-" + std::to_string(++serial) + ".bin");
    qvtest::WriteFile(path, content);
    return path;
}

boost::shared_ptr<qv::Transaction> Upload(const Bytes& content)
{
    return qv::MakeTransaction<qv::tran::SendFile>(LocalFile(content).string(), "/remote/file.bin");
}

TEST(FileProtocolOutput, PingQueryFrame)
{
    struct Case
    {
        bool compression;
        Bytes frame;
    };
    // 18 bytes: type, compression flag, 4 of options length, 8 of data length, 4 of CRC. A ping
    // has no data section, so no closing zero length, and the CRCs differ because the flag is
    // covered.
    const Case cases[] = {
        {false, {0x01, 0x00, 0, 0, 0, 0, /* data length */ 0, 0, 0, 0, 0, 0, 0, 0, 0x06, 0x72, 0x9E, 0x7A}},
        {true, {0x01, 0x01, 0, 0, 0, 0, /* data length */ 0, 0, 0, 0, 0, 0, 0, 0, 0xB6, 0x5B, 0xFE, 0x47}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compression);
        Output output(c.compression);
        output.SetTransaction(qv::MakeTransaction<qv::tran::Ping>());
        const Pulled pulled = Pull(output, 31);
        ASSERT_EQ(pulled.reads.size(), 1u) << "18 bytes fit one datagram";
        EXPECT_EQ(pulled.frame, c.frame);
        EXPECT_TRUE(pulled.firsts[0]);
        EXPECT_TRUE(pulled.lasts[0]);
    }
}

TEST(FileProtocolOutput, FrameEndingWithTheRoomIsEndedByAnEmptyRead)
{
    Output output(false);
    output.SetTransaction(qv::MakeTransaction<qv::tran::Ping>());
    const Pulled pulled = Pull(output, 18);
    ASSERT_EQ(pulled.reads.size(), 2u);
    EXPECT_EQ(pulled.reads[0].size(), 18u);
    // The caller must not stop at a full read: the end is told by the flag alone, and a read of 0
    // bytes is a valid result.
    EXPECT_FALSE(pulled.lasts[0]);
    EXPECT_TRUE(pulled.reads[1].empty());
    EXPECT_TRUE(pulled.lasts[1]);
    EXPECT_FALSE(pulled.firsts[1]);
}

TEST(FileProtocolOutput, OptionsComeFromTheTransaction)
{
    Output output(false);
    output.SetTransaction(qv::MakeTransaction<qv::tran::DeleteFile>("/a/b"));
    bool crc_ok = false;
    const Frame frame = Frame::Decode(Pull(output, 1000).frame, false, &crc_ok);
    EXPECT_EQ(frame.type, 0x04);
    EXPECT_EQ(frame.options, (Bytes{0x04, 0x00, '/', 'a', '/', 'b', 0x00}));
    EXPECT_TRUE(crc_ok);
}

TEST(FileProtocolOutput, UploadChunksWithoutCompression)
{
    struct Case
    {
        std::size_t size;
        std::vector<std::size_t> chunks;
    };
    // A chunk length has 16 bits, so 65535 is the most one chunk holds; 200000 splits into three
    // full chunks and 200000 - 196605 = 3395.
    const Case cases[] = {
        {0, {}},
        {1, {1}},
        {65535, {65535}},
        {65536, {65535, 1}},
        {70000, {65535, 4465}},
        {200000, {65535, 65535, 65535, 3395}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const Bytes content = qvtest::IncompressibleBytes(c.size);
        Output output(false);
        output.SetTransaction(Upload(content));
        bool crc_ok = false;
        const Frame frame = Frame::Decode(Pull(output, 65523).frame, true, &crc_ok);
        EXPECT_TRUE(crc_ok);
        EXPECT_EQ(frame.type, 0x08);
        EXPECT_EQ(frame.compression, 0);
        std::vector<std::size_t> sizes;
        for (const Bytes& chunk : frame.chunks)
            sizes.push_back(chunk.size());
        EXPECT_EQ(sizes, c.chunks) << "Decode stops at the first zero length, so a terminator follows these";
        EXPECT_EQ(frame.JoinedChunks(), content);
        EXPECT_EQ(frame.data_length, c.size);
        // Options: offset 0, the file's size, the remote path.
        ASSERT_EQ(frame.options.size(), 16u + 2 + 16 + 1);
        EXPECT_EQ(Bytes(frame.options.begin(), frame.options.begin() + 8), Bytes(8, 0));
        uint64_t announced = 0;
        // Built from the lowest byte up, whatever the byte order of the machine: 70000 comes as
        // 0x70, 0x11, 0x01 and five zeros.
        for (int i = 0; i < 8; ++i)
            announced |= static_cast<uint64_t>(frame.options[8 + i]) << (8 * i);
        EXPECT_EQ(announced, c.size);
    }
}

TEST(FileProtocolOutput, AnyRoomGivesTheSameFrame)
{
    const Bytes content = qvtest::IncompressibleBytes(70000, 5);
    Output reference(false);
    reference.SetTransaction(Upload(content));
    const Bytes whole = Pull(reference, 65523).frame;

    // Room for 1 or 2 bytes splits every longer field, and 65537 is just a full chunk with its
    // length field.
    for (std::size_t room : {std::size_t{1}, std::size_t{2}, std::size_t{31}, std::size_t{65535 + 2}}) {
        SCOPED_TRACE(room);
        Output output(false);
        output.SetTransaction(Upload(content));
        const Pulled pulled = Pull(output, room);
        EXPECT_EQ(pulled.frame, whole);
        EXPECT_TRUE(pulled.firsts.front());
        EXPECT_EQ(std::count(pulled.firsts.begin(), pulled.firsts.end(), true), 1);
        for (std::size_t i = 0; i + 1 < pulled.reads.size(); ++i)
            EXPECT_EQ(pulled.reads[i].size(), room) << "every read but the last fills its room";
    }
}

TEST(FileProtocolOutput, CompressedUploadInflatesBackWithAnIndependentZlib)
{
    // Data that does not compress grows a little in zlib, so 65535 bytes already need a second
    // chunk.
    for (std::size_t size : {std::size_t{200000}, std::size_t{65535}, std::size_t{1}}) {
        SCOPED_TRACE(size);
        const Bytes content = qvtest::IncompressibleBytes(size, 11);
        Output output(true);
        output.SetTransaction(Upload(content));
        bool crc_ok = false;
        const Frame frame = Frame::Decode(Pull(output, 65523).frame, true, &crc_ok);
        EXPECT_TRUE(crc_ok);
        EXPECT_EQ(frame.compression, 1);
        EXPECT_EQ(frame.data_length, 0u) << "the data length is left 0 when compressed";
        for (const Bytes& chunk : frame.chunks)
            EXPECT_LE(chunk.size(), 65535u);
        EXPECT_EQ(qvtest::PythonInflate(frame.JoinedChunks()), content);
    }
}

TEST(FileProtocolOutput, CompressedEmptyUploadIsTheEmptyZlibStream)
{
    Output output(true);
    output.SetTransaction(Upload({}));
    const Frame frame = Frame::Decode(Pull(output, 1000).frame, true);
    ASSERT_EQ(frame.chunks.size(), 1u);
    // Two header bytes, an empty final block (0x03, 0x00) and the Adler-32 of no data, which is 1.
    // Without compression an empty upload has no chunk at all.
    EXPECT_EQ(frame.chunks[0], (Bytes{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
}

TEST(FileProtocolOutput, CompressionSettingAppliesFromTheNextCommand)
{
    Output output(true);
    output.SetTransaction(qv::MakeTransaction<qv::tran::Ping>());
    // True tells that the setting changed; repeating it gives false.
    EXPECT_TRUE(output.SetCompression(false));
    EXPECT_FALSE(output.SetCompression(false));
    // Byte 1 of the frame is the compression flag, taken when the command was bound.
    EXPECT_EQ(Pull(output, 100).frame[1], 1) << "the bound command keeps its setting";
    output.SetTransaction(qv::MakeTransaction<qv::tran::Ping>());
    EXPECT_EQ(Pull(output, 100).frame[1], 0);
}

TEST(FileProtocolOutput, ResetLetsGoOfTheTransaction)
{
    Output output(false);
    auto transaction = qv::MakeTransaction<qv::tran::Ping>();
    output.SetTransaction(transaction);
    // One reference is held here and one by the output; Reset must drop the latter.
    EXPECT_EQ(transaction.use_count(), 2);
    output.Reset();
    EXPECT_EQ(transaction.use_count(), 1);
    uint8_t buffer[32];
    bool first = false;
    bool last = false;
    EXPECT_THROW(output.Read(buffer, sizeof buffer, first, last), std::logic_error);
}

} // namespace
