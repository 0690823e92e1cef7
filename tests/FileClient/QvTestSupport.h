#pragma once

#include "QvTestFiles.h"

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qvtest {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& text);
using qvfiles::IncompressibleBytes;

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

// A stream frame from its elements, built here from the wire format: the
// suffix's CRC-32 is computed unless crc is given.
struct Frame
{
    uint8_t type = 0;
    uint8_t compression = 0;
    Bytes options;
    bool data_section = false;
    std::vector<Bytes> chunks;
    uint64_t data_length = 0;
    std::optional<uint32_t> crc;

    Bytes Encode() const;
    // Splits frame bytes by the layout; the CRC check is left to the caller
    // through crc_ok. Raises std::runtime_error on bytes that do not parse.
    static Frame Decode(const Bytes& bytes, bool data_section, bool* crc_ok = nullptr);
    Bytes JoinedChunks() const;
};

// Answer options: the u32 status and the message as an options string.
Bytes StatusOptions(uint32_t status, const std::string& message = {});
// One zlib stream (RFC 1950) of the bytes, by zlib itself.
Bytes ZlibCompress(const Bytes& bytes);
// The bytes cut into pieces of at most size.
std::vector<Bytes> Cut(const Bytes& bytes, std::size_t size);
// Inflates with the system's Python (an implementation apart from ours).
Bytes PythonInflate(const Bytes& packed);

using qvfiles::ReadFile;
using qvfiles::WriteFile;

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
