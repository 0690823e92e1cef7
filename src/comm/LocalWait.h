#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

// A wait of the GUI thread that lets events run: it wakes on the signals it
// is told about and on its deadline, never on a fixed sleep, and ends when
// done() says so or the deadline passes. True when done() ended it.
class TLocalWait
{
public:
    explicit TLocalWait(QDeadlineTimer deadline) : m_deadline(deadline)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    }

    // Any emission of the signal wakes the wait to look again.
    template <class Sender, class Signal>
    void WakeOn(const Sender* sender, Signal signal)
    {
        m_connections.push_back(QObject::connect(sender, signal, &m_loop, &QEventLoop::quit));
    }

    ~TLocalWait()
    {
        for (const auto& connection : m_connections)
            QObject::disconnect(connection);
    }

    bool Until(const std::function<bool()>& done)
    {
        while (!done()) {
            if (m_deadline.hasExpired())
                return false;
            if (!m_deadline.isForever())
                m_timer.start(std::chrono::milliseconds(std::max<qint64>(1, m_deadline.remainingTime())));
            m_loop.exec();
        }
        return true;
    }

private:
    QDeadlineTimer m_deadline;
    QEventLoop m_loop;
    QTimer m_timer;
    std::vector<QMetaObject::Connection> m_connections;
};

// Hands the bytes to the device and waits, letting events run, until it has
// written them, the deadline passes or isOpen() turns false (the device's
// failure signal must wake the wait). The bytes the device took, -1 when it is
// closed or failed.
template <class Device, class FailureSignal>
qint64 WriteAndWait(Device& device, FailureSignal failure, const QByteArray& bytes, QDeadlineTimer deadline,
                    const std::function<bool()>& isOpen)
{
    if (!isOpen())
        return -1;
    const qint64 queued = device.write(bytes);
    if (queued < 0)
        return -1;
    TLocalWait wait(deadline);
    wait.WakeOn(&device, &QIODevice::bytesWritten);
    wait.WakeOn(&device, failure);
    wait.Until([&] { return !isOpen() || device.bytesToWrite() == 0; });
    if (!isOpen())
        return -1;
    return queued - device.bytesToWrite();
}
