/*
 * Runs the controlling side of an IEC 60870-5-104 connection as a state machine that touches no
 * socket or clock. Socket events, timer expiries and outgoing ASDUs come in as method calls; what
 * has to be done in answer is queued in m_actions and handed out by TakeAction in the same order.
 * A connection goes from Connecting through Starting, which waits for the STARTDT confirmation, to
 * Started, where data flows. A failure leads to Paused and a new attempt, while Close leads to
 * Closed, from Started by way of Stopping.
 */
#include "IEC104ControllingStation.h"

bool IsUsable(const TIEC104LinkParams& params)
{
    // K stays below the modulus because with 32768 frames outstanding an N(R) that acknowledges
    // none would look the same as one that acknowledges all. With K at 0 SendWaiting would never
    // send. A reconnect pause of 0 is allowed.
    return params.K >= 1 && params.K < kSequenceModulo && params.W >= 1 && params.W < kSequenceModulo
           && params.T0 > 0 && params.T1 > 0 && params.T2 > 0 && params.T3 > 0 && params.ReconnectPause >= 0;
}

namespace {

quint16 NextSequence(quint16 number)
{
    return quint16((number + 1) % kSequenceModulo);
}

// Steps forward from one number to the other across the wrap: from 32766 to 1 is (1 - 32766 +
// 32768) % 32768 = 3.
int SequenceDistance(quint16 from, quint16 to)
{
    return (to - from + kSequenceModulo) % kSequenceModulo;
}

} // namespace

TIEC104ControllingStation::TIEC104ControllingStation(const TIEC104LinkParams& params) : m_params(params)
{
    Q_ASSERT(IsUsable(params));
}

// Direction 0 counts connections ended by a bad received frame, 1 counts ASDUs SendData refused
// for their size. Other values give 0.
int TIEC104ControllingStation::BadPacketsCount(int direction) const
{
    return direction == 0 || direction == 1 ? m_badPackets[direction] : 0;
}

// The queue must not be empty: front() of an empty container is undefined.
TIEC104Action TIEC104ControllingStation::TakeAction()
{
    TIEC104Action a = std::move(m_actions.front());
    m_actions.pop_front();
    return a;
}

void TIEC104ControllingStation::Push(TIEC104ActionType type, QByteArray bytes)
{
    TIEC104Action a;
    a.Type = type;
    a.Bytes = std::move(bytes);
    m_actions.push_back(std::move(a));
}

// The filter is applied when the event happens, so a kind that is not being reported takes no
// place in the queue.
void TIEC104ControllingStation::Report(const TIEC104Callback& callback)
{
    if (!Reporting(callback.Kind))
        return;
    TIEC104Action a;
    a.Type = TIEC104ActionType::Report;
    a.Callback = callback;
    m_actions.push_back(std::move(a));
}

void TIEC104ControllingStation::ReportFrame(TIEC104CallbackKind kind, const QByteArray& frame)
{
    TIEC104Callback c;
    c.Kind = kind;
    c.Frame = frame;
    Report(c);
}

void TIEC104ControllingStation::ReportApci(TIEC104CallbackKind kind, const TIEC104APCIInfo& apci)
{
    TIEC104Callback c;
    c.Kind = kind;
    c.Apci = apci;
    Report(c);
}

void TIEC104ControllingStation::ReportStatus(quint32 status)
{
    TIEC104Callback c;
    c.Kind = TIEC104CallbackKind::Status;
    c.Status = status;
    Report(c);
}

// Queues a start even when the timer is already running; callers rely on this to begin the
// interval afresh, as T3 does with each frame.
void TIEC104ControllingStation::StartTimer(TIEC104Timer timer, int interval)
{
    m_running[int(timer)] = true;
    TIEC104Action a;
    a.Type = TIEC104ActionType::StartTimer;
    a.Timer = timer;
    a.Interval = interval;
    m_actions.push_back(std::move(a));
}

// A timer that is not running queues nothing, so callers may stop timers without checking first.
void TIEC104ControllingStation::StopTimer(TIEC104Timer timer)
{
    if (!m_running[int(timer)])
        return;
    m_running[int(timer)] = false;
    TIEC104Action a;
    a.Type = TIEC104ActionType::StopTimer;
    a.Timer = timer;
    m_actions.push_back(std::move(a));
}

void TIEC104ControllingStation::StopConnectionTimers()
{
    for (TIEC104Timer t : {TIEC104Timer::T0, TIEC104Timer::T1Data, TIEC104Timer::T1Control, TIEC104Timer::T2,
                           TIEC104Timer::T3})
        StopTimer(t);
}

// The control field reported is parsed back from the finished frame, so it matches the bytes that
// go out.
void TIEC104ControllingStation::Transmit(const QByteArray& frame)
{
    Push(TIEC104ActionType::Transmit, frame);
    ReportFrame(TIEC104CallbackKind::FrameSent, frame);
    ReportApci(TIEC104CallbackKind::ApciSent, ParseApdu(frame).Apci);
}

// There is one slot for an unconfirmed U frame. ProcessUFrame compares the confirmation with it,
// and T1Control limits the wait.
void TIEC104ControllingStation::SendUAct(TIEC104UFunction function)
{
    m_uActPending = true;
    m_uActFunction = function;
    Transmit(BuildUFrame(function, false));
    StartTimer(TIEC104Timer::T1Control, m_params.T1);
}

// m_receiveSequence is the next number expected, so sending it as N(R) acknowledges everything
// before it. Nothing is then owed, and T2 has no more reason to run.
void TIEC104ControllingStation::SendAcknowledgement()
{
    Transmit(BuildSFrame(m_receiveSequence));
    m_unacknowledgedReceived = 0;
    StopTimer(TIEC104Timer::T2);
}

void TIEC104ControllingStation::SendWaiting()
{
    // At most K frames may be unacknowledged; the rest stay in m_waiting until
    // ApplyAcknowledgement makes room and calls this again.
    while (m_state == TState::Started && int(m_unacknowledged.size()) < m_params.K && !m_waiting.empty()) {
        QByteArray asdu = std::move(m_waiting.front());
        m_waiting.pop_front();
        // Every I frame acknowledges what was received so far.
        Transmit(BuildIFrame(m_sendSequence, m_receiveSequence, asdu));
        // The ASDU is kept with its number until acknowledged, since LoseConnection may have to
        // queue it again.
        m_unacknowledged.push_back({m_sendSequence, std::move(asdu)});
        m_sendSequence = NextSequence(m_sendSequence);
        // T1Data times the oldest outstanding frame, so only the first one starts it; later frames
        // must not extend its time.
        if (m_unacknowledged.size() == 1)
            StartTimer(TIEC104Timer::T1Data, m_params.T1);
        m_unacknowledgedReceived = 0;
        StopTimer(TIEC104Timer::T2);
    }
}

void TIEC104ControllingStation::Open()
{
    if (m_state == TState::Closed)
        Connect();
}

void TIEC104ControllingStation::Connect()
{
    m_state = TState::Connecting;
    m_input.clear();
    Push(TIEC104ActionType::Connect);
    StartTimer(TIEC104Timer::T0, m_params.T0);
}

// Both sequence numbers start from 0 on every new connection. No data may go out before STARTDT is
// confirmed, so the state is only Starting here.
void TIEC104ControllingStation::Connected()
{
    if (m_state != TState::Connecting)
        return;
    StopTimer(TIEC104Timer::T0);
    m_sendSequence = 0;
    m_receiveSequence = 0;
    m_unacknowledgedReceived = 0;
    m_state = TState::Starting;
    SendUAct(TIEC104UFunction::StartDataTransfer);
    StartTimer(TIEC104Timer::T3, m_params.T3);
}

// Clearing m_uActPending matters for the next connection: a leftover value would make T3 hold back
// its test frames.
void TIEC104ControllingStation::DropConnection()
{
    Push(TIEC104ActionType::Disconnect);
    StopConnectionTimers();
    m_input.clear();
    m_uActPending = false;
}

void TIEC104ControllingStation::LoseConnection(bool badFrame)
{
    if (badFrame)
        ++m_badPackets[0];
    // Read before the state changes, as it decides whether the loss is reported as a lost
    // connection or a failed attempt.
    const bool wasUp = m_state == TState::Started;
    DropConnection();
    if (m_retransmit) {
        // Going backwards while pushing to the front keeps the order: unacknowledged 5, 6, 7 end
        // up ahead of the ASDUs not yet sent, still as 5, 6, 7. They get new numbers when sent
        // again.
        for (auto it = m_unacknowledged.rbegin(); it != m_unacknowledged.rend(); ++it)
            m_waiting.push_front(std::move(it->Asdu));
    }
    m_unacknowledged.clear();
    ReportStatus(wasUp ? IEC104Status::ConnectionLost : IEC104Status::ConnectFailed);
    m_state = TState::Paused;
    StartTimer(TIEC104Timer::Reconnect, m_params.ReconnectPause);
}

// Unlike LoseConnection, this discards the waiting ASDUs too and starts no reconnect timer, so the
// link stays closed until Open.
void TIEC104ControllingStation::Finish()
{
    DropConnection();
    StopTimer(TIEC104Timer::Reconnect);
    m_unacknowledged.clear();
    m_waiting.clear();
    m_state = TState::Closed;
}

void TIEC104ControllingStation::Close()
{
    switch (m_state) {
    case TState::Closed:
    case TState::Stopping:
        break;
    case TState::Started:
        // Stop data transfer first, so that the station knows nothing more is
        // coming; the connection ends with the confirmation or after t1. A
        // station confirms STOPDT only once every I frame it sent is
        // acknowledged, so those still waiting for t2 or w are acknowledged
        // now.
        m_state = TState::Stopping;
        // Lost or idle data frames no longer matter once stopping; from here T1Control bounds the
        // wait for the confirmation.
        StopTimer(TIEC104Timer::T1Data);
        StopTimer(TIEC104Timer::T3);
        if (m_unacknowledgedReceived > 0)
            SendAcknowledgement();
        StopTimer(TIEC104Timer::T2);
        SendUAct(TIEC104UFunction::StopDataTransfer);
        break;
    case TState::Connecting:
    case TState::Starting:
    case TState::Paused:
        // No data transfer is running in these states, so there is nothing to stop first. From
        // Paused this also cancels the pending reconnect.
        Finish();
        break;
    }
}

void TIEC104ControllingStation::ConnectionClosed()
{
    switch (m_state) {
    case TState::Connecting:
    case TState::Starting:
    case TState::Started:
        LoseConnection(false);
        break;
    // The station closing the connection during a stop ends it as well as a confirmation would, so
    // no reconnect follows.
    case TState::Stopping:
        Finish();
        break;
    case TState::Closed:
    case TState::Paused:
        break;
    }
}

void TIEC104ControllingStation::TimerExpired(TIEC104Timer timer)
{
    // An expiry that was already on its way when the timer was stopped is ignored here.
    if (!m_running[int(timer)])
        return;
    m_running[int(timer)] = false;
    switch (timer) {
    case TIEC104Timer::T0:
    case TIEC104Timer::T1Data:
    case TIEC104Timer::T1Control:
        // A missing answer during a stop must not bring the link back up, so it finishes instead
        // of reconnecting.
        if (m_state == TState::Stopping)
            Finish();
        else
            LoseConnection(false);
        break;
    case TIEC104Timer::T2:
        if (m_unacknowledgedReceived > 0)
            SendAcknowledgement();
        break;
    case TIEC104Timer::T3:
        // A second U frame would overwrite the one still awaiting confirmation, so T3 just runs
        // again and T1Control deals with the missing answer.
        if (m_uActPending)
            StartTimer(TIEC104Timer::T3, m_params.T3);
        else
            SendUAct(TIEC104UFunction::TestFrame);
        break;
    case TIEC104Timer::Reconnect:
        if (m_state == TState::Paused)
            Connect();
        break;
    }
}

bool TIEC104ControllingStation::SendData(const QByteArray& asdu)
{
    // Size is checked before the state, so a badly sized ASDU is counted even while the link is
    // down. One refused only because the link is not started is not counted.
    if (asdu.isEmpty() || asdu.size() > kIEC104MaxAsduLength) {
        ++m_badPackets[1];
        return false;
    }
    if (m_state != TState::Started)
        return false;
    m_waiting.push_back(asdu);
    SendWaiting();
    // True means the ASDU was accepted, not that it was sent: with K frames outstanding it is
    // still waiting.
    return true;
}

void TIEC104ControllingStation::BytesReceived(QByteArrayView bytes)
{
    if (m_state != TState::Starting && m_state != TState::Started && m_state != TState::Stopping)
        return;
    // Frames may arrive split or several at a time, so bytes are collected until ProcessBuffer
    // finds whole frames.
    m_input.append(bytes.data(), bytes.size());
    ProcessBuffer();
}

void TIEC104ControllingStation::ProcessBuffer()
{
    bool delivered = false;
    qsizetype used = 0;
    const auto badFrame = [&] {
        // Whatever was delivered before the bad frame is still read.
        if (delivered)
            ReportStatus(IEC104Status::DataWaiting);
        if (m_state == TState::Stopping) {
            ++m_badPackets[0];
            Finish();
        } else {
            LoseConnection(true);
        }
    };
    // Whole frames are handled in turn and removed together afterwards; an incomplete tail stays
    // for the next call. If 20 bytes hold frames of 6 and 10, used ends at 16 and 4 bytes remain.
    while (used < m_input.size()) {
        const QByteArrayView rest = QByteArrayView(m_input).sliced(used);
        const TApduParseResult frame = ParseApdu(rest);
        if (frame.Status == TApduParseStatus::Incomplete)
            break;
        if (frame.Status == TApduParseStatus::Invalid) {
            // A frame that cannot be parsed has no known end, so everything left in the buffer is
            // reported.
            ReportFrame(TIEC104CallbackKind::FrameReceived, rest.toByteArray());
            ReportApci(TIEC104CallbackKind::ApciReceived, TIEC104APCIInfo{});
            badFrame();
            return;
        }
        ReportFrame(TIEC104CallbackKind::FrameReceived, rest.first(frame.Size).toByteArray());
        ReportApci(TIEC104CallbackKind::ApciReceived, frame.Apci);
        if (!ProcessFrame(frame, delivered)) {
            badFrame();
            return;
        }
        used += frame.Size;
        // A confirmed STOPDT makes Finish clear m_input, after which used no longer fits the
        // buffer.
        if (m_state == TState::Closed)
            return;
    }
    m_input.remove(0, used);
    // One status covers all ASDUs delivered in this pass and is queued after them.
    if (delivered)
        ReportStatus(IEC104Status::DataWaiting);
}

bool TIEC104ControllingStation::ProcessFrame(const TApduParseResult& frame, bool& delivered)
{
    // Any well-formed frame shows the connection is alive and restarts the idle time. Close
    // stopped T3 for good, so it is left alone while stopping.
    if (m_state != TState::Stopping)
        StartTimer(TIEC104Timer::T3, m_params.T3);
    switch (frame.Apci.Format) {
    case TIEC104FrameFormat::I:
        return ProcessIFrame(frame, delivered);
    case TIEC104FrameFormat::S:
        return Acknowledge(frame.Apci.ReceiveSequence);
    case TIEC104FrameFormat::U:
        ProcessUFrame(frame.Apci);
        return true;
    case TIEC104FrameFormat::Invalid:
        break;
    }
    return false;
}

int TIEC104ControllingStation::AcknowledgedCount(quint16 receiveSequence) const
{
    const int unacknowledged = int(m_unacknowledged.size());
    // With m_sendSequence 2 and five frames outstanding, the oldest is 32765. An N(R) of 0 then
    // acknowledges three, while 3 would be a distance of 6, more than was sent, and gives -1.
    const quint16 oldest = quint16((m_sendSequence - unacknowledged + kSequenceModulo) % kSequenceModulo);
    const int count = SequenceDistance(oldest, receiveSequence);
    return count <= unacknowledged ? count : -1;
}

void TIEC104ControllingStation::ApplyAcknowledgement(int count)
{
    if (count == 0)
        return;
    m_unacknowledged.erase(m_unacknowledged.begin(), m_unacknowledged.begin() + count);
    // The remaining frames get a full T1 from now, since the one the timer was running for has
    // been acknowledged.
    if (m_unacknowledged.empty())
        StopTimer(TIEC104Timer::T1Data);
    else
        StartTimer(TIEC104Timer::T1Data, m_params.T1);
    SendWaiting();
}

bool TIEC104ControllingStation::Acknowledge(quint16 receiveSequence)
{
    const int count = AcknowledgedCount(receiveSequence);
    if (count < 0)
        return false;
    ApplyAcknowledgement(count);
    return true;
}

bool TIEC104ControllingStation::ProcessIFrame(const TApduParseResult& frame, bool& delivered)
{
    // Both numbers are checked before anything changes. A gap or repeat in N(S), or an N(R) for
    // frames never sent, returns false, and ProcessBuffer drops the connection.
    const int acknowledged = AcknowledgedCount(frame.Apci.ReceiveSequence);
    if (frame.Apci.SendSequence != m_receiveSequence || acknowledged < 0)
        return false;
    m_receiveSequence = NextSequence(m_receiveSequence);
    ++m_unacknowledgedReceived;
    if (m_state == TState::Stopping) {
        // No more data is wanted, but the station confirms STOPDT only once
        // what it sent is acknowledged.
        SendAcknowledgement();
    } else {
        Push(TIEC104ActionType::Deliver, frame.Asdu.toByteArray());
        delivered = true;
        // With W at 8, the first unacknowledged frame starts T2 and the eighth is answered at
        // once. With W at 1 every frame is answered directly and T2 never starts.
        if (m_unacknowledgedReceived >= m_params.W)
            SendAcknowledgement();
        else if (m_unacknowledgedReceived == 1)
            StartTimer(TIEC104Timer::T2, m_params.T2);
    }
    // I frames sent from here carry the new N(R) as well.
    ApplyAcknowledgement(acknowledged);
    return true;
}

void TIEC104ControllingStation::ProcessUFrame(const TIEC104APCIInfo& apci)
{
    if (!apci.Confirmation) {
        // Only test frames are the controlled station's to start.
        if (apci.Function == TIEC104UFunction::TestFrame)
            Transmit(BuildUFrame(TIEC104UFunction::TestFrame, true));
        return;
    }
    // A confirmation nobody is waiting for, or for another function, is ignored and does not count
    // as a bad frame.
    if (!m_uActPending || apci.Function != m_uActFunction)
        return;
    m_uActPending = false;
    StopTimer(TIEC104Timer::T1Control);
    // The state is checked as well as the function. A test frame confirmation takes neither
    // branch: clearing the slot and stopping T1Control was all it had to do.
    if (apci.Function == TIEC104UFunction::StartDataTransfer && m_state == TState::Starting) {
        m_state = TState::Started;
        ReportStatus(IEC104Status::LinkUp);
        // SendData refuses ASDUs before Started, so what is waiting here was left over from an
        // earlier connection.
        SendWaiting();
    } else if (apci.Function == TIEC104UFunction::StopDataTransfer && m_state == TState::Stopping) {
        Finish();
    }
}
