#include "BufferLogger.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::size_t kBytesPerLine = 16;

// Control characters, and bytes above 0x7F (negative as signed char), would
// garble the log line; they show as a full stop.
char Printable(unsigned char byte)
{
    return static_cast<signed char>(byte) <= 15 ? '.' : static_cast<char>(byte);
}

} // namespace

BufferLogger::BufferLogger(const void* data, std::size_t size)
    : data_(static_cast<const unsigned char*>(data)), size_(size)
{
}

void BufferLogger::operator()(const log4cplus::Logger& logger) const
{
    if (!logger.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL))
        return;
    for (std::size_t offset = 0; offset < size_; offset += kBytesPerLine) {
        const unsigned char* run = data_ + offset;
        const std::size_t count = std::min(kBytesPerLine, size_ - offset);
        // An address, 16 hex pairs and 16 characters take under 100 characters.
        char line[1000];
        int used = std::snprintf(line, sizeof line, "%p: ", static_cast<const void*>(run));
        for (std::size_t i = 0; i < count; ++i)
            used += std::snprintf(line + used, sizeof line - used, "%02X ", run[i]);
        used += std::snprintf(line + used, sizeof line - used, "| ");
        for (std::size_t i = 0; i < count; ++i)
            line[used++] = Printable(run[i]);
        line[used] = '\0';
        LOG4CPLUS_DEBUG(logger, line);
    }
}
