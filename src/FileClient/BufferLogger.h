#pragma once

#include <log4cplus/logger.h>

#include <cstddef>

// A hex dump of a byte range into a logger: one DEBUG line per run of up to
// 16 bytes, "<address>: 41 0A C8 | A..", nothing for an empty range.
class BufferLogger
{
public:
    BufferLogger(const void* data, std::size_t size);
    virtual ~BufferLogger() = default;

    void operator()(const log4cplus::Logger& logger) const;

private:
    const unsigned char* data_;
    std::size_t size_;
};
