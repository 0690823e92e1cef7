#include "Iec104Slave.h"
#include "Iec104SlaveElements.h"

#include "HexBytes.h"
#include "ScriptedTcpPeer.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kWait = 3000;

// The controlling station's side, byte by byte.
class Iec104SlaveTest : public ::testing::Test
{
protected:
    Iec104SlaveTest() : slave(1)
    {
        // Object 10 is in no group; object 40 answers group 2 and appears on the wire as 28 00 00
        // with element 00 00 c0 3f 01.
        slave.AddPoint({10, 1, Iec104Elements::Siq(true), 0});
        slave.AddPoint({40, 13, Iec104Elements::ShortFloat(1.5f, 0x01), 2});
    }

    void Connect()
    {
        socket.connectToHost(QStringLiteral("127.0.0.1"), slave.Port());
        ASSERT_TRUE(socket.waitForConnected(kWait));
    }

    void Send(const std::string& hex) { socket.write(HexBytes(hex)); }

    // The next bytes from the station, as many as the expected ones.
    std::string Next(const std::string& expected)
    {
        // Only the expected number of bytes is read, so a frame that arrived along with this one
        // stays buffered for the next call. After a timeout the shorter text fails the comparison.
        const qsizetype count = HexBytes(expected).size();
        WaitForCondition([&] { return socket.bytesAvailable() >= count; }, kWait);
        return HexText(socket.read(count));
    }

    bool Silent(int ms)
    {
        // The condition never holds, so the full time passes. Unread bytes of earlier answers
        // count as noise too, so read those first.
        WaitForCondition([] { return false; }, ms);
        return socket.bytesAvailable() == 0;
    }

    void Start()
    {
        Connect();
        Send("68 04 07 00 00 00");
        ASSERT_EQ(Next("68 04 0b 00 00 00"), "68 04 0b 00 00 00");
    }

    TIec104Slave slave;
    QTcpSocket socket;
};

// A macro, so that a failure is reported at the line of the test; the literal gives both the read
// length and the expected text.
#define EXPECT_NEXT(hex) EXPECT_EQ(Next(hex), hex)

} // namespace

TEST_F(Iec104SlaveTest, UFramesAreConfirmed)
{
    Start();
    EXPECT_TRUE(slave.DataTransferStarted());
    Send("68 04 43 00 00 00");
    EXPECT_NEXT("68 04 83 00 00 00");
    Send("68 04 13 00 00 00");
    EXPECT_NEXT("68 04 23 00 00 00");
    EXPECT_FALSE(slave.DataTransferStarted());
    slave.Faults().noTestFrameAnswers = true;
    Send("68 04 43 00 00 00");
    EXPECT_TRUE(Silent(50));
    // STARTDT, TESTFR, STOPDT and the second TESTFR: a frame left unanswered is still kept.
    EXPECT_EQ(slave.ReceivedFrames().size(), 4u);
}

TEST_F(Iec104SlaveTest, StopIsConfirmedOnceEverySentIFrameIsAcknowledged)
{
    Start();
    // The last byte 0x16 is 22 = 20 + 2, which asks for group 2; the point's cause in the answer
    // is the same 22.
    Send("68 0e 00 00 00 00 64 01 06 00 01 00 00 00 00 16");
    EXPECT_NEXT("68 04 01 00 02 00");
    EXPECT_NEXT("68 0e 00 00 02 00 64 01 07 00 01 00 00 00 00 16");
    EXPECT_NEXT("68 12 02 00 02 00 0d 01 16 00 01 00 28 00 00 00 00 c0 3f 01");
    EXPECT_NEXT("68 0e 04 00 02 00 64 01 0a 00 01 00 00 00 00 16");
    // Three I frames out, none acknowledged: STOPDT con waits, and so it
    // does after an S frame that acknowledges two of them.
    Send("68 04 13 00 00 00");
    EXPECT_TRUE(Silent(50));
    EXPECT_FALSE(slave.DataTransferStarted());
    Send("68 04 01 00 04 00");
    EXPECT_TRUE(Silent(50));
    Send("68 04 01 00 06 00");
    EXPECT_NEXT("68 04 23 00 00 00");
    EXPECT_EQ(HexText(slave.SentFrames().back()), "68 04 23 00 00 00");
    EXPECT_EQ(slave.SentFrames().size(), 6u);
}

TEST_F(Iec104SlaveTest, GroupInterrogation)
{
    Start();
    Send("68 0e 00 00 00 00 64 01 06 00 01 00 00 00 00 16");
    EXPECT_NEXT("68 04 01 00 02 00");
    EXPECT_NEXT("68 0e 00 00 02 00 64 01 07 00 01 00 00 00 00 16");
    EXPECT_NEXT("68 12 02 00 02 00 0d 01 16 00 01 00 28 00 00 00 00 c0 3f 01");
    EXPECT_NEXT("68 0e 04 00 02 00 64 01 0a 00 01 00 00 00 00 16");
    // Object 10 has group 0 and must not turn up in the answer to group 2.
    EXPECT_TRUE(Silent(30));
}

TEST_F(Iec104SlaveTest, ReadsCommandsAndRefusals)
{
    Start();
    // Read of a known and an unknown object.
    Send("68 0d 00 00 00 00 66 01 05 00 01 00 0a 00 00");
    EXPECT_NEXT("68 04 01 00 02 00");
    EXPECT_NEXT("68 0e 00 00 02 00 01 01 05 00 01 00 0a 00 00 01");
    Send("68 0d 02 00 02 00 66 01 05 00 01 00 0b 00 00");
    EXPECT_NEXT("68 04 01 00 04 00");
    // In the cause byte 0x40 marks a negative answer: 47 is 0x2f and becomes 0x6f; likewise 46
    // gives 6e and 44 gives 6c.
    EXPECT_NEXT("68 0d 02 00 04 00 66 01 6f 00 01 00 0b 00 00");
    // Another common address, and an unknown type.
    Send("68 0e 04 00 04 00 64 01 06 00 02 00 00 00 00 14");
    EXPECT_NEXT("68 04 01 00 06 00");
    EXPECT_NEXT("68 0e 04 00 06 00 64 01 6e 00 02 00 00 00 00 14");
    Send("68 0d 06 00 06 00 67 01 06 00 01 00 00 00 00");
    EXPECT_NEXT("68 04 01 00 08 00");
    EXPECT_NEXT("68 0d 06 00 08 00 67 01 6c 00 01 00 00 00 00");
    // Select, then execute of a set point: ActCon; ActCon and ActTerm.
    Send("68 10 08 00 08 00 30 01 06 00 01 00 0c 00 00 00 40 80");
    EXPECT_NEXT("68 04 01 00 0a 00");
    EXPECT_NEXT("68 10 08 00 0a 00 30 01 07 00 01 00 0c 00 00 00 40 80");
    slave.Faults().commands = TIec104CommandAnswer::RefuseExecute;
    Send("68 10 0a 00 0a 00 30 01 06 00 01 00 0c 00 00 00 40 00");
    EXPECT_NEXT("68 04 01 00 0c 00");
    EXPECT_NEXT("68 10 0a 00 0c 00 30 01 47 00 01 00 0c 00 00 00 40 00");
    EXPECT_TRUE(Silent(30));
}

TEST_F(Iec104SlaveTest, ExecuteIsConfirmedThenTerminated)
{
    Start();
    Send("68 0e 00 00 00 00 2d 01 06 00 01 00 0a 00 00 0d");
    EXPECT_NEXT("68 04 01 00 02 00");
    EXPECT_NEXT("68 0e 00 00 02 00 2d 01 07 00 01 00 0a 00 00 0d");
    EXPECT_NEXT("68 0e 02 00 02 00 2d 01 0a 00 01 00 0a 00 00 0d");
    slave.Faults().commands = TIec104CommandAnswer::Silent;
    // This select leaves N(R) at 0, and the S frame still comes: the Silent knob holds back only
    // the command's answers.
    Send("68 0e 02 00 00 00 2d 01 06 00 01 00 0a 00 00 8d");
    EXPECT_NEXT("68 04 01 00 04 00");
    EXPECT_TRUE(Silent(30));
}

TEST_F(Iec104SlaveTest, WithoutAcknowledgementsNRStandsStill)
{
    Start();
    slave.Faults().noAcknowledgements = true;
    // 0x15 asks for group 1, which has no points, so ActTerm follows ActCon directly.
    Send("68 0e 00 00 00 00 64 01 06 00 01 00 00 00 00 15");
    EXPECT_NEXT("68 0e 00 00 00 00 64 01 07 00 01 00 00 00 00 15");
    EXPECT_NEXT("68 0e 02 00 00 00 64 01 0a 00 01 00 00 00 00 15");
}

TEST_F(Iec104SlaveTest, DropsAfterTheNthFrameOnce)
{
    // Set before Start, because STARTDT already counts as frame 1; the TESTFR is frame 2 and
    // triggers the drop.
    slave.Faults().dropAfterFrames = 2;
    Start();
    Send("68 04 43 00 00 00");
    EXPECT_TRUE(WaitForCondition([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, kWait));
    EXPECT_EQ(slave.Faults().dropAfterFrames, 0);
    socket.abort();
    Start();
    Send("68 04 43 00 00 00");
    EXPECT_NEXT("68 04 83 00 00 00");
    EXPECT_EQ(slave.Connections(), 2);
}
