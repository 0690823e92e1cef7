/*
 * Compresses and expands byte ranges through zlib, one stream per object. A constructor sets up
 * the zlib state and a destructor frees it. Each Filter call points the stream at the caller's
 * ranges, runs zlib once and reports how far it got by moving the caller's pointers. Result codes
 * go through Check, which turns failures into exceptions.
 */
#include "Compression.h"

#include <zlib.h>

#include <new>

namespace qv::compression {

namespace {

// zlib keeps a pointer back to its stream record, so the record stays where it
// was made: on the heap, owned by the wrapper.
std::unique_ptr<z_stream> NewStream()
{
    auto stream = std::make_unique<z_stream>();
    stream->zalloc = Z_NULL;
    stream->zfree = Z_NULL;
    stream->opaque = Z_NULL;
    return stream;
}

void SetRanges(z_stream& stream, const uint8_t* in_first, const uint8_t* in_end, uint8_t* out_first,
               uint8_t* out_end)
{
    // zlib's counters are 32-bit; the library's ranges are at most 65,535 bytes.
    stream.next_in = const_cast<Bytef*>(in_first);
    stream.avail_in = static_cast<uInt>(in_end - in_first);
    stream.next_out = out_first;
    stream.avail_out = static_cast<uInt>(out_end - out_first);
}

} // namespace

void Check(int code)
{
    if (code == Z_OK || code == Z_STREAM_END)
        return;
    if (code == Z_MEM_ERROR)
        throw std::bad_alloc();
    throw zlib_error(code);
}

Deflater::Deflater(const ZlibParams& params) : stream_(NewStream())
{
    // zlib takes negative window bits as raw deflate, so 15 with no_header set becomes -15 and no
    // zlib header or trailer is written.
    Check(deflateInit2(stream_.get(), params.level, params.method,
                       params.no_header ? -params.window_bits : params.window_bits, params.memory_level,
                       params.strategy));
}

Deflater::~Deflater()
{
    deflateEnd(stream_.get());
}

bool Deflater::Filter(const uint8_t*& in_first, const uint8_t* in_end, uint8_t*& out_first, uint8_t* out_end,
                      bool finish)
{
    SetRanges(*stream_, in_first, in_end, out_first, out_end);
    const int result = deflate(stream_.get(), finish ? Z_FINISH : Z_NO_FLUSH);
    // The pointers move before Check, so the caller sees the progress even when Check throws.
    in_first = stream_->next_in;
    out_first = stream_->next_out;
    // Unlike Inflater::Filter, a call that can make no progress (Z_BUF_ERROR) raises zlib_error
    // here.
    Check(result);
    return result != Z_STREAM_END;
}

uint64_t Deflater::total_in() const
{
    return stream_->total_in;
}

uint64_t Deflater::total_out() const
{
    return stream_->total_out;
}

Inflater::Inflater(int window_bits) : stream_(NewStream())
{
    // inflateInit2 reads next_in and avail_in, so both must be set before it.
    stream_->next_in = Z_NULL;
    stream_->avail_in = 0;
    Check(inflateInit2(stream_.get(), window_bits));
}

Inflater::~Inflater()
{
    inflateEnd(stream_.get());
}

bool Inflater::Filter(const uint8_t*& in_first, const uint8_t* in_end, uint8_t*& out_first, uint8_t* out_end)
{
    SetRanges(*stream_, in_first, in_end, out_first, out_end);
    const int result = inflate(stream_.get(), Z_SYNC_FLUSH);
    in_first = stream_->next_in;
    out_first = stream_->next_out;
    if (result == Z_BUF_ERROR)
        return true;
    Check(result);
    // Never cleared again: one Inflater reads one stream.
    if (result == Z_STREAM_END)
        stream_end_ = true;
    return !stream_end_;
}

uint64_t Inflater::total_in() const
{
    return stream_->total_in;
}

uint64_t Inflater::total_out() const
{
    return stream_->total_out;
}

} // namespace qv::compression
