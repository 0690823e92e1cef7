#pragma once

#include "DateUtils.h"
#include "IECAsduTypes.h"
#include "OwnedTimer.h"

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

// What became of a telecommand; OnCommandResult reports every value but
// SelectConfirmed, which only passes.
enum class TTCState : quint8 {
    InProgress = 0,
    SelectConfirmed = 1,
    Executed = 2,      // the execute phase was confirmed positively
    SelectFailed = 3,  // refused or not confirmed in time
    ExecuteFailed = 4, // refused or not confirmed in time
    Aborted = 5,       // the master was deactivated or freed
    Cancelled = 6,     // nothing produces it; owners still handle it
    NotSent = 7,       // no such station, or the link was down
};

// One telecommand: select (when asked) and execute of one information object.
struct TTC
{
    int Qualifier = 0; // 0 persistent output, 1 short pulse, 2 long pulse
    TDateTime Time;    // time tag of the kinds with one
    int StationKey = 0;
    int StationAddress = 0;
    quint8 Kind = 0;   // IECRequestKind 18..27
    TTCState State = TTCState::InProgress;
    int Address = 0;
    bool Select = false;
    int Phase = 1;     // 0 select, 1 execute
    double Value = 0;
    TOwnedTimer SendTimer;
    TOwnedTimer TimeoutTimer;
};

// The telecommands of a master: those in progress, one per (station address,
// station key, address), and those finished, freed a moment after their
// result went out. One time-out runs from a command's start to its end: the
// execute phase gets no time of its own.
class TTCSystem
{
public:
    // Send hands the present phase of a command to the station; false when
    // nothing was sent. Finished reports a command's end; the command is
    // still readable then, and may be started anew from inside.
    using TSend = std::function<bool(const TTC& command)>;
    using TFinished = std::function<void(const TTC& command)>;
    TTCSystem(TSend send, TFinished finished);
    ~TTCSystem();

    TTCSystem(const TTCSystem&) = delete;
    TTCSystem& operator=(const TTCSystem&) = delete;

    bool InProgress(int stationAddress, int stationKey, int address) const;
    int CountInProgress() const { return int(m_commands.size()); }

    // Takes a command in progress (none may run for its triple); its first
    // phase goes out from the event loop, its time-out starts now.
    void Start(std::unique_ptr<TTC> command, int timeoutMs);

    // A confirmation the station sent for one of its objects. Selects count
    // with cause 7, executes with cause 10 or negative with any cause but 9
    // (a deactivation's confirmation).
    void Confirm(int stationAddress, int stationKey, const TIECCommandConfirmation& confirmation, quint8 cause,
                 bool positive);

    // Every command in progress ends with state 5, the last of the order
    // first; all finished commands are freed once the results went out.
    void AbortAll();

private:
    using TKey = std::tuple<int, int, int>;
    static TKey KeyOf(const TTC& command) { return {command.StationAddress, command.StationKey, command.Address}; }

    bool Holds(const TKey& key, const TTC* command) const;
    void SendPhase(const TKey& key, TTC* command);
    void TimedOut(const TKey& key, TTC* command);
    void Finish(const TKey& key, TTCState state);

    TSend m_send;
    TFinished m_finished;
    std::map<TKey, std::unique_ptr<TTC>> m_commands;
    std::vector<std::unique_ptr<TTC>> m_done;
    TOwnedTimer m_freeTimer;
};
