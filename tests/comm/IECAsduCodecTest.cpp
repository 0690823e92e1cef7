/*
 * Checks the ASDU codec against hand-written bytes in both directions. Requests are encoded and
 * compared as hex text, while received ASDUs go through ParseDataUnitIdentifier first, and the
 * resulting TIECAppLayerPackInfo feeds the monitor and private decoders. Most tests walk a table
 * of rows under SCOPED_TRACE, so a failure names its row. Times relative to the present are
 * completed against a fixed "now" passed in by the test, which keeps the results independent of
 * the clock.
 */
#include "IECAsduCodec.h"

#include "HexBytes.h"
#include "QtTestPrinters.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

// The tables name only the fields a case sets; GCC 12 warns about the others,
// which take their defaults as designated initializers promise.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Every ASDU here is written by hand from the standard's element layouts,
// lowest byte first; addresses are three bytes unless a case says otherwise.
constexpr int kA = 3;

// The result of FromDateTime is dereferenced unchecked, so the arguments must form a real date and
// time; invalid dates in the tables are written as TDateTime() instead.
TDateTime At(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return *TDateTime::FromDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// A received ASDU: type, VSQ and the objects under cause 3, common address 1.
TIECAppLayerPackInfo Monitor(quint8 typeId, quint8 vsq, const char* objects)
{
    // With the default sizes the identifier takes six bytes: type, VSQ, two for the cause (03 and
    // originator 00) and two for the common address (01 00, low byte first). The VSQ is passed
    // raw, so a case can set the SQ bit (0x80) and a count that disagrees with the objects.
    QByteArray asdu;
    asdu.append(char(typeId));
    asdu.append(char(vsq));
    asdu.append(HexBytes("03 00 01 00"));
    asdu.append(HexBytes(objects));
    return ParseDataUnitIdentifier(asdu, TIECAsduSizes{});
}

// Compares the fields a decoded monitor object can carry. The fields a private ASDU fills, such as
// TypeId, Cause and Objects, are not compared here; PrivateTypesAreReportedWhole checks those
// itself.
void ExpectSameItem(const TIECDataItem& actual, const TIECDataItem& expected)
{
    EXPECT_EQ(actual.Address, expected.Address);
    EXPECT_EQ(actual.Kind, expected.Kind);
    EXPECT_EQ(actual.Value, expected.Value);
    EXPECT_EQ(actual.DoublePoint, expected.DoublePoint);
    // Compared as bits because NaN never equals itself; this also pins down which NaN pattern the
    // decoder returns.
    EXPECT_EQ(std::bit_cast<quint32>(actual.FloatValue), std::bit_cast<quint32>(expected.FloatValue));
    EXPECT_EQ(actual.ScaledValue, expected.ScaledValue);
    EXPECT_EQ(actual.NormalizedValue, expected.NormalizedValue);
    EXPECT_EQ(actual.Counter, expected.Counter);
    EXPECT_EQ(actual.SequenceNumber, expected.SequenceNumber);
    EXPECT_EQ(actual.CounterFlags.toInt(), expected.CounterFlags.toInt());
    EXPECT_EQ(actual.Quality.toInt(), expected.Quality.toInt());
    EXPECT_EQ(actual.Time.Value(), expected.Time.Value()) << DateTimeToTextMs(actual.Time).toStdString();
    EXPECT_EQ(actual.SummerTime, expected.SummerTime);
}

using Q = TIECQualityFlag;
using C = TIECCounterFlag;

} // namespace

TEST(IECAsduCodec, DataUnitIdentifierBothWays)
{
    const TIECAsduSizes iec104;
    // The VSQ comes out as 00: the builder leaves the object count to whoever appends objects. The
    // common address 0x0201 goes out low byte first as 01 02.
    EXPECT_EQ(HexText(BuildDataUnitIdentifier(100, 6, false, false, 0x0201, iec104)), "64 00 06 00 01 02");
    // With both flags set the cause byte is 0x07 | 0x40 | 0x80 = 0xc7, where 0x40 marks a negative
    // confirmation and 0x80 a test.
    EXPECT_EQ(HexText(BuildDataUnitIdentifier(45, 7, true, true, 5, iec104)), "2d 00 c7 00 05 00");
    TIECAsduSizes withOriginator;
    // The originator is the second byte of a two-byte cause, hence 05 09. A one-byte cause has no
    // room for it, as the narrow case below shows.
    withOriginator.OriginatorAddress = 9;
    EXPECT_EQ(HexText(BuildDataUnitIdentifier(102, 5, false, false, 1, withOriginator)), "66 00 05 09 01 00");
    TIECAsduSizes narrow;
    narrow.CauseSize = 1;
    narrow.CommonAddressSize = 1;
    EXPECT_EQ(HexText(BuildDataUnitIdentifier(100, 6, false, false, 0x33, narrow)), "64 00 06 33");

    // Byte by byte: 0d is type 13, 83 is SQ plus count 3, c7 is cause 7 with both flags, 2a is the
    // originator, and 34 12 is address 0x1234. The parser does not compare the count with the
    // objects: two bytes are left for three elements and the result is still Valid. That
    // comparison belongs to DecodeMonitorObjects.
    const TIECAppLayerPackInfo info = ParseDataUnitIdentifier(HexBytes("0d 83 c7 2a 34 12 aa bb"), iec104);
    ASSERT_TRUE(info.Valid);
    EXPECT_EQ(info.TypeId, 13);
    EXPECT_TRUE(info.Sequence);
    EXPECT_EQ(info.Count, 3);
    EXPECT_EQ(info.Cause, 7);
    EXPECT_TRUE(info.Test);
    EXPECT_FALSE(info.Positive);
    EXPECT_EQ(info.CommonAddress, 0x1234);
    EXPECT_EQ(HexText(info.Objects), "aa bb");

    // Four bytes are exactly the narrow identifier, so an ASDU with no objects at all still parses
    // as valid.
    const TIECAppLayerPackInfo narrowInfo = ParseDataUnitIdentifier(HexBytes("01 01 14 07"), narrow);
    ASSERT_TRUE(narrowInfo.Valid);
    EXPECT_EQ(narrowInfo.CommonAddress, 7);
    EXPECT_TRUE(narrowInfo.Objects.isEmpty());
    EXPECT_TRUE(narrowInfo.Positive);

    // Five bytes are one short of the default six-byte identifier.
    EXPECT_FALSE(ParseDataUnitIdentifier(HexBytes("01 01 14 00 07"), iec104).Valid);
    EXPECT_FALSE(ParseDataUnitIdentifier(QByteArray(), iec104).Valid);
}

TEST(IECAsduCodec, EachRequestKindEncodesToItsBytes)
{
    // As CP56Time2a this is 2a 76 2d 0d 0f 03 18: 30250 ms = 0x762a, minute 45, hour 13, day 15,
    // month 3, year 24. The day-of-week bits above the day stay zero.
    const TIECTimeTag winter{At(2024, 3, 15, 13, 45, 30, 250), false};
    // Here 59999 ms = 0xea5f gives 5f ea, and the summer flag is bit 7 of the hour byte, so hour 0
    // becomes 80.
    const TIECTimeTag summer{At(2024, 7, 1, 0, 0, 59, 999), true};
    struct Row {
        const char* name;
        TIECRequest request;
        quint8 typeId;
        const char* bytes;
    };
    // Interrogation sends 20 plus the group: 0x14 for the station, 36 = 0x24 for group 16. A
    // command byte holds the state in its low bits, the qualifier from bit 2 and select in bit 7.
    // QualifierCode goes out one higher: the default gives 04, code 1 gives 08 and code 2 gives
    // 0c. So double on (2), long pulse (08) and select (80) make 8a. A double command sends 1 for
    // off and 2 for on. Set points put the value first, low byte first, then a byte with QL and
    // the select bit; a time tag comes last.
    const Row rows[] = {
        {"station interrogation", {.Kind = 1}, 100, "00 00 00 14"},
        {"group 16", {.Kind = 1, .Group = 16}, 100, "00 00 00 24"},
        {"read", {.Address = 0x012345, .Kind = 2}, 102, "45 23 01"},
        {"single on, short pulse", {.Address = 7, .Kind = 18, .State = true}, 45, "07 00 00 05"},
        {"single select", {.Address = 7, .Kind = 18, .State = true, .Execute = false}, 45, "07 00 00 85"},
        {"single off, persistent", {.Address = 7, .Kind = 18, .QualifierCode = 2}, 45, "07 00 00 0c"},
        {"double on, long pulse, select",
         {.Address = 8, .Kind = 19, .State = true, .QualifierCode = 1, .Execute = false}, 46, "08 00 00 8a"},
        {"double off", {.Address = 8, .Kind = 19}, 46, "08 00 00 05"},
        {"normalized", {.Address = 9, .Kind = 20, .IntValue = 0x4000}, 48, "09 00 00 00 40 00"},
        {"normalized select", {.Address = 9, .Kind = 20, .Execute = false, .IntValue = -32768}, 48,
         "09 00 00 00 80 80"},
        {"scaled with QL", {.Address = 10, .Kind = 21, .IntValue = -2, .QL = 5}, 49, "0a 00 00 fe ff 05"},
        {"float", {.Address = 11, .Kind = 22, .FloatValue = 1.5f}, 50, "0b 00 00 00 00 c0 3f 00"},
        {"single with time", {.Address = 1, .Kind = 23, .State = true, .Time = winter}, 58,
         "01 00 00 05 2a 76 2d 0d 0f 03 18"},
        {"double with summer time", {.Address = 1, .Kind = 24, .State = true, .Time = summer}, 59,
         "01 00 00 06 5f ea 00 80 01 07 18"},
        {"normalized with time", {.Address = 2, .Kind = 25, .IntValue = 1, .Time = winter}, 61,
         "02 00 00 01 00 00 2a 76 2d 0d 0f 03 18"},
        {"scaled with time, select", {.Address = 3, .Kind = 26, .Execute = false, .IntValue = 300, .Time = winter},
         62, "03 00 00 2c 01 80 2a 76 2d 0d 0f 03 18"},
        {"float with time", {.Address = 4, .Kind = 27, .FloatValue = -2.0f, .Time = winter}, 63,
         "04 00 00 00 00 00 c0 00 2a 76 2d 0d 0f 03 18"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RequestTypeId(row.request.Kind), row.typeId);
        EXPECT_EQ(HexText(BuildRequestObject(row.request, kA)), row.bytes);
    }
    // The address width comes from the second argument, not from the request.
    EXPECT_EQ(HexText(BuildRequestObject({.Address = 0x0102, .Kind = 2}, 2)), "02 01");

    // An unsupported kind is reported by type 0 and an empty object, not by an exception. 3 and 17
    // border the gap between the read request (2) and the commands (18 to 27).
    for (quint8 kind : {0, 3, 17, 28, 255}) {
        EXPECT_EQ(RequestTypeId(kind), 0) << int(kind);
        EXPECT_TRUE(BuildRequestObject({.Address = 1, .Kind = kind}, kA).isEmpty()) << int(kind);
    }
}

TEST(IECAsduCodec, CP56Time2aRoundTripsDates)
{
    // The two-digit year limits what can survive the trip: 71 to 99 mean 1971 to 1999, and 0 to 70
    // mean 2000 to 2070. The rows also cover a leap day, milliseconds next to a full second or
    // minute, and the summer flag, which is carried beside the time without shifting it.
    const TIECTimeTag tags[] = {
        {At(1971, 1, 1, 0, 0), false},
        {At(1999, 12, 31, 23, 59, 59, 999), false},
        {At(2000, 2, 29, 12, 30, 15, 1), true},
        {At(2024, 10, 27, 2, 59, 0, 500), true},
        {At(2069, 12, 31, 23, 59, 59, 0), false},
    };
    for (const TIECTimeTag& tag : tags) {
        SCOPED_TRACE(DateTimeToTextMs(tag.Time).toStdString());
        QByteArray bytes;
        AppendCP56Time2a(tag, bytes);
        // The decoder is handed the buffer as it is, so a wrong length has to stop the test first.
        ASSERT_EQ(bytes.size(), kCP56Time2aSize);
        const TIECTimeTag back = DecodeCP56Time2a(bytes);
        EXPECT_EQ(back.Time, tag.Time);
        EXPECT_EQ(back.SummerTime, tag.SummerTime);
    }
}

TEST(IECAsduCodec, CP56Time2aDecodingRules)
{
    struct Row {
        const char* name;
        const char* bytes;
        TDateTime time;
        bool summer;
    };
    // In the third row e8 03 is 1000 ms, c5 & 3f is minute 5, e2 & 1f is day 2, f3 & 0f is month 3
    // and 98 & 7f is year 24. Milliseconds of 60000 and more carry over: 0xea70 = 60016 on 31
    // December 23:59 gives 00:00:00.016 of the next year. A date or hour out of range yields an
    // empty TDateTime, yet the summer flag is still read from the hour byte: 98 is the flag plus
    // hour 24.
    const Row rows[] = {
        {"year 70 is 2070", "00 00 00 00 01 01 46", At(2070, 1, 1, 0, 0), false},
        {"year 71 is 1971", "00 00 00 00 01 01 47", At(1971, 1, 1, 0, 0), false},
        {"invalid bit, day of week and spare bits ignored", "e8 03 c5 06 e2 f3 98", At(2024, 3, 2, 6, 5, 1),
         false},
        {"summer flag", "00 00 00 8c 0f 06 18", At(2024, 6, 15, 12, 0), true},
        {"60 seconds count into the next minute", "70 ea 3b 17 1f 0c 18", At(2025, 1, 1, 0, 0, 0, 16), false},
        {"65535 ms", "ff ff 0a 05 0a 0a 18", At(2024, 10, 10, 5, 11, 5, 535), false},
        {"day 0 forms no date", "00 00 00 00 00 01 18", TDateTime(), false},
        {"month 13 forms no date", "00 00 00 00 01 0d 18", TDateTime(), false},
        {"31 February", "00 00 00 00 1f 02 18", TDateTime(), false},
        {"hour 24, summer kept", "00 00 00 98 01 01 18", TDateTime(), true},
        {"minute 60", "00 00 3c 00 01 01 18", TDateTime(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TIECTimeTag tag = DecodeCP56Time2a(HexBytes(row.bytes));
        EXPECT_EQ(tag.Time, row.time) << DateTimeToTextMs(tag.Time).toStdString();
        EXPECT_EQ(tag.SummerTime, row.summer);
    }
}

TEST(IECAsduCodec, CP24Time2aCompletesAgainstNow)
{
    struct Row {
        const char* name;
        const char* bytes;
        TDateTime now;
        TDateTime expected;
    };
    // Three bytes hold just milliseconds and minute, so hour and date come from now. b8 88 3b is
    // 35000 ms in minute 59; at 10:02:07 that minute is still ahead, so it belongs to the hour
    // before, 9:59:35. The same step can cross midnight and a month end. Unlike CP56Time2a, 60000
    // ms does not carry over but gives the fixed value TDateTime(2.0).
    const Row rows[] = {
        {"minutes back within the hour", "b8 88 3b", At(2024, 5, 6, 10, 2, 7), At(2024, 5, 6, 9, 59, 35)},
        {"back over midnight", "e8 03 3b", At(2024, 3, 1, 0, 1), At(2024, 2, 29, 23, 59, 1)},
        {"the minute of now", "0a 00 02", At(2024, 5, 6, 10, 2, 59), At(2024, 5, 6, 10, 2, 0, 10)},
        {"invalid bit ignored", "00 00 81", At(2024, 5, 6, 10, 2), At(2024, 5, 6, 10, 1)},
        {"a minute of milliseconds", "60 ea 00", At(2024, 5, 6, 10, 2), TDateTime(2.0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TDateTime t = CompleteCP24Time2a(HexBytes(row.bytes), row.now);
        EXPECT_EQ(t, row.expected) << DateTimeToTextMs(t).toStdString();
    }
}

TEST(IECAsduCodec, EachMonitorTypeDecodes)
{
    // Completes the CP24 tags: b8 88 3b seen at 10:02:07 is the cp24 value below.
    const TDateTime now = At(2024, 5, 6, 10, 2, 7);
    const TDateTime cp56 = At(2024, 3, 15, 13, 45, 30, 250);
    const TDateTime cp24 = At(2024, 5, 6, 9, 59, 35);
    // The hour byte 8d is hour 13 plus the summer flag, so each CP56 row must also expect
    // SummerTime.
    const char* const cp56Bytes = "2a 76 2d 8d 0f 03 18"; // with the summer flag
    const auto objects = [](const char* address, const char* element, const char* tag = "") {
        return std::string(address) + " " + element + " " + tag;
    };
    struct Row {
        const char* name;
        quint8 typeId;
        // Owns its text because the objects lambda builds it at run time; a const char* would
        // dangle once the temporary string is gone.
        std::string objects;
        // Fields a row leaves out keep their defaults and are compared too, so a stray flag or a
        // value put in the wrong field fails the row.
        TIECDataItem expected;
    };
    // Quality bits are 80 invalid, 40 not topical, 20 substituted, 10 blocked and 01 overflow; a
    // double point keeps its state in the low two bits, so 12 is on and blocked. Overflow is
    // reported for floats but dropped for scaled and normalized values. The counter byte a5 is
    // invalid (80), carry (20) and sequence 5; 5f is adjusted (40) and sequence 31. Normalized
    // values are the signed 16-bit number divided by 32768, so 00 40 gives 0.5. The signalling NaN
    // 7f800001 comes back as the quiet pattern ffc00000.
    const Row rows[] = {
        {"single, blocked", 1, objects("01 00 00", "11"),
         {.Address = 1, .Kind = 1, .Value = true, .Quality = Q::Blocked}},
        {"single CP24, invalid", 2, objects("02 00 00", "80", "b8 88 3b"),
         {.Address = 2, .Kind = 2, .Quality = Q::Invalid, .Time = cp24}},
        {"single CP56, substituted", 30, objects("03 00 00", "21", cp56Bytes),
         {.Address = 3, .Kind = 3, .Value = true, .Quality = Q::Substituted, .Time = cp56, .SummerTime = true}},
        {"double on, blocked", 3, objects("11 00 00", "12"),
         {.Address = 17, .Kind = 4, .DoublePoint = 2, .Quality = Q::Blocked}},
        {"double off, invalid", 3, objects("12 00 00", "81"),
         {.Address = 18, .Kind = 4, .DoublePoint = 1, .Quality = Q::Invalid}},
        {"double CP56 on, not topical", 31, objects("04 00 00", "42", cp56Bytes),
         {.Address = 4, .Kind = 5, .DoublePoint = 2, .Quality = Q::NotTopical, .Time = cp56, .SummerTime = true}},
        {"double CP56 indeterminate", 31, objects("04 00 00", "03", cp56Bytes),
         {.Address = 4, .Kind = 5, .DoublePoint = 3, .Time = cp56, .SummerTime = true}},
        {"float, overflow", 13, objects("05 00 00", "00 00 c0 3f 01"),
         {.Address = 5, .Kind = 6, .FloatValue = 1.5f, .Quality = Q::Overflow}},
        {"float CP24", 14, objects("06 00 00", "00 00 20 c1 90", "b8 88 3b"),
         {.Address = 6, .Kind = 7, .FloatValue = -10.0f, .Quality = Q::Invalid | Q::Blocked, .Time = cp24}},
        {"float CP56", 36, objects("07 00 00", "00 00 80 7f 00", cp56Bytes),
         {.Address = 7, .Kind = 8, .FloatValue = std::numeric_limits<float>::infinity(), .Time = cp56,
          .SummerTime = true}},
        {"float NaN", 13, objects("08 00 00", "01 00 80 7f 00"),
         {.Address = 8, .Kind = 6, .FloatValue = std::bit_cast<float>(0xFFC00000u)}},
        {"integrated total A5", 15, objects("09 00 00", "78 56 34 12 a5"),
         {.Address = 9, .Kind = 9, .Counter = 0x12345678, .SequenceNumber = 5,
          .CounterFlags = C::Carry | C::Invalid}},
        {"integrated total CP24, adjusted", 16, objects("0a 00 00", "ff ff ff ff 5f", "b8 88 3b"),
         {.Address = 10, .Kind = 10, .Counter = -1, .SequenceNumber = 31, .CounterFlags = C::Adjusted,
          .Time = cp24}},
        {"integrated total CP56", 37, objects("0b 00 00", "00 00 00 80 00", cp56Bytes),
         {.Address = 11, .Kind = 11, .Counter = std::numeric_limits<qint32>::min(), .Time = cp56,
          .SummerTime = true}},
        {"scaled, overflow bit not carried", 11, objects("0c 00 00", "fe ff 01"),
         {.Address = 12, .Kind = 12, .ScaledValue = -2}},
        {"scaled CP24", 12, objects("0d 00 00", "ff 7f 10", "b8 88 3b"),
         {.Address = 13, .Kind = 13, .ScaledValue = 32767, .Quality = Q::Blocked, .Time = cp24}},
        {"scaled CP56", 35, objects("0e 00 00", "00 80 00", cp56Bytes),
         {.Address = 14, .Kind = 14, .ScaledValue = -32768, .Time = cp56, .SummerTime = true}},
        {"normalized -1", 9, objects("0f 00 00", "00 80 01"),
         {.Address = 15, .Kind = 15, .NormalizedValue = -1.0}},
        {"normalized CP24 max", 10, objects("10 00 00", "ff 7f 00", "b8 88 3b"),
         {.Address = 16, .Kind = 16, .NormalizedValue = 32767.0 / 32768.0, .Time = cp24}},
        {"normalized CP56", 34, objects("00 00 01", "00 40 80", cp56Bytes),
         {.Address = 0x010000, .Kind = 17, .NormalizedValue = 0.5, .Quality = Q::Invalid, .Time = cp56,
          .SummerTime = true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(IsDecodedMonitorType(row.typeId));
        const TIECData items = DecodeMonitorObjects(Monitor(row.typeId, 1, row.objects.c_str()), kA, now);
        // Stops the row before items[0] is touched if nothing was decoded.
        ASSERT_EQ(items.size(), 1u);
        ExpectSameItem(items[0], row.expected);
    }
    // Command, system and private types are told apart here too: 45, 100 and 136 have decoders of
    // their own.
    for (quint8 other : {4, 5, 7, 17, 21, 32, 33, 38, 45, 100, 136})
        EXPECT_FALSE(IsDecodedMonitorType(other)) << int(other);
}

TEST(IECAsduCodec, ObjectsThatDoNotFitTheCountDecodeToNothing)
{
    const TDateTime now = At(2024, 5, 6, 10, 2);
    struct Row {
        const char* name;
        quint8 typeId;
        quint8 vsq;
        const char* objects;
        std::vector<int> addresses;
    };
    // The number of whole objects that fit must equal the count, otherwise the entire ASDU is
    // dropped; a remainder shorter than one object is ignored. Scaled objects take 3 + 2 + 1 = 6
    // bytes, so 13 bytes hold two and match count 2, while counts 1 and 3 fail. With SQ, types 1
    // and 13 have one address followed by bare elements, numbered upwards from it. Other types are
    // measured as if each object had its address: two normalized elements with SQ make 9 bytes,
    // which hold one such object, not two.
    const Row rows[] = {
        {"floats with SQ from address 100", 13, 0x83, "64 00 00 00 00 80 3f 00 00 00 00 40 00 00 00 40 40 00",
         {100, 101, 102}},
        {"floats with SQ and a stray byte", 13, 0x82, "64 00 00 00 00 80 3f 00 00 00 00 40 00 ee", {100, 101}},
        {"single points with SQ", 1, 0x84, "05 00 00 01 00 01 00", {5, 6, 7, 8}},
        {"single points with SQ and one byte more", 1, 0x82, "05 00 00 01 00 01", {}},
        {"SQ objects shorter than an address", 1, 0x81, "05 00", {}},
        {"SQ float count 0 with only an address", 13, 0x80, "05 00 00", {}},
        {"normalized with SQ, two elements", 9, 0x82, "05 00 00 00 40 00 00 40 00", {}},
        {"normalized with SQ, one element", 9, 0x81, "05 00 00 00 40 00", {5}},
        {"scaled, count 2, a stray byte", 11, 0x02, "01 00 00 01 00 00 02 00 00 02 00 00 ee", {1, 2}},
        {"scaled, count 3, two objects", 11, 0x03, "01 00 00 01 00 00 02 00 00 02 00 00", {}},
        {"scaled, count 1, two objects", 11, 0x01, "01 00 00 01 00 00 02 00 00 02 00 00", {}},
        {"count 0", 1, 0x00, "", {}},
        {"truncated CP56 element", 30, 0x01, "01 00 00 01 00 00 00 00 01 01", {}},
        {"double points, count 2", 3, 0x02, "01 00 00 01 02 00 00 02", {1, 2}},
        {"double points with SQ, which only types 1 and 13 may have", 3, 0x82, "01 00 00 01 02", {}},
        {"not a monitor type", 100, 0x01, "00 00 00 14", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TIECData items = DecodeMonitorObjects(Monitor(row.typeId, row.vsq, row.objects), kA, now);
        std::vector<int> addresses;
        for (const TIECDataItem& item : items)
            addresses.push_back(item.Address);
        EXPECT_EQ(addresses, row.addresses);
    }
    // The second element must bring its own value and quality: 81 is invalid plus overflow.
    const TIECData sq = DecodeMonitorObjects(Monitor(13, 0x82, "64 00 00 00 00 80 3f 00 00 00 00 40 81"), kA, now);
    ASSERT_EQ(sq.size(), 2u);
    EXPECT_EQ(sq[1].FloatValue, 2.0f);
    EXPECT_EQ(sq[1].Quality, Q::Invalid | Q::Overflow);

    // A default-constructed info, which no parse has filled, decodes to an empty list.
    EXPECT_TRUE(DecodeMonitorObjects(TIECAppLayerPackInfo{}, kA, now).empty());
}

TEST(IECAsduCodec, ConfirmationElements)
{
    // The qualifier less 20 is the group: 0x14 gives 0 for the whole station, 0x24 gives 16. Since
    // 0 is a real answer, failure is an empty result, and callers must test for presence rather
    // than for a non-zero group.
    EXPECT_EQ(DecodeInterrogationGroup(HexBytes("00 00 00 14"), kA), 0);
    EXPECT_EQ(DecodeInterrogationGroup(HexBytes("00 00 00 24"), kA), 16);
    EXPECT_EQ(DecodeInterrogationGroup(HexBytes("00 00 14"), 2), 0);
    // The length must be exactly the address plus one byte; a missing qualifier and a surplus byte
    // are both refused.
    EXPECT_FALSE(DecodeInterrogationGroup(HexBytes("00 00 00"), kA));
    EXPECT_FALSE(DecodeInterrogationGroup(HexBytes("00 00 00 14 00"), kA));
    EXPECT_FALSE(DecodeInterrogationGroup(QByteArray(), kA));

    const auto select = DecodeCommandConfirmation(HexBytes("07 01 00 85 ff"), kA);
    ASSERT_TRUE(select);
    EXPECT_EQ(select->Address, 0x0107);
    EXPECT_TRUE(select->Select);
    const auto execute = DecodeCommandConfirmation(HexBytes("07 01 00 05"), kA);
    ASSERT_TRUE(execute);
    EXPECT_FALSE(execute->Select);
    // An address with nothing after it is still a confirmation and counts as execute; less than a
    // full address gives an empty result.
    const auto bare = DecodeCommandConfirmation(HexBytes("07 01 00"), kA);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->Address, 0x0107);
    EXPECT_FALSE(bare->Select);
    EXPECT_FALSE(DecodeCommandConfirmation(HexBytes("07 01"), kA));

    for (quint8 type : {45, 46, 48, 49, 50, 58, 59, 61, 62, 63})
        EXPECT_TRUE(IsCommandConfirmationType(type)) << int(type);
    // 47 and 60 lie between accepted types but are not commands that RequestTypeId can produce.
    for (quint8 type : {44, 47, 51, 57, 60, 64, 100, 102})
        EXPECT_FALSE(IsCommandConfirmationType(type)) << int(type);
}

TEST(IECAsduCodec, PrivateTypesAreReportedWhole)
{
    EXPECT_FALSE(IsPrivateType(135));
    EXPECT_TRUE(IsPrivateType(136));
    EXPECT_TRUE(IsPrivateType(255));

    // c8 is type 200, 85 is SQ with count 5, and c3 is cause 3 with the negative and test bits.
    // Five elements are announced and three bytes follow, which does not matter for a private type
    // because its objects are not taken apart.
    QByteArray asdu = HexBytes("c8 85 c3 00 2a 00 01 02 03");
    const TIECAppLayerPackInfo info = ParseDataUnitIdentifier(asdu, TIECAsduSizes{});
    const TIECDataItem item = DecodePrivateAsdu(info);
    // Wiping the source before the checks shows that the item does not merely point into the
    // receive buffer.
    asdu.fill('\0');
    EXPECT_EQ(item.Kind, IECDataKind::Private);
    // The address inside a private object is unknown to the codec, so it stays 0.
    EXPECT_EQ(item.Address, 0);
    EXPECT_EQ(item.TypeId, 200);
    EXPECT_EQ(item.Cause, 3);
    EXPECT_TRUE(item.Negative);
    EXPECT_TRUE(item.Test);
    EXPECT_EQ(item.VSQ, 0x85);
    EXPECT_EQ(HexText(item.Objects), "01 02 03");
}
