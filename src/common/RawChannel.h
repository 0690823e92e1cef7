#pragma once

#include <QByteArray>
#include <QDeadlineTimer>

#include <functional>

// The open channel to the controller as the main window drives it: a TCP
// socket or a serial port (the comm layer implements both), moving bytes only.
// GUI thread only; arrivals are announced from the event loop, also while an
// operation waits in a local loop.
class IRawChannel
{
public:
    virtual ~IRawChannel() = default;

    // True while the channel is open and connected.
    virtual bool IsOpen() const = 0;
    // Hands the bytes to the channel, waiting in a local event loop until the
    // system took them or the deadline passes. The number of bytes taken, 0
    // when none could be written before the deadline, -1 when the channel
    // failed or is closed.
    virtual qint64 Write(const QByteArray& bytes, QDeadlineTimer deadline) = 0;
    // Called each time bytes have arrived; the receiver fetches them with
    // ReadAll, or leaves them in the channel. An empty handler removes it.
    virtual void SetArrivalHandler(std::function<void()> handler) = 0;
    // Every byte that has arrived and was not read yet.
    virtual QByteArray ReadAll() = 0;
    // Closes the channel; closing a closed channel does nothing.
    virtual void Close() = 0;
};
