/*
 * Feeds tables of literal text to IsValidIPv4Address and CutFileListNames and compares each result
 * with the one stored beside it, printing the text of a row that fails.
 */
#include "FtpNames.h"

#include <gtest/gtest.h>

namespace {

TEST(FtpNamesTest, IPv4AddressRules)
{
    // The length of a group counts as well as its value: 000 passes, while 0011 fails though it is
    // only 11. Rows go through fromUtf8 so that the non-ASCII digits arrive intact.
    const struct
    {
        const char* text;
        bool valid;
    } cases[] = {
        {"192.168.0.1", true},      {"255.255.255.255", true}, {"000.000.000.000", true},
        {"1.2.3.4", true},          {"10.200.30", true},       {"1234567", false},
        {"1.2.3", false},           {"256.1.1.1", false},      {"1.2.3.4.5", false},
        {"192.168.0.", false},      {".192.168.0", false},     {"192..168.0", false},
        {"1000.1.1.1", false},      {"192.168.0.1a", false},   {"192.168.0.-1", false},
        {"192.168.000.0011", false}, {"", false},              {"1 2.3.4.5", false},
        {"1234567.1", false},        {"١.٢.٣.٤٥٦", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidIPv4Address(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(FtpNamesTest, ListingCutIntoNamesWithThreeCharacterExtensions)
{
    // A name can end three characters after its dot with no separator: long.name.ini gives
    // long.nam, then e.ini. The line noext, without a dot, gives no name.
    const struct
    {
        const char* listing;
        QStringList names;
    } cases[] = {
        {"a.ini\r\nb.xml\r\n", {"a.ini", "b.xml"}},
        {"a.inib.ini", {"a.ini", "b.ini"}},
        {"a.ini b.ini\n", {"a.ini", " b.ini"}},
        {"noext\r\nx.c\r\n", {"x.c"}},
        {"long.name.ini", {"long.nam", "e.ini"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CutFileListNames(QString::fromUtf8(c.listing)), c.names) << c.listing;
}

} // namespace
