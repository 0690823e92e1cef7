#include "QvCrc.h"

#include <zlib.h>

#include <array>

namespace qv {

namespace {

// Slicing by eight: table k holds the effect of a byte followed by k zero
// bytes, so eight bytes cost eight independent look-ups instead of a chain of
// eight. Table 0 is the classic byte-wise table; the values are the same.
using Crc16Tables = std::array<std::array<uint16_t, 256>, 8>;

constexpr Crc16Tables MakeCrc16ArcTables()
{
    Crc16Tables tables{};
    for (unsigned n = 0; n < 256; ++n) {
        uint16_t crc = static_cast<uint16_t>(n);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        tables[0][n] = crc;
    }
    for (std::size_t k = 1; k < tables.size(); ++k)
        for (unsigned n = 0; n < 256; ++n)
            tables[k][n] = static_cast<uint16_t>((tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF]);
    return tables;
}

// Built by the compiler, so several library objects on several threads share
// it without any start-up race.
constexpr Crc16Tables kCrc16ArcTables = MakeCrc16ArcTables();

} // namespace

uint16_t Crc16Arc(const void* data, std::size_t size, uint16_t crc) noexcept
{
    const auto& t = kCrc16ArcTables;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (; size >= 8; bytes += 8, size -= 8) {
        const unsigned first = crc ^ (bytes[0] | bytes[1] << 8);
        crc = static_cast<uint16_t>(t[7][first & 0xFF] ^ t[6][first >> 8] ^ t[5][bytes[2]] ^ t[4][bytes[3]]
                                    ^ t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]]);
    }
    for (; size > 0; ++bytes, --size)
        crc = static_cast<uint16_t>(t[0][(crc ^ *bytes) & 0xFF] ^ (crc >> 8));
    return crc;
}

uint32_t Crc32Update(uint32_t running, const void* data, std::size_t size) noexcept
{
    // zlib answers a null range with its initial value, not the value given.
    if (size == 0)
        return running;
    // zlib keeps its value inverted on either side of the call, so the running
    // register of the frame is the complement of zlib's value.
    return ~static_cast<uint32_t>(crc32_z(~running, static_cast<const Bytef*>(data), size));
}

} // namespace qv
