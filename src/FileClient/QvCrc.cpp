#include "QvCrc.h"

#include <zlib.h>

#include <array>

namespace qv {

namespace {

constexpr std::array<uint16_t, 256> MakeCrc16ArcTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        uint16_t crc = static_cast<uint16_t>(n);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        table[n] = crc;
    }
    return table;
}

// Built by the compiler, so several library objects on several threads share
// it without any start-up race.
constexpr std::array<uint16_t, 256> kCrc16ArcTable = MakeCrc16ArcTable();

} // namespace

uint16_t Crc16Arc(const void* data, std::size_t size, uint16_t crc) noexcept
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        crc = static_cast<uint16_t>(kCrc16ArcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8));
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
