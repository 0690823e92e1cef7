#pragma once

#include "ModbusSlaveDevice.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QIODevice;
class QTcpSocket;

enum class TModbusSlaveFraming
{
    Rtu,    // unit, PDU, CRC-16/MODBUS low byte first; frames end with a silence
    Tcp,    // MBAP header, protocol identifier 0
    TcpCrc, // MBAP header whose protocol identifier carries the frame's CRC
};

// Faults of the slave's answers, applied to every answer while set.
struct TModbusSlaveFaults
{
    bool Silent = false;             // no answer at all
    int LateMs = 0;                  // the answer starts this long after the request
    int Pieces = 1;                  // the answer goes out in this many packets...
    int PieceGapMs = 5;              // ...this far apart
    QByteArray LeadingGarbage;       // bytes sent before the answer
    bool WrongTransactionId = false; // TCP: the request's identifier + 1
    bool BadCrc = false;             // the RTU CRC or the TCP-with-CRC field is off
    bool CrcInProtocolId = false;    // a plain TCP answer carries its CRC as well
    // Instead of the answer: a frame head that announces more than follows,
    // then this many filler bytes.
    int EndlessBytes = 0;
    // Faults of the next function-69 answers only, counted down as they go:
    // the request is still carried out, then its answer is lost, or it goes
    // out with a bad CRC (RTU, TCP with CRC) or, in plain TCP, a changed last
    // byte of the QV datagram it carries.
    int DropTunnelAnswers = 0;
    int CorruptTunnelAnswers = 0;
};

// The controller as a Modbus slave for tests of the master: a
// TModbusSlaveDevice behind TCP on loopback (port 0) or one end of a serial
// line (a pty), with fault knobs on its answers. It echoes the unit
// identifier of each request. Lives on the thread that created it (or was
// moved to); tests that drive the master on the same thread let its waits
// run the slave.
class TModbusTestSlave final : public QObject
{
public:
    // The silence that ends an RTU frame.
    static constexpr int kRtuGapMs = 10;

    explicit TModbusTestSlave(TModbusSlaveFraming framing, QObject* parent = nullptr);
    ~TModbusTestSlave() override;

    TModbusSlaveDevice Device;
    TModbusSlaveFaults Faults;
    // Every request frame taken, whole, and its PDU, while KeepRequests is
    // set (a benchmark's thousands of requests are not kept).
    bool KeepRequests = true;
    QList<QByteArray> RequestFrames;
    QList<QByteArray> RequestPdus;
    // Frames dropped for a failed CRC.
    int RejectedFrames = 0;
    // The controller's tunnel: while the handler is set, a request line
    // ("<tunnel-stream ... />") that comes instead of a frame is kept, and
    // when its crc holds the handler's answer line goes back as it is
    // (nullopt: no answer).
    std::function<std::optional<QByteArray>(const QByteArray& line)> TunnelLineHandler;
    QList<QByteArray> TunnelLines;

    // A tunnel line of the attributes in their order with its crc: the
    // CRC-16/MODBUS of the line with "IGNR" for the crc, in upper-case hex.
    static QByteArray TunnelLine(const QList<std::pair<QByteArray, QByteArray>>& attributes);
    static bool TunnelLineCrcHolds(const QByteArray& line);

    // Listens on 127.0.0.1, port 0; the port is Port().
    bool ListenTcp();
    quint16 Port() const { return m_server.serverPort(); }
    // Serves the serial device (one end of a pty pair).
    bool OpenSerial(const QString& devicePath);

private:
    struct TConnection;

    void onConnection();
    void onTcpBytes(TConnection& connection);
    void onSerialBytes();
    void onRtuGap();
    void handleTcpFrame(QIODevice& device, const QByteArray& frame);
    void handleRtuFrame(const QByteArray& frame);
    bool isTunnelLine(const QByteArray& bytes) const;
    void handleTunnelLine(QIODevice& device, const QByteArray& line);
    void keep(const QByteArray& frame, const QByteArray& pdu);
    enum class TAnswerFault { None, Drop, Corrupt };
    TAnswerFault takeTunnelFault(const QByteArray& pdu);
    void send(QIODevice& device, const QByteArray& answer);

    TModbusSlaveFraming m_framing;
    QTcpServer m_server;
    std::vector<std::unique_ptr<TConnection>> m_connections;
    QSerialPort m_serial;
    QByteArray m_rtuBytes;
    QTimer m_rtuGap;
};

// CRC-16/MODBUS as the standard computes it (initial 0xFFFF, reflected
// polynomial 0xA001).
quint16 ModbusSlaveCrc(const QByteArray& bytes);
