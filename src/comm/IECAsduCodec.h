#pragma once

#include "IECAsduTypes.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The byte level of IEC 60870-5-101/104 ASDUs as the master sends and reads
// them: the data unit identifier, the request objects, the time tags and the
// monitor-direction elements. Pure functions over byte ranges; multi-byte
// fields are little-endian. Nothing here raises and no decoder reads past the
// bytes it is given.

// Data unit identifier.
int DataUnitIdentifierSize(const TIECAsduSizes& sizes);
// The identifier of an outgoing ASDU with a count of 0 and SQ clear.
QByteArray BuildDataUnitIdentifier(quint8 typeId, quint8 cause, bool test, bool negative, int commonAddress,
                                   const TIECAsduSizes& sizes);
TIECAppLayerPackInfo ParseDataUnitIdentifier(QByteArrayView asdu, const TIECAsduSizes& sizes);

// Requests. The type identification a request kind is sent with, 0 for a kind
// the master does not send.
quint8 RequestTypeId(quint8 kind);
// The information object of a request: its address, then the element of its
// kind; empty for a kind RequestTypeId does not know.
QByteArray BuildRequestObject(const TIECRequest& request, int objectAddressSize);

// Time tags. A CP56Time2a that forms no date gives the time 0 with the summer
// flag as read; a CP24Time2a takes its date, hour and minute from the latest
// moment up to now with its minute, and gives 2.0 when its milliseconds reach
// a minute.
constexpr int kCP56Time2aSize = 7;
constexpr int kCP24Time2aSize = 3;
void AppendCP56Time2a(const TIECTimeTag& tag, QByteArray& out);
TIECTimeTag DecodeCP56Time2a(QByteArrayView bytes); // needs kCP56Time2aSize bytes
TDateTime CompleteCP24Time2a(QByteArrayView bytes, TDateTime now); // needs kCP24Time2aSize bytes

// Monitor direction. The types DecodeMonitorObjects turns into items: 1..3,
// 9..16, 30, 31, 34..37.
bool IsDecodedMonitorType(quint8 typeId);
// The elements of a monitor ASDU; nothing when its bytes do not hold exactly
// Count objects (a stray partial object at the end is ignored) or the type is
// not decoded.
TIECData DecodeMonitorObjects(const TIECAppLayerPackInfo& info, int objectAddressSize, TDateTime now);

// Type identifications above 135 are private to a station: the master reports
// them whole as one item of kind 19.
bool IsPrivateType(quint8 typeId);
TIECDataItem DecodePrivateAsdu(const TIECAppLayerPackInfo& info);

// Interrogation confirmation (type 100): the group of its QOI (QOI - 20), when
// the objects are exactly one address and the QOI.
constexpr quint8 kInterrogationTypeId = 100;
std::optional<int> DecodeInterrogationGroup(QByteArrayView objects, int objectAddressSize);

// Telecommand confirmations: types 45, 46, 48..50, 58, 59, 61..63. The state
// is that of the first object; without a qualifier byte it is the execute.
bool IsCommandConfirmationType(quint8 typeId);
std::optional<TIECCommandConfirmation> DecodeCommandConfirmation(QByteArrayView objects, int objectAddressSize);
