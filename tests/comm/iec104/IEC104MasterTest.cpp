/*
 * Runs the IEC 104 master against a scripted station on loopback and compares both ends: the
 * frames the station received, and the data, command results and link states the master reported.
 * The fixture loads the station with points, shortens the link's timers and routes the master's
 * callbacks into vectors. A test usually sets its faults and timers first, calls Activate, sends a
 * request or command, and then waits on a vector or on the station's log before it checks
 * anything. The vectors and the station's logs grow over the whole test, so a wait names a total
 * count unless the test has cleared the vector.
 */
#include "IEC104Master.h"

#include "HexBytes.h"
#include "Iec104Slave.h"
#include "Iec104SlaveElements.h"
#include "ScriptedTcpPeer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

// End to end: the master over its link point against an independent IEC 104
// station on loopback.

namespace {

using namespace Iec104Elements;

constexpr int kWait = 3000; // bound of every wait; the steps take milliseconds
constexpr int kStation = 1;

const QDate kDay(2024, 3, 5);
const QTime kClock(10, 20, 30, 250);

TDateTime At(QDate d, QTime t)
{
    // The result is dereferenced without a check, so d and t must make a valid date and time.
    return *TDateTime::FromDateTime(d, t);
}

// A point of every monitor type the master decodes, without and with time.
std::vector<TIec104SlavePoint> AllPoints()
{
    // CP24 carries just milliseconds and a minute; the master has to add the hour and the day from
    // its clock. With the fixture's clock at 10:02, minute 59 has not come yet in this hour, so
    // 1500 ms and minute 59 become 09:59:01.500.
    const QByteArray cp24 = Cp24(1500, 59);
    const QByteArray cp56 = Cp56(kDay, kClock);
    // Each entry is the object address, the type id, the encoded element and the interrogation
    // group. Groups 1 and 2 hold one point each (addresses 10 and 40) and 0 means no group, so a
    // group request has exactly one expected answer. Addresses must stay unique, because the tests
    // look items up by address.
    return {
        {10, 1, Siq(true), 1},
        {11, 2, Siq(false, 0x80) + cp24, 0},
        {12, 30, Siq(true) + cp56, 0},
        {13, 31, Diq(2) + Cp56(kDay, kClock, true), 0},
        {20, 9, Normalized(0x4000), 0},
        {21, 10, Normalized(-32768) + cp24, 0},
        {22, 34, Normalized(-16384) + cp56, 0},
        {30, 11, Scaled(-1234, 0x10), 0},
        {31, 12, Scaled(7) + cp24, 0},
        {32, 35, Scaled(32767) + cp56, 0},
        {40, 13, ShortFloat(1.5f, 0x01), 2},
        {41, 14, ShortFloat(-2.25f) + cp24, 0},
        {42, 36, ShortFloat(1e10f, 0x80) + cp56, 0},
        {50, 15, Bcr(123456, 0xA5), 0},
        {51, 16, Bcr(-1) + cp24, 0},
        {52, 37, Bcr(7, 0x03) + cp56, 0},
    };
}

// One call of OnData. CauseClass is the master's own grouping rather than the raw cause: the tests
// expect 5 for interrogated data, 4 for the answer to a read, 3 for spontaneous and 1 for periodic
// data.
struct TDataEvent
{
    TIECStationInfo Station;
    TIECData Items;
    int CauseClass;
};

struct TCommandResult
{
    int Address;
    TTCState State;
};

class IEC104MasterTest : public ::testing::Test
{
protected:
    IEC104MasterTest() : slave(kStation) {}

    void SetUp() override
    {
        for (const TIec104SlavePoint& p : AllPoints())
            slave.AddPoint(p);
        TIEC104LinkSettings& s = master.GetLinkPoint()->Settings();
        // The station already listens when the fixture is built, so its port can be read here. A
        // test that needs other timers changes them before Activate.
        s.Port = slave.Port();
        s.T1 = 1000;
        s.T2 = 50;
        // T3 lies well beyond kWait, so an idle link sends no test frame in the middle of a single
        // wait and the expected frame lists stay exact.
        s.T3 = 10000;
        s.ReconnectPause = 50;
        master.SetHost(QStringLiteral("127.0.0.1"));
        master.AddStation({0, kStation});
        master.OnData = [this](const TIECStationInfo& station, const TIECData& items, quint8 causeClass) {
            events.push_back({station, items, causeClass});
        };
        master.OnCommandResult = [this](int address, int stationAddress, int stationKey, TTCState state) {
            // Compared with the master's own station entry, not with kStation, because one test
            // registers key 0 under another common address.
            EXPECT_EQ(stationAddress, master.GetStation(0).CommonAddress);
            EXPECT_EQ(stationKey, 0);
            results.push_back({address, state});
        };
        master.OnLinkStateChange = [this](bool active, int key) {
            states.push_back(active);
            EXPECT_EQ(key, 0);
        };
    }

    // Starts the master and waits for the link. The comparison demands that the up report is the
    // sole one so far, so an earlier failed attempt that reported anything would show here.
    void Activate()
    {
        master.SetActive(true);
        ASSERT_TRUE(master.Active());
        ASSERT_TRUE(WaitForStates(1));
        ASSERT_EQ(states, std::vector<bool>{true});
    }

    // Counts every report since the fixture was built, as no test clears states: after one drop
    // and one reconnect the total is 3 (up, down, up).
    bool WaitForStates(size_t count)
    {
        return WaitForCondition([&] { return states.size() >= count; }, kWait);
    }
    bool WaitForEvents(size_t count)
    {
        return WaitForCondition([&] { return events.size() >= count; }, kWait);
    }
    bool WaitForResults(size_t count)
    {
        return WaitForCondition([&] { return results.size() >= count; }, kWait);
    }
    // An interrogation stays pending until the station's termination, so with no request left all
    // its data has been delivered too.
    bool WaitForNoPending()
    {
        return WaitForCondition([&] { return master.GetPendingRequestCount(0) == 0; }, kWait);
    }

    std::vector<std::string> SlaveAsdus() const
    {
        std::vector<std::string> out;
        for (const QByteArray& asdu : slave.ReceivedAsdus())
            out.push_back(HexText(asdu));
        return out;
    }

    // The decoded items of the events, by address, with their classes.
    std::map<int, TIECDataItem> ItemsOfClass(int causeClass) const
    {
        std::map<int, TIECDataItem> out;
        for (const TDataEvent& e : events) {
            if (e.CauseClass != causeClass)
                continue;
            // A later item replaces an earlier one with the same address, so repeats vanish from
            // the map. A test that must notice them also compares the number of events.
            for (const TIECDataItem& item : e.Items)
                out[item.Address] = item;
        }
        return out;
    }

    // A reference point of the master's clock for CP24 completion.
    TScopedNowSource now{[] { return At(kDay, QTime(10, 2)); }};
    // The master goes before the vectors its handlers fill.
    std::vector<TDataEvent> events;
    std::vector<TCommandResult> results;
    std::vector<bool> states;
    // Stands between the vectors and the master: members are destroyed in reverse, so the master
    // goes first, while the station it talks to still exists.
    TIec104Slave slave;
    TIEC104Master master;
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(IEC104MasterTest, TheStationInterrogationDeliversEveryPointWhileItRuns)
{
    Activate();
    EXPECT_EQ(HexText(slave.ReceivedFrames().front()), "68 04 07 00 00 00");
    master.RequestNow(0);
    ASSERT_TRUE(WaitForNoPending());
    EXPECT_EQ(SlaveAsdus(), Strings{"64 01 06 00 01 00 00 00 00 14"});

    const auto items = ItemsOfClass(5);
    ASSERT_EQ(items.size(), AllPoints().size());
    // One event for each point: a point reported twice would raise this count but not the size of
    // the map.
    EXPECT_EQ(events.size(), items.size());
    for (const TDataEvent& e : events) {
        EXPECT_EQ(e.Station.Key, 0);
        EXPECT_EQ(e.Station.CommonAddress, kStation);
    }
    const TDateTime stamp = At(kDay, kClock);
    const TDateTime cp24 = At(kDay, QTime(9, 59, 1, 500));
    EXPECT_TRUE(items.at(10).Value);
    EXPECT_FALSE(items.at(11).Value);
    EXPECT_EQ(items.at(11).Quality, TIECQuality(TIECQualityFlag::Invalid));
    EXPECT_EQ(items.at(11).Time, cp24);
    EXPECT_EQ(items.at(12).Time, stamp);
    EXPECT_FALSE(items.at(12).SummerTime);
    EXPECT_EQ(items.at(13).DoublePoint, 2);
    EXPECT_TRUE(items.at(13).SummerTime);
    // Normalized values are the raw 16 bits divided by 32768: 0x4000 is 16384, which gives 0.5.
    // The chosen values are exact in binary, so plain equality is enough.
    EXPECT_EQ(items.at(20).NormalizedValue, 0.5);
    EXPECT_EQ(items.at(21).NormalizedValue, -1.0);
    EXPECT_EQ(items.at(21).Time, cp24);
    EXPECT_EQ(items.at(22).NormalizedValue, -0.5);
    EXPECT_EQ(items.at(22).Time, stamp);
    EXPECT_EQ(items.at(30).ScaledValue, -1234);
    EXPECT_EQ(items.at(30).Quality, TIECQuality(TIECQualityFlag::Blocked));
    EXPECT_EQ(items.at(31).ScaledValue, 7);
    EXPECT_EQ(items.at(32).ScaledValue, 32767);
    EXPECT_EQ(items.at(40).FloatValue, 1.5f);
    EXPECT_EQ(items.at(40).Quality, TIECQuality(TIECQualityFlag::Overflow));
    EXPECT_EQ(items.at(41).FloatValue, -2.25f);
    EXPECT_EQ(items.at(42).FloatValue, 1e10f);
    EXPECT_EQ(items.at(42).Time, stamp);
    EXPECT_EQ(items.at(50).Counter, 123456);
    // The byte 0xA5 splits into 0x80 (invalid), 0x20 (carry) and 0x05, the sequence number in the
    // low five bits.
    EXPECT_EQ(items.at(50).SequenceNumber, 5);
    EXPECT_EQ(items.at(50).CounterFlags, TIECCounterFlag::Carry | TIECCounterFlag::Invalid);
    EXPECT_EQ(items.at(51).Counter, -1);
    EXPECT_EQ(items.at(52).Counter, 7);
    EXPECT_EQ(items.at(52).SequenceNumber, 3);
    EXPECT_EQ(items.at(52).Time, stamp);

    // After the termination interrogated data is dropped; spontaneous data
    // is always reported.
    events.clear();
    // The point to be dropped is sent first. The connection keeps the order, so once the second
    // one is reported the first has already been handled.
    slave.SendPoint(AllPoints()[0], 20);
    slave.SendPoint(AllPoints()[1], 3);
    ASSERT_TRUE(WaitForEvents(1));
    // The condition is never met, so this runs for the full 50 ms and gives an unwanted extra
    // event time to appear.
    WaitForCondition([] { return false; }, 50);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].CauseClass, 3);
    EXPECT_EQ(events[0].Items.at(0).Address, 11);
}

TEST_F(IEC104MasterTest, GroupInterrogationAndReadCommands)
{
    Activate();
    // Group 2 goes out as qualifier 20 + 2 = 22, the 16 hex at the end of the first ASDU below;
    // the general interrogation ends in 14 hex, which is 20.
    master.RequestNow(2);
    ASSERT_TRUE(WaitForNoPending());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].CauseClass, 5);
    EXPECT_EQ(events[0].Items.at(0).Address, 40);

    events.clear();
    ASSERT_TRUE(master.SendSignalState(50, kStation, 0));
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(events[0].CauseClass, 4);
    ASSERT_EQ(events[0].Items.size(), 1u);
    EXPECT_EQ(events[0].Items[0].Counter, 123456);
    EXPECT_EQ(master.GetPendingRequestCount(0), 0);

    // An address the station does not know is refused; the read waits for
    // its time-out.
    ASSERT_TRUE(master.SendSignalState(99, kStation, 0));
    // Three ASDUs in total: the interrogation, the read of address 50 (32 hex) and the read of
    // address 99 (63 hex).
    ASSERT_TRUE(WaitForCondition([&] { return slave.ReceivedAsdus().size() == 3; }, kWait));
    WaitForCondition([] { return false; }, 50);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(master.GetPendingRequestCount(0), 1);
    EXPECT_EQ(SlaveAsdus(), (Strings{"64 01 06 00 01 00 00 00 00 16", "66 01 05 00 01 00 32 00 00",
                                     "66 01 05 00 01 00 63 00 00"}));
}

TEST_F(IEC104MasterTest, DeactivationAcknowledgesWhatCameAndGetsTheStopConfirmed)
{
    // Neither w nor t2 acknowledges the interrogation's three I frames
    // before the close; a t1 beyond the wait shows that the connection ends
    // with the station's confirmation, not with the master's time-out.
    master.GetLinkPoint()->Settings().T2 = 10 * kWait;
    master.GetLinkPoint()->Settings().T1 = 10 * kWait;
    Activate();
    master.RequestNow(2);
    ASSERT_TRUE(WaitForNoPending());
    // The start of data transfer and the interrogation; a third frame would mean that an
    // acknowledgement had gone out early.
    ASSERT_EQ(slave.ReceivedFrames().size(), 2u);

    master.SetActive(false);
    ASSERT_TRUE(WaitForCondition([&] { return !slave.Connected(); }, kWait));
    EXPECT_EQ(HexText(slave.SentFrames().back()), "68 04 23 00 00 00");
    const std::vector<QByteArray>& frames = slave.ReceivedFrames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(HexText(frames[2]), "68 04 01 00 06 00");
    EXPECT_EQ(HexText(frames[3]), "68 04 13 00 00 00");
}

TEST_F(IEC104MasterTest, PrivateAsdusAreReportedAndTestAsdusDropped)
{
    Activate();
    // The last argument sets the test bit. A private type is reported even with it, its objects
    // passed on as raw bytes, while the standard type 1 after it is dropped. The third ASDU has no
    // test bit and its arrival shows that the second was passed over.
    slave.SendAsdu(0x88, 3, HexBytes("aa bb cc"), 1, false, true);
    slave.SendAsdu(1, 3, HexBytes("0a 00 00 01"), 1, false, true);
    slave.SendAsdu(1, 1, HexBytes("0b 00 00 01"), 1);
    ASSERT_TRUE(WaitForEvents(2));
    WaitForCondition([] { return false; }, 50);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].CauseClass, 3);
    ASSERT_EQ(events[0].Items.size(), 1u);
    EXPECT_EQ(events[0].Items[0].Kind, IECDataKind::Private);
    EXPECT_EQ(events[0].Items[0].TypeId, 0x88);
    EXPECT_TRUE(events[0].Items[0].Test);
    EXPECT_EQ(HexText(events[0].Items[0].Objects), "aa bb cc");
    EXPECT_EQ(events[1].CauseClass, 1);
    EXPECT_EQ(events[1].Items.at(0).Address, 11);
}

TEST_F(IEC104MasterTest, Telecommands)
{
    struct TCase
    {
        const char* name;
        TIec104CommandAnswer answer;
        bool select;
        TTCState state;
        Strings frames; // what the station received
    };
    // The two frames differ in the select bit alone: 8d is 0d + 80 hex. Address 10 is the 0a.
    const char* const selectFrame = "2d 01 06 00 01 00 0a 00 00 8d";
    const char* const executeFrame = "2d 01 06 00 01 00 0a 00 00 0d";
    const std::vector<TCase> table{
        {"confirmed", TIec104CommandAnswer::Confirm, true, TTCState::Executed, {selectFrame, executeFrame}},
        {"direct execute", TIec104CommandAnswer::Confirm, false, TTCState::Executed, {executeFrame}},
        {"select refused", TIec104CommandAnswer::RefuseSelect, true, TTCState::SelectFailed, {selectFrame}},
        {"execute refused", TIec104CommandAnswer::RefuseExecute, true, TTCState::ExecuteFailed,
         {selectFrame, executeFrame}},
        {"select unanswered", TIec104CommandAnswer::Silent, true, TTCState::SelectFailed, {selectFrame}},
        {"execute unanswered", TIec104CommandAnswer::Silent, false, TTCState::ExecuteFailed, {executeFrame}},
    };
    // Both limits are far below kWait, so the unanswered cases end by the master's time-out and
    // not by the test's.
    master.SetSelectTimeout(300);
    master.SetExecuteTimeout(200);
    Activate();
    // The station's list is never cleared, so each case compares just the tail added since the
    // last one. After the first case seen is 2, and the direct execute is looked for from index 2.
    size_t seen = 0;
    for (const TCase& c : table) {
        slave.Faults().commands = c.answer;
        results.clear();
        // A return of 0 means the master took the command; how it ended comes later through
        // OnCommandResult. A failed select must leave no execute frame behind, which the frame
        // list checks.
        ASSERT_EQ(master.SendCommand(10, c.select, 1, 18, 0, {}, kStation, 0), 0) << c.name;
        ASSERT_TRUE(WaitForResults(1)) << c.name;
        EXPECT_EQ(results[0].Address, 10);
        EXPECT_EQ(results[0].State, c.state) << c.name;
        const Strings asdus = SlaveAsdus();
        EXPECT_EQ(Strings(asdus.begin() + seen, asdus.end()), c.frames) << c.name;
        seen = asdus.size();
    }
}

TEST_F(IEC104MasterTest, ACommandWithoutLinkIsNotSent)
{
    // An inactive master refuses at once with 1 and reports no result. An active master whose link
    // is down takes the command, returns 0 and then reports NotSent.
    EXPECT_EQ(master.SendCommand(10, false, 1, 18, 0, {}, kStation, 0), 1);
    Activate();
    slave.StopListening();
    ASSERT_TRUE(WaitForStates(2));
    ASSERT_EQ(master.SendCommand(10, false, 1, 18, 0, {}, kStation, 0), 0);
    ASSERT_TRUE(WaitForResults(1));
    EXPECT_EQ(results[0].State, TTCState::NotSent);
    // A read has no result callback, so the missing link shows in the return value, and nothing
    // may stay pending.
    EXPECT_FALSE(master.SendSignalState(10, kStation, 0));
    EXPECT_EQ(master.GetPendingRequestCount(0), 0);
}

TEST_F(IEC104MasterTest, ADroppedConnectionComesBack)
{
    // Dropped at once, from the station's side.
    Activate();
    slave.DropConnection();
    ASSERT_TRUE(WaitForStates(3));
    EXPECT_EQ(states, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(slave.Connections(), 2);

    // Dropped right after the second frame of the next connection (STARTDT,
    // then the interrogation): down, then up again, and the new link
    // carries requests.
    slave.Faults().dropAfterFrames = 2;
    slave.DropConnection();
    ASSERT_TRUE(WaitForStates(5));
    master.RequestNow(0);
    ASSERT_TRUE(WaitForStates(7));
    EXPECT_EQ(states, (std::vector<bool>{true, false, true, false, true, false, true}));
    // This is again the second frame of a connection, so the request gets its answer because the
    // drop above happens once and not on each connection.
    master.RequestNow(0);
    ASSERT_TRUE(WaitForCondition([&] { return ItemsOfClass(5).size() == AllPoints().size(); }, kWait));
}

namespace {

struct TSilence
{
    const char* name;
    bool noAcknowledgements;
    bool noTestFrameAnswers;
};

class IEC104MasterSilenceTest : public IEC104MasterTest, public ::testing::WithParamInterface<TSilence>
{
};

} // namespace

TEST_P(IEC104MasterSilenceTest, RunsOutT1AndTakesTheLinkDown)
{
    slave.Faults().noAcknowledgements = GetParam().noAcknowledgements;
    slave.Faults().noTestFrameAnswers = GetParam().noTestFrameAnswers;
    master.GetLinkPoint()->Settings().T1 = 200;
    // An unanswered test frame needs a short T3: it is sent after 100 ms of silence and runs out
    // T1 200 ms later. In the other case T3 is long, so the unacknowledged interrogation is what
    // ends the link.
    master.GetLinkPoint()->Settings().T3 = GetParam().noTestFrameAnswers ? 100 : 10000;
    Activate();
    master.RequestNow(0);
    ASSERT_TRUE(WaitForStates(2));
}

// The name becomes part of the test's name, so it may hold letters and digits but no spaces.
INSTANTIATE_TEST_SUITE_P(Knobs, IEC104MasterSilenceTest,
                         ::testing::Values(TSilence{"NoAcknowledgements", true, false},
                                           TSilence{"NoTestFrameAnswers", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IEC104MasterTest, DeactivationEndsCommandsAndRequests)
{
    slave.Faults().commands = TIec104CommandAnswer::Silent;
    slave.Faults().silentInterrogation = true;
    Activate();
    master.RequestNow(0);
    ASSERT_EQ(master.SendCommand(10, true, 1, 18, 0, {}, kStation, 0), 0);
    // Both must have reached the station before the deactivation, so that a command and a request
    // are really open when it comes.
    ASSERT_TRUE(WaitForCondition([&] { return slave.ReceivedAsdus().size() == 2; }, kWait));
    master.SetActive(false);
    // Checked without a wait: the Aborted result is reported before SetActive returns.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].State, TTCState::Aborted);
    EXPECT_EQ(master.GetPendingRequestCount(0), 0);
    // The link stops data transfer before it goes; no link-down report.
    ASSERT_TRUE(WaitForCondition([&] { return HexText(slave.ReceivedFrames().back()) == "68 04 13 00 00 00"; },
                                 kWait));
    EXPECT_EQ(states, std::vector<bool>{true});

    // Active again: one more link-up report.
    Activate();
}

TEST_F(IEC104MasterTest, AStationUnderAnotherCommonAddressRefusesEverything)
{
    // Key 0 now stands for common address 2, while the station still answers as 1.
    master.AddStation({0, kStation + 1});
    Activate();
    master.RequestNow(0);
    ASSERT_EQ(master.SendCommand(10, false, 1, 18, 0, {}, kStation + 1, 0), 0);
    // The refusal of the execute (cause 46) ends the command at once.
    ASSERT_TRUE(WaitForResults(1));
    EXPECT_EQ(results[0].State, TTCState::ExecuteFailed);
    EXPECT_TRUE(events.empty());
    // Unlike the command, the refused interrogation is not ended by the refusal and stays pending.
    EXPECT_EQ(master.GetPendingRequestCount(0), 1);
}

TEST_F(IEC104MasterTest, AHostTheLinkCannotUseLeavesTheMasterInactive)
{
    master.SetHost(QStringLiteral("  "));
    master.SetActive(true);
    EXPECT_FALSE(master.Active());
    // The wait is expected to run out: no connection may be tried within 50 ms.
    EXPECT_FALSE(WaitForCondition([&] { return slave.Connections() > 0; }, 50));
    master.SetHost(QStringLiteral("127.0.0.1"));
    Activate();
}

TEST_F(IEC104MasterTest, FreeingAnActiveMasterReportsItsCommandsAndStopsTheLink)
{
    slave.Faults().commands = TIec104CommandAnswer::Silent;
    // Outlives the block, since the result is added while the master is being destroyed. The
    // fixture's own master stays inactive here, so the station sees one connection.
    std::vector<TCommandResult> seen;
    {
        TIEC104Master doomed;
        doomed.GetLinkPoint()->Settings().Port = slave.Port();
        doomed.GetLinkPoint()->Settings().ReconnectPause = 50;
        doomed.SetHost(QStringLiteral("127.0.0.1"));
        doomed.AddStation({0, kStation});
        bool up = false;
        doomed.OnLinkStateChange = [&](bool active, int) { up = active; };
        doomed.OnCommandResult = [&](int address, int, int, TTCState state) {
            // The master must already count as inactive when its destructor reports the open
            // command.
            EXPECT_FALSE(doomed.Active());
            seen.push_back({address, state});
        };
        doomed.SetActive(true);
        ASSERT_TRUE(WaitForCondition([&] { return up; }, kWait));
        ASSERT_EQ(doomed.SendCommand(7, true, 0, 19, 1, {}, kStation, 0), 0);
        // The select has to arrive first; the station stays silent, so the command is still open
        // when the block ends.
        ASSERT_TRUE(WaitForCondition([&] { return slave.ReceivedAsdus().size() == 1; }, kWait));
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Address, 7);
    EXPECT_EQ(seen[0].State, TTCState::Aborted);
    EXPECT_EQ(SlaveAsdus(), Strings{"2e 01 06 00 01 00 07 00 00 85"});
    // The stop frame may arrive after the master object is gone, so it is waited for rather than
    // checked at once.
    ASSERT_TRUE(WaitForCondition([&] { return HexText(slave.ReceivedFrames().back()) == "68 04 13 00 00 00"; },
                                 kWait));
    WaitForCondition([] { return false; }, 50);
}
