/*
 * Drives the parser of answer frames with hand-made frames, whole, cut in two or byte by byte, and
 * checks what it passes on. The fixture binds a fresh recording transaction for a command code,
 * feeds the bytes and keeps the reports of the result handler, so that a test can compare them
 * with the commits, rollbacks and deliveries. A transaction must be bound before any bytes arrive.
 * A finished answer leaves the parser idle, so the next answer needs a new binding.
 */
#include "FileProtocolInput.h"

#include "Compression.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <functional>
#include <optional>
#include <sstream>

using qvtest::Bytes;
using qvtest::Frame;

namespace {

// Records what the parser hands it.
class RecordingTransaction : public qv::Transaction
{
public:
    explicit RecordingTransaction(uint8_t code) : code_(code) {}

    uint8_t GetCommandCode() const override { return code_; }
    // The answer code is the command code with its top bit set, so command 4 expects 0x84.
    uint8_t GetAnswerCode() const override { return code_ | 0x80; }
    void AcceptOptions(const boost::asio::const_buffer& options) override
    {
        options_.push_back(ToBytes(options));
    }
    void AcceptData(const boost::asio::const_buffer& data) override
    {
        if (fail_data)
            throw std::runtime_error("disk full");
        deliveries.push_back(ToBytes(data));
    }
    std::istream& GetOptionsStream() override { return empty_; }
    std::istream& GetDataStream() override { return empty_; }
    void DoCommit() override { ++commits; }
    void DoRollback() override { ++rollbacks; }

    // Joins the deliveries, so that data can be compared whatever pieces it came in.
    Bytes Data() const
    {
        Bytes joined;
        for (const Bytes& d : deliveries)
            joined.insert(joined.end(), d.begin(), d.end());
        return joined;
    }

    std::vector<Bytes> options_;
    std::vector<Bytes> deliveries;
    int commits = 0;
    int rollbacks = 0;
    bool fail_data = false;

private:
    static Bytes ToBytes(const boost::asio::const_buffer& b)
    {
        // A const_buffer does not own its bytes, so they are copied to outlive the call.
        const auto* p = static_cast<const uint8_t*>(b.data());
        return Bytes(p, p + b.size());
    }

    uint8_t code_;
    std::istringstream empty_;
};

using Result = std::pair<int, std::string>;

class FileProtocolInputTest : public ::testing::Test
{
protected:
    // Each binding makes a new transaction, so its counters start at 0, while results_ goes on
    // growing until a test clears it.
    void Bind(uint8_t code)
    {
        transaction_ = boost::make_shared<RecordingTransaction>(code);
        input_.SetTransaction(transaction_);
    }

    // Hands the bytes over in the given pieces, the first with START.
    void Feed(const Bytes& bytes, const std::vector<std::size_t>& cuts = {})
    {
        // Cuts must ascend and lie below the size. With 10 bytes and a cut at 3, the first call
        // takes bytes 0 to 2 with the start flag and the second bytes 3 to 9 with the end flag; a
        // cut at 10 would raise the end flag twice.
        std::size_t from = 0;
        bool start = true;
        std::vector<std::size_t> ends = cuts;
        ends.push_back(bytes.size());
        for (std::size_t to : ends) {
            input_.AcceptData(boost::asio::const_buffer(bytes.data() + from, to - from), start, to == bytes.size());
            start = false;
            from = to;
        }
    }

    std::vector<Result> results_;
    // Declared after results_, which the handler writes to, so the list is built before the parser
    // and destroyed after it.
    FileProtocolInput input_{[this](int code, const std::string& text) { results_.emplace_back(code, text); }};
    boost::shared_ptr<RecordingTransaction> transaction_;
};

Frame Answer(uint8_t code, Bytes options, std::vector<Bytes> chunks = {}, bool data_section = false)
{
    Frame frame;
    frame.type = code | 0x80;
    frame.options = std::move(options);
    // Must be worked out before the move below takes the chunks away. The flag alone asks for a
    // data section without chunks, as in the download of an empty file.
    frame.data_section = data_section || !chunks.empty();
    frame.chunks = std::move(chunks);
    return frame;
}

// Unlike the other answers a ping answer has no options, not even a status, and the parser still
// has to report it as OK.
Frame PingAnswer()
{
    Frame frame;
    frame.type = 0x81;
    return frame;
}

Frame CompressedAnswer(uint8_t code, const Bytes& data, std::size_t chunk_size)
{
    Frame frame = Answer(code, qvtest::StatusOptions(0), qvtest::Cut(qvtest::ZlibCompress(data), chunk_size), true);
    frame.compression = 1;
    // The length is that of the data before compression, not of the bytes in the chunks.
    frame.data_length = data.size();
    return frame;
}

TEST_F(FileProtocolInputTest, AnswersEndInCommitOrRollbackWithTheirReport)
{
    // An empty result means that the handler must not be called at all.
    struct Case
    {
        const char* name;
        uint8_t code;
        Bytes frame;
        std::optional<Result> result;
        int commits;
        int rollbacks;
        std::size_t deliveries;
    };
    Bytes bad_crc_bytes = Answer(4, qvtest::StatusOptions(0)).Encode();
    // One flipped bit in the last byte, which belongs to the CRC, is enough to turn a successful
    // answer into a rollback.
    bad_crc_bytes.back() ^= 0x01;
    Frame wrong_type = Answer(1, {});
    // 0x83 is a proper answer code, but of command 3, while command 1 is bound.
    wrong_type.type = 0x83;

    // Status 0 commits and the other statuses here roll back. The status is read as signed, so
    // 0xFFFFFFFE is reported as -2, and a message without its zero is bounded by its length field,
    // here 3.
    const Case cases[] = {
        {"ping", 1, PingAnswer().Encode(), Result{0, "OK"}, 1, 0, 0},
        {"delete done", 4, Answer(4, qvtest::StatusOptions(0)).Encode(), Result{0, "OK"}, 1, 0, 0},
        {"delete failed", 4, Answer(4, qvtest::StatusOptions(5, "No such file")).Encode(),
         Result{5, "No such file"}, 0, 1, 0},
        {"listing of three", 3,
         Answer(3, qvtest::StatusOptions(0), {Bytes(40, 'a'), Bytes(41, 'b'), Bytes(42, 'c')}).Encode(),
         Result{0, "OK"}, 1, 0, 3},
        {"download refused: no data section follows", 7, Answer(7, qvtest::StatusOptions(3, "busy")).Encode(),
         Result{3, "busy"}, 0, 1, 0},
        {"download of an empty file", 7, Answer(7, qvtest::StatusOptions(0), {}, true).Encode(), Result{0, "OK"}, 1,
         0, 0},
        {"CRC wrong in its last byte", 4, bad_crc_bytes, Result{-17, "Answer is broken (incorrect CRC)"}, 0, 1, 0},
        {"answer to another command", 1, wrong_type.Encode(), std::nullopt, 0, 0, 0},
        {"negative status", 4, Answer(4, qvtest::StatusOptions(0xFFFFFFFEu, "odd")).Encode(), Result{-2, "odd"}, 0,
         1, 0},
        {"message without its zero", 4, Answer(4, Bytes{9, 0, 0, 0, 3, 0, 'a', 'b', 'c'}).Encode(),
         Result{9, "abc"}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results_.clear();
        Bind(c.code);
        Feed(c.frame);
        if (c.result) {
            ASSERT_EQ(results_.size(), 1u);
            EXPECT_EQ(results_[0], *c.result);
        } else {
            EXPECT_TRUE(results_.empty());
        }
        EXPECT_EQ(transaction_->commits, c.commits);
        EXPECT_EQ(transaction_->rollbacks, c.rollbacks);
        EXPECT_EQ(transaction_->deliveries.size(), c.deliveries);
        // This holds for the answer to another command too, so the next case can bind without
        // clearing up.
        EXPECT_EQ(input_.state(), FileProtocolInput::State::Idle);
    }
}

TEST_F(FileProtocolInputTest, TransactionGetsTheWholeOptions)
{
    Bind(4);
    const Bytes options = qvtest::StatusOptions(0, "fine");
    Feed(Answer(4, options).Encode());
    ASSERT_EQ(transaction_->options_.size(), 1u);
    // Status and message are passed on as well, not only what might follow them.
    EXPECT_EQ(transaction_->options_[0], options);
}

TEST_F(FileProtocolInputTest, AnswerTooShortForAStatusIsBroken)
{
    // A status takes four bytes, so each of these sizes falls short. The answer is rolled back and
    // its options never reach the transaction.
    for (std::size_t size : {0, 1, 3}) {
        SCOPED_TRACE(size);
        results_.clear();
        Bind(4);
        Feed(Answer(4, Bytes(size, 0)).Encode());
        ASSERT_EQ(results_.size(), 1u);
        EXPECT_EQ(results_[0].first, FileProtocolInput::kNoStatus);
        EXPECT_EQ(transaction_->rollbacks, 1);
        EXPECT_TRUE(transaction_->options_.empty());
    }
}

TEST_F(FileProtocolInputTest, WrongAnswerCodeIsOnlyLogged)
{
    Bind(1);
    qvtest::LogCapture log;
    Frame other = Answer(3, qvtest::StatusOptions(0), {Bytes(50, 'x')});
    Feed(other.Encode());
    EXPECT_TRUE(log.Contains(log4cplus::ERROR_LOG_LEVEL, "Unknown File Protocol Answer Code"));
    EXPECT_TRUE(results_.empty());
    // Neither committed nor rolled back: the parser does not end a transaction whose answer it did
    // not recognise.
    EXPECT_EQ(transaction_->state(), qv::Transaction::kOpen);
    EXPECT_TRUE(transaction_->deliveries.empty()) << "the rest of the frame is ignored";
}

TEST_F(FileProtocolInputTest, SplitsAtEveryByteParseAsTheWholeFrame)
{
    struct Case
    {
        const char* name;
        uint8_t code;
        Frame frame;
    };
    // The frames make the cuts fall into length fields as well as data: a chunk of 300 bytes needs
    // both bytes of its length (0x2C, 0x01), and some 3000 compressed bytes cut by 700 give five
    // chunks.
    const Case cases[] = {
        {"listing", 3, Answer(3, qvtest::StatusOptions(0), {Bytes(31, 'a'), Bytes(1, 'b'), Bytes(300, 'c')})},
        {"failed delete", 4, Answer(4, qvtest::StatusOptions(2, "No such file or directory"))},
        {"compressed download", 7, CompressedAnswer(7, qvtest::IncompressibleBytes(3000), 700)},
        {"ping", 1, PingAnswer()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = c.frame.Encode();
        results_.clear();
        Bind(c.code);
        Feed(bytes);
        ASSERT_EQ(results_.size(), 1u);
        const Result whole_result = results_[0];
        const Bytes whole_data = transaction_->Data();
        const auto whole_options = transaction_->options_;

        for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
            results_.clear();
            Bind(c.code);
            Feed(bytes, {cut});
            ASSERT_EQ(results_.size(), 1u) << "cut at " << cut;
            EXPECT_EQ(results_[0], whole_result) << "cut at " << cut;
            EXPECT_EQ(transaction_->Data(), whole_data) << "cut at " << cut;
            EXPECT_EQ(transaction_->options_, whole_options) << "cut at " << cut;
        }

        std::vector<std::size_t> every_byte;
        for (std::size_t cut = 1; cut < bytes.size(); ++cut)
            every_byte.push_back(cut);
        results_.clear();
        Bind(c.code);
        Feed(bytes, every_byte);
        ASSERT_EQ(results_.size(), 1u);
        EXPECT_EQ(results_[0], whole_result);
        EXPECT_EQ(transaction_->Data(), whole_data);
    }
}

TEST_F(FileProtocolInputTest, StartInTheMiddleBeginsTheFrameAgain)
{
    Bind(4);
    const Bytes failed = Answer(4, qvtest::StatusOptions(5, "stale")).Encode();
    // Nine bytes end inside the options: six of the prefix and three of the four status bytes. The
    // next start flag must throw them away, or the stale status 5 would mix with the new frame.
    input_.AcceptData(boost::asio::const_buffer(failed.data(), 9), true, false);
    Feed(Answer(4, qvtest::StatusOptions(0)).Encode());
    ASSERT_EQ(results_.size(), 1u);
    EXPECT_EQ(results_[0], (Result{0, "OK"}));
}

TEST_F(FileProtocolInputTest, BytesAfterTheSuffixAreIgnored)
{
    Bind(4);
    Bytes bytes = Answer(4, qvtest::StatusOptions(0)).Encode();
    bytes.insert(bytes.end(), {0x84, 0, 0, 0, 0, 0, 1, 2, 3});
    Feed(bytes);
    EXPECT_EQ(results_, (std::vector<Result>{{0, "OK"}}));
}

TEST_F(FileProtocolInputTest, CompressedDataComesInflatedInPiecesOfAtMost65535)
{
    struct Case
    {
        const char* name;
        Bytes data;
        std::size_t chunk_size;
    };
    // Zeros shrink to a few hundred bytes, so one chunk has to yield at least four deliveries:
    // 200000 is 3 * 65535 + 3395.
    Bytes zeros(200000, 0);
    const Case cases[] = {
        {"incompressible, many chunks", qvtest::IncompressibleBytes(200000), 65535},
        // The whole stream in one small chunk: inflating it fills the output
        // buffer several times over, and all of it must come out.
        {"highly compressible, one chunk", zeros, 65535},
        {"tiny chunks", qvtest::IncompressibleBytes(70000), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results_.clear();
        Bind(7);
        Feed(CompressedAnswer(7, c.data, c.chunk_size).Encode());
        EXPECT_EQ(results_, (std::vector<Result>{{0, "OK"}}));
        EXPECT_EQ(transaction_->Data(), c.data);
        for (const Bytes& d : transaction_->deliveries)
            EXPECT_LE(d.size(), 65535u);
        EXPECT_EQ(transaction_->commits, 1);
    }
}

TEST_F(FileProtocolInputTest, TruncatedCompressedDataIsABrokenAnswer)
{
    const Bytes data = qvtest::IncompressibleBytes(100000);
    Bytes packed = qvtest::ZlibCompress(data);
    packed.resize(packed.size() - 4); // the Adler-32 trailer is missing
    Frame frame = Answer(7, qvtest::StatusOptions(0), qvtest::Cut(packed, 65535), true);
    frame.compression = 1;
    Bind(7);
    // The frame is encoded after the cut, so its own layout is complete and only the inflating can
    // notice the missing end.
    Feed(frame.Encode());
    ASSERT_EQ(results_.size(), 1u);
    EXPECT_EQ(results_[0].first, FileProtocolInput::kTruncatedCompressedData);
    EXPECT_EQ(transaction_->rollbacks, 1);
    EXPECT_EQ(transaction_->commits, 0);
}

TEST_F(FileProtocolInputTest, CompressedAnswersWithoutCompressedBytesAreNotTruncated)
{
    // No data section at all, and a data section without chunks.
    Frame status_only = Answer(4, qvtest::StatusOptions(0));
    // The flag announces compression but no compressed byte follows, so the check for an
    // unfinished stream must not apply here.
    status_only.compression = 1;
    Frame no_chunks = Answer(7, qvtest::StatusOptions(0), {}, true);
    no_chunks.compression = 1;
    for (const auto& [code, frame] : {std::pair{4, status_only}, std::pair{7, no_chunks}}) {
        results_.clear();
        Bind(static_cast<uint8_t>(code));
        Feed(frame.Encode());
        EXPECT_EQ(results_, (std::vector<Result>{{0, "OK"}})) << code;
    }
}

TEST_F(FileProtocolInputTest, CorruptCompressedDataRaisesAndLeavesTheTransactionOpen)
{
    Bytes packed = qvtest::ZlibCompress(qvtest::IncompressibleBytes(1000));
    // The low four bits of a zlib stream's first byte must be 8 for deflate, so 0 fails at the
    // header, before any data comes out.
    packed[0] = 0x00;
    Frame frame = Answer(7, qvtest::StatusOptions(0), {packed}, true);
    frame.compression = 1;
    Bind(7);
    EXPECT_THROW(Feed(frame.Encode()), qv::compression::zlib_error);
    EXPECT_TRUE(results_.empty());
    // The exception reaches the caller without a report, which leaves ending the transaction to
    // the caller.
    EXPECT_EQ(transaction_->state(), qv::Transaction::kOpen);
}

TEST_F(FileProtocolInputTest, FailureOfTheTransactionLeavesTheParseWhereItWas)
{
    Bind(7);
    transaction_->fail_data = true;
    EXPECT_THROW(Feed(Answer(7, qvtest::StatusOptions(0), {Bytes(10, 'x')}).Encode()), std::runtime_error);
    // The state is not reset on the way out; the parser stays at the chunk it was delivering.
    EXPECT_EQ(input_.state(), FileProtocolInput::State::WaitDataChunk);
    EXPECT_TRUE(results_.empty());
    EXPECT_EQ(transaction_->state(), qv::Transaction::kOpen);
}

TEST_F(FileProtocolInputTest, DataWithoutTransactionIsRefused)
{
    FileProtocolInput input([](int, const std::string&) {});
    const uint8_t byte = 0x81;
    try {
        input.AcceptData(boost::asio::const_buffer(&byte, 1), true, true);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Called FileProtocolInput::AcceptData() without transaction");
    }
}

TEST_F(FileProtocolInputTest, LogsTheFrameElements)
{
    Bind(4);
    const Bytes bytes = Answer(4, qvtest::StatusOptions(2, "gone")).Encode();
    char crc[16];
    // The CRC covers all bytes but the 12 of the suffix: eight of data length and four of the CRC
    // itself. The options length of 11 in the log comes from 4 status bytes, 2 length bytes, the 4
    // letters of the message and its zero.
    std::snprintf(crc, sizeof crc, "%x", qvtest::ReferenceCrc32(Bytes(bytes.begin(), bytes.end() - 12)));
    qvtest::LogCapture log;
    Feed(bytes);
    const int debug = log4cplus::DEBUG_LOG_LEVEL;
    EXPECT_TRUE(log.Contains(debug, "****************** ANSWER FRAME START ********************"));
    EXPECT_TRUE(log.Contains(debug, "prefix: { type: 0x84, compression: none, Options Length: 11 }"));
    EXPECT_TRUE(log.Contains(debug, "Answer status: { cmd: 0x84, status: 2, message: \"gone\" }"));
    EXPECT_TRUE(log.Contains(debug, std::string("suffix: { Data length: 0, CRC32: 0x") + crc + "/0x" + crc + " OK }"));
    EXPECT_TRUE(log.Contains(debug, "******************* ANSWER FRAME END *********************\n"));
    EXPECT_TRUE(log.Contains(log4cplus::TRACE_LOG_LEVEL, "ENTER: FileProtocolInput::AcceptData()"));
    EXPECT_TRUE(log.Contains(log4cplus::TRACE_LOG_LEVEL, "EXIT:  FileProtocolInput::AcceptData()"));
}

TEST_F(FileProtocolInputTest, ResultHandlerMayBindTheNextCommand)
{
    // The report comes with the parser idle, so binding the next command from
    // inside it leaves the parser waiting for that command's answer.
    boost::shared_ptr<RecordingTransaction> next = boost::make_shared<RecordingTransaction>(1);
    // The handler is made before chained exists, so it reaches the parser through a pointer that
    // is set before the first data arrives.
    FileProtocolInput* input = nullptr;
    FileProtocolInput chained([&](int, const std::string&) { input->SetTransaction(next); });
    input = &chained;
    chained.SetTransaction(boost::make_shared<RecordingTransaction>(1));
    const Bytes ping = PingAnswer().Encode();
    chained.AcceptData(boost::asio::const_buffer(ping.data(), ping.size()), true, true);
    // Waiting, not idle: the binding made inside the handler must outlast the end of the call that
    // reported.
    EXPECT_EQ(chained.state(), FileProtocolInput::State::WaitPrefix);
    chained.AcceptData(boost::asio::const_buffer(ping.data(), ping.size()), true, true);
    EXPECT_EQ(next->commits, 1);
}

} // namespace
