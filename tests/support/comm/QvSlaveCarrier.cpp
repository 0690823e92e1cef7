/*
 * Passes one datagram per call straight into the slave object and returns the answer in the same
 * buffer, with a scripted status deciding whether the slave runs.
 */
#include "QvSlaveCarrier.h"

quint8 TQvSlaveCarrier::Tunnel(QByteArray& frame, int)
{
    ++Exchanges;
    if (During)
        During();
    quint8 status = TunnelStatus::Ok;
    if (!Statuses.empty()) {
        status = Statuses.front();
        Statuses.pop_front();
    }
    if (status != TunnelStatus::Ok && status != TunnelStatus::NoAnswer) {
        frame.clear();
        return status;
    }
    const auto answer = m_slave.OnDatagram(reinterpret_cast<const uint8_t*>(frame.constData()), size_t(frame.size()));
    // Cleared only now because the slave reads the bytes in place.
    frame.clear();
    if (status == TunnelStatus::NoAnswer || !answer)
        return TunnelStatus::NoAnswer;
    frame = QByteArray(reinterpret_cast<const char*>(answer->data()), qsizetype(answer->size()));
    return TunnelStatus::Ok;
}
