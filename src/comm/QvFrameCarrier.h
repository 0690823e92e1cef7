#pragma once

#include <QByteArray>
#include <QtGlobal>

// Statuses of one carried exchange. They are the Modbus master's statuses of a
// function-69 exchange, so that the master can carry QV frames as it is.
namespace TunnelStatus {
constexpr quint8 Ok = 0;
constexpr quint8 NoAnswer = 1;        // nothing came, or the answer was broken or late
constexpr quint8 ExceptionAnswer = 2; // the controller answered with another exception
constexpr quint8 UserAbort = 3;
constexpr quint8 LoginFailed = 4;
constexpr quint8 AccessDenied = 5;    // the current user may not do it
constexpr quint8 WriteProtected = 6;  // the controller's hardware write protection is on
} // namespace TunnelStatus

// What carries a QV datagram to the controller and brings back its answer: one
// call, one exchange. The QV binding depends on nothing else of the link, so
// it runs behind the Modbus master in the program and behind a test peer in
// the tests.
class IQvFrameCarrier
{
public:
    virtual ~IQvFrameCarrier() = default;

    // Sends frame as one tunnel request and waits for the answer in a local
    // event loop. On return frame holds the answer's bytes (empty when none
    // came). expectedLength: the answer's length when it is known, else 0.
    // A TunnelStatus value; only Ok means that frame holds an answer.
    virtual quint8 Tunnel(QByteArray& frame, int expectedLength) = 0;
};
