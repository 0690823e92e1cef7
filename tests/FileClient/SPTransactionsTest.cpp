/*
 * Checks the transactions that carry one command each: the bytes they put into their options,
 * their command and answer codes, and the commit or rollback that ends them. The option writers
 * are tested first on a plain string buffer, then through finished requests whose streams are
 * drained and compared byte by byte. A small counting subclass shows how often each ending runs,
 * and a fixture ties the I/O size transaction to a real datagram layer to show what a commit
 * changes there.
 */
#include "SPTransactions.h"

#include "DgramProtocol.h"
#include "FileTransactions.h"
#include "QvTestSupport.h"

#include <boost/bind/bind.hpp>
#include <gtest/gtest.h>

#include <iostream>
#include <iterator>
#include <sstream>

using qvtest::Bytes;

namespace {

// Stream buffer iterators read unformatted, so spaces and zero bytes are kept, which operator>>
// would not do for spaces. The stream is left at its end.
Bytes Drain(std::istream& in)
{
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The parameter is a plain function pointer, so a lambda passed here must capture nothing. The
// result goes through a string built with its length, which keeps zero bytes in the middle.
Bytes Written(void (*write)(std::streambuf&, uint64_t), uint64_t value)
{
    std::stringbuf out;
    write(out, value);
    const std::string s = out.str();
    return Bytes(s.begin(), s.end());
}

TEST(SPTransactions, IntegerOptionsAreLittleEndian)
{
    // The lambda adapts the 32-bit writer to the 64-bit parameter of Written. The cast loses
    // nothing because 0x11223344 fits into 32 bits.
    EXPECT_EQ(Written([](std::streambuf& o, uint64_t v) { qv::WriteOptionU32(o, static_cast<uint32_t>(v)); },
                      0x11223344),
              (Bytes{0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(Written(qv::WriteOptionU64, 0x0102030405060708ull),
              (Bytes{0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
}

TEST(SPTransactions, OptionsStringIsLengthBytesAndZero)
{
    struct Case
    {
        std::size_t size;
        uint8_t low;
        uint8_t high;
    };
    // The length field is 16 bits, low byte first: 300 is 0x012C and goes out as 2C 01. 65535 is
    // the largest length the field can hold. Two length bytes and the closing zero make the output
    // three bytes longer than the text.
    for (const Case& c : {Case{0, 0x00, 0x00}, Case{3, 0x03, 0x00}, Case{300, 0x2C, 0x01}, Case{65535, 0xFF, 0xFF}}) {
        SCOPED_TRACE(c.size);
        const std::string text(c.size, 'p');
        std::stringbuf out;
        qv::WriteOptionString(out, text);
        const std::string s = out.str();
        ASSERT_EQ(s.size(), c.size + 3);
        EXPECT_EQ(static_cast<uint8_t>(s[0]), c.low);
        EXPECT_EQ(static_cast<uint8_t>(s[1]), c.high);
        EXPECT_EQ(s.substr(2, c.size), text);
        EXPECT_EQ(s.back(), '\0');
    }
}

TEST(SPTransactions, OptionsStringLongerThanItsLengthFieldIsRefused)
{
    // A length cut to 16 bits would send another path (65,537 bytes would go
    // out as a one-byte path).
    std::stringbuf out;
    EXPECT_THROW(qv::WriteOptionString(out, std::string(65536, 'p')), std::length_error);
    EXPECT_THROW(qv::WriteOptionString(out, std::string(65537, 'p')), std::length_error);
    EXPECT_TRUE(out.str().empty()) << "nothing written of a refused text";
    // The refusal also has to come through when the text is written while a transaction is being
    // made, so no DeleteFile with a shortened path can exist.
    EXPECT_THROW(qv::MakeTransaction<qv::tran::DeleteFile>(std::string(65537, 'p')), std::length_error);
}

TEST(SPTransactions, CommandAndAnswerCodes)
{
    const std::filesystem::path local = qvtest::WorkFolder() / "codes.bin";
    // The file must be there before the table is built, because the initialisers below already
    // construct the transactions that name it.
    qvtest::WriteFile(local, {});
    const std::pair<boost::shared_ptr<qv::Transaction>, uint8_t> rows[] = {
        {qv::MakeTransaction<qv::tran::Ping>(), 0x01},
        {qv::MakeTransaction<qv::tran::DeleteFile>("/f"), 0x04},
        {qv::MakeTransaction<qv::tran::DownloadFile>(local.string(), "/f"), 0x07},
        {qv::MakeTransaction<qv::tran::SendFile>(local.string(), "/f"), 0x08},
        {qv::MakeTransaction<qv::tran::ReconcileIoSizeLimit>(512u, [] {}), 0x0C},
    };
    for (const auto& [transaction, code] : rows) {
        EXPECT_EQ(transaction->GetCommandCode(), code);
        // An answer repeats the command code with the top bit set: 0x07 is answered by 0x87.
        EXPECT_EQ(transaction->GetAnswerCode(), code | 0x80);
        EXPECT_EQ(transaction->state(), qv::Transaction::kOpen);
    }
}

TEST(SPTransactions, WhichFramesCarryData)
{
    // The codes are passed without the answer bit. Codes 10 and 13 carry data both ways, 8 only in
    // the query, 3 and 7 only in the answer.
    for (int code = 0; code < 16; ++code) {
        EXPECT_EQ(qv::QueryHasDataSection(static_cast<uint8_t>(code)), code == 8 || code == 10 || code == 13) << code;
        EXPECT_EQ(qv::AnswerHasDataSection(static_cast<uint8_t>(code)),
                  code == 3 || code == 7 || code == 10 || code == 13)
            << code;
    }
}

// Counts its ends.
class CountingTransaction : public qv::BasicTransaction<qv::FP_CMD_PING>
{
public:
    // The counters belong to the caller and are held by reference, so they can still be read after
    // the last holder has destroyed the transaction.
    explicit CountingTransaction(int& rollbacks, int& commits) : rollbacks_(rollbacks), commits_(commits) {}
    void DoCommit() override { ++commits_; }
    void DoRollback() override { ++rollbacks_; }

private:
    int& rollbacks_;
    int& commits_;
};

TEST(SPTransactions, AbandonedOpenTransactionIsRolledBackOnce)
{
    struct Case
    {
        const char* name;
        void (*end)(qv::Transaction&);
        int rollbacks;
        int commits;
    };
    const Case cases[] = {
        {"left open", [](qv::Transaction&) {}, 1, 0},
        {"committed", [](qv::Transaction& t) { t.Commit(); }, 0, 1},
        {"rolled back", [](qv::Transaction& t) { t.Rollback(); }, 1, 0},
        {"committed, then asked to roll back",
         [](qv::Transaction& t) {
             // The commit closes the transaction, so neither the rollback asked for next nor the
             // release at the end may count: the expected result is 0 rollbacks and 1 commit.
             t.Commit();
             t.Rollback();
         },
         0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int rollbacks = 0;
        int commits = 0;
        {
            auto transaction = qv::MakeTransaction<CountingTransaction>(rollbacks, commits);
            auto second_holder = transaction;
            c.end(*transaction);
            // An explicit rollback has already counted 1 here, so the check after the reset
            // compares with this value and not with zero.
            const int rollbacks_before_release = rollbacks;
            transaction.reset();
            EXPECT_EQ(rollbacks, rollbacks_before_release) << "nothing while a holder remains";
        }
        // The second holder went out of scope with the block above. For the case left open, this
        // is where its one rollback has happened.
        EXPECT_EQ(rollbacks, c.rollbacks);
        EXPECT_EQ(commits, c.commits);
    }
}

TEST(SPTransactions, UnimplementedCommandsCannotBeMade)
{
    // The maker is passed as a callable so that the exception is thrown inside the try block. An
    // exception not derived from std::runtime_error is not caught here and fails the test by
    // itself.
    const auto expect_refused = [](auto make, const char* text) {
        try {
            make();
            ADD_FAILURE() << "made: " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), text);
        }
    };
    expect_refused([] { return qv::MakeTransaction<qv::tran::CopyFiles>("/a", "/b"); },
                   "Transaction with ID=5 not implemented yet.");
    expect_refused([] { return qv::MakeTransaction<qv::tran::MoveFiles>("/a", "/b"); },
                   "Transaction with ID=6 not implemented yet.");
    expect_refused([] { return qv::MakeTransaction<qv::tran::MakeDir>("/a"); },
                   "Transaction with ID=9 not implemented yet.");
}

TEST(SPTransactions, PingAndDeleteFileRequests)
{
    auto ping = qv::MakeTransaction<qv::tran::Ping>();
    EXPECT_TRUE(Drain(ping->GetOptionsStream()).empty());
    EXPECT_TRUE(Drain(ping->GetDataStream()).empty());

    auto remove = qv::MakeTransaction<qv::tran::DeleteFile>("/tmp/x.ini");
    // The path has ten characters, hence the length 0A 00. The closing zero is not counted in it.
    EXPECT_EQ(Drain(remove->GetOptionsStream()),
              (Bytes{0x0A, 0x00, '/', 't', 'm', 'p', '/', 'x', '.', 'i', 'n', 'i', 0x00}));
    EXPECT_TRUE(Drain(remove->GetDataStream()).empty());
}

class ReconcileIoSizeLimitTest : public ::testing::Test
{
protected:
    struct NoStream : qv::dgram_layer::DownStream, qv::dgram_layer::UpStream
    {
        // Reports no bytes and leaves both flags as they were. That is enough here, since the
        // tests use the layer just to set and read its size.
        std::size_t Read(uint8_t*, std::size_t, bool&, bool&) override { return 0; }
        bool AcceptData(const boost::asio::const_buffer&, bool, bool) override { return true; }
    };

    // The limit is used twice: as the option sent to the other side and as the argument bound for
    // the commit. The bound call holds the address of layer_, so a transaction must not be
    // committed after the fixture is gone.
    boost::shared_ptr<qv::Transaction> Make(uint32_t limit)
    {
        return qv::MakeTransaction<qv::tran::ReconcileIoSizeLimit>(
            limit, boost::bind(&qv::dgram_layer::DgramProtocol::SetIoSize, &layer_, std::size_t{limit}));
    }

    NoStream streams_;
    // Declared after streams_, because members are constructed in this order and the layer is
    // given the streams.
    qv::dgram_layer::DgramProtocol layer_{streams_, streams_, 99993, {}};
};

TEST_F(ReconcileIoSizeLimitTest, CommittedAnswerAppliesTheLimitWithinTheLayersLimit)
{
    // A limit above the layer's own is cut on commit, 100000 to 99993, but the options still carry
    // the number asked for: 100000 is 0x000186A0 and goes out as A0 86 01 00.
    const std::pair<uint32_t, std::size_t> rows[] = {{100000, 99993}, {512, 512}, {13, 13}, {42, 42}};
    for (const auto& [limit, size] : rows) {
        SCOPED_TRACE(limit);
        auto transaction = Make(limit);
        const Bytes options = Drain(transaction->GetOptionsStream());
        EXPECT_EQ(options, (Bytes{static_cast<uint8_t>(limit), static_cast<uint8_t>(limit >> 8),
                                  static_cast<uint8_t>(limit >> 16), static_cast<uint8_t>(limit >> 24)}));
        transaction->Commit();
        EXPECT_EQ(layer_.io_size(), size);
    }
}

TEST_F(ReconcileIoSizeLimitTest, FailedAnswerChangesNothing)
{
    // 1000 differs both from the starting 99993 and from the 512 asked for, so a reset as well as
    // an applied limit would show.
    layer_.SetIoSize(1000);
    Make(512)->Rollback();
    EXPECT_EQ(layer_.io_size(), 1000u);
    Make(512).reset();
    EXPECT_EQ(layer_.io_size(), 1000u) << "abandoned";
}

TEST_F(ReconcileIoSizeLimitTest, LimitWithoutRoomForDataIsRefused)
{
    // 13 is accepted above and 12 refused here: the limit must leave at least one byte beyond the
    // 12 that a datagram needs for itself.
    EXPECT_THROW(Make(12), std::runtime_error);
    EXPECT_THROW(Make(0), std::runtime_error);
}

TEST_F(ReconcileIoSizeLimitTest, TellsItsStepsOnStandardOutput)
{
    std::ostringstream captured;
    std::streambuf* previous = std::cout.rdbuf(captured.rdbuf());
    auto transaction = Make(4096);
    transaction->AcceptOptions(boost::asio::const_buffer());
    transaction->AcceptData(boost::asio::const_buffer());
    // The old buffer must be back before captured is destroyed, or later output would go to a dead
    // buffer. The transaction is still held at this point, so its release falls outside the
    // captured text.
    std::cout.rdbuf(previous);
    EXPECT_EQ(captured.str(), "ReconcileIoSizeLimit::ReconcileIoSizeLimit(4096)\n"
                              "ReconcileIoSizeLimit::AcceptOptions()\n"
                              "ReconcileIoSizeLimit::AcceptData()\n");
}

} // namespace
