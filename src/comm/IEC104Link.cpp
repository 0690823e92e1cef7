/*
 * Gives the controlling station its socket, timers and read queue. Socket signals, timer expiries
 * and the user's calls hand the station an event and then call Run, which takes the queued actions
 * one by one and performs them in order. The protocol decisions stay in the station, so an entry
 * point that makes it queue something has to be followed by Run, or the actions wait for the next
 * event.
 */
#include "IEC104Link.h"

#include <QTcpSocket>

std::unique_ptr<TIEC104Link> TIEC104Link::Create(const TIEC104LinkParams& params, const TTCPSettings& tcp,
                                                 TCallback callback)
{
    if (!IsUsable(params) || tcp.Host.trimmed().isEmpty() || tcp.Port == 0)
        return nullptr;
    // The constructor is private, so std::make_unique could not call it. Open only queues the
    // first actions; Run carries them out.
    std::unique_ptr<TIEC104Link> link(new TIEC104Link(params, tcp, std::move(callback)));
    link->m_station.Open();
    link->Run();
    return link;
}

TIEC104Link::TIEC104Link(const TIEC104LinkParams& params, const TTCPSettings& tcp, TCallback callback)
    : m_station(params), m_tcp(tcp), m_callback(std::move(callback))
{
    // The array index is the numeric value of TIEC104Timer: the lambda casts it back, and Perform
    // casts the other way.
    for (int i = 0; i < kIEC104TimerCount; ++i) {
        m_timers[i].setSingleShot(true);
        m_timers[i].setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timers[i], &QTimer::timeout, [this, i] {
            m_station.TimerExpired(TIEC104Timer(i));
            Run();
        });
    }
}

TIEC104Link::~TIEC104Link()
{
    // What is written goes out first: a link closed and freed at once (a
    // master freed while active) still tells the station it stops with
    // STOPDT instead of a bare reset.
    if (m_socket)
        m_socket->flush();
    DropSocket();
}

void TIEC104Link::SetRetransmitOnReconnect(bool retransmit)
{
    m_station.SetRetransmitOnReconnect(retransmit);
}

bool TIEC104Link::SendData(const QByteArray& asdu)
{
    const bool accepted = m_station.SendData(asdu);
    Run();
    return accepted;
}

QByteArray TIEC104Link::ReceiveData()
{
    if (m_received.empty())
        return {};
    QByteArray asdu = std::move(m_received.front());
    m_received.pop_front();
    return asdu;
}

void TIEC104Link::Close()
{
    m_station.Close();
    // Cleared before Run, so a reader called from a callback during the stop finds no old ASDUs.
    m_received.clear();
    Run();
}

void TIEC104Link::ResetOutputBuffer()
{
    m_station.ResetOutputBuffer();
}

bool TIEC104Link::IsLinkConnected() const
{
    return m_station.IsLinkConnected();
}

int TIEC104Link::BadPacketsCount(int direction) const
{
    return m_station.BadPacketsCount(direction);
}

void TIEC104Link::Run()
{
    // A nested call may return at once because the outer loop asks HasActions again after each
    // action and picks up what was just queued.
    if (m_running)
        return;
    m_running = true;
    // Lives on the stack, so it can still be asked after Perform has destroyed this object; from
    // then on no member may be touched, m_running included.
    const std::weak_ptr<char> alive = m_alive;
    while (m_station.HasActions()) {
        TIEC104Action action = m_station.TakeAction();
        Perform(action);
        if (alive.expired())
            return;
    }
    m_running = false;
}

void TIEC104Link::Perform(TIEC104Action& action)
{
    switch (action.Type) {
    case TIEC104ActionType::Connect:
        Connect();
        break;
    case TIEC104ActionType::Disconnect:
        DropSocket();
        break;
    case TIEC104ActionType::Transmit:
        if (m_socket)
            m_socket->write(action.Bytes);
        break;
    case TIEC104ActionType::StartTimer:
        m_timers[int(action.Timer)].start(action.Interval);
        break;
    case TIEC104ActionType::StopTimer:
        m_timers[int(action.Timer)].stop();
        break;
    case TIEC104ActionType::Deliver:
        m_received.push_back(std::move(action.Bytes));
        break;
    case TIEC104ActionType::Report: {
        // The user may destroy the link, and with it m_callback, while the
        // call runs.
        const TCallback callback = m_callback;
        if (callback)
            callback(action.Callback);
        break;
    }
    }
}

void TIEC104Link::Connect()
{
    DropSocket();
    m_socket = std::make_unique<QTcpSocket>();
    QTcpSocket* socket = m_socket.get();
    QObject::connect(socket, &QTcpSocket::connected, socket, [this] {
        m_station.Connected();
        Run();
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        m_station.BytesReceived(socket->readAll());
        Run();
    });
    // A refused attempt emits errorOccurred alone, while a close by the peer emits both signals,
    // so both lead here.
    const auto closed = [this] {
        m_station.ConnectionClosed();
        Run();
    };
    QObject::connect(socket, &QTcpSocket::disconnected, socket, closed);
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, closed);
    socket->connectToHost(m_tcp.Host, m_tcp.Port);
}

void TIEC104Link::DropSocket()
{
    if (!m_socket)
        return;
    // The socket may be the one whose signal runs now: silence it and let
    // the event loop delete it.
    QTcpSocket* socket = m_socket.release();
    // Must precede abort, which can emit disconnected at once and would report a closed connection
    // to the station from within its own action.
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}
