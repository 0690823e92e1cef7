/*
 * Checks how doubles become text of at most fifteen significant digits. A table pins whole
 * strings, and a second test pins the decimal separator, given either as an argument or through
 * the global DisplayDecimalSeparator. The last test feeds many random doubles to ScientificDigits
 * and compares the result with std::to_chars. Both texts pass through digitsAndExponent first, so
 * a different number of trailing zeros does not count as a difference.
 */
#include "FloatFormat.h"
#include "GlobalGuard.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

TEST(FloatFormat, GeneralFormatTable)
{
    // The rows sit on both sides of each switch of notation: 0.0001 stays plain while 0.00009999
    // becomes 9.999E-5, and 999999999999999 stays plain while 1e15 becomes 1E15. Rounding comes
    // before trailing zeros are dropped, so 0.1 + 0.2 gives 0.3.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {1.0, "1"},
        {-1.0, "-1"},
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {100.0, "100"},
        {123456.789, "123456.789"},
        {0.0001, "0.0001"},
        {0.00015, "0.00015"},
        {0.00009999, "9.999E-5"},
        {0.00005, "5E-5"},
        {0.000015, "1.5E-5"},
        {-0.000015, "-1.5E-5"},
        {1e-300, "1E-300"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {1.5e15, "1.5E15"},
        {9999999999999999.0, "1E16"},
        {1e20, "1E20"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.1 + 0.2, "0.3"},
        {3.14159265358979, "3.14159265358979"},
        {1e100, "1E100"},
        {1234.5678, "1234.5678"},
        {-0.5, "-0.5"},
        {1.000000000000005, "1.00000000000001"},
        {1.000000000000004, "1"},
        {123456789012345.6, "123456789012346"},
        {4.9406564584124654e-324, "4.94065645841247E-324"},
        {2.2250738585072014e-308, "2.2250738585072E-308"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStrGeneral(c.value).toStdString(), c.text) << c.value;
}

TEST(FloatFormat, DisplaySeparator)
{
    EXPECT_EQ(FloatToStrGeneral(1.5, u','), QStringLiteral("1,5"));
    EXPECT_EQ(FloatToStrGeneral(1.5e-5, u','), QStringLiteral("1,5E-5"));
    EXPECT_EQ(FloatToDisplayText(2.5), QStringLiteral("2,5"));
    {
        // The guard changes the separator for this block alone; the check after the block proves
        // that later tests in the process see the comma again.
        TScopedGlobal guard(DisplayDecimalSeparator, QChar(u'.'));
        EXPECT_EQ(FloatToDisplayText(2.5), QStringLiteral("2.5"));
    }
    EXPECT_EQ(DisplayDecimalSeparator, QChar(u','));
}

namespace {

// The mantissa's digits without trailing zeros and the exponent of a text
// in scientific notation.
std::pair<std::string, int> digitsAndExponent(const char* text, const char* end)
{
    const std::string sci(text, end);
    // The text must contain a lowercase 'e', as std::to_chars writes it; everything before it is
    // mantissa.
    const size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c >= '0' && c <= '9')
            digits += c;
    // One digit is kept, so a zero mantissa stays "0" and does not become empty.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    // The sign travels with the digits: "-1.50e-05" gives {"-15", -5}.
    return {(sci[0] == '-' ? "-" : "") + digits, std::stoi(sci.substr(e + 1))};
}

} // namespace

TEST(FloatFormat, ShortcutsGiveTheRoundingToFifteenDigits)
{
    // Decimals of 1 to 18 digits over the whole range, their neighbours and
    // values of every bit pattern: the rounding done the long way is the
    // reference.
    QRandomGenerator random(20261217);
    // 9.999999999999999e14 has sixteen digits, so rounding to fifteen carries through all the
    // nines and raises the exponent to 15.
    std::vector<double> values{0.5, 0.1, 1200, 1e-7, 9.999999999999999e14, 0.1 + 0.2, 5e-324, 1e308};
    for (int i = 0; i < 20000; ++i) {
        std::string text = std::to_string(1 + random.bounded(9));
        const int digits = int(random.bounded(18));
        text += '.';
        for (int d = 0; d < digits; ++d)
            text += char('0' + random.bounded(10));
        // The exponent runs from -300 to 299, which keeps the value finite and away from zero.
        text += 'e' + std::to_string(int(random.bounded(600)) - 300);
        const double value = std::strtod(text.c_str(), nullptr);
        values.push_back(random.bounded(2) ? value : -value);
        values.push_back(std::nextafter(value, 0.0));
        const quint64 bits = random.generate64();
        double pattern;
        // Copying the bytes reinterprets the bits without breaking the aliasing rules.
        std::memcpy(&pattern, &bits, sizeof pattern);
        if (std::isfinite(pattern) && pattern != 0)
            values.push_back(pattern);
    }
    for (const double value : values) {
        char reference[32];
        const char* const referenceBegin = reference;
        // Precision counts the digits after the point, and one digit stands before it, hence the
        // minus one. No terminating null is written, so the end pointer has to be kept.
        const char* const referenceEnd =
            std::to_chars(reference, reference + sizeof reference, value, std::chars_format::scientific,
                          kFloatTextDigits - 1)
                .ptr;
        char shortcut[32];
        const char* const shortcutEnd = ScientificDigits(value, shortcut);
        ASSERT_EQ(digitsAndExponent(shortcut, shortcutEnd), digitsAndExponent(referenceBegin, referenceEnd))
            << std::string(referenceBegin, referenceEnd);
        // A true answer promises that the rounded text parses to the identical double; a false
        // answer promises nothing that is checked here.
        if (IsShortDecimal(value)) {
            double back = 0;
            std::from_chars(referenceBegin, referenceEnd, back);
            ASSERT_EQ(back, value) << "a short decimal reads back as itself: " << std::string(referenceBegin, referenceEnd);
        }
    }
}
