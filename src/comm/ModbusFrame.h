#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// The Modbus wire format of the master: request PDUs, the three framings and
// the checks of an answer. Pure code over bytes; the transport only moves them.

enum class TModbusFraming
{
    Rtu,    // unit, PDU, CRC-16/MODBUS low byte first
    Tcp,    // MBAP header with protocol identifier 0
    TcpCrc, // MBAP header whose protocol identifier carries the unit's CRC
};

namespace ModbusFrame {

// Maker functions of the controller beside the standard ones.
constexpr quint8 kTunnel = 69;        // QV frames
constexpr quint8 kLogin = 70;         // login challenge and login parameters
constexpr quint8 kReadAfterLogin = 71;
constexpr quint8 kWriteAfterLogin = 72;
// The exception flag of an answer's function code.
constexpr quint8 kExceptionBit = 0x80;

// This master's quantity limits (the bit limits are below the standard's).
constexpr int kMaxReadBits = 250;
constexpr int kMaxReadRegisters = 125;
constexpr int kMaxWriteRegisters = 123;
// The MBAP length field counts unit and PDU in 16 bits: a PDU longer than
// this cannot be framed for TCP.
constexpr int kMaxTcpPdu = 65534;
constexpr int kMbapSize = 6;
constexpr int kMinRtuAnswer = 5;
constexpr int kMinTcpAnswer = 9;

// Functions 1 to 4 and 71: the reads, which answer values.
bool IsReadFunction(quint8 function);

// The framing of an access protocol (0 RTU, 1 TCP, 3 TCP with CRC); none for
// FTP (2) and unknown values.
std::optional<TModbusFraming> FramingOf(quint8 accessProtocol);

// Request PDUs; quantities above the limits are cut to them. Addresses are
// wire addresses (register number minus 1).
QByteArray ReadPdu(quint8 function, quint16 address, int quantity);
QByteArray WriteCoilPdu(quint16 address, bool on);
QByteArray WriteRegisterPdu(quint16 address, quint16 value);
QByteArray WriteCoilsPdu(quint16 address, const QList<quint16>& values);
QByteArray WriteRegistersPdu(quint8 function, quint16 address, const QList<quint16>& values);
// Function 69 and 70 carry their payload unchanged.
QByteArray RawPdu(quint8 function, const QByteArray& payload);

// The whole frame of a request; none when the PDU does not fit the framing.
std::optional<QByteArray> Frame(TModbusFraming framing, quint16 transactionId, quint8 unit, const QByteArray& pdu);

// The two bytes that a TCP-with-CRC unit carries in its protocol identifier:
// the CRC of the unit with that field 0, in RTU byte order, never 00 00.
QByteArray TcpCrcField(const QByteArray& unitWithZeroField);

// The PDU of an answer (function code and data) once its framing checks
// pass: the CRC in RTU (the unit is not compared there); transaction and unit
// identifiers and a non-zero protocol identifier's CRC in TCP. None when the
// answer is short or a check fails.
std::optional<QByteArray> CheckAnswer(TModbusFraming framing, const QByteArray& answer, quint16 transactionId,
                                      quint8 unit);

// The length of a whole RTU answer as its first bytes tell it: 5 for an
// exception; unit, function, byte count, the values and the CRC for a read;
// 8 for the echo of a write. None while too few bytes are in, and for the
// functions whose answers carry no length (69, 70).
std::optional<int> RtuAnswerLength(const QByteArray& head);
// True when the bytes are long enough for an RTU answer and end with the CRC
// of the bytes before them.
bool RtuCrcHolds(const QByteArray& frame);
// The silence that ends an RTU frame: 3.5 characters of 11 bits at the line's
// speed, and the standard's fixed 1.75 ms above 19,200 baud or when the speed
// is unknown (0).
double RtuFrameGapMs(qint32 baudRate);

// The values of a read answer's PDU (function 1 or 2: one 0 or 1 a bit; 3, 4
// or 71: the registers), as many as the request asked within the limits.
// None when the byte count or the bytes fall short of them, or the function
// reads nothing.
std::optional<QList<quint16>> AnswerValues(quint8 function, const QByteArray& pdu, int quantity);

} // namespace ModbusFrame
