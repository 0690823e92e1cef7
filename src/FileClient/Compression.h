#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>

struct z_stream_s;

namespace qv::compression {

struct ZlibParams
{
    int level = -1; // zlib's default level
    int method = 8; // deflate
    int window_bits = 15;
    int memory_level = 8;
    int strategy = 0; // default
    bool no_header = false; // raw deflate, without the zlib header and trailer
};

class zlib_error : public std::runtime_error
{
public:
    explicit zlib_error(int code) : std::runtime_error("zlib error"), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

// Z_OK and Z_STREAM_END pass; Z_MEM_ERROR raises std::bad_alloc; any other
// code raises zlib_error with that code.
void Check(int code);

// The Filter calls take the input and output ranges by their first and end
// pointers and move both first pointers to where zlib stopped.
class Deflater
{
public:
    explicit Deflater(const ZlibParams& params);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Compresses, finishing the stream when finish is set; true while the
    // compressed stream has not ended.
    bool Filter(const uint8_t*& in_first, const uint8_t* in_end, uint8_t*& out_first, uint8_t* out_end,
                bool finish);

    uint64_t total_in() const;
    uint64_t total_out() const;

private:
    std::unique_ptr<z_stream_s> stream_;
};

class Inflater
{
public:
    explicit Inflater(int window_bits);
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates with Z_SYNC_FLUSH; true while the stream has not ended. A call
    // that can make no progress (zlib's Z_BUF_ERROR: no input left and
    // nothing held back) moves neither pointer and is not an error, so a
    // caller can drain the output until the pointers stop moving.
    bool Filter(const uint8_t*& in_first, const uint8_t* in_end, uint8_t*& out_first, uint8_t* out_end);

    bool stream_end() const { return stream_end_; }
    uint64_t total_in() const;
    uint64_t total_out() const;

private:
    std::unique_ptr<z_stream_s> stream_;
    bool stream_end_ = false;
};

} // namespace qv::compression
