/*
 * Turns bytes into IEC 60870-5-104 frames and back, keeping no state between calls. The parser
 * looks at the start octet, then the length, and only once the whole frame is there at the control
 * field, whose two lowest bits choose the format. The builders write the same layout, so a built
 * frame can be parsed back. The ASDU in a parse result is a view and lives only as long as the
 * bytes that were passed in.
 */
#include "IEC104Apci.h"

namespace {

// Format bits of the first control octet: I frames have bit 0 clear, S frames
// 01, U frames 11.
constexpr quint8 kNotIBit = 0x01;
constexpr quint8 kUBits = 0x03;
// U frame functions: act in the lower, con in the upper bit of each pair.
constexpr quint8 kStartDtAct = 0x04;
constexpr quint8 kTestFrAct = 0x40;
constexpr quint8 kStopDtAct = 0x10;

quint8 UActBit(TIEC104UFunction function)
{
    switch (function) {
    case TIEC104UFunction::StartDataTransfer:
        return kStartDtAct;
    case TIEC104UFunction::StopDataTransfer:
        return kStopDtAct;
    case TIEC104UFunction::TestFrame:
        return kTestFrAct;
    }
    return 0;
}

// A sequence number sits in bits 1..15 of two octets.
quint16 ReadSequence(const char* p)
{
    return quint16((quint8(p[0]) >> 1) | (quint8(p[1]) << 7));
}

void AppendSequence(quint16 number, QByteArray& out)
{
    out.append(char((number << 1) & 0xFE));
    out.append(char((number >> 7) & 0xFF));
}

bool DecodeUFunction(quint8 bits, TIEC104APCIInfo& apci)
{
    for (TIEC104UFunction f :
         {TIEC104UFunction::StartDataTransfer, TIEC104UFunction::StopDataTransfer, TIEC104UFunction::TestFrame}) {
        const quint8 act = UActBit(f);
        // Comparing whole values rejects no bit and several bits alike: 0x80 is the confirmation
        // of a test frame, while 0x0C matches nothing.
        if (bits == act || bits == act << 1) {
            apci.Function = f;
            apci.Confirmation = bits != act;
            return true;
        }
    }
    return false;
}

} // namespace

TApduParseResult ParseApdu(QByteArrayView bytes)
{
    TApduParseResult r;
    if (bytes.isEmpty())
        return r;
    // Checked before the size, so a wrong first octet is refused at once instead of waiting for
    // more bytes.
    if (quint8(bytes[0]) != kApduStart) {
        r.Status = TApduParseStatus::Invalid;
        return r;
    }
    if (bytes.size() < 2)
        return r;
    const int length = quint8(bytes[1]);
    if (length < kControlFieldSize || length > kApduMaxLength) {
        r.Status = TApduParseStatus::Invalid;
        return r;
    }
    if (bytes.size() < 2 + length)
        return r;

    const char* control = bytes.data() + 2;
    const quint8 first = quint8(control[0]);
    TIEC104APCIInfo& apci = r.Apci;
    bool valid;
    if (!(first & kNotIBit)) {
        apci.Format = TIEC104FrameFormat::I;
        apci.SendSequence = ReadSequence(control);
        apci.ReceiveSequence = ReadSequence(control + 2);
        valid = length > kControlFieldSize;
        r.Asdu = bytes.sliced(kApciSize, length - kControlFieldSize);
    } else if ((first & kUBits) != kUBits) {
        apci.Format = TIEC104FrameFormat::S;
        apci.ReceiveSequence = ReadSequence(control + 2);
        valid = length == kControlFieldSize;
    } else {
        apci.Format = TIEC104FrameFormat::U;
        valid = length == kControlFieldSize && DecodeUFunction(first & ~kUBits, apci);
    }
    // The branches above may have filled in some fields already, so they are reset and an invalid
    // result carries no half-read control field.
    if (!valid) {
        r.Status = TApduParseStatus::Invalid;
        r.Apci = TIEC104APCIInfo{};
        r.Asdu = {};
        return r;
    }
    r.Status = TApduParseStatus::Frame;
    r.Size = 2 + length;
    return r;
}

QByteArray BuildIFrame(quint16 sendSequence, quint16 receiveSequence, QByteArrayView asdu)
{
    Q_ASSERT(!asdu.isEmpty() && asdu.size() <= kIEC104MaxAsduLength);
    QByteArray out;
    out.reserve(kApciSize + asdu.size());
    out.append(char(kApduStart));
    // The length octet leaves out itself and the start octet: the longest ASDU, 249 octets, gives
    // 253.
    out.append(char(kControlFieldSize + asdu.size()));
    AppendSequence(sendSequence, out);
    AppendSequence(receiveSequence, out);
    out.append(asdu.data(), asdu.size());
    return out;
}

QByteArray BuildSFrame(quint16 receiveSequence)
{
    QByteArray out;
    out.append(char(kApduStart));
    out.append(char(kControlFieldSize));
    out.append(char(kNotIBit));
    out.append(char(0));
    AppendSequence(receiveSequence, out);
    return out;
}

QByteArray BuildUFrame(TIEC104UFunction function, bool confirmation)
{
    const quint8 act = UActBit(function);
    QByteArray out;
    out.append(char(kApduStart));
    out.append(char(kControlFieldSize));
    // STARTDT act goes out as 0x04 | 0x03 = 0x07 and its confirmation as 0x08 | 0x03 = 0x0B.
    out.append(char((confirmation ? act << 1 : act) | kUBits));
    out.append(3, char(0));
    return out;
}
