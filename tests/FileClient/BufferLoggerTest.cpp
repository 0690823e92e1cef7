/*
 * Pins the hex dump layout of BufferLogger through the lines it leaves in a captured log: an
 * address, up to sixteen hex bytes and their characters.
 */
#include "BufferLogger.h"

#include "LogConfiguration.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

std::string Address(const void* p)
{
    // The expected address goes through the same "%p" format, since its look differs between C
    // libraries.
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

TEST(BufferLogger, OneDebugLinePerSixteenBytes)
{
    unsigned char bytes[20];
    for (int i = 0; i < 20; ++i)
        bytes[i] = static_cast<unsigned char>('a' + i);
    qvtest::LogCapture log;
    BufferLogger(bytes, sizeof bytes)(qv::LibraryLogger());

    ASSERT_EQ(log.events().size(), 2u);
    EXPECT_EQ(log.events()[0].level, log4cplus::DEBUG_LOG_LEVEL);
    EXPECT_EQ(log.events()[0].message,
              Address(bytes) + ": 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 | abcdefghijklmnop");
    EXPECT_EQ(log.events()[1].message, Address(bytes + 16) + ": 71 72 73 74 | qrst");
}

TEST(BufferLogger, ControlAndHighBytesShowAsFullStops)
{
    const unsigned char bytes[] = {0x41, 0x0A, 0xC8, 0x10, 0x0F, 0x7E};
    qvtest::LogCapture log;
    BufferLogger(bytes, sizeof bytes)(qv::LibraryLogger());
    ASSERT_EQ(log.events().size(), 1u);
    // Byte 0x10 comes through as itself while 0x0F and 0xC8 turn into full stops, so the expected
    // text holds a raw \x10.
    EXPECT_EQ(log.events()[0].message, Address(bytes) + ": 41 0A C8 10 0F 7E | A..\x10.~");
}

TEST(BufferLogger, EmptyRangeWritesNothing)
{
    qvtest::LogCapture log;
    BufferLogger("x", 0)(qv::LibraryLogger());
    EXPECT_TRUE(log.events().empty());
}

} // namespace
