/*
 * Fits one TIEC104Link to the TCustomLinkObject interface. Calls go down to the current link, and
 * its single callback is sorted into frame, APCI, received-data and link-state reports. No link
 * exists until Open succeeds, so each call checks for one first.
 */
#include "IEC104LinkPoint.h"

TIEC104LinkPoint::~TIEC104LinkPoint() = default;

bool TIEC104LinkPoint::Open(quint8 mode, const QString& host)
{
    // The old link goes before the new one is made, so a failed Open leaves none.
    m_link.reset();
    // Copies only the TIEC104LinkParams part; the port and the retransmission flag are passed on
    // separately below.
    TIEC104LinkParams params = m_settings;
    params.Mode = mode;
    m_link = TIEC104Link::Create(params, TTCPSettings{host, m_settings.Port},
                                 [this](const TIEC104Callback& callback) { LinkCallback(callback); });
    if (m_link)
        m_link->SetRetransmitOnReconnect(!m_settings.NoRetransmitOnReconnect);
    return m_link != nullptr;
}

void TIEC104LinkPoint::Close()
{
    // The closed link object is kept, so its bad packet counts can be read until the next Open.
    if (m_link)
        m_link->Close();
}

bool TIEC104LinkPoint::IsConnected() const
{
    return m_link && m_link->IsLinkConnected();
}

void TIEC104LinkPoint::ResetOutputBuffer()
{
    if (m_link)
        m_link->ResetOutputBuffer();
}

bool TIEC104LinkPoint::SendData(const QByteArray& bytes, int)
{
    return m_link && m_link->SendData(bytes);
}

int TIEC104LinkPoint::GetBadPacketsCount(int direction) const
{
    return m_link ? m_link->BadPacketsCount(direction) : 0;
}

void TIEC104LinkPoint::LinkCallback(const TIEC104Callback& callback)
{
    const int direction =
        callback.Kind == TIEC104CallbackKind::FrameSent || callback.Kind == TIEC104CallbackKind::ApciSent ? 1 : 0;
    switch (callback.Kind) {
    case TIEC104CallbackKind::FrameReceived:
    case TIEC104CallbackKind::FrameSent:
        if (OnFrame)
            OnFrame(callback.Frame, direction);
        break;
    case TIEC104CallbackKind::ApciReceived:
    case TIEC104CallbackKind::ApciSent:
        if (OnAPCI)
            OnAPCI(callback.Apci, direction);
        break;
    case TIEC104CallbackKind::Status:
        switch (callback.Status) {
        case IEC104Status::DataWaiting:
            // Each ASDU is processed whole before the next is read; the owner
            // may close the link meanwhile, which empties it.
            while (m_link) {
                // ReportReceived may free m_link, hence the test before each read.
                const QByteArray asdu = m_link->ReceiveData();
                if (asdu.isEmpty())
                    break;
                ReportReceived(asdu, 0);
            }
            break;
        case IEC104Status::ConnectionLost:
        case IEC104Status::ConnectFailed:
            // A failed attempt also reports down, so the owner can hear this without an earlier
            // up.
            ReportLinkState(false, 0);
            break;
        case IEC104Status::LinkUp:
            ReportLinkState(true, 0);
            break;
        default:
            break;
        }
        break;
    }
}
