// Input: one byte of field sizes (bit 0: cause of one byte, bit 1: common
// address of one byte, bits 2..3: object address of 1..3 bytes), then an
// ASDU as a station would send it.
#include "IECAsduCodec.h"
#include "IECMasterQueue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr quint8 kMonitorTypes[] = {1, 2, 3, 9, 10, 11, 12, 13, 14, 15, 16, 30, 31, 34, 35, 36, 37};

void DecodeEverything(TIECAppLayerPackInfo info, int objectAddressSize, TDateTime now)
{
    if (IsDecodedMonitorType(info.TypeId))
        Check(DecodeMonitorObjects(info, objectAddressSize, now).size() <= info.Count);
    DecodePrivateAsdu(info);
    DecodeInterrogationGroup(info.Objects, objectAddressSize);
    DecodeCommandConfirmation(info.Objects, objectAddressSize);
    // The same objects under every monitor type, with and without SQ.
    for (quint8 type : kMonitorTypes) {
        info.TypeId = type;
        for (bool sq : {false, true}) {
            info.Sequence = sq;
            const TIECData items = DecodeMonitorObjects(info, objectAddressSize, now);
            Check(items.empty() || items.size() == info.Count);
        }
    }
}

// The queue never builds an ASDU longer than the limit or with more objects
// than the count holds, whatever the objects' lengths.
void PackObjects(const TIECAsduSizes& sizes, const uint8_t* data, size_t size)
{
    TIECMasterQueue queue(sizes);
    size_t pos = 0;
    bool accept = false;
    while (pos < size) {
        const size_t length = std::min<size_t>(data[pos] % 64, size - pos - 1);
        queue.Enqueue(data[pos] & 0x80 ? 45 : 102, 6, false, false, 1, 0,
                      QByteArrayView(reinterpret_cast<const char*>(data + pos + 1), qsizetype(length)));
        pos += 1 + length;
        for (const TIECMasterPacket& p : queue.Packets()) {
            Check(p.Bytes.size() <= sizes.MaxASDULength);
            Check(quint8(p.Bytes[1]) <= 0x7F);
        }
        accept = !accept;
        queue.Flush([accept](const QByteArray&, int) { return accept; });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    TIECAsduSizes sizes;
    sizes.CauseSize = data[0] & 0x01 ? 1 : 2;
    sizes.CommonAddressSize = data[0] & 0x02 ? 1 : 2;
    sizes.ObjectAddressSize = 1 + ((data[0] >> 2) & 0x03) % 3;
    const QByteArrayView asdu(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const TDateTime now = *TDateTime::FromDateTime(QDate(2024, 12, 31), QTime(23, 59, 30, 500));

    const TIECAppLayerPackInfo info = ParseDataUnitIdentifier(asdu, sizes);
    if (info.Valid) {
        Check(info.Objects.size() == asdu.size() - DataUnitIdentifierSize(sizes));
        DecodeEverything(info, sizes.ObjectAddressSize, now);
    }
    PackObjects(sizes, data + 1, size - 1);
    return 0;
}
