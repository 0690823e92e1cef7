#pragma once

#include "Global.h"
#include "ModbusFrame.h"
#include "ModbusReceiveBuffer.h"
#include "QvFrameCarrier.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>

#include <limits>
#include <memory>

class Formatter;
class Source;
class Writer;

// The Modbus master through which the QV link talks to the controller: one
// request at a time over the main window's raw channel (MainFormUI and
// MainFormProtocol), in the framing of the current access protocol, with the
// controller's login and its clock, correction and TS-state registers on top.
// GUI thread only: the wait lets events run, so the channel's arrivals reach
// OnReceive while a request waits.
class TModbusTCPRTU final : public IQvFrameCarrier
{
public:
    // Register numbers of the controller (from 1).
    static constexpr int kClockRegister = 1;
    static constexpr int kSecondClockRegister = 5;
    static constexpr int kTimeCorrectionRegister = 9;
    static constexpr int kTSStateRegister = 11;
    // A clock or correction write waits this much longer for its answer.
    static constexpr double kWriteTimeOutRaise = 3000;
    // Payloads of function 70 never exceed this.
    static constexpr int kLoginPayloadSize = 65;

    TModbusTCPRTU();
    ~TModbusTCPRTU() override;
    TModbusTCPRTU(const TModbusTCPRTU&) = delete;
    TModbusTCPRTU& operator=(const TModbusTCPRTU&) = delete;

    // One request and its answer; true when the answer was accepted. Reads
    // (1-4, 71) put what they got into registers, resized to the quantity
    // asked within the limits; writes take their values from registers (5 and
    // 6 the first one). The expected length is that of a whole answer, 0 when
    // unknown. A user abort raises EVX730AbortUserExcetion.
    bool Transaction(quint8 function, int firstRegister, int expectedLength, QList<quint16>& registers,
                     int quantity);
    // Function 69: sends frame as the request's data and replaces it with the
    // answer's data (empty when nothing usable came). The status of the
    // exchange (TunnelStatus); NoAnswer, nothing sent, without the main
    // window.
    quint8 Tunnel(QByteArray& frame, int expectedLength) override;
    bool Login();
    // 0, -6 when the login fails, -7 when anything after it fails.
    int ChangeAuthParams(const QString& login, const QString& password, const QString& newLogin,
                         const QString& newPassword);
    int ReadClock(TDateTime& dateTime);
    // True writes the clock at register 1, false the second block at 5.
    int WriteClock(bool firstBlock, TDateTime dateTime);
    int ReadTimeCorrection(qint32& delta);
    int WriteTimeCorrection(qint32 delta);
    int ReadTSState(TV730TSState& state);

    // The receive handler installed while a request waits.
    void OnReceive(const TChannelPacket& packet);

    // The status of the last exchange (TunnelStatus).
    quint8 Status() const { return m_status; }
    bool LoggedIn() const { return m_loggedIn; }
    quint16 TransactionCounter() const { return m_counter; }
    // The result code of a failed exchange's status; defaultCode stands for
    // the failures that have no code of their own (-8 reads, -7 writes).
    static int StatusToResult(quint8 status, int defaultCode);

private:
    bool transaction(quint8 function, int firstRegister, int expectedLength, QList<quint16>& registers,
                     int quantity, int repetition);
    bool exchange(quint8 function, int firstRegister, int expectedLength, QList<quint16>& registers, int quantity,
                  int repetition);
    QByteArray requestPdu(quint8 function, quint16 address, const QList<quint16>& registers, int quantity) const;
    bool waitAnswer(int expectedLength, double timeOut);
    void decodeAnswer(quint8 function, const QByteArray& pdu, QList<quint16>& registers, int quantity);
    bool loginExchange(const QByteArray& payload, quint8 expectedAnswer);
    bool readRegisters(int firstRegister, int quantity, int expectedLength, QList<quint16>& registers);
    bool writeRegisters(int firstRegister, const QList<quint16>& values);
    bool isRtu() const;
    void log(quint8 level, const QString& text);

    quint16 m_counter = 0;
    quint8 m_status = TunnelStatus::Ok;
    QDeadlineTimer m_deadline;
    QDeadlineTimer m_frameEnd; // the silence after an RTU frame whose CRC holds
    double m_timeOut = 0;
    TModbusReceiveBuffer m_receive;
    std::unique_ptr<Formatter> m_logFormatter;
    std::unique_ptr<Writer> m_logWriter;
    std::unique_ptr<Source> m_logSource;
    QByteArray m_loginRequest;
    QByteArray m_loginAnswer;
    bool m_loggedIn = false;
    quint8 m_loginInProgress = 0; // 0 none, 1 and 2 the two login exchanges
    quint8 m_unit = 0;
    QByteArray m_tunnelRequest;
    QByteArray m_tunnel; // the answer's data
    bool m_makerCodes = false;
};
