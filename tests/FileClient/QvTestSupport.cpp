#include "QvTestSupport.h"

#include "LogConfiguration.h"

#include <gtest/gtest.h>
#include <log4cplus/spi/loggingevent.h>

#include <algorithm>
#include <random>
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

WorkFolderEnvironment* const environment =
    static_cast<WorkFolderEnvironment*>(::testing::AddGlobalTestEnvironment(new WorkFolderEnvironment));

class CaptureAppender : public log4cplus::Appender
{
public:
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

Bytes IncompressibleBytes(std::size_t size, uint32_t seed)
{
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(generator());
    return bytes;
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
    auto put = [&out](std::size_t at, uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            out[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    put(0, session, 2);
    put(2, sequence, 4);
    put(6, data.size(), 2);
    out[10] = flags;
    out[11] = static_cast<uint8_t>(version << 3);
    std::copy(data.begin(), data.end(), out.begin() + 12);
    put(8, ReferenceCrc16Arc(out), 2);
    return out;
}

LogCapture::LogCapture() : appender_(new CaptureAppender)
{
    log4cplus::Logger::getRoot().addAppender(appender_);
}

LogCapture::~LogCapture()
{
    log4cplus::Logger::getRoot().removeAppender(appender_);
}

const std::vector<LogCapture::Event>& LogCapture::events() const
{
    return static_cast<CaptureAppender&>(*appender_).events;
}

bool LogCapture::Contains(int level, const std::string& message) const
{
    return std::any_of(events().begin(), events().end(),
                       [&](const Event& e) { return e.level == level && e.message == message; });
}

} // namespace qvtest
