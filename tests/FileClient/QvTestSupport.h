#pragma once

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qvtest {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& text);
// Bytes of a fixed pattern that deflate cannot shrink.
Bytes IncompressibleBytes(std::size_t size, uint32_t seed = 1);

// The library's working folder of this test process: every test runs in a
// fresh temporary folder holding logger/, where the library's log goes.
std::filesystem::path WorkFolder();

// Bit by bit from the algorithms' definitions, independent of the library's
// tables and of zlib.
uint16_t ReferenceCrc16Arc(const Bytes& bytes);
uint32_t ReferenceCrc32(const Bytes& bytes);

// A datagram from its fields, built here from the wire format.
struct Datagram
{
    uint16_t session = 0;
    uint32_t sequence = 0;
    uint8_t flags = 0;
    uint8_t version = 2;
    Bytes data;

    Bytes Encode() const;
};

// Collects the library's log events while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Event
    {
        int level;
        std::string message;
    };
    const std::vector<Event>& events() const;
    bool Contains(int level, const std::string& message) const;

private:
    log4cplus::SharedAppenderPtr appender_;
};

} // namespace qvtest
