/*
 * Serves stream reads straight from the caller's bytes through a cursor of its own. The base
 * class's get area is never set, so reads find it empty and come to the overrides here, which work
 * on current_. The bytes are not copied and must stay alive and unchanged while they are read.
 */
#include "char_array_buffer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace qv {

char_array_buffer::char_array_buffer(const char* first, const char* end)
    : begin_(first), end_(end), current_(first)
{
    assert(first <= end);
}

char_array_buffer::char_array_buffer(const char* data, std::size_t size)
    : char_array_buffer(data, data + size)
{
}

char_array_buffer::char_array_buffer(const char* text)
    : char_array_buffer(text, std::strlen(text))
{
}

void char_array_buffer::Rewind()
{
    current_ = begin_;
}

void char_array_buffer::Reset(const char* first, const char* end)
{
    assert(first <= end);
    begin_ = first;
    end_ = end;
    current_ = first;
}

void char_array_buffer::Reset(const char* data, std::size_t size)
{
    Reset(data, data + size);
}

char_array_buffer::int_type char_array_buffer::underflow()
{
    if (current_ == end_)
        return traits_type::eof();
    // The conversion goes through unsigned char: byte 0xFF gives 255 and is not mistaken for the
    // end, which is -1.
    return traits_type::to_int_type(*current_);
}

char_array_buffer::int_type char_array_buffer::uflow()
{
    if (current_ == end_)
        return traits_type::eof();
    return traits_type::to_int_type(*current_++);
}

// An eof argument means "step back whatever the byte"; a differing character is refused, since the
// range is read-only.
char_array_buffer::int_type char_array_buffer::pbackfail(int_type ch)
{
    if (current_ == begin_
        || (ch != traits_type::eof() && traits_type::to_char_type(ch) != current_[-1]))
        return traits_type::eof();
    return traits_type::to_int_type(*--current_);
}

std::streamsize char_array_buffer::showmanyc()
{
    assert(current_ <= end_);
    return end_ - current_;
}

std::streamsize char_array_buffer::xsgetn(char_type* s, std::streamsize count)
{
    const std::streamsize n = std::min<std::streamsize>(count, end_ - current_);
    // Skips the copy at the end of the range, where the pointer may be null.
    if (n > 0) {
        std::memcpy(s, current_, static_cast<std::size_t>(n));
        current_ += n;
    }
    return n;
}

} // namespace qv
