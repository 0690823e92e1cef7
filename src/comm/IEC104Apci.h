#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The APDU of IEC 60870-5-104: the start octet 0x68, the length octet
// (control field and ASDU, at most 253), the four octets of the control field
// in one of three formats, and in I frames the ASDU. Pure functions: the
// connection logic is TIEC104ControllingStation.

constexpr quint8 kApduStart = 0x68;
constexpr int kApduMaxLength = 253;
constexpr int kControlFieldSize = 4;
constexpr int kApciSize = 2 + kControlFieldSize;
constexpr int kIEC104MaxAsduLength = kApduMaxLength - kControlFieldSize; // 249
// Send and receive sequence numbers count modulo 2^15.
constexpr int kSequenceModulo = 32768;

enum class TIEC104FrameFormat : quint8 { Invalid = 0, I = 1, S = 2, U = 3 };
enum class TIEC104UFunction : quint8 { TestFrame = 0, StartDataTransfer = 1, StopDataTransfer = 2 };

// The control field of a frame, as the link reports it with every frame
// received or sent.
struct TIEC104APCIInfo
{
    TIEC104FrameFormat Format = TIEC104FrameFormat::Invalid;
    quint16 SendSequence = 0;    // I: N(S)
    quint16 ReceiveSequence = 0; // I and S: N(R)
    TIEC104UFunction Function = TIEC104UFunction::TestFrame; // U
    bool Confirmation = false;   // U: con, else act
};

enum class TApduParseStatus {
    Incomplete, // the bytes are the beginning of a frame
    Invalid,    // no frame can start here: the stream cannot be resynchronised
    Frame,
};

struct TApduParseResult
{
    TApduParseStatus Status = TApduParseStatus::Incomplete;
    int Size = 0;          // Frame: bytes of the APDU
    TIEC104APCIInfo Apci;  // Frame
    QByteArrayView Asdu;   // Frame, I format: into the parsed bytes
};

// Parses the APDU at the start of bytes. Invalid: a start octet other than
// 0x68, a length below 4 or above 253, an S or U frame longer than its control
// field, an I frame without an ASDU, or a U frame without exactly one
// function bit.
TApduParseResult ParseApdu(QByteArrayView bytes);

QByteArray BuildIFrame(quint16 sendSequence, quint16 receiveSequence, QByteArrayView asdu);
QByteArray BuildSFrame(quint16 receiveSequence);
QByteArray BuildUFrame(TIEC104UFunction function, bool confirmation);
