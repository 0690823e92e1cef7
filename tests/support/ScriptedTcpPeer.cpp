/*
 * Serves one client connection at a time on the test's own thread, with every wait running the
 * event loop. Socket signals fill m_input and set m_closed; the reading and waiting methods only
 * look at these two. WaitForConnection has to succeed before Send or Close has any effect.
 */
#include "ScriptedTcpPeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTimer>

bool WaitForCondition(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    QTimer wake;
    wake.setSingleShot(true);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // The timer guarantees an event by the deadline; any socket or timer
        // event wakes the wait earlier.
        wake.start(int(deadline.remainingTime()));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // processEvents alone leaves objects given to deleteLater alive when no event loop runs
        // around it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

TScriptedTcpPeer::TScriptedTcpPeer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
}

TScriptedTcpPeer::~TScriptedTcpPeer()
{
    // Aborting here lets the disconnected handler run while the members it writes to still exist.
    if (m_socket)
        m_socket->abort();
}

bool TScriptedTcpPeer::WaitForConnection(int ms)
{
    if (!WaitForCondition([this] { return m_server.hasPendingConnections(); }, ms))
        return false;
    if (m_socket)
        m_socket->abort();
    m_socket.reset(m_server.nextPendingConnection());
    // The server is the socket's parent at first; clearing that leaves the unique_ptr as the sole
    // owner.
    m_socket->setParent(nullptr);
    m_input.clear();
    // Reset only after the old socket's abort, which can set it.
    m_closed = false;
    ++m_connections;
    QTcpSocket* socket = m_socket.get();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { m_input += socket->readAll(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { m_closed = true; });
    return true;
}

QByteArray TScriptedTcpPeer::Read(qsizetype count, int ms)
{
    WaitForCondition([&] { return m_input.size() >= count || m_closed; }, ms);
    // Surplus bytes wait for the next call: with 8 buffered, Read(6, ms) returns 6 and keeps 2.
    const QByteArray out = m_input.first(std::min(count, m_input.size()));
    m_input.remove(0, out.size());
    return out;
}

QByteArray TScriptedTcpPeer::ReadFor(int ms)
{
    WaitForCondition([] { return false; }, ms);
    return std::exchange(m_input, {});
}

void TScriptedTcpPeer::Send(const QByteArray& bytes)
{
    if (m_socket)
        m_socket->write(bytes);
}

void TScriptedTcpPeer::Close()
{
    if (m_socket)
        m_socket->disconnectFromHost();
}

bool TScriptedTcpPeer::WaitForClosed(int ms)
{
    return WaitForCondition([this] { return m_closed || !m_socket; }, ms);
}
