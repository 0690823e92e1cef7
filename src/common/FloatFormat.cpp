#include "FloatFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>

QChar DisplayDecimalSeparator = u',';

namespace {

// Powers of ten that doubles hold exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr double kShortLimit = 1e15; // 10 to the kFloatTextDigits

// The decimal of at most 15 digits that the magnitude is the nearest double
// to, as a whole number over a power of ten, found with no text: most values
// of files are such decimals ("0.5", "1200"). Each candidate is checked by
// dividing back, which both operands being exact rounds correctly. False also
// for some such values.
bool shortDecimal(double magnitude, quint64& whole, int& scale)
{
    if (!(magnitude >= 1e-7 && magnitude < kShortLimit))
        return false;
    for (int k = 0; k < int(std::size(kExactPowers)); ++k) {
        const double scaled = magnitude * kExactPowers[k];
        if (scaled >= kShortLimit)
            return false;
        if (scaled == std::floor(scaled) && scaled / kExactPowers[k] == magnitude) {
            whole = quint64(scaled);
            scale = k;
            return true;
        }
    }
    return false;
}

} // namespace

bool IsShortDecimal(double value)
{
    quint64 whole;
    int scale;
    return shortDecimal(std::fabs(value), whole, scale);
}

char* ScientificDigits(double value, char* text)
{
    // A normal value nearest to a decimal of at most 15 digits lies within
    // half a unit of its last binary place from it, far below half a unit of
    // the fifteenth digit: the decimal is then its rounding. So is the
    // shortest text that reads back as the value when that has no more
    // digits; either costs a fraction of the rounding.
    quint64 whole;
    int scale;
    if (shortDecimal(std::fabs(value), whole, scale)) {
        char digits[24] = {};
        const char* const digitsEnd = std::to_chars(digits, digits + sizeof digits, whole).ptr;
        const int exponent = int(digitsEnd - digits) - 1 - scale;
        char* at = text;
        if (value < 0)
            *at++ = '-';
        *at++ = digits[0];
        if (digitsEnd - digits > 1) {
            *at++ = '.';
            at = std::copy(static_cast<const char*>(digits) + 1, digitsEnd, at);
        }
        *at++ = 'e';
        *at++ = exponent < 0 ? '-' : '+';
        if (std::abs(exponent) < 10)
            *at++ = '0';
        return std::to_chars(at, text + 32, std::abs(exponent)).ptr;
    }
    char* end = text;
    int digits = kFloatTextDigits + 1;
    if (std::isnormal(value)) {
        end = std::to_chars(text, text + 32, value, std::chars_format::scientific).ptr;
        digits = 0;
        for (const char* c = text; c != end && *c != 'e'; ++c)
            digits += *c >= '0' && *c <= '9';
    }
    if (digits > kFloatTextDigits)
        end = std::to_chars(text, text + 32, value, std::chars_format::scientific, kFloatTextDigits - 1).ptr;
    return end;
}

QString FloatToStrGeneral(double value, QChar decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");

    // Round to 15 significant digits first; the exponent of the rounded value
    // decides the notation (9.999999999999999E14 rounds up to 1E15). The
    // text is built in one buffer: saves write thousands of values.
    char sci[32];
    const char* const sciEnd = ScientificDigits(value, sci);
    const char* const ePos = std::find(static_cast<const char*>(sci), sciEnd, 'e');
    const bool negative = sci[0] == '-';
    char digits[kFloatTextDigits];
    int digitCount = 0;
    for (const char* c = sci; c != ePos; ++c) {
        if (*c >= '0' && *c <= '9')
            digits[digitCount++] = *c;
    }
    // The exponent always has its sign: "e+05", "e-05".
    int exponent = 0;
    std::from_chars(ePos + 2, sciEnd, exponent);
    if (ePos[1] == '-')
        exponent = -exponent;
    while (digitCount > 1 && digits[digitCount - 1] == '0')
        --digitCount;

    // Sign, digits, separator, up to three leading zeros and the exponent.
    char16_t out[kFloatTextDigits + 16];
    int size = 0;
    const auto put = [&](char16_t c) { out[size++] = c; };
    const auto putDigits = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            put(char16_t(digits[i]));
    };
    if (negative)
        put(u'-');
    if (exponent >= kFloatTextDigits || exponent < -4) {
        put(char16_t(digits[0]));
        if (digitCount > 1) {
            put(decimalSeparator.unicode());
            putDigits(1, digitCount);
        }
        put(u'E');
        if (exponent < 0)
            put(u'-');
        char exponentText[8];
        const char* const exponentEnd =
            std::to_chars(exponentText, exponentText + sizeof exponentText, std::abs(exponent)).ptr;
        for (const char* c = exponentText; c != exponentEnd; ++c)
            put(char16_t(*c));
    } else if (exponent < 0) {
        put(u'0');
        put(decimalSeparator.unicode());
        for (int i = 0; i < -exponent - 1; ++i)
            put(u'0');
        putDigits(0, digitCount);
    } else if (digitCount <= exponent + 1) {
        putDigits(0, digitCount);
        for (int i = digitCount; i < exponent + 1; ++i)
            put(u'0');
    } else {
        putDigits(0, exponent + 1);
        put(decimalSeparator.unicode());
        putDigits(exponent + 1, digitCount);
    }
    return QString(reinterpret_cast<const QChar*>(out), size);
}

QString FloatToDisplayText(double value)
{
    return FloatToStrGeneral(value, DisplayDecimalSeparator);
}
