/*
 * Turns Modbus requests into bytes and answers back into values, with functions that keep no state
 * between calls. A request goes from one of the PDU builders into Frame, which adds the CRC or the
 * MBAP header. An answer goes the other way: CheckAnswer strips the framing once it matches, and
 * AnswerValues unpacks bits or registers. Both directions share readQuantity, readsBits and
 * TcpCrcField, so a limit or CRC rule changed there changes on both sides at once.
 */
#include "ModbusFrame.h"

#include "ByteUtils.h"

#include <QList>

#include <algorithm>

namespace ModbusFrame {

namespace {

// High byte first, as Modbus sends its words: 0x1234 becomes 12 34.
void putWord(QByteArray& bytes, quint16 value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
}

// No bounds check here: the caller must have made sure that offset + 1 lies inside the bytes.
quint16 wordAt(const QByteArray& bytes, int offset)
{
    return quint16((quint8(bytes[offset]) << 8) | quint8(bytes[offset + 1]));
}

// CRC-16/MODBUS in the byte order RTU sends it.
QByteArray crcBytes(const QByteArray& bytes)
{
    const quint16 crc = Crc16Modbus(bytes.constData(), bytes.size());
    QByteArray result;
    putWord(result, crc);
    return result;
}

bool readsBits(quint8 function)
{
    return function == 1 || function == 2;
}

// The quantity a read asks, cut to this master's limit.
int readQuantity(quint8 function, int quantity)
{
    // ReadPdu and AnswerValues both cut through here, so the decoder expects just as many values
    // as the request asked for. A negative quantity becomes 0.
    return std::clamp(quantity, 0, readsBits(function) ? kMaxReadBits : kMaxReadRegisters);
}

} // namespace

bool IsReadFunction(quint8 function)
{
    return (function >= 1 && function <= 4) || function == kReadAfterLogin;
}

std::optional<TModbusFraming> FramingOf(quint8 accessProtocol)
{
    switch (accessProtocol) {
    case 0:
        return TModbusFraming::Rtu;
    case 1:
        return TModbusFraming::Tcp;
    case 3:
        return TModbusFraming::TcpCrc;
    default:
        return std::nullopt;
    }
}

// Five bytes in all: function 3, address 0x0010 and 2 registers give 03 00 10 00 02.
QByteArray ReadPdu(quint8 function, quint16 address, int quantity)
{
    QByteArray pdu(1, char(function));
    putWord(pdu, address);
    putWord(pdu, quint16(readQuantity(function, quantity)));
    return pdu;
}

QByteArray WriteCoilPdu(quint16 address, bool on)
{
    QByteArray pdu(1, char(5));
    putWord(pdu, address);
    putWord(pdu, on ? 0xFF00 : 0x0000);
    return pdu;
}

QByteArray WriteRegisterPdu(quint16 address, quint16 value)
{
    QByteArray pdu(1, char(6));
    putWord(pdu, address);
    putWord(pdu, value);
    return pdu;
}

QByteArray WriteCoilsPdu(quint16 address, const QList<quint16>& values)
{
    const int quantity = std::min<int>(values.size(), kMaxReadBits);
    // Rounded up to whole bytes: 10 coils need (10 + 7) / 8 = 2. The limit of 250 coils keeps this
    // at 32 or less, so it fits the single count byte.
    const int byteCount = (quantity + 7) / 8;
    QByteArray pdu(1, char(15));
    putWord(pdu, address);
    putWord(pdu, quint16(quantity));
    pdu.append(char(byteCount));
    QByteArray packed(byteCount, '\0');
    // The first coil is the lowest bit of the first byte; index 9 lands in byte 1, bit 1. Bits
    // past the quantity stay 0.
    for (int i = 0; i < quantity; ++i) {
        if (values[i] != 0)
            packed[i / 8] = char(quint8(packed[i / 8]) | (1 << (i % 8)));
    }
    return pdu + packed;
}

QByteArray WriteRegistersPdu(quint8 function, quint16 address, const QList<quint16>& values)
{
    // The cut also keeps the byte count within its one byte: 123 registers give 246.
    const int quantity = std::min<int>(values.size(), kMaxWriteRegisters);
    QByteArray pdu(1, char(function));
    putWord(pdu, address);
    putWord(pdu, quint16(quantity));
    pdu.append(char(2 * quantity));
    for (int i = 0; i < quantity; ++i)
        putWord(pdu, values[i]);
    return pdu;
}

QByteArray RawPdu(quint8 function, const QByteArray& payload)
{
    return QByteArray(1, char(function)) + payload;
}

QByteArray TcpCrcField(const QByteArray& unitWithZeroField)
{
    // Frame writes this field and CheckAnswer compares against it, so the substitute for zero
    // holds on both sides.
    QByteArray field = crcBytes(unitWithZeroField);
    // A zero field would read as "no CRC".
    if (field == QByteArray(2, '\0'))
        field[1] = 1;
    return field;
}

std::optional<QByteArray> Frame(TModbusFraming framing, quint16 transactionId, quint8 unit, const QByteArray& pdu)
{
    if (framing == TModbusFraming::Rtu) {
        QByteArray frame = QByteArray(1, char(unit)) + pdu;
        return frame + crcBytes(frame);
    }
    if (pdu.size() > kMaxTcpPdu)
        return std::nullopt;
    QByteArray frame;
    putWord(frame, transactionId);
    putWord(frame, 0);
    // The length counts the unit byte as well: a PDU of 5 bytes gives 6, and a frame of 12 bytes.
    putWord(frame, quint16(pdu.size() + 1));
    frame.append(char(unit));
    frame += pdu;
    // Done last, because the CRC covers the finished unit while bytes 2 and 3 are still 0.
    if (framing == TModbusFraming::TcpCrc)
        frame.replace(2, 2, TcpCrcField(frame));
    return frame;
}

std::optional<int> RtuAnswerLength(const QByteArray& head)
{
    constexpr int unitAndFunction = 2;
    constexpr int crc = 2;
    if (head.size() < unitAndFunction)
        return std::nullopt;
    const quint8 function = quint8(head[1]);
    // Tested before the reads: 0x83 is no read function and would otherwise end up with no length.
    if ((function & kExceptionBit) != 0)
        return unitAndFunction + 1 + crc;
    // A read of 4 registers has a byte count of 8, so the whole answer is 2 + 1 + 8 + 2 = 13
    // bytes. With only two bytes in, the count has not arrived yet.
    if (IsReadFunction(function))
        return head.size() > unitAndFunction ? std::optional<int>(unitAndFunction + 1 + quint8(head[2]) + crc)
                                             : std::nullopt;
    switch (function) {
    case 5:
    case 6:
    case 15:
    case 16:
    case kWriteAfterLogin:
        return unitAndFunction + 4 + crc; // the echo of address and value or quantity
    default:
        return std::nullopt;
    }
}

bool RtuCrcHolds(const QByteArray& frame)
{
    return frame.size() >= kMinRtuAnswer && crcBytes(frame.left(frame.size() - 2)) == frame.right(2);
}

double RtuFrameGapMs(qint32 baudRate)
{
    // A character is 11 bits on the line: start, 8 data, parity or a second
    // stop bit, stop.
    constexpr double bitsPerCharacter = 11;
    constexpr int fixedGapAbove = 19200;
    constexpr double fixedGapMs = 1.75;
    if (baudRate <= 0 || baudRate > fixedGapAbove)
        return fixedGapMs;
    // At 9600 baud this is 3.5 * 11 * 1000 / 9600, about 4.01 ms.
    return 3.5 * bitsPerCharacter * 1000.0 / baudRate;
}

// A PDU that passes has at least two bytes in either framing (5 - 1 - 2 in RTU, 9 - 7 in TCP), so
// the caller may read the function code without checking the size.
std::optional<QByteArray> CheckAnswer(TModbusFraming framing, const QByteArray& answer, quint16 transactionId,
                                      quint8 unit)
{
    if (framing == TModbusFraming::Rtu) {
        if (answer.size() < kMinRtuAnswer)
            return std::nullopt;
        const QByteArray body = answer.left(answer.size() - 2);
        if (crcBytes(body) != answer.right(2))
            return std::nullopt;
        return body.mid(1);
    }
    if (answer.size() < kMinTcpAnswer)
        return std::nullopt;
    if (wordAt(answer, 0) != transactionId || quint8(answer[6]) != unit)
        return std::nullopt;
    // The length field bounds the answer; what follows it belongs to no
    // answer of ours, and cannot make up for a unit too short to be one.
    const int length = wordAt(answer, 4);
    if (kMbapSize + length < kMinTcpAnswer || answer.size() < kMbapSize + length)
        return std::nullopt;
    const QByteArray unitBytes = answer.left(kMbapSize + length);
    // The answer's own field decides whether a CRC is checked, not the framing of the request. The
    // CRC was taken with the field at 0, so a copy is zeroed and the received bytes stay intact
    // for the comparison.
    if (wordAt(unitBytes, 2) != 0) {
        QByteArray zeroed = unitBytes;
        zeroed[2] = 0;
        zeroed[3] = 0;
        if (TcpCrcField(zeroed) != unitBytes.mid(2, 2))
            return std::nullopt;
    }
    return unitBytes.mid(7);
}

std::optional<QList<quint16>> AnswerValues(quint8 function, const QByteArray& pdu, int quantity)
{
    if (!IsReadFunction(function))
        return std::nullopt;
    const bool bits = readsBits(function);
    const int count = readQuantity(function, quantity);
    const int bytes = bits ? (count + 7) / 8 : 2 * count;
    // Read within the answer's own bytes: a byte count short of the request
    // is a broken answer, not a shorter one.
    if (pdu.size() < 2 + bytes || quint8(pdu[1]) < bytes)
        return std::nullopt;
    QList<quint16> values(count);
    // Bits come lowest first: value 9 is bit 1 of the second data byte, pdu[3]. The data starts at
    // index 2, after the function code and the byte count.
    for (int i = 0; i < count; ++i)
        values[i] = bits ? quint16((quint8(pdu[2 + i / 8]) >> (i % 8)) & 1) : wordAt(pdu, 2 + 2 * i);
    return values;
}

} // namespace ModbusFrame
