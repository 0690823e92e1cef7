/*
 * Checks the text line used to control a tunnel: building it with its checksum, splitting it into
 * attributes, and finding a valid one in a stream of arrivals. The building tests pin down the
 * checksum rule, and the receive buffer tests then depend on it, because only a line with a
 * matching crc counts as found. Arrivals may cut a line anywhere or surround it with noise.
 */
#include "TunnelLine.h"

#include "Cp1251.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Lines whose crc values were computed with an independent CRC-16/MODBUS
// implementation (crcmod's "modbus").
const QByteArray DevSnRequest = R"(<tunnel-stream type="new" dev-sn="12345" ttl="600" crc="2CE7" />)";
const QByteArray Answer = R"(<tunnel-stream res="0" crc="F24A" />)";

TEST(TunnelLine, RequestCarriesTheStandardCrcInUpperCaseDigits)
{
    // 4B37 is the published check value of CRC-16/MODBUS for this string, written here with the
    // high byte first.
    EXPECT_EQ(TunnelCrcText("123456789"), "4B37");
    // The attributes keep the order given, and crc is appended last.
    EXPECT_EQ(BuildTunnelLine({{"type", "new"}, {"dev-sn", "12345"}, {"ttl", "600"}}), DevSnRequest);
    // Windows-1251 bytes on the wire, and in the crc.
    EXPECT_EQ(BuildTunnelLine({{"type", "new"}, {"link-desc", Decode1251("\xCF\xEE\xF0\xF2 1")}, {"ttl", "600"}}),
              QByteArray("<tunnel-stream type=\"new\" link-desc=\"\xCF\xEE\xF0\xF2 1\" ttl=\"600\" crc=\"A17E\" />"));
    // Shows what the crc covers: the complete line, with IGNR holding the place of the four
    // digits.
    EXPECT_EQ(BuildTunnelLine({}), R"(<tunnel-stream crc=")" + TunnelCrcText(R"(<tunnel-stream crc="IGNR" />)")
                                       + R"(" />)");
}

TEST(TunnelLine, AttributesOfALine)
{
    struct TCase
    {
        const char* line;
        TTunnelAttributes attributes;
    };
    const std::vector<TCase> cases = {
        {R"(<tunnel-stream res="0" crc="F24A" />)", {{"res", "0"}, {"crc", "F24A"}}},
        // Blanks and "=" inside a value.
        {R"(<tunnel-stream msg="a b=c" res="1" />)", {{"msg", "a b=c"}, {"res", "1"}}},
        // An empty value is left out; the attribute after it keeps its name.
        {R"(<tunnel-stream msg="" res="2" crc="ABCD" />)", {{"res", "2"}, {"crc", "ABCD"}}},
        {R"(<tunnel-stream a="1"b="2" />)", {{"a", "1"}, {"b", "2"}}},
        // Without quotes nothing is taken.
        {"<tunnel-stream res=0 />", {}},
        {"", {}},
        {"\"\"\"===\"", {}},
        {"<tunnel-stream n=\"\xC0\xDF\" />", {{"n", Decode1251("\xC0\xDF")}}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ParseTunnelAttributes(c.line), c.attributes) << c.line;
}

TEST(TunnelReceiveBuffer, FindsTheFirstValidLineAmongArrivals)
{
    struct TCase
    {
        const char* name;
        std::vector<QByteArray> arrivals;
        bool found;
    };
    // The crc is compared as text: f24a has the right value but the wrong case, and F24 or F24AA
    // has the wrong length, so all three are refused.
    const std::vector<TCase> cases = {
        {"whole", {Answer}, true},
        {"noise around", {"\x01\x02noise" + Answer + "trailing"}, true},
        {"start split", {"noise<tunnel-st", "ream res=\"0\" crc=\"F24A\" />"}, true},
        {"byte by byte", {}, true},
        {"end split", {R"(<tunnel-stream res="0" crc="F24A" /)", ">"}, true},
        {"lower-case crc", {R"(<tunnel-stream res="0" crc="f24a" />)"}, false},
        {"wrong crc", {R"(<tunnel-stream res="1" crc="F24A" />)"}, false},
        {"short crc", {R"(<tunnel-stream res="0" crc="F24" />)"}, false},
        {"long crc", {R"(<tunnel-stream res="0" crc="F24AA" />)"}, false},
        {"no crc", {R"(<tunnel-stream res="0" />)"}, false},
        {"bad line, then a good one", {R"(<tunnel-stream res="0" crc="0000" />)", Answer}, true},
        {"no start", {"res=\"0\" crc=\"F24A\" />"}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QByteArray> arrivals = c.arrivals;
        // An empty list stands for the byte-by-byte case: "junk" and the answer are cut into
        // single bytes, so the line completes only with the final ">".
        if (arrivals.empty()) {
            for (const char byte : "junk" + Answer)
                arrivals.push_back(QByteArray(1, byte));
        }
        TTunnelReceiveBuffer buffer;
        bool found = false;
        // Only the result of the last Append survives the loop, so the line has to be reported on
        // the arrival that completes it.
        for (const QByteArray& bytes : arrivals)
            found = buffer.Append(bytes);
        EXPECT_EQ(found, c.found);
        if (c.found) {
            EXPECT_EQ(buffer.Line(), Answer);
        }
    }
}

TEST(TunnelReceiveBuffer, DropsABadLineWholeAndKeepsOnlyAPossibleStartOfNoise)
{
    TTunnelReceiveBuffer buffer;
    EXPECT_FALSE(buffer.Append(R"(<tunnel-stream res="0" crc="f24a" />)"));
    // A complete line with a bad crc is removed entirely, so it cannot get in the way of the next
    // one.
    EXPECT_TRUE(buffer.Line().isEmpty());
    EXPECT_FALSE(buffer.Append(QByteArray(1000, 'x') + "<tunnel-"));
    // Of 1008 bytes the newest 15 remain: seven x and the eight of "<tunnel-". A start cut between
    // two arrivals can therefore still be completed.
    EXPECT_EQ(buffer.Line(), "xxxxxxx<tunnel-");
}

} // namespace
