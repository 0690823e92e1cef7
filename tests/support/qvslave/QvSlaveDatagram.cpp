/*
 * Turns datagrams into bytes and back. Decoding checks length, size field and CRC in that order
 * and leaves judging version, flags, session and sequence to the caller. Encoding writes the
 * header with a zero CRC and then seals it, using the same checksum routine as the decoder.
 */
#include "QvSlaveDatagram.h"

namespace {

constexpr size_t kCrcOffset = 8;
constexpr size_t kFlagsOffset = 10;
constexpr size_t kVersionOffset = 11;
constexpr uint8_t kVersionMask = 0x78;

// Feeds two literal zeros in place of bytes 8-9, so the result does not depend on what they hold
// and received bytes need no copy.
uint16_t datagramCrc(std::span<const uint8_t> bytes)
{
    static constexpr uint8_t kZeroCrc[2] = {0, 0};
    uint16_t crc = QvCrc16Arc(bytes.first(kCrcOffset));
    crc = QvCrc16Arc(kZeroCrc, crc);
    return QvCrc16Arc(bytes.subspan(kCrcOffset + 2), crc);
}

} // namespace

TQvRejection DecodeQvDatagram(std::span<const uint8_t> bytes, TQvDatagram& datagram)
{
    if (bytes.size() < QvHeaderSize)
        return TQvRejection::TooShort;
    if (QvGetU16(bytes.data() + 6) != bytes.size() - QvHeaderSize)
        return TQvRejection::SizeMismatch;
    if (QvGetU16(bytes.data() + kCrcOffset) != datagramCrc(bytes))
        return TQvRejection::BadCrc;
    datagram.session = QvGetU16(bytes.data());
    datagram.sequence = QvGetU32(bytes.data() + 2);
    datagram.flags = bytes[kFlagsOffset];
    datagram.version = uint8_t((bytes[kVersionOffset] & kVersionMask) >> 3);
    datagram.data = bytes.subspan(QvHeaderSize);
    return TQvRejection::None;
}

TQvBytes EncodeQvDatagram(uint16_t session, uint32_t sequence, uint8_t flags, uint8_t version,
                          std::span<const uint8_t> data)
{
    TQvBytes out;
    out.reserve(QvHeaderSize + data.size());
    QvPutU16(out, session);
    QvPutU32(out, sequence);
    QvPutU16(out, uint16_t(data.size()));
    QvPutU16(out, 0);
    QvPutU8(out, flags);
    // Version 2 becomes 0x10; the mask keeps a version above 15 out of bit 7.
    QvPutU8(out, uint8_t((version << 3) & kVersionMask));
    QvPutBytes(out, data);
    SealQvDatagram(out);
    return out;
}

void SealQvDatagram(TQvBytes& datagram)
{
    QvSetU16(datagram, kCrcOffset, datagramCrc(datagram));
}

bool IsQvAckV0(std::span<const uint8_t> bytes)
{
    return bytes.size() == 2 && bytes[0] == 0 && bytes[1] == 0;
}

TQvBytes QvAckV0()
{
    return TQvBytes(2, 0);
}
