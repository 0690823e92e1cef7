#pragma once

#include <QByteArray>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <vector>

class QTcpSocket;

// One information object the station holds: its address, its monitor type
// identification and the element bytes after the address.
struct TIec104SlavePoint
{
    int Address = 0;
    quint8 TypeId = 0;
    QByteArray Element;
    int Group = 0; // 1..16: answers that group's interrogation too
};

// How the station answers the select and execute of a command.
enum class TIec104CommandAnswer {
    Confirm,         // select: ActCon; execute: ActCon, then ActTerm
    Silent,          // nothing at all
    RefuseSelect,    // negative ActCon of the select; executes confirmed
    RefuseExecute,   // selects confirmed; negative ActCon of the execute
};

struct TIec104SlaveFaults
{
    TIec104CommandAnswer commands = TIec104CommandAnswer::Confirm;
    bool silentInterrogation = false;
    // No S frames, and the I frames' N(R) stands still: the master's t1 runs
    // out on its own I frames.
    bool noAcknowledgements = false;
    // TESTFR act goes unanswered.
    bool noTestFrameAnswers = false;
    // When above 0: the connection is dropped right after the frame of that
    // number (counted from 1 on each connection) was handled; once.
    int dropAfterFrames = 0;
};

// The controlled station of an IEC 60870-5-104 connection, in process on
// 127.0.0.1 and a port of the system's choice, for end-to-end tests of the
// master. Written from the standard alone (IEC 60870-5-104 clause 5 for the
// APCI, IEC 60870-5-101 clause 7 for the ASDUs with cause and originator in
// two octets, common address in two, object addresses in three).
//
// APCI: STARTDT and TESTFR act are confirmed at once (TESTFR unless a knob
// says otherwise); every received I frame is acknowledged at once with an S
// frame. I frames go out only while data transfer is started. STOPDT act
// ends the sending of data, and its confirmation waits until the master has
// acknowledged (by the N(R) of an S or I frame) every I frame this station
// sent, as the standard's stop procedure has it.
//
// ASDUs addressed to another common address (the broadcast address
// included) are mirrored negatively with cause 46. Station and group
// interrogations (type 100, cause 6) get ActCon, each point of the group in
// its own type with cause 20 + group, and ActTerm; read commands (type 102,
// cause 5) the point with cause 5, or cause 47 negative for an unknown
// address; commands of types 45..50 and 58..63 (cause 6) ActCon for a select
// and ActCon then ActTerm for an execute. Any other ASDU is mirrored
// negatively with cause 44.
//
// A new connection replaces the one before. Every APDU received is kept.
class TIec104Slave
{
public:
    explicit TIec104Slave(int commonAddress);
    ~TIec104Slave();

    TIec104Slave(const TIec104Slave&) = delete;
    TIec104Slave& operator=(const TIec104Slave&) = delete;

    quint16 Port() const { return m_port; }
    int CommonAddress() const { return m_commonAddress; }
    void AddPoint(const TIec104SlavePoint& point) { m_points.push_back(point); }
    TIec104SlaveFaults& Faults() { return m_faults; }

    int Connections() const { return m_connections; }
    bool Connected() const { return m_socket != nullptr; }
    bool DataTransferStarted() const { return m_started; }

    // Every APDU received, whole, in order; and the ASDUs of the I frames.
    const std::vector<QByteArray>& ReceivedFrames() const { return m_frames; }
    // Every APDU this station wrote, in order, over all connections.
    const std::vector<QByteArray>& SentFrames() const { return m_sentFrames; }
    std::vector<QByteArray> ReceivedAsdus() const;

    // Sends an ASDU of this station (data transfer must be started): the
    // objects are whole (address and element) and count of them.
    void SendAsdu(quint8 typeId, quint8 cause, const QByteArray& objects, int count, bool negative = false,
                  bool test = false);
    // A point with the cause given, one object.
    void SendPoint(const TIec104SlavePoint& point, quint8 cause);

    // Drops the connection from this side; the next one is accepted.
    void DropConnection();
    // No further connections; the current one is dropped.
    void StopListening();

private:
    void Accept();
    void BytesArrived();
    void HandleFrame(const QByteArray& frame);
    void HandleUFrame(quint8 control);
    void PeerAcknowledged(quint16 receiveSequence);
    void HandleAsdu(const QByteArray& asdu);
    void AnswerInterrogation(const QByteArray& asdu, int qoi);
    void AnswerRead(const QByteArray& asdu, int address);
    void AnswerCommand(const QByteArray& asdu, bool select);
    void Mirror(const QByteArray& asdu, quint8 cause, bool negative);
    void SendIFrame(const QByteArray& asdu);
    void SendSFrame();
    void Write(const QByteArray& bytes);
    QByteArray DataUnitIdentifier(quint8 typeId, quint8 cause, int count, bool negative, bool test) const;

    int m_commonAddress;
    quint16 m_port = 0;
    QTcpServer m_server;
    std::unique_ptr<QTcpSocket, void (*)(QTcpSocket*)> m_socket;
    QByteArray m_input;
    std::vector<TIec104SlavePoint> m_points;
    TIec104SlaveFaults m_faults;
    std::vector<QByteArray> m_frames;
    std::vector<QByteArray> m_sentFrames;
    int m_connections = 0;
    int m_framesOnConnection = 0;
    bool m_started = false;
    quint16 m_sendSequence = 0;    // V(S)
    quint16 m_receiveSequence = 0; // V(R)
    quint16 m_acknowledged = 0;    // the last N(R) sent
    quint16 m_peerAcknowledged = 0; // the last N(R) received
    bool m_stopPending = false;    // STOPDT act waits for acknowledgements
};
