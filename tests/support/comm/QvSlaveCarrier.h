#pragma once

#include "QvFrameCarrier.h"
#include "QvSlave.h"

#include <deque>
#include <functional>

// The QV test slave straight behind the frame carrier: each exchange hands the
// datagram to the slave and brings its answer back, as the Modbus master's
// function 69 does with a controller. A test scripts the statuses of the
// coming exchanges: NoAnswer lets the slave carry out the datagram and loses
// its answer; the other failures never reach the slave. An exchange the slave
// leaves unanswered is NoAnswer too.
class TQvSlaveCarrier final : public IQvFrameCarrier
{
public:
    explicit TQvSlaveCarrier(TQvSlave& slave) : m_slave(slave) {}

    // Statuses of the next exchanges, taken one per exchange; Ok carries the
    // exchange normally, as an exchange does when the queue is empty.
    std::deque<quint8> Statuses;
    // Runs at the start of every exchange (to request an abort, for one).
    std::function<void()> During;
    int Exchanges = 0;

    quint8 Tunnel(QByteArray& frame, int expectedLength) override;

private:
    TQvSlave& m_slave;
};
