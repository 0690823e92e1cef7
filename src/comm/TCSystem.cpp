/*
 * Runs telecommands through an optional select phase and an execute phase. Start puts a command
 * into m_commands and arms its two timers; SendPhase hands the present phase to the owner's
 * callback, and Confirm either moves a selected command on to execute or ends it. Refusals,
 * time-outs, failed sends and aborts end in Finish, which moves the command to m_done and then
 * reports it.
 */
#include "TCSystem.h"

namespace {

// Phases run from the event loop, so that a caller never sees its own
// command's first frames from inside SendCommand.
constexpr int kNextPhaseMs = 1;

} // namespace

TTCSystem::TTCSystem(TSend send, TFinished finished) : m_send(std::move(send)), m_finished(std::move(finished))
{
    m_freeTimer.SetCallback([this] { m_done.clear(); });
}

TTCSystem::~TTCSystem() = default;

bool TTCSystem::InProgress(int stationAddress, int stationKey, int address) const
{
    return m_commands.count(TKey{stationAddress, stationKey, address}) != 0;
}

bool TTCSystem::Holds(const TKey& key, const TTC* command) const
{
    const auto it = m_commands.find(key);
    return it != m_commands.end() && it->second.get() == command;
}

void TTCSystem::Start(std::unique_ptr<TTC> command, int timeoutMs)
{
    const TKey key = KeyOf(*command);
    Q_ASSERT(!m_commands.count(key));
    TTC* c = command.get();
    c->State = TTCState::InProgress;
    c->Phase = c->Select ? 0 : 1;
    c->SendTimer.SetCallback([this, key, c] { SendPhase(key, c); });
    c->TimeoutTimer.SetCallback([this, key, c] { TimedOut(key, c); });
    // Moving the pointer into the map leaves the object where it is, so the c held by both timer
    // callbacks stays valid.
    m_commands.emplace(key, std::move(command));
    c->TimeoutTimer.Start(timeoutMs);
    c->SendTimer.Start(kNextPhaseMs);
}

void TTCSystem::SendPhase(const TKey& key, TTC* command)
{
    const bool sent = m_send(*command);
    // Sending may run the owner's handlers, which may end the command.
    if (!sent && Holds(key, command))
        Finish(key, TTCState::NotSent);
}

void TTCSystem::TimedOut(const TKey& key, TTC* command)
{
    Finish(key, command->Phase == 0 ? TTCState::SelectFailed : TTCState::ExecuteFailed);
}

void TTCSystem::Confirm(int stationAddress, int stationKey, const TIECCommandConfirmation& confirmation,
                        quint8 cause, bool positive)
{
    // A positive execute ends on cause 10 alone: with cause 7 it is ignored and the command goes
    // on waiting, while a negative one with cause 7 ends it.
    if (cause == IECCause::DeactivationConfirmation
        || (confirmation.Select ? cause != IECCause::ActivationConfirmation
                                : cause != IECCause::ActivationTermination && positive))
        return;
    const TKey key{stationAddress, stationKey, confirmation.Address};
    const auto it = m_commands.find(key);
    if (it == m_commands.end())
        return;
    TTC& command = *it->second;
    if (!positive) {
        Finish(key, command.Phase == 0 ? TTCState::SelectFailed : TTCState::ExecuteFailed);
    } else if (command.Phase == 1) {
        Finish(key, TTCState::Executed);
    } else {
        command.State = TTCState::SelectConfirmed;
        command.Phase = 1;
        command.SendTimer.Start(kNextPhaseMs);
    }
}

void TTCSystem::Finish(const TKey& key, TTCState state)
{
    const auto it = m_commands.find(key);
    Q_ASSERT(it != m_commands.end());
    TTC* command = it->second.get();
    command->State = state;
    command->SendTimer.Stop();
    command->TimeoutTimer.Stop();
    // The command may be ending from within its own timer's callback; destroying it here would
    // destroy that timer while it runs.
    m_done.push_back(std::move(it->second));
    m_commands.erase(it);
    m_freeTimer.Start(kNextPhaseMs);
    // Reported last, when the key is free again, so that a handler can start a new command for the
    // same object.
    m_finished(*command);
}

void TTCSystem::AbortAll()
{
    // The handlers may start new commands meanwhile: those go on.
    std::vector<TKey> keys;
    for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it)
        keys.push_back(it->first);
    std::vector<TTC*> aborted;
    for (const TKey& key : keys)
        aborted.push_back(m_commands.at(key).get());
    for (size_t i = 0; i < keys.size(); ++i) {
        // A handler may have ended this command already or put a new one under its key; comparing
        // the pointers leaves such a key alone.
        if (Holds(keys[i], aborted[i]))
            Finish(keys[i], TTCState::Aborted);
    }
    m_done.clear();
}
