#pragma once

#include "ModbusFrame.h"

#include <QByteArray>

// Collects the packets of one Modbus answer and finds the start of the frame
// in what arrives: a TCP answer begins with the request's transaction
// identifier, an RTU answer with its unit identifier. Garbage after the first
// bytes of a frame stays in and makes the answer's checks fail.
class TModbusReceiveBuffer
{
public:
    // More than this many bytes without a complete answer empties the buffer.
    static constexpr int kCapacity = 65535;

    struct TAppendResult
    {
        bool RestartDeadline = false; // the buffer holds the start of a frame
        int Overflow = 0;             // the size that overflowed and was dropped, 0 when none
    };

    // Empties the buffer for the answer to this request.
    void Start(TModbusFraming framing, quint16 transactionId, quint8 unit);
    TAppendResult Append(const QByteArray& packet);
    // True once the answer is complete: in TCP when its length field is
    // reached; in RTU when the expected length is reached, or, when it is 0
    // (unknown), the length that the answer's function and byte count give.
    bool IsComplete(int expectedLength) const;
    // RTU: the bytes in make a frame whose CRC holds. An answer whose length
    // nothing tells is whole once this holds and the line falls silent.
    bool HoldsCheckedRtuFrame() const;
    const QByteArray& Bytes() const { return m_bytes; }

private:
    void syncTcp();
    void syncRtu();

    TModbusFraming m_framing = TModbusFraming::Tcp;
    quint16 m_transactionId = 0;
    quint8 m_unit = 0;
    QByteArray m_bytes;
};
