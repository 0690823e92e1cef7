/*
 * Runs TIEC104LinkPoint over real TCP against a scripted peer on the loopback address. The fixture
 * points the link at the peer's port, shortens the timers and collects what the two handlers
 * report. A test opens the link, plays the station by reading exact octets and sending
 * hand-written ones, and then compares the collected states and ASDUs. Settings are changed before
 * Open or BringUp. Since real time passes, waits are bounded by kWait and silence is checked by
 * reading for a short span.
 */
#include "IEC104LinkPoint.h"

#include "HexBytes.h"
#include "ScriptedTcpPeer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// APDUs written by hand from the standard; the peer never uses our encoder.
const char* const kStartAct = "68 04 07 00 00 00";
const char* const kStartCon = "68 04 0b 00 00 00";
const char* const kStopAct = "68 04 13 00 00 00";
const char* const kStopCon = "68 04 23 00 00 00";
const char* const kTestAct = "68 04 43 00 00 00";
const char* const kTestCon = "68 04 83 00 00 00";
// The master's station interrogation and the station's single point.
const char* const kInterrogation = "64 01 06 00 01 00 00 00 00 14";
const char* const kSinglePoint = "01 01 03 00 01 00 0a 00 00 01";

constexpr int kWait = 3000; // bound of every wait; the steps take milliseconds

class IEC104LinkPointTest : public ::testing::Test
{
protected:
    // t2 stays below t1, and t3 is longer than kWait so that no test frame slips into an exchange
    // unless a test lowers it. Both handlers expect key 0, the number given to Open.
    void SetUp() override
    {
        TIEC104LinkSettings& s = link.Settings();
        s.Port = peer.Port();
        s.T0 = 2000;
        s.T1 = 400;
        s.T2 = 150;
        s.T3 = 10000;
        s.ReconnectPause = 50;
        link.SetLinkStateHandler([this](bool active, int key) {
            states.push_back(active);
            EXPECT_EQ(key, 0);
        });
        link.SetReceiveHandler([this](const QByteArray& asdu, int key) {
            received.push_back(HexText(asdu));
            EXPECT_EQ(key, 0);
        });
    }

    // ASSERT leaves only this helper, and it requires the function to return void.
    void Open()
    {
        ASSERT_TRUE(link.Open(0, QStringLiteral("127.0.0.1")));
        ASSERT_TRUE(peer.WaitForConnection(kWait));
    }

    // Reads just as many octets as hex describes, so successive calls walk along the stream and
    // frames have to be named in the order sent.
    void Expect(const std::string& hex)
    {
        EXPECT_EQ(HexText(peer.Read(HexBytes(hex).size(), kWait)), hex);
    }

    // Connected, STARTDT act read and confirmed, the link up.
    void BringUp()
    {
        Open();
        Expect(kStartAct);
        peer.Send(HexBytes(kStartCon));
        ASSERT_TRUE(WaitForCondition([this] { return link.IsConnected(); }, kWait));
    }

    // Settles for at least count states, so tests compare the whole list afterwards to catch an
    // extra one.
    bool WaitForStates(size_t count)
    {
        return WaitForCondition([&] { return states.size() >= count; }, kWait);
    }

    TScriptedTcpPeer peer;
    TIEC104LinkPoint link;
    std::vector<bool> states;
    std::vector<std::string> received;
};

using Strings = std::vector<std::string>;
using States = std::vector<bool>;

} // namespace

TEST_F(IEC104LinkPointTest, StartDtFirstThenNumberedFramesAndAcknowledgements)
{
    link.Settings().W = 2;
    Open();
    Expect(kStartAct);
    EXPECT_FALSE(link.IsConnected());
    EXPECT_FALSE(link.SendData(HexBytes(kInterrogation), 0));
    EXPECT_TRUE(peer.ReadFor(50).isEmpty());

    peer.Send(HexBytes(kStartCon));
    ASSERT_TRUE(WaitForStates(1));
    EXPECT_EQ(states, States{true});
    ASSERT_TRUE(link.IsConnected());
    ASSERT_TRUE(link.SendData(HexBytes(kInterrogation), 0));
    Expect("68 0e 00 00 00 00 64 01 06 00 01 00 00 00 00 14");

    // Two I frames make w: one S frame at once.
    peer.Send(HexBytes("68 0e 00 00 02 00 01 01 03 00 01 00 0a 00 00 01"
                  "68 0e 02 00 02 00 01 01 03 00 01 00 0b 00 00 00"));
    // N(R) 2 is written 04 00, the number shifted up by one bit.
    Expect("68 04 01 00 04 00");
    EXPECT_EQ(received, (Strings{kSinglePoint, "01 01 03 00 01 00 0b 00 00 00"}));

    // One more: acknowledged when t2 runs out.
    peer.Send(HexBytes("68 0e 04 00 02 00 01 01 03 00 01 00 0c 00 00 01"));
    // 100 ms of silence lies within the 150 ms of t2, so an S frame here would have come too
    // early.
    EXPECT_TRUE(peer.ReadFor(100).isEmpty());
    Expect("68 04 01 00 06 00");

    // Our next I frame carries N(R) 3.
    ASSERT_TRUE(link.SendData(HexBytes(kInterrogation), 0));
    Expect("68 0e 02 00 06 00 64 01 06 00 01 00 00 00 00 14");
    EXPECT_EQ(link.GetBadPacketsCount(0), 0);
}

TEST_F(IEC104LinkPointTest, TheKWindowDrainsAsTheStationAcknowledges)
{
    link.Settings().K = 2;
    BringUp();
    for (const char* asdu : {"aa", "bb", "cc"})
        ASSERT_TRUE(link.SendData(HexBytes(asdu), 0));
    Expect("68 05 00 00 00 00 aa 68 05 02 00 00 00 bb");
    EXPECT_TRUE(peer.ReadFor(100).isEmpty());
    // N(R) 1 frees one of the two places, just enough for cc. The later 06 00 is N(R) 3 and leaves
    // nothing outstanding.
    peer.Send(HexBytes("68 04 01 00 02 00"));
    Expect("68 05 04 00 00 00 cc");
    peer.Send(HexBytes("68 04 01 00 06 00"));
    // Silence beyond t1 with the link still up shows that the last acknowledgement stopped t1.
    EXPECT_TRUE(peer.ReadFor(link.Settings().T1 + 100).isEmpty());
    EXPECT_TRUE(link.IsConnected());
}

TEST_F(IEC104LinkPointTest, TestFramesBothWaysAndAnUnconfirmedOneDropsTheLink)
{
    link.Settings().T3 = 300;
    BringUp();
    peer.Send(HexBytes(kTestAct));
    Expect(kTestCon);
    // Idle for t3: the link asks; confirmed, it stays up.
    Expect(kTestAct);
    peer.Send(HexBytes(kTestCon));
    // A second request after another t3 shows that the confirmation was taken. This one gets no
    // answer, which starts the case below.
    Expect(kTestAct);
    EXPECT_EQ(states, States{true});

    // Unconfirmed within t1: the link closes and connects again.
    EXPECT_TRUE(peer.WaitForClosed(kWait));
    ASSERT_TRUE(WaitForStates(2));
    EXPECT_EQ(states, (States{true, false}));
    EXPECT_FALSE(link.IsConnected());
    ASSERT_TRUE(peer.WaitForConnection(kWait));
    Expect(kStartAct);
    peer.Send(HexBytes(kStartCon));
    ASSERT_TRUE(WaitForStates(3));
    EXPECT_EQ(states, (States{true, false, true}));
}

TEST_F(IEC104LinkPointTest, UnacknowledgedAsduIsSentAgainAfterReconnection)
{
    BringUp();
    ASSERT_TRUE(link.SendData(HexBytes(kInterrogation), 0));
    Expect("68 0e 00 00 00 00 64 01 06 00 01 00 00 00 00 14");
    // The station withholds its acknowledgement past t1.
    EXPECT_TRUE(peer.WaitForClosed(kWait));
    ASSERT_TRUE(peer.WaitForConnection(kWait));
    Expect(kStartAct);
    // Connected but not yet started: new data is refused while the old ASDU is kept for resending.
    EXPECT_FALSE(link.SendData(HexBytes("aa"), 0));
    peer.Send(HexBytes(kStartCon));
    // Numbering restarts on the new connection, so the ASDU goes out with N(S) 0 a second time.
    Expect("68 0e 00 00 00 00 64 01 06 00 01 00 00 00 00 14");
    EXPECT_EQ(states, (States{true, false, true}));
}

TEST_F(IEC104LinkPointTest, WithoutRetransmissionTheUnacknowledgedAsduIsDropped)
{
    link.Settings().NoRetransmitOnReconnect = true;
    BringUp();
    ASSERT_TRUE(link.SendData(HexBytes(kInterrogation), 0));
    Expect("68 0e 00 00 00 00 64 01 06 00 01 00 00 00 00 14");
    // The peer has sent no acknowledgement, so the ASDU is still outstanding when the connection
    // ends.
    peer.Close();
    ASSERT_TRUE(peer.WaitForConnection(kWait));
    Expect(kStartAct);
    peer.Send(HexBytes(kStartCon));
    ASSERT_TRUE(WaitForStates(3));
    // The third state means STARTDT con has been handled, so a resend would show up within this
    // span.
    EXPECT_TRUE(peer.ReadFor(100).isEmpty());
}

TEST_F(IEC104LinkPointTest, BadFrameClosesTheConnection)
{
    BringUp();
    // 4b sets the bits of STARTDT con (0b) and TESTFR act (43) together, which no U frame may do.
    peer.Send(HexBytes("68 04 4b 00 00 00"));
    EXPECT_TRUE(peer.WaitForClosed(kWait));
    ASSERT_TRUE(WaitForStates(2));
    EXPECT_EQ(states, (States{true, false}));
    EXPECT_EQ(link.GetBadPacketsCount(0), 1);
    EXPECT_EQ(link.GetBadPacketsCount(1), 0);
    // Reconnects: the counters belong to the open link, not to a connection.
    ASSERT_TRUE(peer.WaitForConnection(kWait));
    Expect(kStartAct);
    // No frame starts with ff, and it is counted even though STARTDT is still unconfirmed. The
    // total of 2 spans both connections.
    peer.Send(HexBytes("ff"));
    EXPECT_TRUE(peer.WaitForClosed(kWait));
    EXPECT_TRUE(WaitForCondition([this] { return link.GetBadPacketsCount(0) == 2; }, kWait));
}

TEST_F(IEC104LinkPointTest, ThreeWaitingAsdusReachTheMasterInOrder)
{
    std::vector<std::pair<std::string, int>> frames;
    std::vector<std::pair<TIEC104FrameFormat, int>> apcis;
    link.OnFrame = [&](const QByteArray& frame, int direction) { frames.emplace_back(HexText(frame), direction); };
    link.OnAPCI = [&](const TIEC104APCIInfo& apci, int direction) { apcis.emplace_back(apci.Format, direction); };
    BringUp();
    frames.clear();
    apcis.clear();
    peer.Send(HexBytes("68 05 00 00 00 00 a1 68 05 02 00 00 00 a2 68 05 04 00 00 00 a3"));
    ASSERT_TRUE(WaitForCondition([this] { return received.size() >= 3; }, kWait));
    EXPECT_EQ(received, (Strings{"a1", "a2", "a3"}));
    ASSERT_EQ(frames.size(), 3u);
    // Direction 0 stands for received, 1 for sent.
    EXPECT_EQ(frames[2], std::make_pair(std::string("68 05 04 00 00 00 a3"), 0));
    ASSERT_EQ(apcis.size(), 3u);
    EXPECT_EQ(apcis[0], std::make_pair(TIEC104FrameFormat::I, 0));

    ASSERT_TRUE(link.SendData(HexBytes("b1"), 0));
    // There is no wait here: the trace handlers have to run before SendData returns. 06 00 is N(R)
    // 3 for the three frames received.
    EXPECT_EQ(frames.back(), std::make_pair(std::string("68 05 00 00 06 00 b1"), 1));
    EXPECT_EQ(apcis.back(), std::make_pair(TIEC104FrameFormat::I, 1));
}

TEST_F(IEC104LinkPointTest, TheMasterMaySendFromInsideItsReceiveHandler)
{
    link.SetReceiveHandler([this](const QByteArray& asdu, int) {
        received.push_back(HexText(asdu));
        EXPECT_TRUE(link.SendData(HexBytes("c1"), 0));
    });
    BringUp();
    peer.Send(HexBytes("68 05 00 00 00 00 a1"));
    // 02 00 in the second pair is N(R) 1: the frame being handled is already counted when the
    // handler sends.
    Expect("68 05 00 00 02 00 c1");
    EXPECT_EQ(received, Strings{"a1"});
}

TEST_F(IEC104LinkPointTest, TheOwnerMayReopenFromInsideAHandler)
{
    BringUp();
    // Reopening replaces the link whose callback is running.
    link.SetLinkStateHandler([this](bool active, int) {
        states.push_back(active);
        if (!active) {
            link.Close();
            EXPECT_TRUE(link.Open(0, QStringLiteral("127.0.0.1")));
        }
    });
    peer.Close();
    ASSERT_TRUE(peer.WaitForConnection(kWait));
    Expect(kStartAct);
    peer.Send(HexBytes(kStartCon));
    ASSERT_TRUE(WaitForStates(3));
    // The second true comes from the reopened link; the replaced one must not reconnect or report
    // as well.
    EXPECT_EQ(states, (States{true, false, true}));
    ASSERT_TRUE(link.SendData(HexBytes(kInterrogation), 0));
    Expect("68 0e 00 00 00 00 64 01 06 00 01 00 00 00 00 14");
}

TEST_F(IEC104LinkPointTest, CloseStopsDataTransferAndDoesNotReconnect)
{
    BringUp();
    link.Close();
    EXPECT_FALSE(link.IsConnected());
    Expect(kStopAct);
    peer.Send(HexBytes(kStopCon));
    EXPECT_TRUE(peer.WaitForClosed(kWait));
    // 300 ms is six times the reconnection pause, time enough for a wrong second connection to
    // appear. The states stay at one, as Close does not report the link going down.
    EXPECT_FALSE(WaitForCondition([this] { return peer.Connections() > 1 || states.size() > 1; }, 300));
    EXPECT_EQ(states, States{true});
}

TEST_F(IEC104LinkPointTest, RefusesWhatNoApduCarries)
{
    BringUp();
    EXPECT_FALSE(link.SendData(QByteArray(), 0));
    EXPECT_FALSE(link.SendData(QByteArray(250, '\1'), 0));
    EXPECT_EQ(link.GetBadPacketsCount(1), 2);
    EXPECT_TRUE(link.SendData(QByteArray(249, '\1'), 0));
    // Start octet, length octet, 4 control octets and 249 of ASDU make 255.
    EXPECT_EQ(peer.Read(255, kWait).size(), 255);
}

TEST_F(IEC104LinkPointTest, FailedAttemptsReportTheLinkDown)
{
    {
        TScriptedTcpPeer other; // a port that is sure to be free afterwards
        link.Settings().Port = other.Port();
    }
    ASSERT_TRUE(link.Open(0, QStringLiteral("127.0.0.1")));
    // Two reports of false: a failed attempt is reported and then tried again after the pause.
    ASSERT_TRUE(WaitForStates(2));
    EXPECT_EQ(states, (States{false, false}));
    EXPECT_EQ(peer.Connections(), 0);
}

TEST(IEC104LinkPoint, OpenRefusesUnusableSettings)
{
    TIEC104LinkPoint link;
    EXPECT_FALSE(link.SendData(QByteArray("\x01", 1), 0));
    EXPECT_EQ(link.GetBadPacketsCount(0), 0);
    EXPECT_FALSE(link.Open(0, QString()));
    link.Settings().K = 0;
    EXPECT_FALSE(link.Open(0, QStringLiteral("127.0.0.1")));
    // K is put back so that T1 alone is the reason for the next refusal.
    link.Settings().K = 12;
    link.Settings().T1 = 0;
    EXPECT_FALSE(link.Open(0, QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(link.IsConnected());

    // A fresh object, because the settings of link were changed above. The times are in
    // milliseconds.
    const TIEC104LinkSettings defaults;
    EXPECT_EQ(defaults.Port, 2404);
    EXPECT_EQ(defaults.K, 12);
    EXPECT_EQ(defaults.W, 8);
    EXPECT_EQ(defaults.T0, 30000);
    EXPECT_EQ(defaults.T1, 15000);
    EXPECT_EQ(defaults.T2, 10000);
    EXPECT_EQ(defaults.T3, 20000);
    EXPECT_EQ(defaults.Extra, 100);
    EXPECT_EQ(defaults.ReconnectPause, 5000);
    EXPECT_FALSE(defaults.NoRetransmitOnReconnect);
}
