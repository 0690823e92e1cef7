#pragma once

#include "IEC104ControllingStation.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <array>
#include <deque>
#include <functional>
#include <memory>

class QTcpSocket;

struct TTCPSettings
{
    QString Host;
    quint16 Port = 2404;
};

// An IEC 60870-5-104 connection to a controlled station: the controlling
// station's APCI (TIEC104ControllingStation) over a QTcpSocket and QTimers on
// the calling (GUI) thread. Everything it reports goes to one callback; the
// user may call any method, and destroy the link, from inside it.
class TIEC104Link
{
public:
    using TCallback = std::function<void(const TIEC104Callback&)>;

    // Starts connecting at once; nullptr when the parameters or the host are
    // unusable.
    static std::unique_ptr<TIEC104Link> Create(const TIEC104LinkParams& params, const TTCPSettings& tcp,
                                               TCallback callback);
    ~TIEC104Link();

    TIEC104Link(const TIEC104Link&) = delete;
    TIEC104Link& operator=(const TIEC104Link&) = delete;

    void SetRetransmitOnReconnect(bool retransmit);
    // True when the ASDU was taken: the link is up and the ASDU fits an APDU.
    bool SendData(const QByteArray& asdu);
    // The next received ASDU, empty when none waits.
    QByteArray ReceiveData();
    // Ends the connection for good (STOPDT first when data transfer runs);
    // afterwards only the frames of the stop are reported.
    void Close();
    void ResetOutputBuffer();
    bool IsLinkConnected() const;
    int BadPacketsCount(int direction) const;

private:
    TIEC104Link(const TIEC104LinkParams& params, const TTCPSettings& tcp, TCallback callback);

    // Carries out what the station queued; a call from inside a callback
    // leaves it to the running loop.
    void Run();
    void Perform(TIEC104Action& action);
    void Connect();
    void DropSocket();

    TIEC104ControllingStation m_station;
    TTCPSettings m_tcp;
    TCallback m_callback;
    std::unique_ptr<QTcpSocket> m_socket;
    std::array<QTimer, kIEC104TimerCount> m_timers;
    std::deque<QByteArray> m_received;
    bool m_running = false;
    // Expires with the link, so that a loop interrupted by the user's
    // destroying the link stops touching it.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};
