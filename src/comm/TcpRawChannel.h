#pragma once

#include "RawChannel.h"

#include <QTcpSocket>

#include <functional>

// The controller channel over a TCP socket, on the GUI thread. A socket error
// closes the socket; the peer's close leaves the channel closed.
class TTcpRawChannel final : public IRawChannel
{
public:
    TTcpRawChannel();
    ~TTcpRawChannel() override;
    TTcpRawChannel(const TTcpRawChannel&) = delete;
    TTcpRawChannel& operator=(const TTcpRawChannel&) = delete;

    // Starts connecting and waits in a local event loop until the socket is
    // connected, fails, the deadline passes or stop (checked whenever the loop
    // wakes) says so. True when connected.
    bool Connect(const QString& host, quint16 port, QDeadlineTimer deadline, const std::function<bool()>& stop = {});
    // Still connecting: the connection may come up later.
    bool IsConnecting() const;
    QString PeerAddress() const;
    quint16 PeerPort() const;

    bool IsOpen() const override;
    qint64 Write(const QByteArray& bytes, QDeadlineTimer deadline) override;
    void SetArrivalHandler(std::function<void()> handler) override { m_arrival = std::move(handler); }
    QByteArray ReadAll() override { return m_socket.readAll(); }
    void Close() override;

private:
    QTcpSocket m_socket;
    std::function<void()> m_arrival;
};
