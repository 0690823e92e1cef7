// Feeds arbitrary change records to a diagnostics service: each record is a
// resource type, a flag, a property id, a name chosen from a few channel and
// connection names (patterns included) and a value of arbitrary bytes. After
// every batch each resource writes its properties, which a second service
// takes; written again they must give the same records.

#include "../FuzzSupport.h"
#include "DiagResourcesUnit.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

// Channels are named by numbers, and their connections "<number>|<name>".
const char* const kChannelNames[] = {"1", "11", "2", "7"};
const char* const kConnectionNames[] = {"1|a", "1|b", "11|a", "2|x", "1|*", "*", "7|", "1"};

// Record layout: type (low bit), flag (bit 1: marker), id, name index (a
// channel's or a connection's), value length, value bytes.
TResourcePropList decodeRecords(const uint8_t* data, size_t size)
{
    TResourcePropList records;
    size_t position = 0;
    while (position + 4 <= size) {
        TCustomResourcePropData record;
        const uint8_t head = data[position];
        record.ResourceType = head & 1;
        record.Flag = (head & 2) ? kResFlagClear : 0;
        record.PropertyId = data[position + 1] % 14;
        const uint8_t pick = data[position + 2];
        record.ResourceName = QString::fromLatin1(record.ResourceType == kResTypeChannel
                                                      ? kChannelNames[pick % std::size(kChannelNames)]
                                                      : kConnectionNames[pick % std::size(kConnectionNames)]);
        const size_t length = std::min<size_t>(data[position + 3], size - position - 4);
        record.Value = QByteArray(reinterpret_cast<const char*>(data + position + 4), qsizetype(length));
        records.append(record);
        position += 4 + length;
    }
    return records;
}

TResourcePropList writeAll(TResourcesService& service, qint32 client)
{
    TResourcePropList written;
    for (const auto& [name, channel] : service.MatchResources(client, kResTypeChannel, QStringLiteral("*")))
        channel->WriteProperties(written, name, {});
    return written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_diagres";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    TResourceManager manager;
    for (quint8 number : {1, 2}) {
        manager.GetService(number).RegisterClass<TResRec>();
        manager.GetService(number).RegisterClass<TResRecModemConnection>();
    }
    TResourcesService& source = manager.GetService(1);
    source.SubmitChanges(1, decodeRecords(data, size));
    const TResourcePropList written = writeAll(source, 1);

    TResourcesService& copy = manager.GetService(2);
    copy.SubmitChanges(1, written);
    FuzzCheck(writeAll(copy, 1) == written);
    return 0;
}
