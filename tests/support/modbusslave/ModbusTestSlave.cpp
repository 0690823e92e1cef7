/*
 * Wraps Device in Modbus framing for TCP sockets and a serial port. Incoming bytes are gathered,
 * cut into frames, checked and recorded; the PDU goes to Device and its answer is framed again,
 * with the faults set in Faults worked in, and sent. TCP frames are cut by their length field in a
 * buffer per connection, serial ones by a pause on the line. Tunnel text lines go to their own
 * handler instead of Device. Everything runs from Qt signals and timers, so the thread needs a
 * running event loop.
 */
#include "ModbusTestSlave.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>

namespace {

// Transaction, protocol and length fields: what must be there before a frame's size is known. The
// unit identifier after them is counted by the length.
constexpr int kMbap = 6;
const QByteArray kTunnelLineStart = "<tunnel-stream ";
const QByteArray kTunnelLineEnd = "/>";
const QByteArray kCrcAttribute = "crc=\"";
constexpr int kCrcDigits = 4;

QByteArray crcText(const QByteArray& line)
{
    // Padded to four digits so that it always fits the placeholder: 0xA3 becomes 00A3.
    return QByteArray::number(ModbusSlaveCrc(line), 16).toUpper().rightJustified(kCrcDigits, '0');
}

uint16_t word(const QByteArray& bytes, int offset)
{
    return uint16_t((uint8_t(bytes[offset]) << 8) | uint8_t(bytes[offset + 1]));
}

void putWord(QByteArray& bytes, int offset, uint16_t value)
{
    bytes[offset] = char(value >> 8);
    bytes[offset + 1] = char(value & 0xFF);
}

// The CRC bytes in the order RTU sends them: low byte first.
QByteArray crcBytes(const QByteArray& bytes)
{
    const quint16 crc = ModbusSlaveCrc(bytes);
    QByteArray result(2, '\0');
    result[0] = char(crc & 0xFF);
    result[1] = char(crc >> 8);
    return result;
}

// The protocol identifier of a TCP-with-CRC frame: the CRC of the frame with
// the field 0, never 00 00.
QByteArray crcField(QByteArray frame)
{
    putWord(frame, 2, 0);
    QByteArray field = crcBytes(frame);
    // Zero would read as a plain frame without a CRC, so a computed 00 00 is sent as 00 01.
    if (field == QByteArray(2, '\0'))
        field[1] = 1;
    return field;
}

void corrupt(QByteArray& bytes, int offset)
{
    bytes[offset] = char(bytes[offset] ^ 0x5A);
}

} // namespace

quint16 ModbusSlaveCrc(const QByteArray& bytes)
{
    quint16 crc = 0xFFFF;
    for (const char byte : bytes) {
        // The cast keeps a char above 0x7F from being sign-extended into the high byte.
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

QByteArray TModbusTestSlave::TunnelLine(const QList<std::pair<QByteArray, QByteArray>>& attributes)
{
    QByteArray line = kTunnelLineStart;
    for (const auto& [name, value] : attributes)
        line += name + "=\"" + value + "\" ";
    // IGNR holds the place of the four digits while the CRC is computed, and TunnelLineCrcHolds
    // puts it back before checking.
    line += kCrcAttribute + "IGNR\" " + kTunnelLineEnd;
    const qsizetype at = line.lastIndexOf("IGNR");
    // The CRC is taken while the placeholder is still in the line. The last IGNR is replaced,
    // since an attribute value might contain the same text.
    return line.replace(at, kCrcDigits, crcText(line));
}

bool TModbusTestSlave::TunnelLineCrcHolds(const QByteArray& line)
{
    const qsizetype at = line.lastIndexOf(kCrcAttribute);
    // All four digits and the closing quote must be there before anything is cut out.
    if (at < 0 || at + kCrcAttribute.size() + kCrcDigits >= line.size()
        || line[at + kCrcAttribute.size() + kCrcDigits] != '"')
        return false;
    const qsizetype digits = at + kCrcAttribute.size();
    QByteArray blank = line;
    blank.replace(digits, kCrcDigits, "IGNR");
    // The text is compared exactly, so lower-case digits do not pass.
    return line.mid(digits, kCrcDigits) == crcText(blank);
}

struct TModbusTestSlave::TConnection
{
    QTcpSocket* Socket; // owned by the slave through Qt's parent
    // Received but not yet handled; may end in the middle of a frame.
    QByteArray Bytes;
};

TModbusTestSlave::TModbusTestSlave(TModbusSlaveFraming framing, QObject* parent)
    : QObject(parent), m_framing(framing), m_server(this), m_serial(this), m_rtuGap(this)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TModbusTestSlave::onConnection);
    m_rtuGap.setSingleShot(true);
    m_rtuGap.setInterval(kRtuGapMs);
    connect(&m_rtuGap, &QTimer::timeout, this, &TModbusTestSlave::onRtuGap);
    connect(&m_serial, &QSerialPort::readyRead, this, &TModbusTestSlave::onSerialBytes);
}

TModbusTestSlave::~TModbusTestSlave() = default;

bool TModbusTestSlave::ListenTcp()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

bool TModbusTestSlave::OpenSerial(const QString& devicePath)
{
    m_serial.setPortName(devicePath);
    return m_serial.open(QIODevice::ReadWrite);
}

void TModbusTestSlave::onConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // The socket starts as a child of the server; from here on the slave owns it.
        socket->setParent(this);
        m_connections.push_back(std::make_unique<TConnection>(TConnection {socket, {}}));
        // The lambda keeps this reference. It stays valid when the vector grows, because the
        // vector moves only the pointers.
        TConnection& connection = *m_connections.back();
        connect(socket, &QTcpSocket::readyRead, this, [this, &connection] { onTcpBytes(connection); });
    }
}

void TModbusTestSlave::onTcpBytes(TConnection& connection)
{
    connection.Bytes += connection.Socket->readAll();
    while (isTunnelLine(connection.Bytes)) {
        const qsizetype end = connection.Bytes.indexOf(kTunnelLineEnd);
        if (end < 0)
            return;
        const QByteArray line = connection.Bytes.left(end + kTunnelLineEnd.size());
        connection.Bytes.remove(0, line.size());
        handleTunnelLine(*connection.Socket, line);
    }
    // One read may bring several frames or part of one. A length field of 6 makes a frame of 12
    // bytes; an incomplete frame stays for the next readyRead.
    while (connection.Bytes.size() >= kMbap) {
        const int size = kMbap + word(connection.Bytes, 4);
        if (connection.Bytes.size() < size)
            return;
        const QByteArray frame = connection.Bytes.left(size);
        connection.Bytes.remove(0, size);
        handleTcpFrame(*connection.Socket, frame);
    }
}

void TModbusTestSlave::handleTcpFrame(QIODevice& device, const QByteArray& frame)
{
    // The frame must reach the function code. Protocol identifier 0 passes in either framing; any
    // other value must be the frame's CRC.
    if (frame.size() < kMbap + 2 || (word(frame, 2) != 0 && crcField(frame) != frame.mid(2, 2))) {
        ++RejectedFrames;
        return;
    }
    const QByteArray pdu = frame.mid(kMbap + 1);
    keep(frame, pdu);
    if (Faults.Silent)
        return;
    // Transaction and unit identifier are taken from the request, so the answer matches it unless
    // a fault changes them.
    QByteArray answer = frame.left(kMbap + 1);
    if (Faults.WrongTransactionId)
        putWord(answer, 0, uint16_t(word(frame, 0) + 1));
    putWord(answer, 2, 0);
    // The length field promises 65535 bytes and filler follows; Device does not see this request.
    if (Faults.EndlessBytes > 0) {
        putWord(answer, 4, 0xFFFF);
        send(device, answer + QByteArray(Faults.EndlessBytes, '\x55'));
        return;
    }
    // Device acts before the fault is taken, so a dropped answer has still had its effect, and the
    // fault is used up even when Device keeps silent.
    const auto reply = Device.Handle(pdu);
    const TAnswerFault fault = takeTunnelFault(pdu);
    if (!reply || fault == TAnswerFault::Drop)
        return;
    answer += *reply;
    // Set before the CRC, which covers the length field too.
    putWord(answer, 4, uint16_t(answer.size() - kMbap));
    const bool badCrc = Faults.BadCrc || (fault == TAnswerFault::Corrupt && m_framing == TModbusSlaveFraming::TcpCrc);
    if (m_framing == TModbusSlaveFraming::TcpCrc || Faults.CrcInProtocolId || Faults.BadCrc) {
        answer.replace(2, 2, crcField(answer));
        if (badCrc)
            corrupt(answer, 3);
    }
    // Plain TCP has no checksum to spoil, so the last byte of the answer is changed instead.
    if (fault == TAnswerFault::Corrupt && !badCrc)
        corrupt(answer, int(answer.size()) - 1);
    send(device, answer);
}

void TModbusTestSlave::onSerialBytes()
{
    m_rtuBytes += m_serial.readAll();
    // Starting a running timer restarts it, so the timeout comes only after a full gap without new
    // bytes.
    m_rtuGap.start();
}

void TModbusTestSlave::onRtuGap()
{
    // The buffer is emptied first, so bytes that come later begin a new frame.
    const QByteArray frame = std::exchange(m_rtuBytes, {});
    if (isTunnelLine(frame)) {
        handleTunnelLine(m_serial, frame);
        return;
    }
    // Address, function and two CRC bytes are the least a frame can have.
    if (frame.size() < 4 || crcBytes(frame.left(frame.size() - 2)) != frame.right(2)) {
        ++RejectedFrames;
        return;
    }
    handleRtuFrame(frame);
}

void TModbusTestSlave::handleRtuFrame(const QByteArray& frame)
{
    // Drops the address in front and the CRC behind: a frame of 8 bytes holds a PDU of 5.
    const QByteArray pdu = frame.mid(1, frame.size() - 3);
    keep(frame, pdu);
    if (Faults.Silent)
        return;
    if (Faults.EndlessBytes > 0) {
        send(m_serial, frame.left(2) + QByteArray(Faults.EndlessBytes, '\x55'));
        return;
    }
    const auto reply = Device.Handle(pdu);
    const TAnswerFault fault = takeTunnelFault(pdu);
    if (!reply || fault == TAnswerFault::Drop)
        return;
    QByteArray answer = frame.left(1) + *reply;
    answer += crcBytes(answer);
    // Done after the CRC is appended, so it is the CRC's high byte that no longer fits.
    if (Faults.BadCrc || fault == TAnswerFault::Corrupt)
        corrupt(answer, int(answer.size()) - 1);
    send(m_serial, answer);
}

bool TModbusTestSlave::isTunnelLine(const QByteArray& bytes) const
{
    // Without a handler such a line is treated like any other bytes.
    return TunnelLineHandler && bytes.startsWith(kTunnelLineStart);
}

void TModbusTestSlave::handleTunnelLine(QIODevice& device, const QByteArray& line)
{
    // Kept before the check, so rejected lines are in the list too.
    TunnelLines.append(line);
    if (!TunnelLineCrcHolds(line)) {
        ++RejectedFrames;
        return;
    }
    if (const auto answer = TunnelLineHandler(line))
        send(device, *answer);
}

TModbusTestSlave::TAnswerFault TModbusTestSlave::takeTunnelFault(const QByteArray& pdu)
{
    if (pdu.isEmpty() || quint8(pdu[0]) != 69)
        return TAnswerFault::None;
    // Drops are used up before corruptions: with one of each, the first tunnel answer is lost, the
    // second damaged and the third whole.
    if (Faults.DropTunnelAnswers > 0) {
        --Faults.DropTunnelAnswers;
        return TAnswerFault::Drop;
    }
    if (Faults.CorruptTunnelAnswers > 0) {
        --Faults.CorruptTunnelAnswers;
        return TAnswerFault::Corrupt;
    }
    return TAnswerFault::None;
}

void TModbusTestSlave::keep(const QByteArray& frame, const QByteArray& pdu)
{
    if (!KeepRequests)
        return;
    RequestFrames.append(frame);
    RequestPdus.append(pdu);
}

void TModbusTestSlave::send(QIODevice& device, const QByteArray& answer)
{
    const QByteArray bytes = Faults.LeadingGarbage + answer;
    const int pieces = std::clamp(Faults.Pieces, 1, int(bytes.size()));
    // Rounded up, so the last piece may be shorter: 10 bytes in 4 pieces go as 3, 3, 3 and 1.
    const qsizetype pieceSize = (bytes.size() + pieces - 1) / pieces;
    // A delayed piece may come due after the socket is gone; the pointer is then null and the
    // piece is discarded.
    QPointer<QIODevice> target(&device);
    for (int i = 0; i < pieces; ++i) {
        const QByteArray piece = bytes.mid(i * pieceSize, pieceSize);
        // With LateMs 100 and PieceGapMs 20 the pieces leave after 100, 120 and 140 ms; a delay of
        // 0 is written at once.
        const int delay = Faults.LateMs + i * Faults.PieceGapMs;
        if (delay == 0) {
            device.write(piece);
            continue;
        }
        QTimer::singleShot(delay, this, [target, piece] {
            if (target)
                target->write(piece);
        });
    }
}
