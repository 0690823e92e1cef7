/*
 * Drives TIEC104ControllingStation without sockets or real time. The station queues actions;
 * TStationHarness drains them, stores timers as deadlines on a virtual clock and records frames,
 * deliveries and reports for the tests to compare. A test calls into the station or feeds it hex
 * octets, lets the harness run the queue, then advances the clock to fire timers. BringUp takes a
 * station to the state where data may flow. The frame helpers write the expected octets
 * themselves, apart from the code under test.
 */
#include "IEC104ControllingStation.h"

#include "HexBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Frames of the controlled station, written from the standard's control
// field: sequence numbers in bits 1..15 of two octets.
const std::string kStartCon = "68 04 0b 00 00 00";
const std::string kStartAct = "68 04 07 00 00 00";
const std::string kStopAct = "68 04 13 00 00 00";
const std::string kStopCon = "68 04 23 00 00 00";
const std::string kTestAct = "68 04 43 00 00 00";
const std::string kTestCon = "68 04 83 00 00 00";
const std::string kAsdu = "01 01 03 00 01 00 0a 00 00 01";

// N(S) or N(R) as two octets, low seven bits first and shifted up by one: 300 gives 58 02, since
// 600 is 0x0258. n has to lie in 0..32767; callers that wrap reduce it first.
std::string Sequence(int n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02x %02x", (n << 1) & 0xFE, (n >> 7) & 0xFF);
    return text;
}

// The length octet counts the 4 control octets and the ASDU, so the 10 octets of kAsdu give 0e.
std::string IFrame(int ns, int nr, const std::string& asdu = kAsdu)
{
    char length[4];
    std::snprintf(length, sizeof length, "%02x", int(4 + HexBytes(asdu).size()));
    return "68 " + std::string(length) + " " + Sequence(ns) + " " + Sequence(nr) + " " + asdu;
}

std::string SFrame(int nr)
{
    return "68 04 01 00 " + Sequence(nr);
}

TIEC104LinkParams Params(int k = 12, int w = 8)
{
    TIEC104LinkParams p;
    p.K = k;
    p.W = w;
    return p;
}

// Runs the station against a virtual clock and records what it asks for.
class TStationHarness
{
public:
    // Both initialisers read the constructor's argument, not the member of the same name, which is
    // initialised after station.
    explicit TStationHarness(const TIEC104LinkParams& params = Params()) : station(params), params(params) {}

    // Takes actions until the queue is empty, in the order the station hands them out. Needed
    // after a direct call into the station, as its effects show in the harness only from here on.
    void Run()
    {
        while (station.HasActions()) {
            TIEC104Action a = station.TakeAction();
            switch (a.Type) {
            case TIEC104ActionType::Connect:
                ++connects;
                break;
            case TIEC104ActionType::Disconnect:
                ++disconnects;
                break;
            case TIEC104ActionType::Transmit:
                sent.push_back(HexText(a.Bytes));
                break;
            case TIEC104ActionType::StartTimer:
                // Starting a timer that is already running overwrites its deadline, so it counts
                // as a restart.
                deadlines[a.Timer] = now + a.Interval;
                break;
            case TIEC104ActionType::StopTimer:
                deadlines.erase(a.Timer);
                break;
            case TIEC104ActionType::Deliver:
                delivered.push_back(HexText(a.Bytes));
                break;
            case TIEC104ActionType::Report:
                reports.push_back(a.Callback);
                if (a.Callback.Kind == TIEC104CallbackKind::Status)
                    statuses.push_back(a.Callback.Status);
                break;
            }
        }
    }

    // Lets virtual time pass, firing the timers that fall due in order.
    void Advance(qint64 ms)
    {
        const qint64 until = now + ms;
        for (;;) {
            // The earliest deadline is searched afresh on each pass, because handling one timer
            // may start or stop others, even one that falls due in this same span. On equal
            // deadlines the first in map order wins.
            auto next = deadlines.end();
            for (auto it = deadlines.begin(); it != deadlines.end(); ++it) {
                if (it->second <= until && (next == deadlines.end() || it->second < next->second))
                    next = it;
            }
            if (next == deadlines.end())
                break;
            now = next->second;
            // The key is copied before erase invalidates the iterator, and the entry goes before
            // the station is told, so a timer it starts again in response is not lost.
            const TIEC104Timer timer = next->first;
            deadlines.erase(next);
            station.TimerExpired(timer);
            Run();
        }
        now = until;
    }

    void Receive(const std::string& hex)
    {
        station.BytesReceived(HexBytes(hex));
        Run();
    }

    // The answer is whether the station accepted the ASDU, not whether it went out; with a full
    // window an accepted one waits.
    bool Send(const std::string& asdu)
    {
        const bool accepted = station.SendData(HexBytes(asdu));
        Run();
        return accepted;
    }

    // Open, connect, STARTDT act and con.
    void BringUp()
    {
        // Frames and statuses of the start are dropped, but reports and the counters stay:
        // connects is already 1 when a test begins.
        station.Open();
        Run();
        station.Connected();
        Run();
        Receive(kStartCon);
        TakeSent();
        statuses.clear();
    }

    std::vector<std::string> TakeSent() { return std::exchange(sent, {}); }
    std::vector<quint32> TakeStatuses() { return std::exchange(statuses, {}); }
    bool Running(TIEC104Timer timer) const { return deadlines.count(timer) > 0; }

    TIEC104ControllingStation station;
    TIEC104LinkParams params;
    qint64 now = 0;
    std::map<TIEC104Timer, qint64> deadlines;
    std::vector<std::string> sent;
    std::vector<std::string> delivered;
    std::vector<TIEC104Callback> reports;
    std::vector<quint32> statuses;
    int connects = 0;
    int disconnects = 0;
};

using Strings = std::vector<std::string>;
using Statuses = std::vector<quint32>;

} // namespace

TEST(IEC104ControllingStation, StartDtIsConfirmedBeforeAnyAsdu)
{
    TStationHarness h;
    h.station.Open();
    h.Run();
    EXPECT_EQ(h.connects, 1);
    EXPECT_TRUE(h.Running(TIEC104Timer::T0));
    EXPECT_FALSE(h.Send(kAsdu));

    h.station.Connected();
    h.Run();
    EXPECT_FALSE(h.Running(TIEC104Timer::T0));
    EXPECT_EQ(h.TakeSent(), Strings{kStartAct});
    EXPECT_FALSE(h.station.IsLinkConnected());
    EXPECT_FALSE(h.Send(kAsdu));
    EXPECT_TRUE(h.TakeSent().empty());

    h.Receive(kStartCon);
    EXPECT_TRUE(h.station.IsLinkConnected());
    EXPECT_EQ(h.TakeStatuses(), Statuses{IEC104Status::LinkUp});
    EXPECT_TRUE(h.Send(kAsdu));
    EXPECT_EQ(h.TakeSent(), Strings{IFrame(0, 0)});
    // The two refusals while the link was not up leave the count of bad outgoing packets at 0.
    EXPECT_EQ(h.station.BadPacketsCount(1), 0);
}

TEST(IEC104ControllingStation, FailedAttemptsRetryAfterThePause)
{
    TIEC104LinkParams p = Params();
    p.ReconnectPause = 500;
    TStationHarness h(p);
    h.station.Open();
    h.Run();
    // One millisecond short of t0 nothing may happen; the next one ends the attempt. The 500 ms
    // pause below is probed the same way.
    h.Advance(p.T0 - 1);
    EXPECT_EQ(h.disconnects, 0);
    h.Advance(1);
    EXPECT_EQ(h.disconnects, 1);
    EXPECT_EQ(h.TakeStatuses(), Statuses{IEC104Status::ConnectFailed});
    h.Advance(499);
    EXPECT_EQ(h.connects, 1);
    h.Advance(1);
    EXPECT_EQ(h.connects, 2);

    // Refused by the peer, then STARTDT never confirmed: failed attempts, the
    // link never having been up.
    h.station.ConnectionClosed();
    h.Run();
    EXPECT_EQ(h.TakeStatuses(), Statuses{IEC104Status::ConnectFailed});
    h.Advance(500);
    h.station.Connected();
    h.Run();
    h.Advance(p.T1);
    EXPECT_EQ(h.TakeStatuses(), Statuses{IEC104Status::ConnectFailed});
    EXPECT_EQ(h.disconnects, 3);
    h.Advance(500);
    EXPECT_EQ(h.connects, 4);
}

TEST(IEC104ControllingStation, SequenceNumbersAndAcknowledgements)
{
    TStationHarness h(Params(12, 3));
    h.BringUp();
    ASSERT_TRUE(h.Send(kAsdu));
    ASSERT_TRUE(h.Send(kAsdu));
    EXPECT_EQ(h.TakeSent(), (Strings{IFrame(0, 0), IFrame(1, 0)}));

    // The station's I frames, acknowledging our first one; the third makes w.
    h.Receive(IFrame(0, 1));
    h.Receive(IFrame(1, 1));
    EXPECT_TRUE(h.TakeSent().empty());
    h.Receive(IFrame(2, 2));
    EXPECT_EQ(h.TakeSent(), Strings{SFrame(3)});
    EXPECT_EQ(h.delivered.size(), 3u);
    // N(R) 2 acknowledged both frames sent, so nothing is left for t1 to watch, and the S frame
    // settled t2.
    EXPECT_FALSE(h.Running(TIEC104Timer::T1Data));
    EXPECT_FALSE(h.Running(TIEC104Timer::T2));

    // Fewer than w: acknowledged when t2 runs out, unless an I frame of ours
    // carried N(R) first.
    h.Receive(IFrame(3, 2));
    h.Advance(h.params.T2 - 1);
    EXPECT_TRUE(h.TakeSent().empty());
    h.Advance(1);
    EXPECT_EQ(h.TakeSent(), Strings{SFrame(4)});

    h.Receive(IFrame(4, 2));
    ASSERT_TRUE(h.Send(kAsdu));
    EXPECT_EQ(h.TakeSent(), Strings{IFrame(2, 5)});
    h.Advance(h.params.T2);
    EXPECT_TRUE(h.TakeSent().empty());
    EXPECT_EQ(h.station.BadPacketsCount(0), 0);
}

TEST(IEC104ControllingStation, AtMostKFramesAwaitAcknowledgement)
{
    TStationHarness h(Params(3));
    h.BringUp();
    // All six are accepted though only three may be outstanding; the others wait in the output
    // buffer.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(h.Send(kAsdu));
    EXPECT_EQ(h.TakeSent(), (Strings{IFrame(0, 0), IFrame(1, 0), IFrame(2, 0)}));

    h.Receive(SFrame(2));
    // N(R) 2 acknowledges frames 0 and 1, which opens the window for two of the waiting three.
    EXPECT_EQ(h.TakeSent(), (Strings{IFrame(3, 0), IFrame(4, 0)}));
    h.Receive(SFrame(2)); // nothing new acknowledged
    EXPECT_TRUE(h.TakeSent().empty());

    // Dropped from the buffer: the window drains and nothing more goes out.
    h.station.ResetOutputBuffer();
    // Frames 2 to 4 are acknowledged, and the sixth ASDU, still waiting at the reset, must not
    // follow.
    h.Receive(SFrame(5));
    EXPECT_TRUE(h.TakeSent().empty());
    EXPECT_FALSE(h.Running(TIEC104Timer::T1Data));
}

TEST(IEC104ControllingStation, SequenceNumbersWrapAt32768)
{
    TStationHarness h(Params(12, 1));
    h.BringUp();
    for (int i = 0; i <= 32768; ++i) {
        ASSERT_TRUE(h.station.SendData(HexBytes(kAsdu)));
        h.station.BytesReceived(HexBytes(SFrame((i + 1) % 32768)));
        h.station.BytesReceived(HexBytes(IFrame(i % 32768, (i + 1) % 32768)));
        h.Run();
        // Only the last frames matter; the rest would only slow the loop.
        if (h.sent.size() > 4)
            h.sent.erase(h.sent.begin(), h.sent.end() - 4);
        h.reports.clear();
    }
    // The last two rounds sent IFrame(32767, 32767), SFrame(0), IFrame(0, 0) and SFrame(1); 32768
    // % 32768 is what brings the expected N(S) back to 0.
    const Strings last = {h.sent[h.sent.size() - 2], h.sent.back()};
    EXPECT_EQ(last, (Strings{IFrame(0, 0), SFrame(1)}));
    EXPECT_EQ(h.sent[h.sent.size() - 4], IFrame(32767, 32767));
    EXPECT_EQ(h.delivered.size(), 32769u);
    EXPECT_EQ(h.station.BadPacketsCount(0), 0);
    EXPECT_TRUE(h.station.IsLinkConnected());
}

TEST(IEC104ControllingStation, TestFramesBothWays)
{
    TStationHarness h;
    h.BringUp();
    h.Receive(kTestAct);
    EXPECT_EQ(h.TakeSent(), Strings{kTestCon});

    // Idle for t3 after the last frame received.
    h.Advance(h.params.T3 - 1);
    EXPECT_TRUE(h.TakeSent().empty());
    h.Advance(1);
    EXPECT_EQ(h.TakeSent(), Strings{kTestAct});
    h.Receive(kTestCon);
    // Had the confirmation not stopped the t1 of the test frame, the link would be lost here.
    h.Advance(h.params.T1);
    EXPECT_TRUE(h.station.IsLinkConnected());
    EXPECT_TRUE(h.TakeStatuses().empty());

    // Unconfirmed within t1: the connection is lost.
    h.Advance(h.params.T3 - h.params.T1);
    // T1 of the idle time had already passed above, so t3 ran out after the remaining T3 - T1.
    // This needs T3 to be longer than T1.
    EXPECT_EQ(h.TakeSent(), Strings{kTestAct});
    h.Advance(h.params.T1);
    EXPECT_FALSE(h.station.IsLinkConnected());
    EXPECT_EQ(h.TakeStatuses(), Statuses{IEC104Status::ConnectionLost});
    EXPECT_EQ(h.disconnects, 1);
    h.Advance(h.params.ReconnectPause);
    EXPECT_EQ(h.connects, 2);
}

TEST(IEC104ControllingStation, UnacknowledgedAsdusGoFirstAfterReconnection)
{
    for (const bool retransmit : {true, false}) {
        SCOPED_TRACE(retransmit);
        TStationHarness h(Params(2));
        h.station.SetRetransmitOnReconnect(retransmit);
        h.BringUp();
        ASSERT_TRUE(h.Send("aa"));
        ASSERT_TRUE(h.Send("bb"));
        ASSERT_TRUE(h.Send("cc"));
        EXPECT_EQ(h.TakeSent(), (Strings{IFrame(0, 0, "aa"), IFrame(1, 0, "bb")}));
        h.Receive(SFrame(1));
        // Acknowledging aa frees one place, and bb and cc fill the window of 2 when the link
        // fails.
        EXPECT_EQ(h.TakeSent(), Strings{IFrame(2, 0, "cc")});

        // t1 restarts with each acknowledgement that moves the window.
        h.Advance(h.params.T1 - 1);
        EXPECT_TRUE(h.station.IsLinkConnected());
        h.Advance(1);
        EXPECT_EQ(h.TakeStatuses(), Statuses{IEC104Status::ConnectionLost});
        EXPECT_FALSE(h.Send("dd"));

        h.Advance(h.params.ReconnectPause);
        h.station.Connected();
        h.Run();
        EXPECT_EQ(h.TakeSent(), Strings{kStartAct});
        h.Receive(kStartCon);
        // A new connection numbers from 0 again. With retransmission bb and cc fill the window and
        // ee waits behind them; without it they are gone and ee goes first.
        ASSERT_TRUE(h.Send("ee"));
        if (retransmit)
            EXPECT_EQ(h.TakeSent(), (Strings{IFrame(0, 0, "bb"), IFrame(1, 0, "cc")}));
        else
            EXPECT_EQ(h.TakeSent(), (Strings{IFrame(0, 0, "ee")}));
    }
}

TEST(IEC104ControllingStation, BadFramesCloseTheConnection)
{
    struct Row {
        const char* name;
        std::string bytes;
    };
    const Row rows[] = {
        {"start octet", "67 04 01 00 00 00"},
        {"length 3", "68 03 01 00 00"},
        {"length 254", "68 fe"},
        {"S frame of five bytes", "68 05 01 00 00 00 00"},
        {"U frame with two functions", "68 04 4b 00 00 00"},
        {"U frame without a function", "68 04 03 00 00 00"},
        {"I frame without an ASDU", "68 04 00 00 00 00"},
        {"N(S) ahead of V(R)", IFrame(1, 0)},
        {"N(R) acknowledging an unsent frame", IFrame(0, 2)},
        {"S frame acknowledging an unsent frame", SFrame(2)},
        {"after a good frame in the same read", IFrame(0, 0) + " " + IFrame(0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TStationHarness h;
        h.BringUp();
        ASSERT_TRUE(h.Send(kAsdu));
        h.Receive(row.bytes);
        EXPECT_EQ(h.station.BadPacketsCount(0), 1);
        EXPECT_EQ(h.disconnects, 1);
        EXPECT_FALSE(h.station.IsLinkConnected());
        // Only the row with a good frame in front delivers anything, and its DataWaiting has to
        // come before the loss is reported.
        const Statuses expected = h.delivered.empty()
                                      ? Statuses{IEC104Status::ConnectionLost}
                                      : Statuses{IEC104Status::DataWaiting, IEC104Status::ConnectionLost};
        EXPECT_EQ(h.TakeStatuses(), expected);
        EXPECT_EQ(h.reports.back().Kind, TIEC104CallbackKind::Status);
        // Nothing more of that stream is read.
        h.Receive(kTestAct);
        EXPECT_EQ(h.TakeSent(), Strings{IFrame(0, 0)});
        h.Advance(h.params.ReconnectPause);
        EXPECT_EQ(h.connects, 2);
    }
}

TEST(IEC104ControllingStation, ReceivedFramesAreReadAfterOneStatus)
{
    TStationHarness h;
    h.BringUp();
    h.reports.clear();
    h.Receive(IFrame(0, 0, "01") + " " + IFrame(1, 0, "02") + " " + SFrame(0) + " " + IFrame(2, 0, "03") + " 68 05");
    EXPECT_EQ(h.delivered, (Strings{"01", "02", "03"}));
    EXPECT_EQ(h.TakeStatuses(), Statuses{IEC104Status::DataWaiting});
    ASSERT_EQ(h.reports.size(), 9u);
    EXPECT_EQ(h.reports[0].Kind, TIEC104CallbackKind::FrameReceived);
    EXPECT_EQ(HexText(h.reports[0].Frame), IFrame(0, 0, "01"));
    EXPECT_EQ(h.reports[5].Kind, TIEC104CallbackKind::ApciReceived);
    EXPECT_EQ(h.reports[5].Apci.Format, TIEC104FrameFormat::S);
    EXPECT_EQ(h.reports[7].Apci.Format, TIEC104FrameFormat::I);
    EXPECT_EQ(h.reports[7].Apci.SendSequence, 2);

    // The rest of a frame split across reads.
    h.reports.clear();
    h.Receive("06 00 00 00 04");
    EXPECT_EQ(h.delivered.back(), "04");
    EXPECT_EQ(h.TakeStatuses(), Statuses{IEC104Status::DataWaiting});

    ASSERT_TRUE(h.Send(kAsdu));
    ASSERT_GE(h.reports.size(), 2u);
    EXPECT_EQ(h.reports[h.reports.size() - 2].Kind, TIEC104CallbackKind::FrameSent);
    EXPECT_EQ(HexText(h.reports[h.reports.size() - 2].Frame), IFrame(0, 4));
    EXPECT_EQ(h.reports.back().Kind, TIEC104CallbackKind::ApciSent);
    EXPECT_EQ(h.reports.back().Apci.ReceiveSequence, 4);
}

TEST(IEC104ControllingStation, RefusesAsdusNoApduCarries)
{
    TStationHarness h;
    h.BringUp();
    EXPECT_FALSE(h.station.SendData(QByteArray()));
    // 249 is the most one APDU holds: the length octet may reach 253, and 4 of that are control
    // octets.
    EXPECT_FALSE(h.station.SendData(QByteArray(250, '\1')));
    EXPECT_EQ(h.station.BadPacketsCount(1), 2);
    EXPECT_TRUE(h.station.SendData(QByteArray(249, '\1')));
    EXPECT_EQ(h.station.BadPacketsCount(1), 2);
    EXPECT_EQ(h.station.BadPacketsCount(0), 0);
    // Index 0 counts bad received packets and 1 those refused for sending; index 2 reads 0.
    EXPECT_EQ(h.station.BadPacketsCount(2), 0);
}

TEST(IEC104ControllingStation, CloseStopsDataTransferAndNeverReconnects)
{
    TStationHarness h;
    h.BringUp();
    h.reports.clear();
    h.station.Close();
    h.Run();
    // sent is compared in place, not taken, so STOPDT act turns up again in the TakeSent below.
    EXPECT_EQ(h.sent, Strings{kStopAct});
    EXPECT_FALSE(h.station.IsLinkConnected());
    EXPECT_FALSE(h.Send(kAsdu));
    // The station's last data is acknowledged so it can confirm, and not
    // delivered.
    h.Receive(IFrame(0, 0));
    // The S frame goes out at once although one frame is far short of w.
    EXPECT_EQ(h.TakeSent(), (Strings{kStopAct, SFrame(1)}));
    EXPECT_TRUE(h.delivered.empty());
    h.Receive(kStopCon);
    EXPECT_EQ(h.disconnects, 1);
    // Every frame of the stop is traced with its control field; no status
    // tells of the link going down.
    Strings traced;
    // Frame and APCI reports are flattened into one list so that their order is checked too. The
    // format numbers are those of the enum: 1 for I, 2 for S, 3 for U.
    for (const TIEC104Callback& r : h.reports) {
        switch (r.Kind) {
        case TIEC104CallbackKind::FrameSent:
            traced.push_back("TX " + HexText(r.Frame));
            break;
        case TIEC104CallbackKind::FrameReceived:
            traced.push_back("RX " + HexText(r.Frame));
            break;
        case TIEC104CallbackKind::ApciSent:
        case TIEC104CallbackKind::ApciReceived:
            traced.push_back(std::string(r.Kind == TIEC104CallbackKind::ApciSent ? "TX" : "RX") + " format "
                             + std::to_string(int(r.Apci.Format)));
            break;
        case TIEC104CallbackKind::Status:
            traced.push_back("status");
            break;
        }
    }
    EXPECT_EQ(traced, (Strings{"TX " + kStopAct, "TX format 3", "RX " + IFrame(0, 0), "RX format 1",
                               "TX " + SFrame(1), "TX format 2", "RX " + kStopCon, "RX format 3"}));
    h.reports.clear();
    h.Advance(h.params.T0 + h.params.T1 + h.params.ReconnectPause);
    EXPECT_EQ(h.connects, 1);
    EXPECT_TRUE(h.deadlines.empty());
    EXPECT_TRUE(h.reports.empty()) << "nothing after the connection ended";

    // I frames received before the close and not yet acknowledged (short of
    // w, t2 running) are acknowledged before STOPDT act: the station holds
    // its confirmation until then.
    TStationHarness pending;
    pending.BringUp();
    pending.Receive(IFrame(0, 0));
    pending.Receive(IFrame(1, 0));
    ASSERT_TRUE(pending.TakeSent().empty());
    pending.station.Close();
    pending.Run();
    EXPECT_EQ(pending.TakeSent(), (Strings{SFrame(2), kStopAct}));
    EXPECT_FALSE(pending.Running(TIEC104Timer::T2));
    // STOPDT act awaits its confirmation under T1Control, while t2 has nothing left to
    // acknowledge.
    EXPECT_TRUE(pending.Running(TIEC104Timer::T1Control));
    pending.Receive(kStopCon);
    EXPECT_EQ(pending.disconnects, 1);
    EXPECT_TRUE(pending.TakeSent().empty());

    // Without a confirmation the connection ends after t1.
    TStationHarness silent;
    silent.BringUp();
    silent.station.Close();
    silent.Run();
    silent.Advance(silent.params.T1);
    EXPECT_EQ(silent.disconnects, 1);
    EXPECT_TRUE(silent.deadlines.empty());

    // Between attempts: the pending reconnection is cancelled.
    TStationHarness paused;
    paused.BringUp();
    paused.station.ConnectionClosed();
    paused.Run();
    paused.station.Close();
    paused.Run();
    paused.Advance(paused.params.ReconnectPause);
    EXPECT_EQ(paused.connects, 1);
    EXPECT_TRUE(paused.deadlines.empty());
}
