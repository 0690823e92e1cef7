#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace qv {

// A number written in lower-case hexadecimal, as std::hex writes it.
struct Hex
{
    std::uint64_t value;
};

// A log message built straight into a string, with what a stream would write
// for texts and numbers: lines made for every datagram cost several times as
// much through a string stream and its locale.
class LogText
{
public:
    LogText& operator<<(std::string_view text)
    {
        text_ += text;
        return *this;
    }

    template <class Number, std::enable_if_t<std::is_integral_v<Number> && !std::is_same_v<Number, bool>
                                                 && !std::is_same_v<Number, char>,
                                             int> = 0>
    LogText& operator<<(Number number)
    {
        return Append(number, 10);
    }

    LogText& operator<<(Hex number) { return Append(number.value, 16); }

    const std::string& str() const { return text_; }

private:
    template <class Number>
    LogText& Append(Number number, int base)
    {
        char digits[24];
        const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number, base);
        text_.append(digits, end.ptr);
        return *this;
    }

    std::string text_;
};

} // namespace qv
