/*
 * Checks the APCI codec in both directions against octets written by hand, so an error shared by
 * parser and builders cannot hide. ParseApdu gets complete frames, their shortened prefixes and
 * malformed input, and must answer Frame, Incomplete or Invalid. BuildIFrame, BuildSFrame and
 * BuildUFrame are compared as hex text. Sequence numbers are 15 bits wide and sit one bit up in
 * two octets, low octet first.
 */
#include "IEC104Apci.h"

#include "HexBytes.h"

#include <gtest/gtest.h>

namespace {

using F = TIEC104FrameFormat;
using U = TIEC104UFunction;

} // namespace

TEST(IEC104Apci, ParsesEachFrameFormat)
{
    // An S frame has no N(S) and a U frame neither number; the fields they lack are expected as 0,
    // and Function as TestFrame outside U frames.
    struct Row {
        const char* name;
        const char* bytes;
        F format;
        int ns;
        int nr;
        U function;
        bool confirmation;
        // A null bytes or asdu marks the row whose 249-octet ASDU is generated in the loop; an
        // empty asdu means the frame carries none.
        const char* asdu;
    };
    // In the first row 02 00 is 2, halved to N(S) 1, and 06 00 gives N(R) 3. In the S frame 10 01
    // is 0x0110, or 272, hence N(R) 136.
    const Row rows[] = {
        {"I frame", "68 0e 02 00 06 00 01 01 03 00 01 00 0a 00 00 01", F::I, 1, 3, U::TestFrame, false,
         "01 01 03 00 01 00 0a 00 00 01"},
        {"I frame, top sequence numbers", "68 05 fe ff fe ff 2a", F::I, 32767, 32767, U::TestFrame, false, "2a"},
        {"I frame, 249 bytes of ASDU", nullptr, F::I, 0, 0, U::TestFrame, false, nullptr},
        {"S frame", "68 04 01 00 10 01", F::S, 0, 136, U::TestFrame, false, ""},
        {"STARTDT act", "68 04 07 00 00 00", F::U, 0, 0, U::StartDataTransfer, false, ""},
        {"STARTDT con", "68 04 0b 00 00 00", F::U, 0, 0, U::StartDataTransfer, true, ""},
        {"STOPDT act", "68 04 13 00 00 00", F::U, 0, 0, U::StopDataTransfer, false, ""},
        {"STOPDT con", "68 04 23 00 00 00", F::U, 0, 0, U::StopDataTransfer, true, ""},
        {"TESTFR act", "68 04 43 00 00 00", F::U, 0, 0, U::TestFrame, false, ""},
        {"TESTFR con", "68 04 83 00 00 00", F::U, 0, 0, U::TestFrame, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray bytes;
        if (row.bytes != nullptr) {
            bytes = HexBytes(row.bytes);
        } else {
            // The largest APDU: fd is 253, 4 control octets plus 249 of ASDU.
            bytes = HexBytes("68 fd 00 00 00 00");
            bytes.append(249, '\x55');
        }
        // A following frame's bytes are not part of this one.
        const QByteArray stream = bytes + HexBytes("68 04");
        const TApduParseResult r = ParseApdu(stream);
        ASSERT_EQ(r.Status, TApduParseStatus::Frame);
        EXPECT_EQ(r.Size, bytes.size());
        EXPECT_EQ(r.Apci.Format, row.format);
        EXPECT_EQ(r.Apci.SendSequence, row.ns);
        EXPECT_EQ(r.Apci.ReceiveSequence, row.nr);
        EXPECT_EQ(r.Apci.Function, row.function);
        EXPECT_EQ(r.Apci.Confirmation, row.confirmation);
        if (row.asdu != nullptr)
            EXPECT_EQ(HexText(r.Asdu), row.asdu);
        else
            EXPECT_EQ(r.Asdu.size(), 249);

        // Any proper prefix, even the empty one, has to ask for more octets rather than be
        // refused, since TCP may split a frame anywhere.
        for (qsizetype cut = 0; cut < bytes.size(); ++cut)
            ASSERT_EQ(ParseApdu(bytes.first(cut)).Status, TApduParseStatus::Incomplete) << cut;
    }
}

TEST(IEC104Apci, RefusesWhatNoFrameCanBe)
{
    // The parser must refuse as soon as the octets at hand rule a frame out: 00 fails on one
    // octet, 68 03 and 68 fe on two.
    const char* const invalid[] = {
        "00",                   // not the start octet
        "69 04 07 00 00 00",
        "68 03",                // shorter than a control field
        "68 00",
        "68 fe",                // longer than an APDU may be
        "68 ff",
        "68 04 00 00 00 00",    // an I frame without an ASDU
        "68 05 01 00 00 00 00", // S frame with a byte more
        "68 05 07 00 00 00 00", // U frame with a byte more
        "68 04 03 00 00 00",    // U frame without a function
        "68 04 0f 00 00 00",    // two functions
        "68 04 c3 00 00 00",    // TESTFR act and con
        "68 04 17 00 00 00",
    };
    for (const char* bytes : invalid)
        EXPECT_EQ(ParseApdu(HexBytes(bytes)).Status, TApduParseStatus::Invalid) << bytes;
    EXPECT_EQ(ParseApdu(QByteArray()).Status, TApduParseStatus::Incomplete);
}

TEST(IEC104Apci, BuildsFramesOfTheStandard)
{
    EXPECT_EQ(HexText(BuildIFrame(0, 0, HexBytes("64 01 06 00 01 00 00 00 00 14"))),
              "68 0e 00 00 00 00 64 01 06 00 01 00 00 00 00 14");
    EXPECT_EQ(HexText(BuildIFrame(1, 3, HexBytes("aa"))), "68 05 02 00 06 00 aa");
    // 300 doubled is 600, or 0x0258, sent as 58 02; 32767, the highest number, becomes fe ff.
    EXPECT_EQ(HexText(BuildIFrame(32767, 300, HexBytes("aa"))), "68 05 fe ff 58 02 aa");
    EXPECT_EQ(HexText(BuildSFrame(0)), "68 04 01 00 00 00");
    EXPECT_EQ(HexText(BuildSFrame(32767)), "68 04 01 00 fe ff");
    EXPECT_EQ(HexText(BuildUFrame(U::StartDataTransfer, false)), "68 04 07 00 00 00");
    EXPECT_EQ(HexText(BuildUFrame(U::StartDataTransfer, true)), "68 04 0b 00 00 00");
    EXPECT_EQ(HexText(BuildUFrame(U::StopDataTransfer, false)), "68 04 13 00 00 00");
    EXPECT_EQ(HexText(BuildUFrame(U::StopDataTransfer, true)), "68 04 23 00 00 00");
    EXPECT_EQ(HexText(BuildUFrame(U::TestFrame, false)), "68 04 43 00 00 00");
    EXPECT_EQ(HexText(BuildUFrame(U::TestFrame, true)), "68 04 83 00 00 00");
}
