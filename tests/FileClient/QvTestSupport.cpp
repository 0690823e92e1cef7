/*
 * Gives the tests their own view of the wire format and checksums, so that the library is not
 * checked against itself. Datagram and Frame turn fields into little-endian bytes and take their
 * checksums from the bitwise reference functions; Frame::Decode goes the opposite way. Other
 * helpers build answer options, compress, cut and inflate data. A global environment supplies the
 * working folder, which must be set up before WorkFolder or PythonInflate is used, and LogCapture
 * listens on the root logger.
 */
#include "QvTestSupport.h"

#include "LogConfiguration.h"

#include <gtest/gtest.h>
#include <log4cplus/spi/loggingevent.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace qvtest {

namespace {

// Runs every test of the process in its own temporary folder with logger/,
// so the library's log lands there, and removes the folder at the end.
class WorkFolderEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "qvtest-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        folder_ = pattern;
        std::filesystem::create_directory(folder_ / "logger");
        std::filesystem::current_path(folder_);
        // Comes last, when logger/ exists and the new folder is current, because the log's
        // location is relative to it.
        qv::LogConfiguration configuration;
    }

    void TearDown() override
    {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::filesystem::path folder_;

private:
    std::filesystem::path previous_;
};

// GoogleTest owns the environment; this pointer only lets WorkFolder read the path, which is empty
// before SetUp.
WorkFolderEnvironment* const environment =
    static_cast<WorkFolderEnvironment*>(::testing::AddGlobalTestEnvironment(new WorkFolderEnvironment));

class CaptureAppender : public log4cplus::Appender
{
public:
    // log4cplus needs this call in the most derived destructor, because it closes the appender
    // through the virtual close() while the derived part still exists.
    ~CaptureAppender() override { destructorImpl(); }
    void close() override {}
    std::vector<LogCapture::Event> events;

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        events.push_back({event.getLogLevel(), event.getMessage()});
    }
};

} // namespace

Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::filesystem::path WorkFolder()
{
    return environment->folder_;
}

uint16_t ReferenceCrc16Arc(const Bytes& bytes)
{
    uint16_t crc = 0;
    for (uint8_t b : bytes) {
        crc ^= b;
        // Works from the low bit up: a set bit shifted out applies the polynomial. The value
        // starts at 0 and is not inverted at the end, unlike the CRC-32 below.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

uint32_t ReferenceCrc32(const Bytes& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

Bytes Datagram::Encode() const
{
    Bytes out(12 + data.size(), 0);
    // Low byte first: put(6, 300, 2) stores 0x2C at offset 6 and 0x01 at offset 7.
    auto put = [&out](std::size_t at, uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            out[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    put(0, session, 2);
    put(2, sequence, 4);
    put(6, data.size(), 2);
    out[10] = flags;
    // The version sits above the three low bits, so version 2 is stored as 0x10.
    out[11] = static_cast<uint8_t>(version << 3);
    std::copy(data.begin(), data.end(), out.begin() + 12);
    // Must come last: the CRC covers header and data with its own two bytes still zero, so a
    // receiver has to clear them before recomputing it.
    put(8, ReferenceCrc16Arc(out), 2);
    return out;
}

namespace {

void PutLe(Bytes& out, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t GetLe(const Bytes& in, std::size_t at, int width)
{
    // The check comes before the read, so a truncated frame raises an error and no byte past the
    // end is touched.
    if (at + width > in.size())
        throw std::runtime_error("frame ends inside a field");
    uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= static_cast<uint64_t>(in[at + i]) << (8 * i);
    return value;
}

} // namespace

Bytes Frame::Encode() const
{
    Bytes out{type, compression};
    PutLe(out, options.size(), 4);
    out.insert(out.end(), options.begin(), options.end());
    if (data_section) {
        for (const Bytes& chunk : chunks) {
            PutLe(out, chunk.size(), 2);
            out.insert(out.end(), chunk.begin(), chunk.end());
        }
        // A zero length ends the data section. An empty chunk in the list would therefore look
        // like the end to a reader.
        PutLe(out, 0, 2);
    }
    // Taken before the suffix is appended, so it covers the header, options and chunks with their
    // terminator, but not data_length. Two option bytes and one 3-byte chunk give 8 + 5 + 2 = 15
    // covered bytes and a 27-byte frame.
    const uint32_t frame_crc = crc ? *crc : ReferenceCrc32(out);
    PutLe(out, data_length, 8);
    PutLe(out, frame_crc, 4);
    return out;
}

// The bytes don't say whether a data section follows the options, so the caller must know it from
// the context.
Frame Frame::Decode(const Bytes& bytes, bool data_section, bool* crc_ok)
{
    Frame frame;
    frame.type = static_cast<uint8_t>(GetLe(bytes, 0, 1));
    frame.compression = static_cast<uint8_t>(GetLe(bytes, 1, 1));
    const std::size_t options_length = GetLe(bytes, 2, 4);
    std::size_t at = 6;
    if (at + options_length > bytes.size())
        throw std::runtime_error("frame ends inside its options");
    frame.options.assign(bytes.begin() + at, bytes.begin() + at + options_length);
    at += options_length;
    frame.data_section = data_section;
    if (data_section) {
        for (;;) {
            const std::size_t length = GetLe(bytes, at, 2);
            at += 2;
            if (length == 0)
                break;
            if (at + length > bytes.size())
                throw std::runtime_error("frame ends inside a chunk");
            frame.chunks.emplace_back(bytes.begin() + at, bytes.begin() + at + length);
            at += length;
        }
    }
    frame.data_length = GetLe(bytes, at, 8);
    // Keeps the CRC as found, right or wrong, so encoding the decoded frame again gives the same
    // bytes.
    frame.crc = static_cast<uint32_t>(GetLe(bytes, at + 8, 4));
    // The suffix is 8 + 4 bytes and must end the input exactly.
    if (at + 12 != bytes.size())
        throw std::runtime_error("bytes after the suffix");
    if (crc_ok)
        *crc_ok = *frame.crc == ReferenceCrc32(Bytes(bytes.begin(), bytes.begin() + at));
    return frame;
}

Bytes Frame::JoinedChunks() const
{
    Bytes joined;
    for (const Bytes& chunk : chunks)
        joined.insert(joined.end(), chunk.begin(), chunk.end());
    return joined;
}

Bytes StatusOptions(uint32_t status, const std::string& message)
{
    Bytes out;
    PutLe(out, status, 4);
    // The length leaves out the closing zero byte: "ok" is stored as 2, 0, 'o', 'k', 0.
    PutLe(out, message.size(), 2);
    out.insert(out.end(), message.begin(), message.end());
    out.push_back(0);
    return out;
}

Bytes ZlibCompress(const Bytes& bytes)
{
    // compressBound gives the worst case; compress2 then sets size to the bytes really written,
    // and the buffer is cut to that.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

std::vector<Bytes> Cut(const Bytes& bytes, std::size_t size)
{
    std::vector<Bytes> pieces;
    // Ten bytes cut by 4 give pieces of 4, 4 and 2, and empty input gives none. The size must not
    // be 0, or the loop would not advance.
    for (std::size_t at = 0; at < bytes.size(); at += size)
        pieces.emplace_back(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + size));
    return pieces;
}

Bytes PythonInflate(const Bytes& packed)
{
    // The file names are fixed, so each call overwrites the files of the one before.
    const std::filesystem::path in = WorkFolder() / "python-inflate.in";
    const std::filesystem::path out = WorkFolder() / "python-inflate.out";
    WriteFile(in, packed);
    const std::string command = "/usr/bin/python3 -c 'import sys, zlib; "
                                "open(sys.argv[2], \"wb\").write(zlib.decompress(open(sys.argv[1], \"rb\").read()))' "
                                + in.string() + " " + out.string();
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("python could not inflate the stream");
    return ReadFile(out);
}

LogCapture::LogCapture() : appender_(new CaptureAppender)
{
    log4cplus::Logger::getRoot().addAppender(appender_);
}

LogCapture::~LogCapture()
{
    // Detaches the appender so that later events no longer reach it; the events end with this
    // object, so references from events() must not outlive it.
    log4cplus::Logger::getRoot().removeAppender(appender_);
}

const std::vector<LogCapture::Event>& LogCapture::events() const
{
    // The cast holds because the constructor puts a CaptureAppender here and nothing replaces it.
    return static_cast<CaptureAppender&>(*appender_).events;
}

bool LogCapture::Contains(int level, const std::string& message) const
{
    return std::any_of(events().begin(), events().end(),
                       [&](const Event& e) { return e.level == level && e.message == message; });
}

} // namespace qvtest
