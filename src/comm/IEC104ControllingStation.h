#pragma once

#include "IEC104Apci.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <deque>

// The APCI parameters of a connection (IEC 60870-5-104 defaults: k 12, w 8,
// t0 30 s, t1 15 s, t2 10 s, t3 20 s).
struct TIEC104LinkParams
{
    quint8 Mode = 0;      // kept for the callers that pass it; no meaning here
    int W = 8;            // I frames received before an acknowledgement
    int K = 12;           // I frames sent without acknowledgement
    int T0 = 30000;       // ms: connection establishment
    int T1 = 15000;       // ms: acknowledgement of a sent I frame or U act
    int T2 = 10000;       // ms: acknowledgement of received I frames
    int T3 = 20000;       // ms: idle time before a test frame
    qint32 Extra = 100;   // the fourth setting of the callers: kept, unused
    int ReconnectPause = 5000; // ms between a lost connection and the next attempt
};

// k and w within the sequence space, positive times.
bool IsUsable(const TIEC104LinkParams& params);

enum class TIEC104Timer { T0, T1Data, T1Control, T2, T3, Reconnect };
constexpr int kIEC104TimerCount = 6;

// What the link reports to its user: the callback kinds and the status codes.
enum class TIEC104CallbackKind { FrameReceived = 1, FrameSent = 2, ApciReceived = 3, ApciSent = 4, Status = 16 };

namespace IEC104Status {
constexpr quint32 DataWaiting = 0x10000004;    // received ASDUs wait to be read
constexpr quint32 ConnectionLost = 0x10000005; // the link was up and went down
constexpr quint32 ConnectFailed = 0x10000006;  // an attempt failed before the link came up
constexpr quint32 LinkUp = 0x10000008;         // STARTDT confirmed
} // namespace IEC104Status

struct TIEC104Callback
{
    TIEC104CallbackKind Kind = TIEC104CallbackKind::Status;
    quint32 Status = 0;      // kind Status
    QByteArray Frame;        // kinds FrameReceived, FrameSent: the APDU
    TIEC104APCIInfo Apci;    // kinds ApciReceived, ApciSent
};

// What the station asks its transport to do.
enum class TIEC104ActionType {
    Connect,     // open a new TCP connection
    Disconnect,  // drop the connection at once
    Transmit,    // write Bytes
    StartTimer,  // (re)start Timer with Interval
    StopTimer,
    Deliver,     // Bytes is a received ASDU for the reader
    Report,      // hand Callback to the user
};

struct TIEC104Action
{
    TIEC104ActionType Type = TIEC104ActionType::Report;
    QByteArray Bytes;
    TIEC104Timer Timer = TIEC104Timer::T0;
    int Interval = 0;
    TIEC104Callback Callback;
};

// The controlling station's side of the IEC 104 APCI, without a socket or a
// clock: it takes the transport's events, received bytes and timer expiries,
// and queues actions for the transport to carry out in order.
//
// A connection comes up within t0; STARTDT act is confirmed within t1 before
// any ASDU is sent, and only then is the link up. At most k I frames wait for
// acknowledgement, later ASDUs wait in the output buffer; received I frames
// are acknowledged after w of them or after t2; after t3 without a frame a
// TESTFR act must be confirmed within t1. A frame that breaks the format or
// the sequence numbers, or a missing confirmation, drops the connection; while
// open, the station connects again after the reconnection pause, and the ASDUs
// unacknowledged at the loss go first (unless retransmission is off).
// Close stops data transfer (STOPDT) and then drops the connection; after it
// only the frames of that stop are reported, no status.
class TIEC104ControllingStation
{
public:
    explicit TIEC104ControllingStation(const TIEC104LinkParams& params);

    void SetRetransmitOnReconnect(bool retransmit) { m_retransmit = retransmit; }

    void Open();
    void Close();

    // Transport events.
    void Connected();
    void ConnectionClosed(); // the attempt failed or the connection ended
    void BytesReceived(QByteArrayView bytes);
    void TimerExpired(TIEC104Timer timer);

    // Queues an ASDU while the link is up. An empty ASDU or one over 249
    // bytes is refused and counted as a bad packet of direction 1.
    bool SendData(const QByteArray& asdu);
    // Drops the ASDUs that wait in the output buffer; those already sent stay
    // in the window.
    void ResetOutputBuffer() { m_waiting.clear(); }

    bool IsLinkConnected() const { return m_state == TState::Started; }
    // Direction 0: malformed or out-of-sequence frames received; 1: refused ASDUs.
    int BadPacketsCount(int direction) const;

    bool HasActions() const { return !m_actions.empty(); }
    TIEC104Action TakeAction();

private:
    enum class TState { Closed, Connecting, Starting, Started, Stopping, Paused };

    struct TSentFrame
    {
        quint16 Sequence;
        QByteArray Asdu;
    };

    // While the connection stops, its frames are still traced; the user
    // learns of no state change after Close.
    bool Reporting(TIEC104CallbackKind kind) const
    {
        return m_state != TState::Closed && (m_state != TState::Stopping || kind != TIEC104CallbackKind::Status);
    }
    void Push(TIEC104ActionType type, QByteArray bytes = {});
    void Report(const TIEC104Callback& callback);
    void ReportFrame(TIEC104CallbackKind kind, const QByteArray& frame);
    void ReportApci(TIEC104CallbackKind kind, const TIEC104APCIInfo& apci);
    void ReportStatus(quint32 status);
    void StartTimer(TIEC104Timer timer, int interval);
    void StopTimer(TIEC104Timer timer);
    void StopConnectionTimers();
    void Transmit(const QByteArray& frame);
    void SendUAct(TIEC104UFunction function);
    void SendAcknowledgement();
    void SendWaiting();
    void Connect();
    void DropConnection();
    void LoseConnection(bool badFrame);
    void Finish();
    void ProcessBuffer();
    bool ProcessFrame(const TApduParseResult& frame, bool& delivered);
    int AcknowledgedCount(quint16 receiveSequence) const; // -1: acknowledges unsent frames
    void ApplyAcknowledgement(int count);
    bool Acknowledge(quint16 receiveSequence);
    bool ProcessIFrame(const TApduParseResult& frame, bool& delivered);
    void ProcessUFrame(const TIEC104APCIInfo& apci);

    const TIEC104LinkParams m_params;
    bool m_retransmit = true;
    TState m_state = TState::Closed;
    std::array<bool, kIEC104TimerCount> m_running{};
    std::deque<TIEC104Action> m_actions;

    QByteArray m_input;
    quint16 m_sendSequence = 0;    // V(S)
    quint16 m_receiveSequence = 0; // V(R)
    int m_unacknowledgedReceived = 0;
    std::deque<TSentFrame> m_unacknowledged; // oldest first
    std::deque<QByteArray> m_waiting;
    bool m_uActPending = false;
    TIEC104UFunction m_uActFunction = TIEC104UFunction::TestFrame;
    std::array<int, 2> m_badPackets{};
};
