/*
 * Translates between ASDU bytes and the master's structures, keeping no state: the field sizes
 * come in with each call. For sending, BuildDataUnitIdentifier makes the header and
 * BuildRequestObject the information object behind it. For receiving, ParseDataUnitIdentifier
 * splits off the header, and the remaining object bytes suit one of the decoders, depending on the
 * type ID. Monitor types are driven by a table that gives each its element and time tag. Input
 * whose length does not fit gives an empty or unset result instead of a partly decoded one.
 */
#include "IECAsduCodec.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <array>
#include <bit>
#include <cmath>

namespace {

// Bits of the data unit identifier.
constexpr quint8 kSqBit = 0x80;
constexpr quint8 kCountMask = 0x7F;
constexpr quint8 kCauseMask = 0x3F;
constexpr quint8 kNegativeBit = 0x40;
constexpr quint8 kTestBit = 0x80;

// Command qualifiers: S/E in bit 7 of SCO, DCO and QOS.
constexpr quint8 kSelectBit = 0x80;
// QOI of the station interrogation; a group adds its number.
constexpr quint8 kStationInterrogationQoi = 20;

// Starts at the highest byte and shifts down: 34 12 with count 2 gives 0x12, then 0x1234. The
// quint8 cast keeps a negative char from spreading its sign bits over the result. Count may be at
// most 4.
quint32 ReadLittleEndian(const char* p, int count)
{
    quint32 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | quint8(p[i]);
    return value;
}

// Writes the low byte first and drops whatever lies above count bytes: 0x1234 with count 2 becomes
// 34 12.
void AppendLittleEndian(quint32 value, int count, QByteArray& out)
{
    for (int i = 0; i < count; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Information elements of the monitor types and how an item is filled.
enum class TElementValue { Siq, Diq, Float, Bcr, Scaled, Normalized };
enum class TElementTag { None, CP24, CP56 };

// One row per type ID. Object size and decoding both follow from Value and Tag, so a further type
// made of known elements needs only a new row.
struct TMonitorType
{
    quint8 TypeId;
    quint8 Kind;
    TElementValue Value;
    TElementTag Tag;
};

constexpr std::array kMonitorTypes{
    TMonitorType{1, IECDataKind::Single, TElementValue::Siq, TElementTag::None},
    TMonitorType{2, IECDataKind::SingleCP24, TElementValue::Siq, TElementTag::CP24},
    TMonitorType{30, IECDataKind::SingleCP56, TElementValue::Siq, TElementTag::CP56},
    // Double points without time are what a station answers an interrogation
    // with; type 31 is the spontaneous form.
    TMonitorType{3, IECDataKind::Double, TElementValue::Diq, TElementTag::None},
    TMonitorType{31, IECDataKind::DoubleCP56, TElementValue::Diq, TElementTag::CP56},
    TMonitorType{13, IECDataKind::Float, TElementValue::Float, TElementTag::None},
    TMonitorType{14, IECDataKind::FloatCP24, TElementValue::Float, TElementTag::CP24},
    TMonitorType{36, IECDataKind::FloatCP56, TElementValue::Float, TElementTag::CP56},
    TMonitorType{15, IECDataKind::Counter, TElementValue::Bcr, TElementTag::None},
    TMonitorType{16, IECDataKind::CounterCP24, TElementValue::Bcr, TElementTag::CP24},
    TMonitorType{37, IECDataKind::CounterCP56, TElementValue::Bcr, TElementTag::CP56},
    TMonitorType{11, IECDataKind::Scaled, TElementValue::Scaled, TElementTag::None},
    TMonitorType{12, IECDataKind::ScaledCP24, TElementValue::Scaled, TElementTag::CP24},
    TMonitorType{35, IECDataKind::ScaledCP56, TElementValue::Scaled, TElementTag::CP56},
    TMonitorType{9, IECDataKind::Normalized, TElementValue::Normalized, TElementTag::None},
    TMonitorType{10, IECDataKind::NormalizedCP24, TElementValue::Normalized, TElementTag::CP24},
    TMonitorType{34, IECDataKind::NormalizedCP56, TElementValue::Normalized, TElementTag::CP56},
};

const TMonitorType* FindMonitorType(quint8 typeId)
{
    for (const TMonitorType& t : kMonitorTypes) {
        if (t.TypeId == typeId)
            return &t;
    }
    return nullptr;
}

int ValueSize(TElementValue value)
{
    switch (value) {
    case TElementValue::Siq:
    case TElementValue::Diq:
        return 1;
    case TElementValue::Float:
    case TElementValue::Bcr:
        return 5; // four value bytes and the QDS or sequence byte
    case TElementValue::Scaled:
    case TElementValue::Normalized:
        // two value bytes and the quality byte
        return 3;
    }
    return 0;
}

int TagSize(TElementTag tag)
{
    switch (tag) {
    case TElementTag::None:
        return 0;
    case TElementTag::CP24:
        return kCP24Time2aSize;
    case TElementTag::CP56:
        return kCP56Time2aSize;
    }
    return 0;
}

// BL, SB, NT and IV of SIQ, DIQ and QDS; OV (bit 0) only where the caller says
// the value can overflow.
TIECQuality QualityFromByte(quint8 b, bool withOverflow)
{
    TIECQuality q;
    // In SIQ and DIQ bit 0 is part of the point's value; taken as overflow, it would flag each
    // single point that is on.
    q.setFlag(TIECQualityFlag::Overflow, withOverflow && (b & 0x01));
    q.setFlag(TIECQualityFlag::Blocked, b & 0x10);
    q.setFlag(TIECQualityFlag::Substituted, b & 0x20);
    q.setFlag(TIECQualityFlag::NotTopical, b & 0x40);
    q.setFlag(TIECQualityFlag::Invalid, b & 0x80);
    return q;
}

// Every NaN becomes the one quiet NaN with its sign bit set (FF C0 00 00), so
// that consumers compare a single bit pattern; infinities stay.
constexpr quint32 kReportedNaN = 0xFFC00000u;

// The caller must have checked that ValueSize(value) bytes are readable at p. Only the fields of
// this element are set; the others of the item keep their defaults.
void DecodeValue(TElementValue value, const char* p, TIECDataItem& item)
{
    switch (value) {
    case TElementValue::Siq:
        item.Value = p[0] & 0x01;
        item.Quality = QualityFromByte(quint8(p[0]), false);
        break;
    case TElementValue::Diq:
        item.DoublePoint = quint8(p[0]) & 0x03;
        item.Quality = QualityFromByte(quint8(p[0]), false);
        break;
    case TElementValue::Float: {
        const float f = std::bit_cast<float>(ReadLittleEndian(p, 4));
        item.FloatValue = std::isnan(f) ? std::bit_cast<float>(kReportedNaN) : f;
        item.Quality = QualityFromByte(quint8(p[4]), true);
        break;
    }
    case TElementValue::Bcr: {
        item.Counter = qint32(ReadLittleEndian(p, 4));
        const quint8 sequence = quint8(p[4]);
        // The low five bits are the sequence number, the upper three are flags: 0xA3 is number 3
        // with Carry and Invalid.
        item.SequenceNumber = sequence & 0x1F;
        item.CounterFlags.setFlag(TIECCounterFlag::Carry, sequence & 0x20);
        item.CounterFlags.setFlag(TIECCounterFlag::Adjusted, sequence & 0x40);
        item.CounterFlags.setFlag(TIECCounterFlag::Invalid, sequence & 0x80);
        break;
    }
    case TElementValue::Scaled:
        // The cast to qint16 restores the sign: FE FF is read as 0xFFFE and becomes -2.
        item.ScaledValue = qint16(ReadLittleEndian(p, 2));
        item.Quality = QualityFromByte(quint8(p[2]), false);
        break;
    case TElementValue::Normalized:
        // Maps the signed 16-bit range to -1 up to just below 1: 0xC000 is -16384 and gives -0.5.
        item.NormalizedValue = qint16(ReadLittleEndian(p, 2)) / 32768.0;
        item.Quality = QualityFromByte(quint8(p[2]), false);
        break;
    }
}

// Without a tag the item's Time stays as it was. Only CP24 uses now, since it carries no hour or
// date.
void DecodeTag(TElementTag tag, const char* p, TDateTime now, TIECDataItem& item)
{
    switch (tag) {
    case TElementTag::None:
        break;
    case TElementTag::CP24:
        item.Time = CompleteCP24Time2a(QByteArrayView(p, kCP24Time2aSize), now);
        break;
    case TElementTag::CP56: {
        const TIECTimeTag t = DecodeCP56Time2a(QByteArrayView(p, kCP56Time2aSize));
        item.Time = t.Time;
        item.SummerTime = t.SummerTime;
        break;
    }
    }
}

// A date and time that TDateTime cannot take become a default TDateTime, so callers need no error
// path.
TDateTime FromFields(QDate date, QTime time)
{
    return TDateTime::FromDateTime(date, time).value_or(TDateTime());
}

} // namespace

int DataUnitIdentifierSize(const TIECAsduSizes& sizes)
{
    // The 2 stands for the type ID and the variable structure qualifier. With a two-byte cause and
    // a two-byte common address the header is 6 bytes.
    return 2 + sizes.CauseSize + sizes.CommonAddressSize;
}

QByteArray BuildDataUnitIdentifier(quint8 typeId, quint8 cause, bool test, bool negative, int commonAddress,
                                   const TIECAsduSizes& sizes)
{
    QByteArray out;
    out.append(char(typeId));
    // The variable structure qualifier starts as zero, as this function is given no object count.
    out.append(char(0));
    // Cause, P/N and test share one byte: cause 6 with test set is 0x86, cause 7 with negative set
    // is 0x47.
    out.append(char((cause & kCauseMask) | (negative ? kNegativeBit : 0) | (test ? kTestBit : 0)));
    // The originator address exists only as the second byte of a two-byte cause.
    if (sizes.CauseSize == 2)
        out.append(char(sizes.OriginatorAddress));
    AppendLittleEndian(quint32(commonAddress), sizes.CommonAddressSize, out);
    return out;
}

TIECAppLayerPackInfo ParseDataUnitIdentifier(QByteArrayView asdu, const TIECAsduSizes& sizes)
{
    TIECAppLayerPackInfo info;
    const int headerSize = DataUnitIdentifierSize(sizes);
    // Checked before any byte is read; a short ASDU returns without Valid being set here.
    if (asdu.size() < headerSize)
        return info;
    const char* p = asdu.data();
    info.Valid = true;
    info.TypeId = quint8(p[0]);
    info.Sequence = quint8(p[1]) & kSqBit;
    info.Count = quint8(p[1]) & kCountMask;
    info.Cause = quint8(p[2]) & kCauseMask;
    info.Positive = !(quint8(p[2]) & kNegativeBit);
    info.Test = quint8(p[2]) & kTestBit;
    // Skipping the whole cause field also passes over an originator address, which is not
    // reported.
    info.CommonAddress = int(ReadLittleEndian(p + 2 + sizes.CauseSize, sizes.CommonAddressSize));
    // A deep copy, so the result may outlive the buffer behind asdu.
    info.Objects = asdu.sliced(headerSize).toByteArray();
    return info;
}

// Returns 0 for a kind that has no type ID; BuildRequestObject uses that to refuse the request,
// and IsCommandConfirmationType searches the same mapping backwards.
quint8 RequestTypeId(quint8 kind)
{
    switch (kind) {
    case IECRequestKind::Interrogation:
        return kInterrogationTypeId;
    case IECRequestKind::Read:
        return 102;
    case IECRequestKind::SingleCommand:
        return 45;
    case IECRequestKind::DoubleCommand:
        return 46;
    case IECRequestKind::SetpointNormalized:
        return 48;
    case IECRequestKind::SetpointScaled:
        return 49;
    case IECRequestKind::SetpointFloat:
        return 50;
    case IECRequestKind::SingleCommandTime:
        return 58;
    case IECRequestKind::DoubleCommandTime:
        return 59;
    case IECRequestKind::SetpointNormalizedTime:
        return 61;
    case IECRequestKind::SetpointScaledTime:
        return 62;
    case IECRequestKind::SetpointFloatTime:
        return 63;
    default:
        return 0;
    }
}

namespace {

quint8 SelectBit(const TIECRequest& r)
{
    return r.Execute ? 0 : kSelectBit;
}

// QU of SCO and DCO: 1 short pulse, 2 long pulse, 3 persistent output.
quint8 QualifierOfCommand(const TIECRequest& r)
{
    Q_ASSERT(r.QualifierCode <= 2);
    // Codes 0 to 2 become QU 1 to 3, placed from bit 2 upwards: code 1 gives 2 << 2 = 0x08. The
    // bits below stay free for the on/off state and bit 7 for S/E.
    return quint8(((r.QualifierCode + 1) & 0x1F) << 2);
}

quint8 Qos(const TIECRequest& r)
{
    // The mask keeps QL out of bit 7, which belongs to S/E.
    return SelectBit(r) | (r.QL & 0x7F);
}

} // namespace

QByteArray BuildRequestObject(const TIECRequest& request, int objectAddressSize)
{
    QByteArray out;
    // Tested before the address is written, so an unknown kind gives an empty array and not a bare
    // address.
    if (RequestTypeId(request.Kind) == 0)
        return out;
    AppendLittleEndian(quint32(request.Address), objectAddressSize, out);
    switch (request.Kind) {
    case IECRequestKind::Interrogation:
        // Group 0 sends 20, the whole station; group 3 sends 23. DecodeInterrogationGroup does the
        // reverse.
        out.append(char(kStationInterrogationQoi + request.Group));
        break;
    case IECRequestKind::Read:
        // A read request consists of the address alone.
        break;
    case IECRequestKind::SingleCommand:
    case IECRequestKind::SingleCommandTime:
        out.append(char(SelectBit(request) | QualifierOfCommand(request) | (request.State ? 0x01 : 0x00)));
        break;
    case IECRequestKind::DoubleCommand:
    case IECRequestKind::DoubleCommandTime:
        // DCS: 1 off, 2 on.
        out.append(char(SelectBit(request) | QualifierOfCommand(request) | (request.State ? 0x02 : 0x01)));
        break;
    case IECRequestKind::SetpointNormalized:
    case IECRequestKind::SetpointScaled:
    case IECRequestKind::SetpointNormalizedTime:
    case IECRequestKind::SetpointScaledTime:
        // Both setpoint forms send the raw 16-bit integer, negative values in two's complement: -2
        // goes out as FE FF. Scaling a normalized value is left to the caller.
        AppendLittleEndian(quint16(request.IntValue), 2, out);
        out.append(char(Qos(request)));
        break;
    case IECRequestKind::SetpointFloat:
    case IECRequestKind::SetpointFloatTime:
        AppendLittleEndian(std::bit_cast<quint32>(request.FloatValue), 4, out);
        out.append(char(Qos(request)));
        break;
    }
    // Relies on the numbering of IECRequestKind: the kinds with a time tag start at
    // SingleCommandTime, so a kind without one must be numbered below it.
    if (request.Kind >= IECRequestKind::SingleCommandTime)
        AppendCP56Time2a(request.Time, out);
    return out;
}

void AppendCP56Time2a(const TIECTimeTag& tag, QByteArray& out)
{
    const QDate d = tag.Time.Date();
    const QTime t = tag.Time.Time();
    // Seconds and milliseconds share one field: 12.345 s is 12345, or 0x3039, sent as 39 30.
    AppendLittleEndian(quint32(t.second() * 1000 + t.msec()), 2, out);
    out.append(char(t.minute()));
    out.append(char(t.hour() | (tag.SummerTime ? 0x80 : 0x00)));
    out.append(char(d.day())); // day of week 0: not used
    out.append(char(d.month()));
    // Only two digits of the year are sent; DecodeCP56Time2a picks the century again.
    out.append(char(d.year() % 100));
}

TIECTimeTag DecodeCP56Time2a(QByteArrayView bytes)
{
    Q_ASSERT(bytes.size() >= kCP56Time2aSize);
    const char* p = bytes.data();
    TIECTimeTag tag;
    // Read before the validity checks, so it is set even when Time is left at its default.
    tag.SummerTime = quint8(p[3]) & 0x80;
    const int ms = int(ReadLittleEndian(p, 2));
    // The masks remove what shares these bytes with the numbers, such as the day of the week in
    // the top three bits of the day byte.
    const int minute = quint8(p[2]) & 0x3F;
    const int hour = quint8(p[3]) & 0x1F;
    const int day = quint8(p[4]) & 0x1F;
    const int month = quint8(p[5]) & 0x0F;
    const int year2 = quint8(p[6]) & 0x7F;
    // Two-digit years above 70 belong to the 1900s: 71 is 1971, 70 is 2070, 24 is 2024.
    const int year = year2 > 70 ? 1900 + year2 : 2000 + year2;
    int second = ms / 1000;
    // The milliseconds field reaches 65535: a leap second or a sender's slip
    // past the minute counts into the next minute.
    const bool nextMinute = second >= 60;
    // 60500 ms gives second 60, which becomes second 0 with 500 ms, and the minute is added
    // further down. The field cannot exceed 65 s, so subtracting once is enough.
    if (nextMinute)
        second -= 60;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, ms % 1000);
    // Fields that form no real date or time, such as month 0 or hour 24, leave Time at its
    // default.
    if (!date.isValid() || !time.isValid())
        return tag;
    // UTC has no clock changes, so adding a minute moves the fields by exactly that and carries
    // into hour, day and year: 23:59 on 31 December becomes 00:00 on 1 January.
    QDateTime dt(date, time, Qt::UTC);
    if (nextMinute)
        dt = dt.addSecs(60);
    tag.Time = FromFields(dt.date(), dt.time());
    return tag;
}

// The tag holds only the minute and the milliseconds. Hour and date are taken from now, on the
// assumption that the event is less than an hour old.
TDateTime CompleteCP24Time2a(QByteArrayView bytes, TDateTime now)
{
    Q_ASSERT(bytes.size() >= kCP24Time2aSize);
    const char* p = bytes.data();
    const int ms = int(ReadLittleEndian(p, 2));
    // Unlike in CP56, a value past the minute is not carried over; the fixed time 2.0 is returned
    // instead.
    if (ms >= 60000)
        return TDateTime(2.0);
    const int minute = quint8(p[2]) & 0x3F;
    // With now at 10:05 and a tag minute of 58 the difference is -53, so 60 is added: 7 minutes
    // back is 09:58, in the previous hour. The same step crosses midnight into the day before.
    int minutesBack = now.Time().minute() - minute;
    if (minutesBack < 0)
        minutesBack += 60;
    const QDateTime t = now.ToQDateTime().addSecs(-60 * qint64(minutesBack));
    // Seconds and milliseconds come from the tag; those of now are discarded.
    return FromFields(t.date(), QTime(t.time().hour(), t.time().minute(), ms / 1000, ms % 1000));
}

bool IsDecodedMonitorType(quint8 typeId)
{
    return FindMonitorType(typeId) != nullptr;
}

TIECData DecodeMonitorObjects(const TIECAppLayerPackInfo& info, int objectAddressSize, TDateTime now)
{
    TIECData items;
    const TMonitorType* type = FindMonitorType(info.TypeId);
    // An empty list stands for both an unparsed header and a type not in the table.
    if (!info.Valid || type == nullptr)
        return items;
    const int a = objectAddressSize;
    // The size of one element without its address; a type 36 element takes 5 + 7 = 12 bytes.
    const int s = ValueSize(type->Value) + TagSize(type->Tag);
    const qsizetype bytes = info.Objects.size();
    const int n = info.Count;
    const char* p = info.Objects.constData();

    // Single points and short floats may come as one address followed by n
    // consecutive elements.
    const bool sequence = info.Sequence && (info.TypeId == 1 || info.TypeId == 13);
    if (sequence) {
        // The length test against a comes first because the address is read right after. The
        // division must give exactly n, though a remainder shorter than one element is tolerated:
        // with a = 3, s = 5 and n = 2, 13 to 17 bytes pass and 12 do not.
        if (bytes < a || (bytes - a) / s != n)
            return items;
        const int base = int(ReadLittleEndian(p, a));
        for (int i = 0; i < n; ++i) {
            TIECDataItem item;
            // Only the first address is transmitted; base 100 gives 100, 101, 102 and so on.
            item.Address = base + i;
            item.Kind = type->Kind;
            DecodeValue(type->Value, p + a + i * s, item);
            items.push_back(item);
        }
        return items;
    }

    // Here each object has its own address. This test keeps the reads below within the buffer:
    // with a = 3 and type 36 an object is 15 bytes, so two objects need at least 30. On a mismatch
    // no item is returned at all.
    if (bytes / (a + s) != n)
        return items;
    for (int i = 0; i < n; ++i) {
        const char* object = p + i * (a + s);
        TIECDataItem item;
        item.Address = int(ReadLittleEndian(object, a));
        item.Kind = type->Kind;
        DecodeValue(type->Value, object + a, item);
        // The time tag follows the value and its quality byte, hence the offset by ValueSize.
        DecodeTag(type->Tag, object + a + ValueSize(type->Value), now, item);
        items.push_back(item);
    }
    return items;
}

bool IsPrivateType(quint8 typeId)
{
    return typeId > 135;
}

// The objects are handed on as raw bytes, since their layout is not known here. The header fields
// go along so that the receiver can interpret them.
TIECDataItem DecodePrivateAsdu(const TIECAppLayerPackInfo& info)
{
    TIECDataItem item;
    item.Kind = IECDataKind::Private;
    item.TypeId = info.TypeId;
    item.Cause = info.Cause;
    item.Negative = !info.Positive;
    item.Test = info.Test;
    // Joins count and SQ bit into the byte as it was received: 3 objects with SQ set give 0x83.
    item.VSQ = quint8(info.Count | (info.Sequence ? kSqBit : 0));
    item.Objects = info.Objects;
    return item;
}

std::optional<int> DecodeInterrogationGroup(QByteArrayView objects, int objectAddressSize)
{
    // Exactly one address and one qualifier byte are accepted; longer input is refused as well.
    if (objects.size() != objectAddressSize + 1)
        return std::nullopt;
    // 20 gives 0, the whole station, and 23 gives group 3. A qualifier below 20 comes out
    // negative, so the caller has to check the range.
    return int(quint8(objects[objectAddressSize])) - kStationInterrogationQoi;
}

bool IsCommandConfirmationType(quint8 typeId)
{
    // A station confirms a command with the command's own type.
    for (quint8 kind = IECRequestKind::SingleCommand; kind <= IECRequestKind::SetpointFloatTime; ++kind) {
        // Searching through RequestTypeId keeps one mapping for both directions. The loop needs
        // the command kinds to be numbered without interruption from SingleCommand to
        // SetpointFloatTime; one numbered outside that run would not be recognised.
        if (RequestTypeId(kind) == typeId)
            return true;
    }
    return false;
}

std::optional<TIECCommandConfirmation> DecodeCommandConfirmation(QByteArrayView objects, int objectAddressSize)
{
    // The address is the only part required; input that ends right after it still gives a
    // confirmation.
    if (objects.size() < objectAddressSize)
        return std::nullopt;
    TIECCommandConfirmation c;
    c.Address = int(ReadLittleEndian(objects.data(), objectAddressSize));
    c.Select = objects.size() > objectAddressSize && (quint8(objects[objectAddressSize]) & kSelectBit);
    return c;
}
