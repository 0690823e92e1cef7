/*
 * Acts as the controlled station of an IEC 60870-5-104 link, serving one master at a time.
 * BytesArrived cuts the stream into frames, HandleFrame keeps the sequence numbers and sorts the
 * frames by kind, and a data unit is answered from m_points or mirrored back with a new cause.
 * Data answers leave through SendIFrame, which sends nothing until the master has started the
 * transfer. m_faults bends this path at fixed places, for example to withhold acknowledgements or
 * to refuse commands.
 */
#include "Iec104Slave.h"

#include <QTcpSocket>

namespace {

constexpr char kStart = 0x68;
constexpr int kObjectAddressSize = 3;
constexpr int kIdentifierSize = 6; // type, VSQ, cause, originator, common address (2)

// U frame functions (first control octet).
constexpr quint8 kStartDtAct = 0x07;
constexpr quint8 kStartDtCon = 0x0B;
constexpr quint8 kStopDtAct = 0x13;
constexpr quint8 kStopDtCon = 0x23;
constexpr quint8 kTestFrAct = 0x43;
constexpr quint8 kTestFrCon = 0x83;

// Causes of transmission.
constexpr quint8 kRequested = 5;
constexpr quint8 kActivation = 6;
constexpr quint8 kActCon = 7;
constexpr quint8 kActTerm = 10;
constexpr quint8 kInterrogatedByStation = 20;
constexpr quint8 kUnknownType = 44;
constexpr quint8 kUnknownCommonAddress = 46;
constexpr quint8 kUnknownObjectAddress = 47;

constexpr quint8 kInterrogationCommand = 100;
constexpr quint8 kReadCommand = 102;

// The length octet counts what follows it, here the four control octets, of which a U frame uses
// only the first.
QByteArray UFrame(quint8 function)
{
    QByteArray frame(6, char(0));
    frame[0] = kStart;
    frame[1] = char(4);
    frame[2] = char(function);
    return frame;
}

// The lowest octet goes first: 0x010203 becomes 03 02 01.
QByteArray Address(int address)
{
    QByteArray out;
    for (int i = 0; i < kObjectAddressSize; ++i)
        out.append(char((address >> (8 * i)) & 0xFF));
    return out;
}

// Reverses Address. The caller must have checked that the data unit holds at least nine octets.
int ReadAddress(const QByteArray& asdu)
{
    int address = 0;
    for (int i = 0; i < kObjectAddressSize; ++i)
        address |= int(quint8(asdu[kIdentifierSize + i])) << (8 * i);
    return address;
}

// The octet of a command's object that carries the select/execute bit: the
// SCO or DCO, or the QOS after the set-point's value. -1: no command type.
int QualifierOffset(quint8 typeId)
{
    // Offsets count from the octet after the object address: a two-octet set-point value puts the
    // qualifier at 2, a four-octet value at 4.
    switch (typeId) {
    case 45: case 46: case 47: case 58: case 59: case 60:
        return 0;
    case 48: case 49: case 61: case 62:
        return 2;
    case 50: case 63:
        return 4;
    default:
        return -1;
    }
}

void DeleteSocket(QTcpSocket* socket)
{
    if (socket == nullptr)
        return;
    // Signals are cut first because abort() would otherwise run the disconnected handler, which
    // resets m_socket while it is already being reset. Deletion is deferred because this can run
    // inside one of the socket's own signals.
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

} // namespace

TIec104Slave::TIec104Slave(int commonAddress) : m_commonAddress(commonAddress), m_socket(nullptr, DeleteSocket)
{
    // Port 0 lets the system pick a free port. It is stored because the server no longer reports
    // it once closed.
    m_server.listen(QHostAddress::LocalHost, 0);
    m_port = m_server.serverPort();
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] { Accept(); });
}

TIec104Slave::~TIec104Slave() = default;

std::vector<QByteArray> TIec104Slave::ReceivedAsdus() const
{
    std::vector<QByteArray> out;
    for (const QByteArray& frame : m_frames) {
        if (frame.size() > 6 && (quint8(frame[2]) & 0x01) == 0)
            out.push_back(frame.mid(6));
    }
    return out;
}

void TIec104Slave::Accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // A new connection replaces the current one. Sequence numbers and the partial input start
        // afresh with it, while the recorded frames carry on across connections.
        m_socket.reset(socket);
        ++m_connections;
        m_input.clear();
        m_framesOnConnection = 0;
        m_started = false;
        m_sendSequence = 0;
        m_receiveSequence = 0;
        m_acknowledged = 0;
        m_peerAcknowledged = 0;
        m_stopPending = false;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { BytesArrived(); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] {
            m_socket.reset();
            m_started = false;
        });
    }
}

void TIec104Slave::DropConnection()
{
    m_socket.reset();
    m_started = false;
}

void TIec104Slave::StopListening()
{
    m_server.close();
    DropConnection();
}

// TCP may split or join frames, so input is collected until a whole frame is there. A length octet
// of 4 means 6 octets in total; the rest stays in m_input for the next round.
void TIec104Slave::BytesArrived()
{
    m_input.append(m_socket->readAll());
    while (m_input.size() >= 2) {
        if (m_input[0] != kStart) {
            DropConnection();
            return;
        }
        const int length = 2 + quint8(m_input[1]);
        if (m_input.size() < length)
            return;
        const QByteArray frame = m_input.left(length);
        m_input.remove(0, length);
        HandleFrame(frame);
        if (!m_socket)
            return;
        // With a value of 3, the third frame is still handled before the link drops. The fault
        // then clears itself, so the master's next connection stays up.
        if (m_faults.dropAfterFrames > 0 && ++m_framesOnConnection == m_faults.dropAfterFrames) {
            m_faults.dropAfterFrames = 0;
            DropConnection();
            return;
        }
    }
}

void TIec104Slave::HandleFrame(const QByteArray& frame)
{
    m_frames.push_back(frame);
    if (frame.size() < 6)
        return;
    const quint8 control = quint8(frame[2]);
    if ((control & 0x03) != 0x03)
        PeerAcknowledged(quint16((quint8(frame[4]) >> 1) | (quint8(frame[5]) << 7)));
    if ((control & 0x01) == 0) {
        // The number wraps from 32767 to 0. The acknowledgement goes out before the data unit is
        // answered.
        m_receiveSequence = quint16((m_receiveSequence + 1) & 0x7FFF);
        if (!m_faults.noAcknowledgements)
            SendSFrame();
        HandleAsdu(frame.mid(6));
    } else if ((control & 0x03) == 0x03) {
        HandleUFrame(control);
    }
}

void TIec104Slave::HandleUFrame(quint8 control)
{
    switch (control) {
    case kStartDtAct:
        m_started = true;
        m_stopPending = false;
        Write(UFrame(kStartDtCon));
        break;
    case kStopDtAct:
        // No data goes out any more; the confirmation waits until the master
        // has acknowledged every I frame sent.
        m_started = false;
        if (m_peerAcknowledged == m_sendSequence)
            Write(UFrame(kStopDtCon));
        else
            m_stopPending = true;
        break;
    case kTestFrAct:
        if (!m_faults.noTestFrameAnswers)
            Write(UFrame(kTestFrCon));
        break;
    default:
        break;
    }
}

void TIec104Slave::PeerAcknowledged(quint16 receiveSequence)
{
    m_peerAcknowledged = receiveSequence;
    if (m_stopPending && m_peerAcknowledged == m_sendSequence) {
        m_stopPending = false;
        Write(UFrame(kStopDtCon));
    }
}

void TIec104Slave::HandleAsdu(const QByteArray& asdu)
{
    if (asdu.size() < kIdentifierSize)
        return;
    const quint8 typeId = quint8(asdu[0]);
    // The low six bits are the cause; the two above them are the test and negative flags.
    const quint8 cause = quint8(asdu[2]) & 0x3F;
    const int commonAddress = quint8(asdu[4]) | (quint8(asdu[5]) << 8);
    // Checked before the type, so a data unit for another station gets this refusal whatever it
    // asks.
    if (commonAddress != m_commonAddress) {
        Mirror(asdu, kUnknownCommonAddress, true);
        return;
    }
    const bool hasAddress = asdu.size() >= kIdentifierSize + kObjectAddressSize;
    if (typeId == kInterrogationCommand && cause == kActivation && asdu.size() == kIdentifierSize + 4) {
        AnswerInterrogation(asdu, quint8(asdu[kIdentifierSize + kObjectAddressSize]));
    } else if (typeId == kReadCommand && cause == kRequested && hasAddress) {
        AnswerRead(asdu, ReadAddress(asdu));
    } else if (QualifierOffset(typeId) >= 0 && cause == kActivation
               && asdu.size() > kIdentifierSize + kObjectAddressSize + QualifierOffset(typeId)) {
        const quint8 qualifier = quint8(asdu[kIdentifierSize + kObjectAddressSize + QualifierOffset(typeId)]);
        AnswerCommand(asdu, (qualifier & 0x80) != 0);
    } else {
        // Also reached by a supported type that has another cause or an unsuitable size.
        Mirror(asdu, kUnknownType, true);
    }
}

void TIec104Slave::AnswerInterrogation(const QByteArray& asdu, int qoi)
{
    // Qualifier 20 asks for all points and 21 to 36 for groups 1 to 16. The points go out with the
    // qualifier as their cause: 23 selects group 3 and sends cause 23.
    const int group = qoi - kInterrogatedByStation;
    if (m_faults.silentInterrogation)
        return;
    if (group < 0 || group > 16) {
        // A refused interrogation ends here, with no points and no termination.
        Mirror(asdu, kActCon, true);
        return;
    }
    Mirror(asdu, kActCon, false);
    for (const TIec104SlavePoint& point : m_points) {
        if (group == 0 || point.Group == group)
            SendPoint(point, quint8(kInterrogatedByStation + group));
    }
    Mirror(asdu, kActTerm, false);
}

// The first point with the address answers; later duplicates are not looked at.
void TIec104Slave::AnswerRead(const QByteArray& asdu, int address)
{
    for (const TIec104SlavePoint& point : m_points) {
        if (point.Address == address) {
            SendPoint(point, kRequested);
            return;
        }
    }
    Mirror(asdu, kUnknownObjectAddress, true);
}

void TIec104Slave::AnswerCommand(const QByteArray& asdu, bool select)
{
    const TIec104CommandAnswer answer = m_faults.commands;
    if (answer == TIec104CommandAnswer::Silent)
        return;
    // A select and an execute are refused by separate settings. Only an accepted execute is
    // followed by a termination, since a select has nothing to finish.
    const bool refused = select ? answer == TIec104CommandAnswer::RefuseSelect
                                : answer == TIec104CommandAnswer::RefuseExecute;
    Mirror(asdu, kActCon, refused);
    if (!select && !refused)
        Mirror(asdu, kActTerm, false);
}

// Returns the request with only its cause octet changed, keeping the test bit. An activation
// confirmation becomes 0x07, or 0x47 when negative. The data unit must hold at least three octets,
// which HandleAsdu has checked.
void TIec104Slave::Mirror(const QByteArray& asdu, quint8 cause, bool negative)
{
    QByteArray answer = asdu;
    answer[2] = char((quint8(asdu[2]) & 0x80) | (negative ? 0x40 : 0) | (cause & 0x3F));
    SendIFrame(answer);
}

QByteArray TIec104Slave::DataUnitIdentifier(quint8 typeId, quint8 cause, int count, bool negative, bool test) const
{
    QByteArray out;
    out.append(char(typeId));
    // The top bit stays clear, which says that each object brings its own address. Counts up to
    // 127 fit.
    out.append(char(count & 0x7F));
    out.append(char((test ? 0x80 : 0) | (negative ? 0x40 : 0) | (cause & 0x3F)));
    out.append(char(0)); // originator
    out.append(char(m_commonAddress & 0xFF));
    out.append(char((m_commonAddress >> 8) & 0xFF));
    return out;
}

void TIec104Slave::SendAsdu(quint8 typeId, quint8 cause, const QByteArray& objects, int count, bool negative,
                            bool test)
{
    SendIFrame(DataUnitIdentifier(typeId, cause, count, negative, test) + objects);
}

void TIec104Slave::SendPoint(const TIec104SlavePoint& point, quint8 cause)
{
    SendAsdu(point.TypeId, cause, Address(point.Address) + point.Element, 1);
}

void TIec104Slave::SendIFrame(const QByteArray& asdu)
{
    // Dropped without using up a sequence number, so the numbering has no gap when transfer starts
    // again.
    if (!m_started)
        return;
    QByteArray frame;
    frame.append(kStart);
    frame.append(char(asdu.size() + 4));
    frame.append(char((m_sendSequence << 1) & 0xFF));
    frame.append(char((m_sendSequence >> 7) & 0xFF));
    // Without acknowledgements the I frames keep saying what was
    // acknowledged before.
    if (!m_faults.noAcknowledgements)
        m_acknowledged = m_receiveSequence;
    frame.append(char((m_acknowledged << 1) & 0xFF));
    frame.append(char((m_acknowledged >> 7) & 0xFF));
    frame.append(asdu);
    m_sendSequence = quint16((m_sendSequence + 1) & 0x7FFF);
    Write(frame);
}

void TIec104Slave::SendSFrame()
{
    QByteArray frame;
    frame.append(kStart);
    frame.append(char(4));
    frame.append(char(0x01));
    frame.append(char(0));
    m_acknowledged = m_receiveSequence;
    frame.append(char((m_receiveSequence << 1) & 0xFF));
    frame.append(char((m_receiveSequence >> 7) & 0xFF));
    Write(frame);
}

void TIec104Slave::Write(const QByteArray& bytes)
{
    // Without a connection the bytes are neither sent nor recorded.
    if (!m_socket)
        return;
    m_sentFrames.push_back(bytes);
    m_socket->write(bytes);
}
