#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// CRC-16/ARC of the QV datagram: polynomial 0x8005 reflected, initial value 0,
// no final XOR ("123456789" gives 0xBB3D). Pass the previous result as crc to
// continue over a second range. This is the datagram's own check, unrelated
// to the Modbus CRC of the program.
uint16_t Crc16Arc(const void* data, std::size_t size, uint16_t crc = 0) noexcept;

// The running CRC-32 of a QV stream frame (zlib's CRC-32: "123456789" gives
// 0xCBF43926). The running register starts at kCrc32Start, each range of
// frame bytes goes through Crc32Update, and the frame's CRC is the register
// XOR kCrc32Start.
inline constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;
uint32_t Crc32Update(uint32_t running, const void* data, std::size_t size) noexcept;

} // namespace qv
