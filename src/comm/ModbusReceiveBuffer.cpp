/*
 * Gathers the packets of one answer, drops what precedes its first recognisable bytes and tells
 * when it is whole. Start has to come before the first Append, as it sets what the frame's start
 * is searched by.
 */
#include "ModbusReceiveBuffer.h"

void TModbusReceiveBuffer::Start(TModbusFraming framing, quint16 transactionId, quint8 unit)
{
    m_framing = framing;
    m_transactionId = transactionId;
    m_unit = unit;
    m_bytes.clear();
}

TModbusReceiveBuffer::TAppendResult TModbusReceiveBuffer::Append(const QByteArray& packet)
{
    const qsizetype before = m_bytes.size();
    m_bytes += packet;
    if (m_framing == TModbusFraming::Rtu) {
        if (before == 0)
            syncRtu();
    } else if (before < 2) {
        // Repeated until both identifier bytes are held, since they may arrive in separate
        // packets.
        syncTcp();
    }
    TAppendResult result;
    // Taken before the overflow check, so a packet that overflows still restarts the deadline.
    result.RestartDeadline = m_bytes.size() >= 2;
    if (m_bytes.size() > kCapacity) {
        result.Overflow = int(m_bytes.size());
        m_bytes.clear();
    }
    return result;
}

void TModbusReceiveBuffer::syncTcp()
{
    const char high = char(m_transactionId >> 8);
    const char id[2] = {high, char(m_transactionId & 0xFF)};
    // For identifier 0x0102, a packet ending in 01 keeps that byte, and a next one beginning with
    // 02 completes the match.
    const qsizetype found = m_bytes.indexOf(QByteArrayView(id, 2));
    if (found >= 0)
        m_bytes.remove(0, found);
    else if (!m_bytes.isEmpty() && m_bytes.back() == high)
        m_bytes = m_bytes.right(1);
    else
        m_bytes.clear();
}

void TModbusReceiveBuffer::syncRtu()
{
    const qsizetype found = m_bytes.indexOf(char(m_unit));
    if (found >= 0)
        m_bytes.remove(0, found);
    else
        m_bytes.clear();
}

bool TModbusReceiveBuffer::IsComplete(int expectedLength) const
{
    // The length field replaces the caller's number: a field of 9 means 6 + 9 = 15 bytes.
    if (m_framing != TModbusFraming::Rtu && m_bytes.size() >= ModbusFrame::kMbapSize)
        expectedLength = ModbusFrame::kMbapSize + ((quint8(m_bytes[4]) << 8) | quint8(m_bytes[5]));
    else if (m_framing == TModbusFraming::Rtu && expectedLength == 0)
        expectedLength = ModbusFrame::RtuAnswerLength(m_bytes).value_or(0);
    return expectedLength != 0 && m_bytes.size() >= expectedLength;
}

bool TModbusReceiveBuffer::HoldsCheckedRtuFrame() const
{
    return m_framing == TModbusFraming::Rtu && ModbusFrame::RtuCrcHolds(m_bytes);
}
