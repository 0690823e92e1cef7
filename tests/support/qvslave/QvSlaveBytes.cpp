/*
 * Writes and reads the integers, byte runs and texts of the QV wire and computes its two
 * checksums. Fields are built and read with shifts, so the host's byte order does not matter.
 * TQvReader checks the remaining length before it takes a field, whereas QvGetU16 and QvGetU32
 * leave that to the caller. The CRC-16 runs on tables computed at compile time; the CRC-32 comes
 * from zlib.
 */
#include "QvSlaveBytes.h"

#include <zlib.h>

#include <array>
#include <cstring>

namespace {

template <class T>
void putLittleEndian(TQvBytes& out, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i, value = T(value >> 8))
        out.push_back(uint8_t(value & 0xFF));
}

template <class T>
T getLittleEndian(const uint8_t* at)
{
    T value = 0;
    for (size_t i = sizeof(T); i-- > 0;)
        value = T((value << 8) | at[i]);
    return value;
}

// Slicing by eight: table k is the effect of a byte followed by k zero bytes,
// so eight bytes take eight independent look-ups, not a chain of eight. The
// values are those of the byte-wise table (table 0).
using TCrc16Tables = std::array<std::array<uint16_t, 256>, 8>;

// Table 0 runs each byte value through eight shifts; 1 gives 0xC0C1. Each later table passes the
// previous one's entry through one more zero byte, so they must be filled in order.
constexpr TCrc16Tables makeCrc16ArcTables()
{
    TCrc16Tables tables {};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = uint16_t(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
        tables[0][i] = crc;
    }
    for (size_t k = 1; k < tables.size(); ++k)
        for (unsigned i = 0; i < 256; ++i)
            tables[k][i] = uint16_t((tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF]);
    return tables;
}

constexpr TCrc16Tables kCrc16ArcTables = makeCrc16ArcTables();

} // namespace

void QvPutU8(TQvBytes& out, uint8_t value) { out.push_back(value); }
void QvPutU16(TQvBytes& out, uint16_t value) { putLittleEndian(out, value); }
void QvPutU32(TQvBytes& out, uint32_t value) { putLittleEndian(out, value); }
void QvPutU64(TQvBytes& out, uint64_t value) { putLittleEndian(out, value); }

void QvPutBytes(TQvBytes& out, std::span<const uint8_t> bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void QvPutString(TQvBytes& out, const std::string& text)
{
    // The body is cut to the wrapped length so that field and bytes agree: a text of 65,537 bytes
    // goes out as length 1 and one byte.
    const auto length = uint16_t(text.size() & 0xFFFF);
    QvPutU16(out, length);
    out.insert(out.end(), text.begin(), text.begin() + length);
    out.push_back(0);
}

void QvSetU16(TQvBytes& out, size_t position, uint16_t value)
{
    out[position] = uint8_t(value & 0xFF);
    out[position + 1] = uint8_t(value >> 8);
}

void QvSetU32(TQvBytes& out, size_t position, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i, value >>= 8)
        out[position + i] = uint8_t(value & 0xFF);
}

uint16_t QvGetU16(const uint8_t* at) { return getLittleEndian<uint16_t>(at); }
uint32_t QvGetU32(const uint8_t* at) { return getLittleEndian<uint32_t>(at); }

template <class T>
bool TQvReader::takeInteger(T& value)
{
    if (Remaining() < sizeof(T))
        return false;
    value = getLittleEndian<T>(m_bytes.data() + m_position);
    m_position += sizeof(T);
    return true;
}

bool TQvReader::U8(uint8_t& value) { return takeInteger(value); }
bool TQvReader::U16(uint16_t& value) { return takeInteger(value); }
bool TQvReader::U32(uint32_t& value) { return takeInteger(value); }
bool TQvReader::U64(uint64_t& value) { return takeInteger(value); }

bool TQvReader::Bytes(size_t count, std::span<const uint8_t>& bytes)
{
    if (Remaining() < count)
        return false;
    bytes = m_bytes.subspan(m_position, count);
    m_position += count;
    return true;
}

bool TQvReader::String(std::string& text)
{
    const size_t start = m_position;
    uint16_t length = 0;
    std::span<const uint8_t> body;
    uint8_t terminator = 1;
    // Each step that succeeds moves the cursor, so a later failure must go back to start: with 03
    // 00 61 62 the length 3 is taken, the body is a byte short, and the position returns to the
    // length field. The empty check keeps a possibly null pointer from memchr.
    if (!U16(length) || !Bytes(length, body) || !U8(terminator) || terminator != 0
        || (!body.empty() && std::memchr(body.data(), 0, body.size()) != nullptr)) {
        m_position = start;
        return false;
    }
    text.assign(body.begin(), body.end());
    return true;
}

uint16_t QvCrc16Arc(std::span<const uint8_t> bytes, uint16_t crc)
{
    const auto& t = kCrc16ArcTables;
    const uint8_t* p = bytes.data();
    size_t size = bytes.size();
    for (; size >= 8; p += 8, size -= 8) {
        // The 16 bits of the running CRC fall entirely on the first two bytes; the other six are
        // looked up alone. Byte 0 has seven bytes after it, hence table 7.
        const unsigned first = crc ^ (p[0] | p[1] << 8);
        crc = uint16_t(t[7][first & 0xFF] ^ t[6][first >> 8] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]]
                       ^ t[1][p[6]] ^ t[0][p[7]]);
    }
    // Takes the bytes left over: 20 bytes make two rounds of eight and four single steps.
    for (; size > 0; ++p, --size)
        crc = uint16_t(t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8));
    return crc;
}

uint32_t QvCrc32(std::span<const uint8_t> bytes, uint32_t crc)
{
    // zlib answers 0 for a null buffer whatever the running value, and an
    // empty span may have one.
    if (bytes.empty())
        return crc;
    return uint32_t(crc32_z(uLong(crc), bytes.data(), bytes.size()));
}
