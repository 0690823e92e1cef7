/*
 * Pins down the model's small text helpers with literal inputs and results: slashes around paths,
 * prefix tests, device paths turned into local ones, captions cut at a bar, the branch in a
 * command line and integer parsing. The tests share no state, and much of their weight lies in the
 * empty and borderline inputs.
 */
#include "QtTestPrinters.h"
#include "V730ModelText.h"

#include <gtest/gtest.h>

TEST(V730ModelText, EnsureSlashesAddsOnlyWhatIsMissing)
{
    // The empty text stays empty instead of becoming a slash, and a lone slash is not doubled. For
    // "usr/x" both ends are added, for "usr/x/" only the front.
    const struct
    {
        QString text;
        QString expected;
    } cases[] = {
        {"devices", "/devices/"}, {"/devices/", "/devices/"}, {"", ""},          {"/", "/"},
        {"usr/x", "/usr/x/"},     {"/usr/x", "/usr/x/"},      {"usr/x/", "/usr/x/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnsureSlashes(c.text), c.expected) << c.text.toStdString();
}

TEST(V730ModelText, StartsWithRestIsCaseSensitive)
{
    QString rest = "untouched";
    EXPECT_TRUE(StartsWithRest("/x/list/12", "/x/list/", rest));
    EXPECT_EQ(rest, "12");
    // Reset so that the next check can show that a failed match leaves rest alone; after a match
    // it holds the remainder, which may be empty.
    rest = "untouched";
    EXPECT_FALSE(StartsWithRest("/X/list/12", "/x/list/", rest));
    EXPECT_EQ(rest, "untouched");
    EXPECT_TRUE(StartsWithRest("/x/list/", "/x/list/", rest));
    EXPECT_EQ(rest, "");
}

TEST(V730ModelText, TypeRowsPointAtTheLocalInstallationAndNeverAtTheController)
{
    EXPECT_EQ(DeviceToLocalPath("Device\\cfg\\links\\types.ini"), "Local\\cfg\\links\\types.ini");
    EXPECT_EQ(DeviceToLocalPath("Device/cfg/links/types.ini"), "Local/cfg/links/types.ini");
    EXPECT_EQ(DeviceToLocalPath("Local\\cfg\\links\\types.ini"), "Local\\cfg\\links\\types.ini");
    EXPECT_EQ(DeviceToLocalPath("MyDevice\\x"), "MyDevice\\x");
    EXPECT_EQ(NoControllerFolder("<%cfg%>links/"), "");
}

TEST(V730ModelText, TextAfterBarAndFileNameOfPath)
{
    EXPECT_EQ(GetTextAfterBar("05|Модбас карта"), "Модбас карта");
    EXPECT_EQ(GetTextAfterBar("Без черты"), "Без черты");
    EXPECT_EQ(GetTextAfterBar("яяComProps123|Порт|2"), "Порт|2");
    EXPECT_EQ(GetTextAfterBar("10|"), "");

    EXPECT_EQ(FileNameOfPath("/usr/moravel/primary.ini"), "primary.ini");
    EXPECT_EQ(FileNameOfPath("Device\\cfg\\3.ini"), "3.ini");
    EXPECT_EQ(FileNameOfPath("a\\b/c.ini"), "c.ini");
    EXPECT_EQ(FileNameOfPath("/usr/moravel/"), "");
    // Without any separator the result is empty, not the name itself, whereas GetTextAfterBar
    // returns a text without a bar whole.
    EXPECT_EQ(FileNameOfPath("primary.ini"), "");
}

TEST(V730ModelText, BranchOfCommandLine)
{
    // --branch wins over -b even when -b comes first, as the row with 4 and 5 shows. Extra spaces
    // before the value are skipped, and an option with nothing after it gives an empty branch.
    const struct
    {
        QString commandLine;
        QString branch;
    } cases[] = {
        {"/usr/moravel/bin/scanner --branch /devices/cfg/self", "/devices/cfg/self"},
        {"scanner -v --log 3 --branch   /exports/cfg/2 --quiet", "/exports/cfg/2"},
        {"scanner -b /plc/cfg/4", "/plc/cfg/4"},
        {"scanner -b /plc/cfg/4 --branch /plc/cfg/5", "/plc/cfg/5"},
        {"scanner --verbose", ""},
        {"scanner --branch ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BranchOfCommandLine(c.commandLine), c.branch) << c.commandLine.toStdString();
}

TEST(V730ModelText, StripLeadingZerosAndStrictIntegers)
{
    EXPECT_EQ(StripLeadingZeros(" 007 "), "7");
    EXPECT_EQ(StripLeadingZeros("000"), "");
    EXPECT_EQ(StripLeadingZeros("100"), "100");

    // Both limits of a 32-bit int are accepted and 2147483648, one above, is refused, as are
    // blanks, hex and fractions. The lowest value is written as -2147483647 - 1 because the
    // literal 2147483648 does not fit an int.
    const struct
    {
        QString text;
        int value;  // -99: refused
    } cases[] = {
        {"12", 12},   {"-7", -7},         {"+3", 3},           {"007", 7},       {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1}, {"2147483648", -99}, {"", -99},        {"-", -99},
        {" 1", -99},  {"1 ", -99},        {"0x10", -99},       {"$10", -99},     {"1.5", -99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextToIntDef(c.text, -99), c.value) << c.text.toStdString();
}
