#pragma once

#include "QvSlaveBytes.h"

#include <cstdint>
#include <span>

// One QV datagram: a 12-byte header and up to 65,523 data bytes.
//   0-1 session id (u16)      2-5 sequence number (u32): stream bytes before this data
//   6-7 data size (u16)       8-9 CRC-16/ARC of the datagram with these two bytes as 0
//   10  flags                 11  version in bits 3-6 (2 current, 0 old peers)

constexpr size_t QvHeaderSize = 12;
constexpr size_t QvMaxDatagramSize = 65535;

enum TQvFlag : uint8_t {
    QvFlagQuery = 0x01, // set in every datagram of the master; clear in answers
    QvFlagStart = 0x02, // first datagram of a stream
    QvFlagEnd = 0x04,   // last datagram of a stream
    QvFlagNext = 0x08,  // the master asks for the answer datagram at its sequence number
};

// Why the slave kept silent about a datagram.
enum class TQvRejection {
    None,
    TooShort,      // fewer than 12 bytes and not an ACK v0
    SizeMismatch,  // data size field differs from length - 12
    BadCrc,
    BadVersion,    // version neither 0 nor 2
    NotQuery,      // QUERY flag clear: the master never sends that
    WrongSession,
    WrongSequence,
    NoExchange,    // nothing open that this datagram could continue
};

// A decoded datagram; data points into the received bytes.
struct TQvDatagram
{
    uint16_t session = 0;
    uint32_t sequence = 0;
    uint8_t flags = 0;
    uint8_t version = 0;
    std::span<const uint8_t> data;
};

// Checks length, size field and CRC; the version is returned as received.
TQvRejection DecodeQvDatagram(std::span<const uint8_t> bytes, TQvDatagram& datagram);
// data must hold at most 65,523 bytes.
TQvBytes EncodeQvDatagram(uint16_t session, uint32_t sequence, uint8_t flags, uint8_t version,
                          std::span<const uint8_t> data);
// Recomputes bytes 8-9 after a header field was changed in place.
void SealQvDatagram(TQvBytes& datagram);

// The two zero bytes with which a version-0 peer acknowledges a query
// datagram, and with which the master asks such a peer for the next answer.
bool IsQvAckV0(std::span<const uint8_t> bytes);
TQvBytes QvAckV0();
