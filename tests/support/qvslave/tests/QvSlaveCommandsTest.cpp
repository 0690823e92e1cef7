/*
 * Runs whole commands against a temporary file tree, from encoded query to decoded answer. Each
 * fixture test builds a query with QueryFrame and passes it to run(), which parses it, lets
 * TQvSlaveCommands execute it, encodes the result and decodes that again for the checks. The
 * command object lives as long as its test, so an I/O size limit, a refused path or a plug-in
 * script set by one step still holds for the next. Errors travel as Linux errno values with their
 * usual texts.
 */
#include "QvSlaveCommands.h"

#include "QvSlaveTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

namespace fs = std::filesystem;
using namespace QvTest;
using TChunks = std::vector<TQvBytes>;

namespace {

class QvSlaveCommandsFixture : public TQvTreeFixture
{
protected:
    // Takes a query through the same parse, execute and build steps for each command, and checks
    // that the answer is complete, has a good CRC and has nothing after it. These are EXPECT
    // checks because the ASSERT macros need a function that returns void. The chunk size given
    // here is independent of the limit that command 12 sets.
    TAnswer run(const TQvBytes& stream, size_t chunkSize = QvMaxChunkSize)
    {
        TQvQueryFrame query;
        EXPECT_EQ(ParseQvQueryFrame(stream, query), TQvFrameError::None);
        const TAnswer answer = ParseAnswer(BuildQvAnswerFrame(m_commands.Execute(query), chunkSize));
        EXPECT_TRUE(answer.complete);
        EXPECT_TRUE(answer.crcOk);
        EXPECT_EQ(answer.trailing, 0u);
        return answer;
    }

    // The base class is constructed first, so m_root is ready when this member takes it.
    TQvSlaveCommands m_commands {m_root};
};

// Two little-endian u32 values, id first; the answer's options carry the same pair after status
// and message.
TQvBytes pluginOptions(uint32_t id, uint32_t stage)
{
    TQvBytes options;
    QvPutU32(options, id);
    QvPutU32(options, stage);
    return options;
}

} // namespace

TEST_F(QvSlaveCommandsFixture, PingAnswersWithBarePrefix)
{
    // An answer's type is the query's with the top bit set, here 1 | 0x80 = 0x81. Ping has no
    // status or message, unlike the other commands tested here.
    for (uint8_t compression : {0, 1}) {
        const TAnswer answer = run(QueryFrame(1, {}, std::nullopt, compression));
        EXPECT_EQ(answer.type, 0x81);
        EXPECT_EQ(answer.compression, compression);
        EXPECT_TRUE(answer.options.empty());
    }
}

TEST_F(QvSlaveCommandsFixture, ListsOneEntryPerChunk)
{
    const TAnswer answer = run(QueryFrame(3, PathOptions("/dir")));
    EXPECT_EQ(answer.type, 0x83);
    EXPECT_EQ(answer.status, 0u);
    EXPECT_EQ(answer.message, "");
    ASSERT_EQ(answer.chunks.size(), 3u);
    const TQvBytes& entry = answer.chunks[1];
    // 30 bytes come before the name: fixed fields up to offset 28, with the mode at 0 and the size
    // at 20, then a u16 name length. "b.bin" adds five bytes and a zero, which makes 36.
    ASSERT_EQ(entry.size(), 30u + 5 + 1);
    // The top four of the low sixteen mode bits give the file type: 0x8000 is a regular file,
    // 0x4000 a directory.
    EXPECT_EQ(QvGetU32(entry.data()) & 0xF000, 0x8000u);
    EXPECT_EQ(QvGetU32(entry.data() + 20), 3000u); // low half of the u64 size
    EXPECT_EQ(QvGetU16(entry.data() + 28), 5);
    EXPECT_EQ(TQvBytes(entry.begin() + 30, entry.end()), (TQvBytes {'b', '.', 'b', 'i', 'n', 0}));
    EXPECT_EQ(QvGetU32(answer.chunks[2].data()) & 0xF000, 0x4000u);
    // The name "sub" is two letters shorter than the other two, so its entry takes 34 bytes and
    // the total is 106.
    EXPECT_EQ(answer.dataLength, 36u + 36 + 34);

    const TAnswer packed = run(QueryFrame(3, PathOptions("/dir"), std::nullopt, 1));
    EXPECT_EQ(packed.compression, 1);
    EXPECT_EQ(packed.chunks.size(), 4u); // three entries and the end of the zlib stream
    TQvBytes joined;
    for (const TQvBytes& chunk : answer.chunks)
        QvPutBytes(joined, chunk);
    // Compression changes the chunks but not the content: inflated, they equal the plain entries
    // joined, and the data length still counts the 106 plain bytes.
    EXPECT_EQ(packed.Data(), joined);
    EXPECT_EQ(packed.dataLength, answer.dataLength);

    // An empty folder is a success without entries, not an error.
    EXPECT_TRUE(run(QueryFrame(3, PathOptions("/dir/sub"))).chunks.empty());
}

TEST_F(QvSlaveCommandsFixture, MissingFilesAnswerAsLinuxDoes)
{
    struct Case
    {
        const char* name;
        TQvBytes query;
        uint32_t status;
        const char* message;
    };
    const Case cases[] = {
        {"list missing", QueryFrame(3, PathOptions("/nothing")), ENOENT, "No such file or directory"},
        {"list a file", QueryFrame(3, PathOptions("/dir/a.txt")), ENOTDIR, "Not a directory"},
        {"delete missing", QueryFrame(4, PathOptions("/dir/missing.txt")), ENOENT, "No such file or directory"},
        {"delete folder", QueryFrame(4, PathOptions("/dir/sub")), EISDIR, "Is a directory"},
        {"download missing", QueryFrame(7, TransferOptions(0, UINT64_MAX, "/x")), ENOENT, "No such file or directory"},
        {"download folder", QueryFrame(7, TransferOptions(0, UINT64_MAX, "/dir")), EISDIR, "Is a directory"},
        {"upload no folder", QueryFrame(8, TransferOptions(0, 1, "/no/x"), TChunks {{'x'}}), ENOENT,
         "No such file or directory"},
        {"escape", QueryFrame(4, PathOptions("/../x")), EACCES, "Permission denied"},
    };
    for (const Case& c : cases) {
        const TAnswer answer = run(c.query);
        // Byte 0 of a query is its command code, so one check serves lists, deletes, downloads and
        // uploads.
        EXPECT_EQ(answer.type, c.query[0] | 0x80) << c.name;
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_EQ(answer.message, c.message) << c.name;
        EXPECT_TRUE(answer.chunks.empty()) << c.name;
        // A failed answer has no data section: the suffix follows the options.
        EXPECT_EQ(answer.options.size(), 4u + 2 + std::string(c.message).size() + 1) << c.name;
    }
}

TEST_F(QvSlaveCommandsFixture, DeleteRemovesFile)
{
    const TAnswer answer = run(QueryFrame(4, PathOptions("/dir/a.txt")));
    EXPECT_EQ(answer.type, 0x84);
    EXPECT_EQ(answer.status, 0u);
    // Four zero bytes of status, then the empty message: two bytes of length and the terminator.
    EXPECT_EQ(answer.options, (TQvBytes {0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(fs::exists(m_root / "dir" / "a.txt"));
}

TEST_F(QvSlaveCommandsFixture, DownloadsPlainCompressedAndRanges)
{
    // A length of UINT64_MAX asks for everything up to the end of the file. 3000 bytes in chunks
    // of 1000 give exactly three, with no empty chunk after them.
    const TAnswer plain = run(QueryFrame(7, TransferOptions(0, UINT64_MAX, "/dir/b.bin")), 1000);
    EXPECT_EQ(plain.type, 0x87);
    ASSERT_EQ(plain.chunks.size(), 3u);
    EXPECT_EQ(plain.Data(), BytesOf(std::string(3000, 'b')));
    EXPECT_EQ(plain.dataLength, 3000u);

    const TAnswer packed = run(QueryFrame(7, TransferOptions(0, UINT64_MAX, "/dir/b.bin"), std::nullopt, 1));
    EXPECT_EQ(packed.compression, 1);
    EXPECT_EQ(packed.Data(), BytesOf(std::string(3000, 'b')));
    EXPECT_EQ(packed.dataLength, 3000u);

    // Offset 1 and length 3 pick "ell" out of "hello\n".
    EXPECT_EQ(run(QueryFrame(7, TransferOptions(1, 3, "/dir/a.txt"))).Data(), BytesOf("ell"));

    // Opening the stream creates the file; the temporary closes it at the end of the statement,
    // before the download reads it.
    std::ofstream(m_root / "empty", std::ios::binary).flush();
    const TAnswer empty = run(QueryFrame(7, TransferOptions(0, UINT64_MAX, "/empty")));
    EXPECT_EQ(empty.status, 0u);
    EXPECT_TRUE(empty.chunks.empty());
}

TEST_F(QvSlaveCommandsFixture, ARefusedFileIsNeverGivenAndOthersStillAre)
{
    // The refusal is keyed by the remote path and carries the errno to answer with.
    m_commands.RefuseReading("/dir/a.txt", EIO);
    const TAnswer refused = run(QueryFrame(7, TransferOptions(0, UINT64_MAX, "/dir/a.txt")));
    EXPECT_EQ(refused.status, uint32_t(EIO));
    EXPECT_EQ(refused.message, "Input/output error");
    EXPECT_TRUE(refused.chunks.empty());
    EXPECT_EQ(run(QueryFrame(7, TransferOptions(0, UINT64_MAX, "/dir/b.bin"))).status, 0u);
    // Listing and deleting the file are not refused.
    EXPECT_EQ(run(QueryFrame(3, PathOptions("/dir"))).status, 0u);
    EXPECT_EQ(run(QueryFrame(4, PathOptions("/dir/a.txt"))).status, 0u);
}

TEST_F(QvSlaveCommandsFixture, UploadsAndChecksAnnouncedSize)
{
    const TQvBytes data = BytesOf(std::string(70000, 'u'));
    // A chunk holds at most 65,535 bytes, so the 70,000 are sent as 65,535 and 4,465.
    const TChunks chunks {TQvBytes(data.begin(), data.begin() + 65535), TQvBytes(data.begin() + 65535, data.end())};
    const TAnswer answer = run(QueryFrame(8, TransferOptions(0, data.size(), "/dir/up.bin"), chunks));
    EXPECT_EQ(answer.type, 0x88);
    EXPECT_EQ(answer.status, 0u);
    EXPECT_EQ(FileText("dir/up.bin"), std::string(70000, 'u'));

    // The last argument leaves the frame's data length 0, while the options announce 6, the size
    // after inflating. The upload is checked against the options.
    const TAnswer packed =
        run(QueryFrame(8, TransferOptions(0, 6, "/dir/z.txt"), TChunks {Compress(BytesOf("zipped"))}, 1, 0));
    EXPECT_EQ(packed.status, 0u);
    EXPECT_EQ(FileText("dir/z.txt"), "zipped");

    // An upload of no bytes still has to create the file.
    const TAnswer empty = run(QueryFrame(8, TransferOptions(0, 0, "/dir/e.txt"), TChunks {}));
    EXPECT_EQ(empty.status, 0u);
    EXPECT_TRUE(fs::exists(m_root / "dir" / "e.txt"));

    // Seven bytes are announced and six arrive. The upload fails and must leave no file behind,
    // not even a partial one.
    const TAnswer shortData = run(QueryFrame(8, TransferOptions(0, 7, "/dir/s.txt"), TChunks {BytesOf("six!!!")}));
    EXPECT_EQ(shortData.status, uint32_t(EIO));
    EXPECT_EQ(shortData.message, "Input/output error");
    EXPECT_FALSE(fs::exists(m_root / "dir" / "s.txt"));
}

TEST_F(QvSlaveCommandsFixture, IoSizeLimit)
{
    // Command 12 takes a single u32, the wanted limit.
    auto limit = [](uint32_t value) {
        TQvBytes options;
        QvPutU32(options, value);
        return QueryFrame(12, options);
    };
    EXPECT_EQ(m_commands.IoSizeLimit(), 65535u);
    const TAnswer accepted = run(limit(512));
    EXPECT_EQ(accepted.type, 0x8C);
    EXPECT_EQ(accepted.status, 0u);
    EXPECT_EQ(m_commands.IoSizeLimit(), 512u);
    // 13 is the smallest value taken. 12 is refused and the earlier 512 stays in force, while
    // 100000 is accepted but lowered to 65,535.
    EXPECT_EQ(run(limit(12)).status, uint32_t(EINVAL));
    EXPECT_EQ(m_commands.IoSizeLimit(), 512u);
    EXPECT_EQ(run(limit(13)).status, 0u);
    EXPECT_EQ(m_commands.IoSizeLimit(), 13u);
    EXPECT_EQ(run(limit(100000)).status, 0u);
    EXPECT_EQ(m_commands.IoSizeLimit(), 65535u);
}

TEST_F(QvSlaveCommandsFixture, PluginAnswersCarryIdStageAndData)
{
    // One script entry holds stage, data, status and message. Queries for an id use up its entries
    // in order, whatever stage they ask for: the first query below sends stage 3 and gets the
    // entry with stage 1.
    m_commands.Plugins().SetScript(
        5, {{1, {}, 0, "ok"}, {1, BytesOf("part1"), 0, ""}, {0, BytesOf("end"), 0, ""}, {7, {}, 0, ""}});
    // With a status other than 0 the answer has no data section, so these bytes must not be sent.
    m_commands.Plugins().SetScript(6, {{0, BytesOf("ignored"), 3, "plugin broke"}});

    // Rebuilds the expected options in wire order, status, message, id and stage, and compares
    // them as bytes, so a missing or extra field shows too.
    auto expectOptions = [](const TAnswer& answer, uint32_t status, const std::string& message, uint32_t id,
                            uint32_t stage) {
        TQvBytes options;
        QvPutU32(options, status);
        QvPutString(options, message);
        QvPutU32(options, id);
        QvPutU32(options, stage);
        EXPECT_EQ(answer.options, options);
    };
    const TAnswer first = run(QueryFrame(13, pluginOptions(5, 3), TChunks {BytesOf("request")}));
    EXPECT_EQ(first.type, 0x8D);
    expectOptions(first, 0, "ok", 5, 1);
    EXPECT_TRUE(first.chunks.empty());
    // The query's data is kept per plug-in id, so a test can look at what the plug-in was sent.
    EXPECT_EQ(m_commands.Plugins().LastRequest(5), BytesOf("request"));

    const TAnswer interim = run(QueryFrame(13, pluginOptions(5, 1), TChunks {}));
    expectOptions(interim, 0, "", 5, 1);
    EXPECT_EQ(interim.Data(), BytesOf("part1"));
    // This query asks for compression, and Data() gives back the plain bytes.
    const TAnswer last = run(QueryFrame(13, pluginOptions(5, 1), TChunks {}, 1));
    expectOptions(last, 0, "", 5, 0);
    EXPECT_EQ(last.Data(), BytesOf("end"));
    // A script goes on past an entry with stage 0; the stage is passed through as scripted.
    expectOptions(run(QueryFrame(13, pluginOptions(5, 1), TChunks {})), 0, "", 5, 7);

    const TAnswer failed = run(QueryFrame(13, pluginOptions(6, 3), TChunks {}));
    expectOptions(failed, 3, "plugin broke", 6, 0);
    EXPECT_TRUE(failed.chunks.empty());

    // Id 8 has no script, which is reported as ENOSYS.
    const TAnswer unknown = run(QueryFrame(13, pluginOptions(8, 3), TChunks {}));
    EXPECT_EQ(unknown.status, uint32_t(ENOSYS));
    EXPECT_EQ(unknown.message, "Function not implemented");
}

TEST_F(QvSlaveCommandsFixture, UnsupportedCommands)
{
    // Codes that carry data need a data section even when it is empty, or the frame itself would
    // not parse and the command would not be reached. Both branches of the conditional need the
    // optional type, since a vector and nullopt have no common one.
    for (uint8_t code : {0, 2, 5, 6, 9, 10, 11, 14, 0x7F}) {
        const TAnswer answer = run(QueryFrame(code, PathOptions("/a"), QvQueryCarriesData(code)
                                                                           ? std::optional<TChunks>(TChunks {})
                                                                           : std::nullopt));
        EXPECT_EQ(answer.type, code | 0x80) << int(code);
        EXPECT_EQ(answer.status, uint32_t(ENOSYS)) << int(code);
        // The message is a text of its own here, not the "Function not implemented" that an
        // unknown plug-in gets with the same status.
        EXPECT_EQ(answer.message, "unsupported command") << int(code);
    }
}

TEST_F(QvSlaveCommandsFixture, MalformedOptionsAreRefused)
{
    TQvBytes noTerminator = PathOptions("/dir/a.txt");
    noTerminator.pop_back();
    // The path itself is intact; the byte left over after it is what makes the options invalid.
    TQvBytes extra = PathOptions("/dir/a.txt");
    extra.push_back(0);
    TQvBytes longLength = PathOptions("/dir/a.txt");
    // This is the low byte of the path's length, raised from 10 to 255, far more than the bytes
    // that follow.
    longLength[0] = 0xFF;
    // Offset and length are a u64 each, so 15 bytes fall one short of even the fixed part.
    const TQvBytes shortTransfer(15, 0);
    struct Case
    {
        const char* name;
        TQvBytes query;
    };
    const Case cases[] = {
        {"list, no terminator", QueryFrame(3, noTerminator)},
        {"delete, extra byte", QueryFrame(4, extra)},
        {"delete, length past end", QueryFrame(4, longLength)},
        {"delete, no options", QueryFrame(4, {})},
        {"download, short", QueryFrame(7, shortTransfer)},
        {"upload, path only", QueryFrame(8, PathOptions("/dir/a.txt"), TChunks {})},
        {"io size, two bytes", QueryFrame(12, TQvBytes {0, 2})},
        {"plug-in, id only", QueryFrame(13, TQvBytes {5, 0, 0, 0}, TChunks {})},
    };
    for (const Case& c : cases) {
        const TAnswer answer = run(c.query);
        EXPECT_EQ(answer.status, uint32_t(EINVAL)) << c.name;
        EXPECT_EQ(answer.message, "Invalid argument") << c.name;
    }
    // Three of the queries above try to delete this file with damaged options; a refused command
    // must have no effect.
    EXPECT_TRUE(fs::exists(m_root / "dir" / "a.txt"));
}

TEST(QvSlaveCommands, StatusTexts)
{
    EXPECT_EQ(QvStatusText(ENOENT), "No such file or directory");
    EXPECT_EQ(QvStatusText(EBADMSG), "Bad message");
    // A number without a known text is put into the message itself.
    EXPECT_EQ(QvStatusText(200), "Unknown error 200");
}
