#pragma once

#include "DateUtils.h"

#include <QByteArray>
#include <QFlags>

#include <vector>

// Records of the IEC 60870-5-101/104 application layer as the master uses
// them. The byte layouts behind them are in IECAsduCodec.

// Field sizes of an ASDU; the end point fills them (IEC 104: 2, 2, 3).
struct TIECAsduSizes
{
    int CommonAddressSize = 2; // 1 or 2
    int CauseSize = 2;         // 1, or 2 with the originator address
    int ObjectAddressSize = 3; // 1..3
    // An APDU's length octet counts at most 253 bytes and four of them are the
    // control field, so no IEC 104 ASDU is longer than 249 bytes.
    int MaxASDULength = 249;
    quint8 OriginatorAddress = 0;
};

// The data unit identifier of a received ASDU. Nothing but Valid is filled
// when the ASDU is too short for it.
struct TIECAppLayerPackInfo
{
    bool Valid = false;
    quint8 TypeId = 0;
    quint8 Cause = 0;       // cause of transmission, bits 0..5
    bool Sequence = false;  // SQ: one address, then consecutive elements
    quint8 Count = 0;       // number of objects or elements, 0..127
    bool Test = false;
    bool Positive = true;   // P/N bit clear
    int CommonAddress = 0;
    QByteArray Objects;     // the bytes after the common address
};

struct TIECTimeTag
{
    TDateTime Time;
    bool SummerTime = false;
};

// Causes of transmission (IEC 60870-5-101, 7.2.3) that the master sends or
// acts on.
namespace IECCause {
constexpr quint8 Periodic = 1;
constexpr quint8 Background = 2;
constexpr quint8 Spontaneous = 3;
constexpr quint8 Requested = 5;
constexpr quint8 Activation = 6;
constexpr quint8 ActivationConfirmation = 7;
constexpr quint8 Deactivation = 8;
constexpr quint8 DeactivationConfirmation = 9;
constexpr quint8 ActivationTermination = 10;
constexpr quint8 StationInterrogation = 20; // group n: 20 + n
constexpr quint8 LastGroupInterrogation = 36;
} // namespace IECCause

// Request kinds of TIECRequest; each selects the type identification it is
// sent with (RequestTypeId).
namespace IECRequestKind {
constexpr quint8 Interrogation = 1;          // type 100
constexpr quint8 Read = 2;                   // type 102
constexpr quint8 SingleCommand = 18;         // type 45
constexpr quint8 DoubleCommand = 19;         // type 46
constexpr quint8 SetpointNormalized = 20;    // type 48
constexpr quint8 SetpointScaled = 21;        // type 49
constexpr quint8 SetpointFloat = 22;         // type 50
constexpr quint8 SingleCommandTime = 23;     // type 58
constexpr quint8 DoubleCommandTime = 24;     // type 59
constexpr quint8 SetpointNormalizedTime = 25; // type 61
constexpr quint8 SetpointScaledTime = 26;    // type 62
constexpr quint8 SetpointFloatTime = 27;     // type 63
} // namespace IECRequestKind

// One information object the master asks a station for.
struct TIECRequest
{
    int Address = 0;   // information object address, 0 for an interrogation
    quint8 Kind = 0;   // IECRequestKind
    quint8 Group = 0;  // interrogation: group 0..16 (QOI 20 + Group)
    // Single and double commands.
    bool State = false;
    quint8 QualifierCode = 0; // 0 short pulse, 1 long pulse, 2 persistent output
    // Every command: false sends the select of a select-before-execute.
    bool Execute = true;
    // Set-points: the normalized or scaled value as the wire carries it, or
    // the short float; QL is the qualifier's low seven bits.
    qint16 IntValue = 0;
    float FloatValue = 0;
    quint8 QL = 0;
    TIECTimeTag Time; // commands with time tag
};

enum class TIECQualityFlag : quint8 {
    Overflow = 0x01,
    Blocked = 0x02,
    Substituted = 0x04,
    NotTopical = 0x08,
    Invalid = 0x10,
};
Q_DECLARE_FLAGS(TIECQuality, TIECQualityFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TIECQuality)

enum class TIECCounterFlag : quint8 {
    Carry = 0x01,
    Adjusted = 0x02,
    Invalid = 0x04,
};
Q_DECLARE_FLAGS(TIECCounterFlags, TIECCounterFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TIECCounterFlags)

// Item kinds of TIECDataItem and the monitor types they come from.
namespace IECDataKind {
constexpr quint8 Single = 1;            // type 1
constexpr quint8 SingleCP24 = 2;        // type 2
constexpr quint8 SingleCP56 = 3;        // type 30
constexpr quint8 Double = 4;            // type 3
constexpr quint8 DoubleCP56 = 5;        // type 31
constexpr quint8 Float = 6;             // type 13
constexpr quint8 FloatCP24 = 7;         // type 14
constexpr quint8 FloatCP56 = 8;         // type 36
constexpr quint8 Counter = 9;           // type 15
constexpr quint8 CounterCP24 = 10;      // type 16
constexpr quint8 CounterCP56 = 11;      // type 37
constexpr quint8 Scaled = 12;           // type 11
constexpr quint8 ScaledCP24 = 13;       // type 12
constexpr quint8 ScaledCP56 = 14;       // type 35
constexpr quint8 Normalized = 15;       // type 9
constexpr quint8 NormalizedCP24 = 16;   // type 10
constexpr quint8 NormalizedCP56 = 17;   // type 34
constexpr quint8 Private = 19;          // type identification above 135
} // namespace IECDataKind

// One decoded information element; the fields its kind does not use keep
// their defaults. Items without a time tag have Time 0; CP24 items have no
// summer flag.
struct TIECDataItem
{
    int Address = 0;
    quint8 Kind = 0;
    bool Value = false;        // single points
    quint8 DoublePoint = 0;    // 0 and 3 indeterminate, 1 off, 2 on
    float FloatValue = 0;
    qint16 ScaledValue = 0;
    double NormalizedValue = 0;
    qint32 Counter = 0;
    quint8 SequenceNumber = 0; // 0..31
    TIECCounterFlags CounterFlags;
    TIECQuality Quality;
    TDateTime Time;
    bool SummerTime = false;
    // Private ASDUs (kind 19): the whole ASDU undecoded. The item owns its copy
    // of the object bytes.
    quint8 TypeId = 0;
    quint8 Cause = 0;
    bool Negative = false;
    bool Test = false;
    quint8 VSQ = 0;            // count, bit 7 = SQ
    QByteArray Objects;
};

using TIECData = std::vector<TIECDataItem>;

// What a telecommand confirmation says of its first object.
struct TIECCommandConfirmation
{
    int Address = 0;
    bool Select = false; // false: the execute phase
};
