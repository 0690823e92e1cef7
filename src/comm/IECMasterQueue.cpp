#include "IECMasterQueue.h"

#include "IECAsduCodec.h"

#include <QScopeGuard>

namespace {

// The count of objects lives in seven bits of the variable structure qualifier.
constexpr int kMaxObjectCount = 0x7F;

} // namespace

TIECMasterQueue::TIECMasterQueue(const TIECAsduSizes& sizes) : m_sizes(sizes)
{
}

bool TIECMasterQueue::Enqueue(quint8 typeId, quint8 cause, bool test, bool negative, int commonAddress, int key,
                              QByteArrayView object)
{
    const QByteArray header = BuildDataUnitIdentifier(typeId, cause, test, negative, commonAddress, m_sizes);
    if (header.size() + object.size() > m_sizes.MaxASDULength)
        return false;

    // The whole identifier but the count must match, so that objects of two
    // stations that share a key never end up under one common address.
    const auto sameIdentifier = [&](const QByteArray& bytes) {
        return bytes[0] == header[0] && bytes.sliced(2, header.size() - 2) == header.sliced(2);
    };
    TIECMasterPacket* target = nullptr;
    for (TIECMasterPacket& p : m_packets) {
        if (!p.Sealed && p.TypeId == typeId && p.Cause == cause && p.Key == key && sameIdentifier(p.Bytes)
            && p.Bytes.size() + object.size() <= m_sizes.MaxASDULength && quint8(p.Bytes[1]) < kMaxObjectCount) {
            target = &p;
            break;
        }
    }
    if (target == nullptr) {
        m_packets.push_back(TIECMasterPacket{typeId, cause, header, key, false});
        target = &m_packets.back();
    }
    target->Bytes.append(object.data(), object.size());
    target->Bytes[1] = char(quint8(target->Bytes[1]) + 1);
    return true;
}

void TIECMasterQueue::Flush(const TSender& send)
{
    if (m_flushing)
        return;
    m_flushing = true;
    const auto done = qScopeGuard([this] { m_flushing = false; });
    // What send may do to the queue is Enqueue: the head is sealed and a
    // deque keeps its elements in place when it grows at the back.
    while (!m_packets.empty()) {
        TIECMasterPacket& first = m_packets.front();
        first.Sealed = true;
        if (!send(first.Bytes, first.Key))
            break;
        m_packets.pop_front();
    }
}
