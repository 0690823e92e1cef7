// Input: the framing (first byte modulo 3), the unit, the transaction
// identifier (two bytes), the expected length, then packets, each a length
// byte and its bytes. The packets go through the receive buffer; once the
// answer is complete it is checked, and an accepted PDU must frame back into
// an answer that the checks accept again. An accepted PDU is then decoded as
// the answer to a read of its function, with the expected length as the
// quantity asked. In RTU the length an answer's head announces stays within
// one frame, and a frame whose CRC holds passes the checks.
#include "ModbusReceiveBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const auto framing = static_cast<TModbusFraming>(data[0] % 3);
    const quint8 unit = data[1];
    const quint16 transactionId = quint16((data[2] << 8) | data[3]);
    const int expected = data[4];
    TModbusReceiveBuffer buffer;
    buffer.Start(framing, transactionId, unit);
    size_t position = 5;
    while (position < size) {
        const size_t length = std::min<size_t>(data[position], size - position - 1);
        ++position;
        buffer.Append(QByteArray(reinterpret_cast<const char*>(data + position), qsizetype(length)));
        position += length;
        Check(buffer.Bytes().size() <= TModbusReceiveBuffer::kCapacity);
        if (framing == TModbusFraming::Rtu) {
            // Unit, function, at most 255 counted bytes and the CRC.
            if (const auto length = ModbusFrame::RtuAnswerLength(buffer.Bytes()))
                Check(*length >= ModbusFrame::kMinRtuAnswer && *length <= 260);
            if (buffer.HoldsCheckedRtuFrame())
                Check(ModbusFrame::CheckAnswer(framing, buffer.Bytes(), transactionId, unit).has_value());
        }
        if (!buffer.IsComplete(expected))
            continue;
        const auto pdu = ModbusFrame::CheckAnswer(framing, buffer.Bytes(), transactionId, unit);
        if (!pdu)
            continue;
        Check(!pdu->isEmpty());
        const auto again = ModbusFrame::Frame(framing, transactionId, unit, *pdu);
        Check(again.has_value());
        const auto back = ModbusFrame::CheckAnswer(framing, *again, transactionId, unit);
        Check(back.has_value() && *back == *pdu);
        const quint8 function = quint8(pdu->at(0));
        if (const auto values = ModbusFrame::AnswerValues(function, *pdu, expected)) {
            const bool bits = function <= 2;
            Check(values->size() == std::min(expected, bits ? ModbusFrame::kMaxReadBits : ModbusFrame::kMaxReadRegisters));
            for (const quint16 value : *values)
                Check(!bits || value <= 1);
        }
    }
    return 0;
}
