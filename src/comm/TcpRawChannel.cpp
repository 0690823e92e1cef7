/*
 * Carries the channel over a QTcpSocket, whose own state tells whether the channel is open.
 * Connect waits in a local event loop for that state to settle, and arriving data calls the
 * owner's handler, after which ReadAll can fetch it.
 */
#include "TcpRawChannel.h"

#include "LocalWait.h"

TTcpRawChannel::TTcpRawChannel()
{
    QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket, [this] {
        if (m_arrival)
            m_arrival();
    });
    // The abort puts the socket into UnconnectedState, which also ends a wait in Connect.
    QObject::connect(&m_socket, &QAbstractSocket::errorOccurred, &m_socket, [this] { m_socket.abort(); });
}

TTcpRawChannel::~TTcpRawChannel()
{
    // Cleared first, so that nothing during the abort can call back into the owner.
    m_arrival = nullptr;
    m_socket.abort();
}

bool TTcpRawChannel::Connect(const QString& host, quint16 port, QDeadlineTimer deadline,
                             const std::function<bool()>& stop)
{
    // connectToHost needs an unconnected socket, so an earlier connection is dropped.
    m_socket.abort();
    m_socket.connectToHost(host, port);
    TLocalWait wait(deadline);
    wait.WakeOn(&m_socket, &QAbstractSocket::stateChanged);
    wait.Until([&] {
        return m_socket.state() == QAbstractSocket::ConnectedState ||
               m_socket.state() == QAbstractSocket::UnconnectedState || (stop && stop());
    });
    // After a time-out or a stop the attempt is left running, which IsConnecting then tells.
    return IsOpen();
}

bool TTcpRawChannel::IsConnecting() const
{
    const auto state = m_socket.state();
    return state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
}

QString TTcpRawChannel::PeerAddress() const
{
    return m_socket.peerName().isEmpty() ? m_socket.peerAddress().toString() : m_socket.peerName();
}

quint16 TTcpRawChannel::PeerPort() const
{
    return m_socket.peerPort();
}

bool TTcpRawChannel::IsOpen() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

qint64 TTcpRawChannel::Write(const QByteArray& bytes, QDeadlineTimer deadline)
{
    return WriteAndWait(m_socket, &QAbstractSocket::stateChanged, bytes, deadline, [this] { return IsOpen(); });
}

void TTcpRawChannel::Close()
{
    m_socket.abort();
}
