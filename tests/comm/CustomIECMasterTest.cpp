/*
 * Runs an IEC 60870-5 master against a fake link: hand-written ASDUs go in through ProcessASDU,
 * and the frames it sends are read back as hex text. A test adds stations, activates the master,
 * then exchanges traffic, while the fixture's handlers record data, command results and link
 * changes. Reads and interrogations are on the link as soon as their call returns. Commands leave
 * later from the event loop, so tests pump it before they look for a command frame or wait for a
 * time-out. Deactivation ends whatever is still running.
 */
#include "FakeIECMaster.h"

#include "HexBytes.h"
#include "PumpUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// ASDUs are written by hand from the standard: cause and originator in two
// bytes, common address in two, object addresses in three.
const char* const kGeneralInterrogation = "64 01 06 00 01 00 00 00 00 14";
// These frames differ only in the cause byte: 06 is the activation, 07 its confirmation, 47 the
// same with the negative bit 40 set, and 0a the termination. The last byte, hex 14 or 20, asks for
// the whole station.
const char* const kGeneralConfirmation = "64 01 07 00 01 00 00 00 00 14";
const char* const kGeneralRefusal = "64 01 47 00 01 00 00 00 00 14";
const char* const kGeneralTermination = "64 01 0a 00 01 00 00 00 00 14";

// A single point at address 10 under the cause given in hex.
std::string SinglePoint(const std::string& cause)
{
    // Numbers go low byte first, so 0a 00 00 is object address 10 and 01 00 is common address 1.
    // The cause may carry the test bit 80, as in 83.
    return "01 01 " + cause + " 00 01 00 0a 00 00 01";
}

// Holds one OnData call. Keeping all its addresses together lets a test tell one call with two
// items from two calls with one each.
struct TDataEvent
{
    int Key;
    int CommonAddress;
    int CauseClass;
    std::vector<int> Addresses;
    bool operator==(const TDataEvent&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type.
void PrintTo(const TDataEvent& e, std::ostream* os)
{
    *os << "{key " << e.Key << ", ca " << e.CommonAddress << ", class " << e.CauseClass << ", addresses";
    for (int a : e.Addresses)
        *os << ' ' << a;
    *os << '}';
}

// The station address and key are those passed to SendCommand, which need not match the station's
// own record.
struct TCommandResult
{
    int Address;
    int StationAddress;
    int StationKey;
    TTCState State;
    bool operator==(const TCommandResult&) const = default;
};

void PrintTo(const TCommandResult& r, std::ostream* os)
{
    *os << "{address " << r.Address << ", station " << r.StationAddress << '/' << r.StationKey << ", state "
        << int(r.State) << '}';
}

using Strings = std::vector<std::string>;
using Events = std::vector<TDataEvent>;
using Results = std::vector<TCommandResult>;

class CustomIECMasterTest : public ::testing::Test
{
protected:
    CustomIECMasterTest()
    {
        master.OnData = [this](const TIECStationInfo& station, const TIECData& items, quint8 causeClass) {
            TDataEvent e{station.Key, station.CommonAddress, causeClass, {}};
            for (const TIECDataItem& item : items)
                e.Addresses.push_back(item.Address);
            events.push_back(e);
        };
        master.OnCommandResult = [this](int address, int stationAddress, int stationKey, TTCState state) {
            results.push_back({address, stationAddress, stationKey, state});
        };
        // The tests report link states for key 0 only, so another key here is a failure.
        master.OnLinkStateChange = [this](bool active, int key) {
            states.push_back(active);
            EXPECT_EQ(key, 0);
        };
    }

    void Activate()
    {
        master.AddStation({0, 1});
        master.SetActive(true);
        ASSERT_TRUE(master.Active());
    }

    // Works synchronously: whatever the ASDU causes to be reported is in events or results on
    // return.
    void Receive(const std::string& hex, int key = 0) { master.ProcessASDU(HexBytes(hex), key); }
    Strings& Sent() { return master.FakeLink().sent; }

    // The count is the total in results, not the number of new ones, so a test either clears the
    // list or raises the count. False means the bound in milliseconds ran out.
    bool WaitForResults(size_t count, int boundMs = 3000)
    {
        return PumpUntil([&] { return results.size() >= count; }, boundMs);
    }

    // The master goes first: freeing it reports its commands.
    Events events;
    Results results;
    std::vector<bool> states;
    // Members are destroyed in reverse order, so this has to stay the last one. Placed above
    // results, the master would report its aborted commands into a vector that is already gone.
    TFakeIECMaster master;
};

} // namespace

TEST_F(CustomIECMasterTest, OnlyAChangeOfAKeysLinkStateIsReported)
{
    Activate();
    // Six reports give four changes: the second "down" and the second "up" repeat the state before
    // them.
    for (bool active : {false, false, true, true, false, true})
        master.FakeLink().Report(active, 0);
    // The first report counts even when it says down.
    EXPECT_EQ(states, (std::vector<bool>{false, true, false, true}));

    // Deactivation forgets the state silently: the next link up is a change.
    master.SetActive(false);
    EXPECT_EQ(states.size(), 4u);
    master.SetActive(true);
    master.FakeLink().Report(true, 0);
    EXPECT_EQ(states, (std::vector<bool>{false, true, false, true, true}));
}

TEST_F(CustomIECMasterTest, StationsAreAddedReplacedAndLookedUpByKey)
{
    EXPECT_EQ(master.AddStation({0, 1}), 0);
    EXPECT_EQ(master.AddStation({7, 2}), 1);
    EXPECT_EQ(master.GetStationCount(), 2);
    EXPECT_EQ(master.GetStation(1).CommonAddress, 2);
    // An index just below or above the range gives a blank station instead of failing.
    for (int index : {-1, 2}) {
        EXPECT_EQ(master.GetStation(index).Key, 0);
        EXPECT_EQ(master.GetStation(index).CommonAddress, 0);
    }
    master.SetActive(true);
    // Key 0 is the first station; another key its own; an unknown one none.
    EXPECT_TRUE(master.SendSignalState(10, 99, 0));
    // The address 99 does not reach the wire. Key 7 picks the second station, and the frame
    // carries that station's common address, 2.
    EXPECT_TRUE(master.SendSignalState(11, 99, 7));
    EXPECT_FALSE(master.SendSignalState(12, 99, 8));
    EXPECT_EQ(Sent(), (Strings{"66 01 05 00 01 00 0a 00 00", "66 01 05 00 02 00 0b 00 00"}));
    EXPECT_EQ(master.FakeLink().keys, (std::vector<int>{0, 7}));
    EXPECT_EQ(master.GetPendingRequestCount(0), 1);
    EXPECT_EQ(master.GetPendingRequestCount(1), 1);

    TFakeIECMaster single(false);
    single.AddStation({0, 1});
    // The same key again replaces the record, so the count stays at 1 and the later address wins.
    single.AddStation({0, 2});
    EXPECT_EQ(single.GetStationCount(), 1);
    EXPECT_EQ(single.GetStation(0).CommonAddress, 2);
}

TEST_F(CustomIECMasterTest, ActivationFollowsTheLink)
{
    master.linkOpens = false;
    master.SetActive(true);
    EXPECT_FALSE(master.Active());
    master.linkOpens = true;
    master.SetActive(true);
    // Activating an active master does not touch the link: three calls leave two entries in
    // linkCalls, the failed opening and the good one.
    master.SetActive(true);
    EXPECT_TRUE(master.Active());
    EXPECT_EQ(master.linkCalls, (std::vector<bool>{true, true}));
}

TEST_F(CustomIECMasterTest, InterrogationsGoToEveryConnectedStation)
{
    master.AddStation({0, 1});
    master.AddStation({3, 2});
    // An inactive master sends nothing and keeps nothing, connected or not.
    master.RequestNow(0);
    EXPECT_FALSE(master.SendSignalState(10, 1, 0));
    EXPECT_EQ(master.GetPendingRequestCount(0), 0);
    master.SetActive(true);
    // Groups run from 0 to 16, and a number on either side is ignored.
    master.RequestNow(17);
    master.RequestNow(-1);
    EXPECT_TRUE(Sent().empty());
    master.RequestNow(16);
    // The qualifier is 20 plus the group, so group 16 gives 36, hex 24. Each station gets its own
    // frame and its own waiting request.
    EXPECT_EQ(Sent(), (Strings{"64 01 06 00 01 00 00 00 00 24", "64 01 06 00 02 00 00 00 00 24"}));
    EXPECT_EQ(master.GetPendingRequestCount(0) + master.GetPendingRequestCount(1), 2);

    // Without a connection nothing goes out and nothing waits.
    master.connected = false;
    master.RequestNow(0);
    EXPECT_FALSE(master.SendSignalState(10, 1, 0));
    EXPECT_EQ(Sent().size(), 2u);
    // The two requests sent before the connection was lost are still waiting; the loss itself does
    // not drop them.
    EXPECT_EQ(master.GetPendingRequestCount(0) + master.GetPendingRequestCount(1), 2);
}

TEST_F(CustomIECMasterTest, PeriodicInterrogationRunsFromActivationToDeactivation)
{
    master.AddStation({0, 1});
    master.SetRequestPeriod(2, 1);
    master.SetRequestPeriod(17, 1); // no such slot: ignored
    master.SetActive(true);
    // Activation only starts the period; the first interrogation comes when it has run out. Its
    // qualifier is 20 plus slot 2, which is 22 or hex 16.
    EXPECT_TRUE(Sent().empty());
    ASSERT_TRUE(PumpUntil([&] { return !Sent().empty(); }, 2500));
    EXPECT_EQ(Sent(), Strings{"64 01 06 00 01 00 00 00 00 16"});
    master.SetActive(false);
    // The condition is never true, so this runs the event loop for the full time. A timer that
    // outlived the deactivation would send a second frame here.
    PumpUntil([] { return false; }, 1100);
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(CustomIECMasterTest, MonitorDataIsReportedByCause)
{
    Activate();
    Receive(SinglePoint("01"));
    Receive(SinglePoint("02"));
    Receive(SinglePoint("03"));
    // Interrogated and requested data without a request is dropped, and so
    // are other causes, test ASDUs, empty ASDUs and foreign types.
    Receive(SinglePoint("14"));
    Receive(SinglePoint("05"));
    Receive(SinglePoint("0b"));
    // 83 is cause 3 with the test bit set. Without that bit the same point would be reported.
    Receive(SinglePoint("83"));
    Receive("01 00 03 00 01 00");
    Receive("01 01 03 00");
    // A step position: not decoded.
    Receive("05 01 03 00 01 00 0a 00 00 01 00");
    EXPECT_EQ(events, (Events{{0, 1, 1, {10}}, {0, 1, 2, {10}}, {0, 1, 3, {10}}}));

    // The station's own record names it, whatever common address came.
    events.clear();
    // The frame says common address 9, but key 0 leads to the station with address 1, and that is
    // what the handler gets.
    Receive("01 01 03 00 09 00 0a 00 00 01");
    EXPECT_EQ(events, (Events{{0, 1, 3, {10}}}));
}

TEST_F(CustomIECMasterTest, CauseClasses)
{
    // The class is a number of its own, not the cause: 5 becomes 4, 7 becomes 6, and 9 becomes 7.
    // Causes 20 to 36, the answers to the station and group interrogations, share class 5, and 19
    // and 37 check both edges of that range.
    const std::vector<std::pair<int, int>> table{{0, 0},  {1, 1},  {2, 2},  {3, 3}, {4, 0}, {5, 4},
                                                 {6, 0},  {7, 6},  {8, 0},  {9, 7}, {10, 0}, {19, 0},
                                                 {20, 5}, {36, 5}, {37, 0}, {63, 0}};
    for (const auto& [cause, cls] : table)
        EXPECT_EQ(CauseClassOf(quint8(cause)), cls) << "cause " << cause;
}

TEST_F(CustomIECMasterTest, PrivateTypesAreReportedWhateverTheTestBitAndStation)
{
    // Type hex 88 is 136, in the private range. The master is neither active nor has a station, so
    // key 4 and common address 5 come from the call and the frame, and the item is reported under
    // address 0.
    Receive("88 01 83 00 05 00 aa bb", 4);
    ASSERT_EQ(events, (Events{{4, 5, 3, {0}}}));
}

TEST_F(CustomIECMasterTest, InterrogatedDataCountsWhileTheInterrogationRuns)
{
    Activate();
    master.RequestNow(0);
    Receive(kGeneralConfirmation);
    Receive(SinglePoint("14"));
    Receive(SinglePoint("15")); // group 1 was not asked
    // This comes out as class 5, not 4: no read is waiting for address 10, so the running
    // interrogation claims it.
    Receive(SinglePoint("05")); // requested while an interrogation runs
    Receive(SinglePoint("03"));
    Receive(kGeneralTermination);
    // After the termination, interrogated data is dropped again, while spontaneous data still
    // passes.
    Receive(SinglePoint("14"));
    Receive(SinglePoint("03"));
    EXPECT_EQ(events, (Events{{0, 1, 5, {10}}, {0, 1, 5, {10}}, {0, 1, 3, {10}}, {0, 1, 3, {10}}}));
    EXPECT_EQ(master.GetPendingRequestCount(0), 0);
}

TEST_F(CustomIECMasterTest, InterrogationConfirmations)
{
    Activate();
    // A termination before the confirmation leaves the request waiting.
    master.RequestNow(0);
    Receive(kGeneralTermination);
    EXPECT_EQ(master.GetPendingRequestCount(0), 1);
    // A refusal ends it; another group's confirmation does nothing.
    Receive("64 01 47 00 01 00 00 00 00 15");
    EXPECT_EQ(master.GetPendingRequestCount(0), 1);
    Receive(kGeneralRefusal);
    EXPECT_EQ(master.GetPendingRequestCount(0), 0);
    // A malformed confirmation (QOI missing) is dropped.
    master.RequestNow(0);
    Receive("64 01 07 00 01 00 00 00 00");
    // Had the short confirmation counted, this termination would end the request and the count
    // would be 0. It stays at 1.
    Receive(kGeneralTermination);
    EXPECT_EQ(master.GetPendingRequestCount(0), 1);
}

TEST_F(CustomIECMasterTest, ReadAnswersGoOneByOneToTheirRequests)
{
    Activate();
    ASSERT_TRUE(master.SendSignalState(10, 1, 0));
    ASSERT_TRUE(master.SendSignalState(11, 1, 0));
    EXPECT_EQ(Sent(), (Strings{"66 01 05 00 01 00 0a 00 00", "66 01 05 00 01 00 0b 00 00"}));
    // Three points arrive, for addresses 10, 12 and 11. Nobody asked for 12, so it is left out,
    // and the other two are reported in separate calls.
    Receive("01 03 05 00 01 00 0a 00 00 01 0c 00 00 00 0b 00 00 00");
    EXPECT_EQ(events, (Events{{0, 1, 4, {10}}, {0, 1, 4, {11}}}));
    // Answered once: the same answer again is dropped.
    Receive("01 01 05 00 01 00 0a 00 00 01");
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(master.GetPendingRequestCount(0), 0);
}

TEST_F(CustomIECMasterTest, RequestsWithoutAnswerExpire)
{
    master.SetRequestTimeout(50);
    Activate();
    ASSERT_TRUE(master.SendSignalState(10, 1, 0));
    master.RequestNow(0);
    EXPECT_EQ(master.GetPendingRequestCount(0), 2);
    ASSERT_TRUE(PumpUntil([&] { return master.GetPendingRequestCount(0) == 0; }));
    // Answers that come after the time-out find no request and are dropped like unasked data.
    Receive(SinglePoint("05"));
    Receive(SinglePoint("14"));
    EXPECT_TRUE(events.empty());
}

TEST_F(CustomIECMasterTest, SendCommandChecks)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct TCase
    {
        quint8 kind;
        int qualifier;
        double value;
        int expected;
    };
    // Shows the order of the checks. Kinds 17 and 28, just outside the accepted ones, give 3 even
    // while inactive. Kind 18 with a bad qualifier and no number gives 1, so activity is tested
    // before qualifier and value.
    const std::vector<TCase> inactive{{17, 0, 1, 3}, {28, 0, 1, 3}, {18, 0, 1, 1}, {18, 5, nan, 1}};
    for (const TCase& c : inactive)
        EXPECT_EQ(master.SendCommand(10, false, c.value, c.kind, c.qualifier, {}, 1, 0), c.expected)
            << "kind " << int(c.kind);

    Activate();
    // Kinds 18 and 19 take qualifiers 0 to 2, while the set points shown with another qualifier
    // than 0 are refused. Scaled values are truncated before the range check: -32768.9 becomes
    // -32768 and fits, -32769 does not. A value of 1e39 is too large for a 32-bit float. For kind
    // 20, 7 is accepted because it is clamped later, but infinity is not.
    const std::vector<TCase> active{
        {18, 2, 1, 0},       {19, 1, 0, 0},       {18, 3, 1, 3},         {18, -1, 1, 3},
        {20, 1, 0.5, 3},     {27, 2, 1, 3},       {23, 0, nan, 3},       {19, 0, nan, 3},
        {20, 0, inf, 3},     {22, 0, -inf, 3},    {22, 0, nan, 3},       {21, 0, 40000, 3},
        {26, 0, -32769, 3},  {21, 0, -32768.9, 0}, {26, 0, 32767.9, 0}, {22, 0, 1e39, 3},
        {27, 0, 3.4e38, 0},  {20, 0, 7, 0},
    };
    int address = 100;
    for (const TCase& c : active) {
        // Each row takes a fresh address, since an accepted command stays in progress and would
        // make the next one return 2.
        EXPECT_EQ(master.SendCommand(++address, false, c.value, c.kind, c.qualifier, {}, 1, 0), c.expected)
            << "kind " << int(c.kind) << " qualifier " << c.qualifier << " value " << c.value;
    }
    // One command per (station address, station key, address).
    EXPECT_EQ(master.SendCommand(101, false, 1, 18, 0, {}, 1, 0), 2);
    // Address 101 is still in progress from the first row, for station address 1 and key 0.
    // Changing either one makes it another command. Key 5 has no station, yet 0 comes back: that
    // is found out only when the command is to be sent.
    EXPECT_EQ(master.SendCommand(101, false, 1, 18, 0, {}, 2, 0), 0);
    EXPECT_EQ(master.SendCommand(101, false, 1, 18, 0, {}, 1, 5), 0);
}

TEST_F(CustomIECMasterTest, CommandValuesOnTheWire)
{
    struct TCase
    {
        quint8 kind;
        int qualifier;
        double value;
        bool select;
        const char* frames; // what goes out first
    };
    const TDateTime at = *TDateTime::FromDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 250));
    // In the first row, qualifier 0 becomes QU 3, shifted left by two bits to 0c, and the "on"
    // state adds 1: 0d. A double command uses 1 for off and 2 for on, so 0 also ends in 0d, and
    // qualifier 2 with value 3 gives 08 plus 2, 0a. Any value but zero is "on", even -0.5. In the
    // time, 30250 is hex 762a, sent as 2a 76, and the weekday bits of the day byte stay 0.
    const std::vector<TCase> table{
        // SCO/DCO: QU 3 persistent, 1 short, 2 long; the select bit on top.
        {18, 0, 1, false, "2d 01 06 00 01 00 0a 00 00 0d"},
        {18, 1, -0.5, false, "2d 01 06 00 01 00 0a 00 00 05"},
        {18, 2, 0, true, "2d 01 06 00 01 00 0a 00 00 88"},
        {19, 0, 0, false, "2e 01 06 00 01 00 0a 00 00 0d"},
        {19, 2, 3, false, "2e 01 06 00 01 00 0a 00 00 0a"},
        // Normalized: clamped, times 32768, halves to even, at most 32767.
        {20, 0, 0.5, false, "30 01 06 00 01 00 0a 00 00 00 40 00"},
        {20, 0, 2, false, "30 01 06 00 01 00 0a 00 00 ff 7f 00"},
        {20, 0, -1, true, "30 01 06 00 01 00 0a 00 00 00 80 80"},
        {20, 0, 2.5 / 32768, false, "30 01 06 00 01 00 0a 00 00 02 00 00"},
        {20, 0, 3.5 / 32768, false, "30 01 06 00 01 00 0a 00 00 04 00 00"},
        // Scaled: truncated toward zero.
        {21, 0, -1.7, false, "31 01 06 00 01 00 0a 00 00 ff ff 00"},
        {21, 0, 300.9, false, "31 01 06 00 01 00 0a 00 00 2c 01 00"},
        {22, 0, 1.5, false, "32 01 06 00 01 00 0a 00 00 00 00 c0 3f 00"},
        // With CP56Time2a: 30250 ms, minute 20, hour 10, day 5, month 3, year 24.
        {23, 0, 1, true, "3a 01 06 00 01 00 0a 00 00 8d 2a 76 14 0a 05 03 18"},
        {26, 0, -2, false, "3e 01 06 00 01 00 0a 00 00 fe ff 00 2a 76 14 0a 05 03 18"},
    };
    Activate();
    for (const TCase& c : table) {
        Sent().clear();
        // Every row passes the time, but only kinds 23 and 26 put it in the frame.
        ASSERT_EQ(master.SendCommand(10, c.select, c.value, c.kind, c.qualifier, at, 1, 0), 0);
        EXPECT_TRUE(Sent().empty()) << "sent from inside SendCommand";
        ASSERT_TRUE(PumpUntil([&] { return !Sent().empty(); }));
        EXPECT_EQ(Sent().front(), c.frames) << "kind " << int(c.kind) << " value " << c.value;
        // Ends the command that is still in progress. Otherwise the next row, which uses address
        // 10 again, would get 2 instead of 0.
        master.SetActive(false);
        master.SetActive(true);
    }
}

TEST_F(CustomIECMasterTest, SelectThenExecute)
{
    Activate();
    ASSERT_EQ(master.SendCommand(10, true, 1, 18, 0, {}, 1, 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return Sent().size() == 1; }));
    EXPECT_EQ(Sent()[0], "2d 01 06 00 01 00 0a 00 00 8d");
    // A select confirmation counts only with cause 7.
    Receive("2d 01 0a 00 01 00 0a 00 00 8d");
    // Gives a wrongly triggered execute the chance to go out before the count is checked.
    PumpUntil([] { return false; }, 30);
    EXPECT_EQ(Sent().size(), 1u);
    Receive("2d 01 07 00 01 00 0a 00 00 8d");
    ASSERT_TRUE(PumpUntil([&] { return Sent().size() == 2; }));
    // The execute repeats the select frame with the top bit of the qualifier cleared: 8d becomes
    // 0d.
    EXPECT_EQ(Sent()[1], "2d 01 06 00 01 00 0a 00 00 0d");
    // The positive execute confirmation (cause 7) is not the end; the
    // termination (10) is.
    Receive("2d 01 07 00 01 00 0a 00 00 0d");
    // Neither does any confirmation of a deactivation, negative or not.
    Receive("2d 01 49 00 01 00 0a 00 00 0d");
    // 09 confirms a deactivation, and the 49 before it is the same with the negative bit set.
    Receive("2d 01 09 00 01 00 0a 00 00 0d");
    EXPECT_TRUE(results.empty());
    Receive("2d 01 0a 00 01 00 0a 00 00 0d");
    EXPECT_EQ(results, (Results{{10, 1, 0, TTCState::Executed}}));
    // The command has left the list by the time its result is reported.
    EXPECT_EQ(master.CommandsInProgress(), 0);
    // Finished, the same command may run again.
    EXPECT_EQ(master.SendCommand(10, true, 1, 18, 0, {}, 1, 0), 0);
}

TEST_F(CustomIECMasterTest, RefusalsAndSilenceEndACommand)
{
    struct TCase
    {
        const char* name;
        bool select;
        std::vector<std::string> answers; // after the first phase went out
        TTCState state;
    };
    // The negative bit 40 ends an execute under cause 7 (47) as well as under cause 10 (4a). Once
    // the select is confirmed, a refusal counts against the execute, so the state is ExecuteFailed
    // and not SelectFailed. In the last row the answer 09 is ignored, and the time-out ends the
    // command.
    const std::vector<TCase> table{
        {"select refused", true, {"2d 01 47 00 01 00 0a 00 00 8d"}, TTCState::SelectFailed},
        {"execute refused under cause 7", false, {"2d 01 47 00 01 00 0a 00 00 0d"}, TTCState::ExecuteFailed},
        {"execute refused under any cause", false, {"2d 01 4a 00 01 00 0a 00 00 0d"}, TTCState::ExecuteFailed},
        {"select refused after its confirmation",
         true,
         {"2d 01 07 00 01 00 0a 00 00 8d", "2d 01 47 00 01 00 0a 00 00 0d"},
         TTCState::ExecuteFailed},
        // A bare confirmation without qualifier byte is the execute.
        {"bare execute confirmation", false, {"2d 01 0a 00 01 00 0a 00 00"}, TTCState::Executed},
        {"select without answer", true, {}, TTCState::SelectFailed},
        {"execute without answer", false, {"2d 01 09 00 01 00 0a 00 00 0d"}, TTCState::ExecuteFailed},
    };
    master.SetSelectTimeout(200);
    master.SetExecuteTimeout(100);
    Activate();
    for (const TCase& c : table) {
        results.clear();
        ASSERT_EQ(master.SendCommand(10, c.select, 1, 18, 0, {}, 1, 0), 0) << c.name;
        ASSERT_TRUE(PumpUntil([&] { return !Sent().empty(); }));
        for (const std::string& answer : c.answers)
            Receive(answer);
        ASSERT_TRUE(WaitForResults(1)) << c.name;
        EXPECT_EQ(results, (Results{{10, 1, 0, c.state}})) << c.name;
        // Emptied so that the wait in the next round ends with that command's own frame and not
        // with an old one.
        Sent().clear();
    }
}

TEST_F(CustomIECMasterTest, OneTimeOutRunsFromSelectToExecute)
{
    // The two times are far apart to show which one applies. The command starts with a select and
    // keeps its 300 ms; the confirmation neither restarts the clock nor switches to the 10 seconds
    // of the execute.
    master.SetSelectTimeout(300);
    master.SetExecuteTimeout(10000);
    Activate();
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(master.SendCommand(10, true, 1, 18, 0, {}, 1, 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return !Sent().empty(); }));
    Receive("2d 01 07 00 01 00 0a 00 00 8d");
    ASSERT_TRUE(WaitForResults(1));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(results, (Results{{10, 1, 0, TTCState::ExecuteFailed}}));
    // Both the select and the execute went out, so it was the execute that got no answer.
    EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(CustomIECMasterTest, ConfirmationsMatchTheStationsOwnAddressAndKey)
{
    master.AddStation({0, 1});
    master.SetActive(true);
    // Given as station address 2, the command can never be confirmed by
    // station 1; it runs out its time.
    master.SetExecuteTimeout(100);
    ASSERT_EQ(master.SendCommand(10, false, 1, 18, 0, {}, 2, 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return !Sent().empty(); }));
    // This would be a valid end for station address 1, but the command was stored under 2, so
    // nothing matches.
    Receive("2d 01 0a 00 01 00 0a 00 00 0d");
    EXPECT_TRUE(results.empty());
    ASSERT_TRUE(WaitForResults(1));
    EXPECT_EQ(results, (Results{{10, 2, 0, TTCState::ExecuteFailed}}));
}

TEST_F(CustomIECMasterTest, ACommandThatCannotBeSentEndsWithState7)
{
    master.SetActive(true); // no station
    // SendCommand still returns 0 here, because it only queues the command. The failure to send
    // arrives later as a result.
    ASSERT_EQ(master.SendCommand(10, false, 1, 18, 0, {}, 1, 0), 0);
    ASSERT_TRUE(WaitForResults(1));
    master.AddStation({0, 1});
    master.connected = false;
    ASSERT_EQ(master.SendCommand(11, false, 1, 18, 0, {}, 1, 0), 0);
    ASSERT_TRUE(WaitForResults(2));
    EXPECT_EQ(results, (Results{{10, 1, 0, TTCState::NotSent}, {11, 1, 0, TTCState::NotSent}}));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(CustomIECMasterTest, DeactivationAbortsCommandsAndDropsRequests)
{
    Activate();
    ASSERT_TRUE(master.SendSignalState(10, 1, 0));
    master.RequestNow(0);
    for (int address : {30, 10, 20})
        ASSERT_EQ(master.SendCommand(address, true, 1, 18, 0, {}, 1, 0), 0);
    // The aborted commands are reported inside this call, so the results can be checked without
    // pumping.
    master.SetActive(false);
    // The last of the sorted list first.
    EXPECT_EQ(results, (Results{{30, 1, 0, TTCState::Aborted},
                                {20, 1, 0, TTCState::Aborted},
                                {10, 1, 0, TTCState::Aborted}}));
    EXPECT_EQ(master.GetPendingRequestCount(0), 0);
    EXPECT_EQ(master.CommandsInProgress(), 0);
    // Nothing of them goes out afterwards: only the read and the
    // interrogation did.
    PumpUntil([] { return false; }, 50);
    // The three selects were queued but the loop had not run before the deactivation, so none of
    // them reached the link.
    EXPECT_EQ(Sent().size(), 2u);
    EXPECT_EQ(results.size(), 3u);
}

TEST_F(CustomIECMasterTest, FreeingTheMasterReportsItsCommandsFirst)
{
    // Declared outside the block, because the handler still writes to it while the master is being
    // destroyed.
    Results seen;
    {
        TFakeIECMaster doomed;
        doomed.AddStation({0, 1});
        doomed.SetActive(true);
        doomed.OnCommandResult = [&](int address, int stationAddress, int stationKey, TTCState state) {
            // The master is whole while it reports.
            EXPECT_EQ(doomed.GetStationCount(), 1);
            seen.push_back({address, stationAddress, stationKey, state});
        };
        ASSERT_EQ(doomed.SendCommand(10, false, 1, 18, 0, {}, 1, 0), 0);
    }
    EXPECT_EQ(seen, (Results{{10, 1, 0, TTCState::Aborted}}));
    // Runs the loop once more after the master is gone. The send that was queued for its command
    // must not fire now.
    PumpUntil([] { return false; }, 30);
}

TEST_F(CustomIECMasterTest, HandlersMayDeactivateOrReplaceStationsMidway)
{
    Activate();
    // Two read answers in one ASDU; the first report replaces the station.
    ASSERT_TRUE(master.SendSignalState(10, 1, 0));
    ASSERT_TRUE(master.SendSignalState(11, 1, 0));
    // Replaces the fixture's handler and stays in place for the rest of the test.
    master.OnData = [this](const TIECStationInfo& station, const TIECData& items, quint8 causeClass) {
        events.push_back({station.Key, station.CommonAddress, causeClass, {items.front().Address}});
        master.AddStation({0, 2});
        master.SetActive(false);
    };
    Receive("01 02 05 00 01 00 0a 00 00 01 0b 00 00 00");
    // Both events still show common address 1, although the first report changed the station to 2
    // and deactivated the master. An ASDU is reported to its end with the station as it was on
    // arrival.
    EXPECT_EQ(events, (Events{{0, 1, 4, {10}}, {0, 1, 4, {11}}}));

    // A result handler that deactivates while a time-out ends its command,
    // and one that starts the same command again.
    master.SetActive(true);
    master.SetExecuteTimeout(30);
    int restarts = 0;
    master.OnCommandResult = [&](int address, int, int, TTCState state) {
        results.push_back({address, 2, 0, state});
        if (state == TTCState::ExecuteFailed && address == 10)
            master.SetActive(false);
        // The first two time-outs start the command again and the third does not, which makes
        // three results for address 11.
        if (state == TTCState::ExecuteFailed && address == 11 && ++restarts < 3) {
            // A return of 0 inside the handler means that the finished command was removed before
            // its report. If it were still listed, this would give 2.
            EXPECT_EQ(master.SendCommand(11, false, 1, 18, 0, {}, 2, 0), 0);
        }
    };
    ASSERT_EQ(master.SendCommand(11, false, 1, 18, 0, {}, 2, 0), 0);
    ASSERT_TRUE(WaitForResults(3));
    ASSERT_EQ(master.SendCommand(10, false, 1, 18, 0, {}, 2, 0), 0);
    ASSERT_TRUE(WaitForResults(4));
    EXPECT_FALSE(master.Active());
    // The deactivation in the handler finds the command already gone, so it ends once, as
    // ExecuteFailed, with no Aborted after it.
    EXPECT_EQ(results.back().State, TTCState::ExecuteFailed);
    // Twice the execute time-out, long enough for a late second report to show up.
    PumpUntil([] { return false; }, 60);
    EXPECT_EQ(results.size(), 4u);
}
