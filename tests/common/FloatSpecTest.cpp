/*
 * Pins the text of doubles in general format, with up to fifteen significant digits, and the
 * decimal separator used in it. The separator comes either from the argument or, for display text,
 * from a global that the test changes under a guard.
 */
#include "FloatSpec.h"
#include "GlobalGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FloatSpec, GeneralFormatTable)
{
    // Plain notation gives way to an exponent below 0.0001 and from 1e15 up. 9999999999999999.0
    // has no double of its own and is stored as 1e16, hence "1E16".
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
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStrGeneral(c.value).toStdString(), c.text) << c.value;
}

TEST(FloatSpec, DisplaySeparator)
{
    EXPECT_EQ(FloatToStrGeneral(1.5, u','), QStringLiteral("1,5"));
    EXPECT_EQ(FloatToStrGeneral(1.5e-5, u','), QStringLiteral("1,5E-5"));
    EXPECT_EQ(FloatToDisplayText(2.5), QStringLiteral("2,5"));
    {
        // The global must be back to the comma when the block ends, because other tests read it
        // too.
        TScopedGlobal guard(DisplayDecimalSeparator, QChar(u'.'));
        EXPECT_EQ(FloatToDisplayText(2.5), QStringLiteral("2.5"));
    }
    EXPECT_EQ(DisplayDecimalSeparator, QChar(u','));
}
