#pragma once

#include <cstddef>
#include <streambuf>

namespace qv {

// An input stream buffer over a byte range it does not own, with a cursor
// that can be rewound and a range that can be replaced, so that one reader
// serves every frame and every chunk. No output, no positioning.
class char_array_buffer : public std::streambuf
{
public:
    char_array_buffer(const char* first, const char* end);
    char_array_buffer(const char* data, std::size_t size);
    explicit char_array_buffer(const char* text);
    ~char_array_buffer() override = default;

    void Rewind();
    void Reset(const char* first, const char* end);
    void Reset(const char* data, std::size_t size);

private:
    int_type underflow() override;
    int_type uflow() override;
    int_type pbackfail(int_type ch) override;
    std::streamsize showmanyc() override;
    // Block reads copy the whole run at once instead of byte by byte.
    std::streamsize xsgetn(char_type* s, std::streamsize count) override;

    const char* begin_;
    const char* end_;
    const char* current_;
};

} // namespace qv
