#pragma once

#include <QByteArray>
#include <QTcpServer>

#include <functional>
#include <memory>

class QTcpSocket;

// Runs the event loop until done() holds or ms pass; wakes on events, never
// polls. True when done() held.
bool WaitForCondition(const std::function<bool()>& done, int ms);

// A TCP peer on 127.0.0.1 and a port of the system's choice that a test
// drives step by step: it takes connections one at a time, reads and checks
// exact bytes, sends what the test wrote, stays silent or closes.
class TScriptedTcpPeer
{
public:
    TScriptedTcpPeer();
    ~TScriptedTcpPeer();

    quint16 Port() const { return m_server.serverPort(); }
    int Connections() const { return m_connections; }

    // Takes the next connection, dropping the current one.
    bool WaitForConnection(int ms);
    // The next count bytes from the client, or what came before ms passed.
    QByteArray Read(qsizetype count, int ms);
    // Everything the client sends within ms (a silence check).
    QByteArray ReadFor(int ms);
    void Send(const QByteArray& bytes);
    // Closes the current connection from this side.
    void Close();
    // True when the client closed the current connection within ms.
    bool WaitForClosed(int ms);

private:
    QTcpServer m_server;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_input;
    bool m_closed = false;
    int m_connections = 0;
};
