/*
 * Checks file transfers and small commands at two levels. The first tests hand an encoded answer
 * frame straight to a FileProtocolInput that holds one transaction, and compare the reported
 * result, the exceptions and the local file with what that answer should bring about. The later
 * tests let SlaveExchange pass datagrams between the master's layers and a test slave that works
 * on a folder of its own, so whole commands run from query to report. Both levels share the
 * fixture's folder, where they also look for temporary downloads left behind.
 */
#include "FileTransactions.h"

#include "DgramProtocol.h"
#include "FileProtocolInput.h"
#include "FileProtocolOutput.h"
#include "QvTestSupport.h"

#include "QvSlave.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;
using qvtest::Bytes;
using qvtest::Frame;
using Result = std::pair<int, std::string>;

namespace {

const std::string kTemporarySuffix = qv::tran::DownloadFile::kTemporarySuffix;

// A fresh folder per test for local files.
class FileTransactionsTest : public ::testing::Test
{
protected:
    FileTransactionsTest()
    {
        // The folder is named after the running test, as in
        // FileTransactionsTest.DownloadAsksForTheWholeFile, so tests do not meet each other's
        // files. create_directories accepts a folder that already exists and does not empty it.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = qvtest::WorkFolder() / (std::string(info->test_suite_name()) + "." + info->name());
        fs::create_directories(folder_);
    }

    // Files of the folder whose name ends as a temporary download does.
    std::vector<fs::path> TemporaryFiles() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            // The length check must come first: for a name shorter than the suffix the unsigned
            // subtraction would wrap round and compare would throw std::out_of_range.
            if (name.size() >= kTemporarySuffix.size()
                && name.compare(name.size() - kTemporarySuffix.size(), kTemporarySuffix.size(), kTemporarySuffix) == 0)
                found.push_back(entry.path());
        }
        return found;
    }

    fs::path folder_;
};

Frame DownloadAnswer(const Bytes& data, bool compressed = false)
{
    // data_length counts the bytes before compression, while the chunks are cut from what is
    // really sent. If 200 bytes packed into 50, the chunks would hold 50 and data_length would
    // still say 200.
    Frame frame;
    frame.type = 0x87;
    frame.options = qvtest::StatusOptions(0);
    frame.data_section = true;
    frame.compression = compressed ? 1 : 0;
    frame.chunks = qvtest::Cut(compressed ? qvtest::ZlibCompress(data) : data, 30000);
    frame.data_length = data.size();
    return frame;
}

// The construction is passed as a function so that it runs inside the try block. A construction
// that succeeds yields a text no test expects, so the comparison fails and shows why.
std::string ConstructionError(const std::function<void()>& make)
{
    try {
        make();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TEST_F(FileTransactionsTest, DownloadReplacesAnExistingFileOnlyWhenTheAnswerEndsWell)
{
    const Bytes old_content = qvtest::ToBytes("the old file");
    const Bytes new_content = qvtest::IncompressibleBytes(70000);
    Frame bad_crc = DownloadAnswer(new_content);
    bad_crc.crc = 0x12345678;
    Frame refused;
    refused.type = 0x87;
    refused.options = qvtest::StatusOptions(13, "Permission denied");
    Frame truncated = DownloadAnswer(new_content, true);
    // The last byte of a zlib stream belongs to its closing checksum, so the content can unpack in
    // full and the stream still lacks its end. That must count as a broken answer, not as a
    // finished file.
    truncated.chunks.back().resize(truncated.chunks.back().size() - 1);
    Frame corrupt = DownloadAnswer(new_content, true);
    // A zlib stream cannot begin with a zero byte, as its low four bits must name the deflate
    // method. Unpacking therefore fails at the header, which surfaces as an exception instead of a
    // reported result.
    corrupt.chunks[0][0] = 0;
    Frame foreign = DownloadAnswer(new_content);
    // This is the type of a listing's answer, which does not belong to the download. The input has
    // to pass over it with neither a report nor an exception.
    foreign.type = 0x83;

    struct Case
    {
        const char* name;
        Bytes answer;
        std::size_t delivered; // bytes of the answer handed over; the rest is never sent
        bool replaced;
        // When empty, the callback must not have been called at all. That covers three endings: an
        // exception, a frame that is not for this command, and an answer that has not ended yet.
        std::optional<Result> result;
        bool raises;
    };
    const Bytes good = DownloadAnswer(new_content).Encode();
    const Case cases[] = {
        {"sound answer", good, good.size(), true, Result{0, "OK"}, false},
        {"sound compressed answer", DownloadAnswer(new_content, true).Encode(), SIZE_MAX, true, Result{0, "OK"},
         false},
        {"wrong CRC-32", bad_crc.Encode(), SIZE_MAX, false, Result{-17, "Answer is broken (incorrect CRC)"}, false},
        {"status not 0", refused.Encode(), SIZE_MAX, false, Result{13, "Permission denied"}, false},
        {"compressed data cut short", truncated.Encode(), SIZE_MAX, false,
         Result{FileProtocolInput::kTruncatedCompressedData, "Answer is broken (compressed data ends too early)"},
         false},
        {"corrupt compressed data", corrupt.Encode(), SIZE_MAX, false, std::nullopt, true},
        {"answer of another command", foreign.Encode(), SIZE_MAX, false, std::nullopt, false},
        {"answer stopped half way", good, good.size() / 2, false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = folder_ / "target.ini";
        // Written anew for each case, because a sound answer leaves the new content under this
        // name and the next case has to start from the old one.
        qvtest::WriteFile(target, old_content);
        std::vector<Result> results;
        {
            FileProtocolInput input([&](int code, const std::string& text) { results.emplace_back(code, text); });
            // The test keeps no pointer to the transaction, so the input's end is also the
            // transaction's end. A second owner here would put off the rollback that the checks
            // after the block rely on.
            input.SetTransaction(qv::MakeTransaction<qv::tran::DownloadFile>(target.string(), "/cfg/target.ini"));
            EXPECT_EQ(qvtest::ReadFile(target), old_content) << "untouched while the answer comes";
            // SIZE_MAX in the table means the whole answer, whatever length it was encoded to; min
            // brings it down to the real size. The half-way case passes good.size() / 2 and keeps
            // that value.
            const std::size_t n = std::min(c.delivered, c.answer.size());
            bool raised = false;
            try {
                input.AcceptData(boost::asio::const_buffer(c.answer.data(), n), true, true);
            } catch (const std::exception&) {
                raised = true;
            }
            EXPECT_EQ(raised, c.raises);
            if (c.result) {
                ASSERT_EQ(results.size(), 1u);
                EXPECT_EQ(results[0], *c.result);
            } else {
                EXPECT_TRUE(results.empty());
            }
        } // the parser lets go of the transaction: an open one is rolled back now
        EXPECT_EQ(qvtest::ReadFile(target), c.replaced ? new_content : old_content);
        EXPECT_TRUE(TemporaryFiles().empty());
    }
}

TEST_F(FileTransactionsTest, FailedRenameIsAnErrorAndRemovesTheTemporaryFile)
{
    // A non-empty folder where the file should go cannot be replaced by it.
    const fs::path target = folder_ / "occupied";
    fs::create_directories(target / "inside");
    std::vector<Result> results;
    FileProtocolInput input([&](int code, const std::string& text) { results.emplace_back(code, text); });
    // Unlike in the test above, this pointer keeps the transaction alive to the end of the test.
    // The temporary file must thus be gone through the failed rename itself, not through the
    // transaction's destruction.
    auto transaction = qv::MakeTransaction<qv::tran::DownloadFile>(target.string(), "/x");
    input.SetTransaction(transaction);
    const Bytes answer = DownloadAnswer(qvtest::ToBytes("data")).Encode();
    try {
        input.AcceptData(boost::asio::const_buffer(answer.data(), answer.size()), true, true);
        // Reached only if AcceptData returns normally. ADD_FAILURE records the failure and lets
        // the test go on, so the checks below still run.
        ADD_FAILURE() << "a failed rename passed for a success";
    } catch (const std::runtime_error& e) {
        // rfind with position 0 can match only at the start, so this compares a prefix. The
        // wording after " to " is left open.
        EXPECT_EQ(std::string(e.what()).rfind("Can't rename " + target.string() + kTemporarySuffix + " to ", 0), 0u)
            << e.what();
    }
    // The error travels as the exception alone; a report as well would tell the host of two
    // endings for one command.
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(FileTransactionsTest, DownloadWithoutChunksGivesAnEmptyFile)
{
    const fs::path target = folder_ / "empty.txt";
    qvtest::WriteFile(target, qvtest::ToBytes("old"));
    FileProtocolInput input([](int, const std::string&) {});
    input.SetTransaction(qv::MakeTransaction<qv::tran::DownloadFile>(target.string(), "/e"));
    // The frame still has a data section, with a length of 0. The download must be completed even
    // though no data arrives to be written, or the three old bytes would stay.
    const Bytes answer = DownloadAnswer({}).Encode();
    input.AcceptData(boost::asio::const_buffer(answer.data(), answer.size()), true, true);
    EXPECT_TRUE(qvtest::ReadFile(target).empty());
}

TEST_F(FileTransactionsTest, DownloadAsksForTheWholeFile)
{
    auto transaction = qv::MakeTransaction<qv::tran::DownloadFile>((folder_ / "f").string(), "/r/f");
    std::istream& options = transaction->GetOptionsStream();
    // The extra parentheses round the first argument keep the line from being parsed as a function
    // declaration. The iterators read the stream buffer directly, so bytes that look like white
    // space are not skipped.
    const Bytes bytes((std::istreambuf_iterator<char>(options)), std::istreambuf_iterator<char>());
    Bytes expected(8, 0x00);
    // Where an upload sends the file's size, a download sends eight 0xFF bytes. After them come
    // the path's length as a little-endian 16-bit number, here 4, the path, and a closing zero
    // that the length does not count.
    expected.insert(expected.end(), 8, 0xFF);
    expected.insert(expected.end(), {0x04, 0x00, '/', 'r', '/', 'f', 0x00});
    EXPECT_EQ(bytes, expected);
}

TEST_F(FileTransactionsTest, DownloadThatCannotStartLeavesNothingBehind)
{
    // An empty local path with the suffix added would name a file in the current folder. Making
    // that the test's folder lets the checks at the end find such a file.
    fs::current_path(folder_);
    EXPECT_EQ(ConstructionError([] { qv::MakeTransaction<qv::tran::DownloadFile>("", "/r"); }),
              "Can't download /r: the local path is empty");
    const std::string missing = (folder_ / "no such folder" / "f").string();
    EXPECT_EQ(ConstructionError([&] { qv::MakeTransaction<qv::tran::DownloadFile>(missing, "/r"); }),
              "Can't open file " + missing + kTemporarySuffix + ": " + std::strerror(ENOENT));
    EXPECT_EQ(ConstructionError([&] {
                  // The length field before the path has 16 bits and so ends at 65535, which 70000
                  // bytes exceed. The local path is a good one here, so the checks below also show
                  // that this failure leaves no temporary file.
                  qv::MakeTransaction<qv::tran::DownloadFile>((folder_ / "f").string(), std::string(70000, 'r'));
              }).rfind("Options string of 70000 bytes", 0),
              0u);
    // The current folder belongs to the whole process, so it is moved out of this test's folder
    // before other tests run.
    fs::current_path(qvtest::WorkFolder());
    EXPECT_TRUE(TemporaryFiles().empty());
    EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(FileTransactionsTest, UploadOpensItsFileAtOnce)
{
    const std::string missing = (folder_ / "missing.bin").string();
    EXPECT_EQ(ConstructionError([&] { qv::MakeTransaction<qv::tran::SendFile>(missing, "/r"); }),
              "Can't open file " + missing + ": " + std::strerror(ENOENT));
    // Linux lets a folder be opened for reading and gives EISDIR only when it is read. The
    // construction has to find this out itself, before a command is started.
    EXPECT_EQ(ConstructionError([&] { qv::MakeTransaction<qv::tran::SendFile>(folder_.string(), "/r"); }),
              "Can't open file " + folder_.string() + ": " + std::strerror(EISDIR));

    const fs::path local = folder_ / "five.bin";
    qvtest::WriteFile(local, qvtest::ToBytes("12345"));
    auto transaction = qv::MakeTransaction<qv::tran::SendFile>(local.string(), "/r");
    std::istream& options = transaction->GetOptionsStream();
    const Bytes bytes((std::istreambuf_iterator<char>(options)), std::istreambuf_iterator<char>());
    Bytes expected(8, 0x00);
    // The size 5 fills eight bytes, lowest first. Then follow the path's length 2 in two bytes,
    // the path and its closing zero.
    expected.insert(expected.end(), {5, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x00, '/', 'r', 0x00});
    EXPECT_EQ(bytes, expected);
}

// The master's three layers wired as the coordinator wires them, against the
// independent test slave: every datagram goes to the slave and its reply
// comes back, until the command reports its result (or a datagram error).
struct SlaveExchange
{
    SlaveExchange(const fs::path& root, std::size_t io_size, bool compression, TQvSlaveOptions options = {})
        : slave(root, options), output(compression),
          input([this](int code, const std::string& text) { result = Result{code, text}; }),
          layer(output, input, io_size, [this](int code, const std::string& text) { result = Result{code, text}; })
    {
    }

    // Several commands may run one after another on the same exchange. The old result has to be
    // cleared first, or the loop would not be entered, and both stream ends need the same
    // transaction before the session starts.
    Result Run(const boost::shared_ptr<qv::Transaction>& transaction)
    {
        result.reset();
        output.SetTransaction(transaction);
        input.SetTransaction(transaction);
        layer.StartSession();
        // The limit ends an exchange that makes no progress; the test then sees 999, which no case
        // expects, instead of hanging.
        for (int i = 0; i < 100000 && !result; ++i) {
            const boost::asio::const_buffer datagram = layer.GetNextFrame();
            largest_datagram = std::max(largest_datagram, datagram.size());
            const std::optional<TQvBytes> reply =
                slave.OnDatagram(static_cast<const uint8_t*>(datagram.data()), datagram.size());
            // When the slave stays silent, nothing is handed to the layer and the next turn simply
            // asks it for another datagram. No timer is involved, so repeating rests on
            // GetNextFrame alone.
            if (reply)
                layer.AcceptFrame(boost::asio::const_buffer(reply->data(), reply->size()));
        }
        return result ? *result : Result{999, "no result"};
    }

    // The order matters: layer is given output and input by reference and must be built after both
    // and destroyed before them.
    TQvSlave slave;
    qv::stream_protocol::Output output;
    FileProtocolInput input;
    qv::dgram_layer::DgramProtocol layer;
    std::optional<Result> result;
    // Grows over all runs of this object. A test that wants the figure for one command sets it to
    // 0 first.
    std::size_t largest_datagram = 0;
};

class FileTransferWithSlaveTest : public FileTransactionsTest
{
protected:
    FileTransferWithSlaveTest() { fs::create_directories(root_ / "data"); }

    // The base class is constructed first, so folder_ already has its value here. As the
    // controller's tree lies inside it, TemporaryFiles searches that tree too.
    fs::path root_ = folder_ / "controller";
};

TEST_F(FileTransferWithSlaveTest, UploadAndDownloadBackWithAndWithoutCompression)
{
    struct Case
    {
        const char* name;
        bool compression;
        std::size_t io_size;
        uint8_t version;
        std::size_t size;
    };
    // The small case forces many datagrams: 12 bytes of each are not data, so at most 31 of 43
    // remain and 3000 bytes need at least 97. The empty file checks that a transfer without
    // content still ends with a result.
    const Case cases[] = {
        {"plain", false, 99993, 2, 70000},
        {"compressed", true, 99993, 2, 200000},
        {"small datagrams", false, 43, 2, 3000},
        {"version-0 controller", true, 512, 0, 20000},
        {"empty file", false, 99993, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQvSlaveOptions options;
        options.version = c.version;
        SlaveExchange exchange(root_, c.io_size, c.compression, options);
        const Bytes content = qvtest::IncompressibleBytes(c.size, 17);
        const fs::path local = folder_ / "up.bin";
        qvtest::WriteFile(local, content);

        EXPECT_EQ(exchange.Run(qv::MakeTransaction<qv::tran::SendFile>(local.string(), "/data/file.bin")),
                  (Result{0, "OK"}));
        EXPECT_EQ(qvtest::ReadFile(root_ / "data" / "file.bin"), content);

        const fs::path back = folder_ / "down.bin";
        // A stale file makes the comparison meaningful for the empty case too: a download that
        // wrote nothing would leave five bytes.
        qvtest::WriteFile(back, qvtest::ToBytes("stale"));
        EXPECT_EQ(exchange.Run(qv::MakeTransaction<qv::tran::DownloadFile>(back.string(), "/data/file.bin")),
                  (Result{0, "OK"}));
        EXPECT_EQ(qvtest::ReadFile(back), content);
        // For a block of 99993 the bound is 65535, for one of 43 it is 43.
        EXPECT_LE(exchange.largest_datagram, std::min<std::size_t>(c.io_size, 65535));
        EXPECT_TRUE(TemporaryFiles().empty());
    }
}

TEST_F(FileTransferWithSlaveTest, FailedDownloadKeepsTheLocalFile)
{
    SlaveExchange exchange(root_, 99993, true);
    const fs::path local = folder_ / "keep.ini";
    qvtest::WriteFile(local, qvtest::ToBytes("keep me"));
    EXPECT_EQ(exchange.Run(qv::MakeTransaction<qv::tran::DownloadFile>(local.string(), "/data/missing.ini")),
              (Result{2, "No such file or directory"}));

    qvtest::WriteFile(root_ / "data" / "present.ini", qvtest::ToBytes("new"));
    TQvFrameFaults faults;
    faults.badCrc32 = true;
    // Armed after the first command, so that the fault falls on the answer for the file that
    // exists. Both failures, a refusal and a broken answer, must leave the same local content.
    exchange.slave.ArmFrameFaults(faults);
    EXPECT_EQ(exchange.Run(qv::MakeTransaction<qv::tran::DownloadFile>(local.string(), "/data/present.ini")),
              (Result{-17, "Answer is broken (incorrect CRC)"}));
    EXPECT_EQ(qvtest::ReadFile(local), qvtest::ToBytes("keep me"));
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(FileTransferWithSlaveTest, LostAnswersAreRecoveredByRepeating)
{
    SlaveExchange exchange(root_, 100, false);
    const Bytes content = qvtest::IncompressibleBytes(1000, 23);
    qvtest::WriteFile(root_ / "data" / "f.bin", content);
    exchange.slave.ArmDatagramFault(TQvDatagramFault::Drop, 3);
    exchange.slave.ArmDatagramFault(TQvDatagramFault::BadCrc16, 5);
    const fs::path local = folder_ / "f.bin";
    // Run stops at the first turn that brings a report, and datagram errors are reports too. An OK
    // therefore means that no earlier turn raised one, in spite of the faults.
    EXPECT_EQ(exchange.Run(qv::MakeTransaction<qv::tran::DownloadFile>(local.string(), "/data/f.bin")),
              (Result{0, "OK"}));
    EXPECT_EQ(qvtest::ReadFile(local), content);
}

TEST_F(FileTransferWithSlaveTest, SmallCommands)
{
    SlaveExchange exchange(root_, 99993, true);
    qvtest::WriteFile(root_ / "data" / "old.log", qvtest::ToBytes("x"));

    EXPECT_EQ(exchange.Run(qv::MakeTransaction<qv::tran::Ping>()), (Result{0, "OK"}));
    EXPECT_EQ(exchange.Run(qv::MakeTransaction<qv::tran::DeleteFile>("/data/old.log")), (Result{0, "OK"}));
    EXPECT_FALSE(fs::exists(root_ / "data" / "old.log"));
    // The second deletion gives status 2 because the first one really removed the file; a session
    // that replayed the earlier answer would say OK.
    EXPECT_EQ(exchange.Run(qv::MakeTransaction<qv::tran::DeleteFile>("/data/old.log")),
              (Result{2, "No such file or directory"}));

    auto& layer = exchange.layer;
    // The transaction is given the action that applies the new size, so the layer changes as part
    // of the command and the test does not set the size itself.
    EXPECT_EQ(exchange.Run(qv::MakeTransaction<qv::tran::ReconcileIoSizeLimit>(
                  200u, [&layer] { layer.SetIoSize(200); })),
              (Result{0, "OK"}));
    EXPECT_EQ(layer.io_size(), 200u);
    // The commands before ran with the larger block, so their datagrams must not count against the
    // new bound.
    exchange.largest_datagram = 0;
    const fs::path local = folder_ / "after.bin";
    // Compression is on in this exchange. Data that does not pack keeps the upload far larger than
    // one datagram of 200 bytes.
    qvtest::WriteFile(local, qvtest::IncompressibleBytes(5000));
    EXPECT_EQ(exchange.Run(qv::MakeTransaction<qv::tran::SendFile>(local.string(), "/data/after.bin")),
              (Result{0, "OK"}));
    EXPECT_LE(exchange.largest_datagram, 200u);
}

} // namespace
