#pragma once

#include "IECAsduTypes.h"

#include <QByteArray>
#include <QByteArrayView>

#include <deque>
#include <functional>

// One ASDU in the master's send queue.
struct TIECMasterPacket
{
    quint8 TypeId = 0;
    quint8 Cause = 0;
    QByteArray Bytes;    // data unit identifier and objects
    int Key = 0;         // the station's link key
    bool Sealed = false; // handed to the link at least once: takes no more objects
};

// The master's outgoing ASDUs. Objects of one type, cause and station share an
// ASDU while it fits and has not been offered to the link; the link takes the
// ASDUs in order, and one it refuses stays first until it is taken.
class TIECMasterQueue
{
public:
    explicit TIECMasterQueue(const TIECAsduSizes& sizes);

    // For the ASDUs queued from now on.
    void SetOriginatorAddress(quint8 address) { m_sizes.OriginatorAddress = address; }

    // Adds one information object (address and element). False when no ASDU
    // of the end point's sizes can carry it.
    bool Enqueue(quint8 typeId, quint8 cause, bool test, bool negative, int commonAddress, int key,
                 QByteArrayView object);

    // Offers the ASDUs to the link from the front until it refuses one. A
    // flush started from inside the link's call returns at once: the running
    // one goes on with what was queued meanwhile.
    using TSender = std::function<bool(const QByteArray& asdu, int key)>;
    void Flush(const TSender& send);

    const std::deque<TIECMasterPacket>& Packets() const { return m_packets; }

private:
    TIECAsduSizes m_sizes;
    std::deque<TIECMasterPacket> m_packets;
    bool m_flushing = false;
};
