/*
 * Compares the library's CRC functions with published check values and with slow bitwise versions,
 * for input given whole or in two pieces; CRC-32 runs on the raw value, hence the closing xor with
 * kCrc32Start.
 */
#include "QvCrc.h"

#include "QvTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(QvCrc, StandardCheckValues)
{
    const char digits[] = "123456789";
    EXPECT_EQ(qv::Crc16Arc(digits, 9), 0xBB3D);
    EXPECT_EQ(qv::Crc32Update(qv::kCrc32Start, digits, 9) ^ qv::kCrc32Start, 0xCBF43926u);
}

TEST(QvCrc, TableResultsMatchTheBitwiseDefinitionInAnyPieces)
{
    const qvtest::Bytes data = qvtest::IncompressibleBytes(70001, 3);
    // Cut 0 makes the first piece empty and 70000 leaves a single byte for the second.
    const std::size_t cuts[] = {0, 1, 7, 4096, 65535, 70000};
    for (std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        const uint16_t crc16 = qv::Crc16Arc(data.data() + cut, data.size() - cut, qv::Crc16Arc(data.data(), cut));
        EXPECT_EQ(crc16, qvtest::ReferenceCrc16Arc(data));
        uint32_t running = qv::Crc32Update(qv::kCrc32Start, data.data(), cut);
        running = qv::Crc32Update(running, data.data() + cut, data.size() - cut);
        EXPECT_EQ(running ^ qv::kCrc32Start, qvtest::ReferenceCrc32(data));
    }
}

TEST(QvCrc, EmptyRangeLeavesTheRunningValue)
{
    EXPECT_EQ(qv::Crc32Update(0x12345678u, nullptr, 0), 0x12345678u);
    EXPECT_EQ(qv::Crc16Arc(nullptr, 0, 0xBEEF), 0xBEEF);
}

} // namespace
