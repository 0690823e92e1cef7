#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Byte-level routines of the QV wire as the controller sees it: every
// multi-byte field is little-endian, and a text ("options string") is its
// length as a u16, its bytes and one zero byte that the length does not count.

using TQvBytes = std::vector<uint8_t>;

void QvPutU8(TQvBytes& out, uint8_t value);
void QvPutU16(TQvBytes& out, uint16_t value);
void QvPutU32(TQvBytes& out, uint32_t value);
void QvPutU64(TQvBytes& out, uint64_t value);
void QvPutBytes(TQvBytes& out, std::span<const uint8_t> bytes);
// The length field holds the low 16 bits of the text's byte length, as the
// master writes it.
void QvPutString(TQvBytes& out, const std::string& text);

// Overwrites a field in place; the caller guarantees position + width fits.
void QvSetU16(TQvBytes& out, size_t position, uint16_t value);
void QvSetU32(TQvBytes& out, size_t position, uint32_t value);
uint16_t QvGetU16(const uint8_t* at);
uint32_t QvGetU32(const uint8_t* at);

// A bounded cursor over bytes received from the master. Every reader either
// takes the whole field and advances, or returns false and stays put: nothing
// is ever read past the end.
class TQvReader
{
public:
    explicit TQvReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    bool U8(uint8_t& value);
    bool U16(uint16_t& value);
    bool U32(uint32_t& value);
    bool U64(uint64_t& value);
    bool Bytes(size_t count, std::span<const uint8_t>& bytes);
    // Also false when the terminating byte is not zero or the text holds a
    // zero byte: a path with an embedded NUL would name another file.
    bool String(std::string& text);

    size_t Remaining() const { return m_bytes.size() - m_position; }
    bool AtEnd() const { return Remaining() == 0; }

private:
    template <class T>
    bool takeInteger(T& value);

    std::span<const uint8_t> m_bytes;
    size_t m_position = 0;
};

// CRC-16/ARC of the datagram header (reflected 0x8005, initial 0, no final
// XOR; 0xBB3D for "123456789"), continued from crc.
uint16_t QvCrc16Arc(std::span<const uint8_t> bytes, uint16_t crc = 0);
// CRC-32/ISO-HDLC of the stream frame, zlib's crc32 (0xCBF43926 for
// "123456789"), continued from crc (0 to start).
uint32_t QvCrc32(std::span<const uint8_t> bytes, uint32_t crc = 0);
