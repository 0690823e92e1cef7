#pragma once

#include "RawChannel.h"

// An open channel for tests of the main window's services and the links: it
// keeps what was written, takes at most a given number of bytes per write,
// can stall (take nothing until the deadline) or fail, and plays arrivals.
//
// Typical use:
//   FakeRawChannel channel;
//   services.AttachChannel(&channel);
//   channel.Arrive("\x01\x03");
class FakeRawChannel final : public IRawChannel
{
public:
    bool Open = true;
    bool Failing = false;   // every write fails (-1)
    bool Stalled = false;   // writes take nothing and wait for the deadline
    qint64 MaxPerWrite = -1;  // -1: no limit
    QByteArray Written;
    int WriteCalls = 0;
    int ReadCalls = 0;
    int CloseCalls = 0;

    // Adds the bytes to those waiting and announces them.
    void Arrive(const QByteArray& bytes);
    // Bytes that arrived and were not read.
    const QByteArray& Pending() const { return m_pending; }
    bool HasArrivalHandler() const { return bool(m_handler); }

    bool IsOpen() const override { return Open; }
    qint64 Write(const QByteArray& bytes, QDeadlineTimer deadline) override;
    void SetArrivalHandler(std::function<void()> handler) override { m_handler = std::move(handler); }
    QByteArray ReadAll() override;
    void Close() override;

private:
    QByteArray m_pending;
    std::function<void()> m_handler;
};
