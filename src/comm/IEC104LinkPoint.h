#pragma once

#include "CustomLinkObject.h"
#include "IEC104Link.h"

#include <QString>

#include <functional>
#include <memory>

// The settings of an IEC 104 link point: the APCI parameters with their
// defaults, the controller's port, and whether ASDUs unacknowledged at a lost
// connection are dropped instead of sent again after reconnection.
struct TIEC104LinkSettings : TIEC104LinkParams
{
    quint16 Port = 2404;
    bool NoRetransmitOnReconnect = false;
};

// The TCustomLinkObject of the IEC 104 master: one connection to one
// controller, everything under key 0. The link is up once STARTDT is
// confirmed; it reconnects by itself while open.
class TIEC104LinkPoint final : public TCustomLinkObject
{
public:
    TIEC104LinkPoint() = default;
    ~TIEC104LinkPoint() override;

    // Set before Open.
    TIEC104LinkSettings& Settings() { return m_settings; }
    const TIEC104LinkSettings& Settings() const { return m_settings; }

    // Starts connecting to host; false when the settings or the host are
    // unusable. Link up and down come later through the link-state handler.
    bool Open(quint8 mode, const QString& host);
    void Close();
    bool IsConnected() const;

    void ResetOutputBuffer() override;
    bool SendData(const QByteArray& bytes, int key) override;
    int GetBadPacketsCount(int direction) const override;

    // Every APDU received (direction 0) or sent (1), and its control field.
    std::function<void(const QByteArray& frame, int direction)> OnFrame;
    std::function<void(const TIEC104APCIInfo& apci, int direction)> OnAPCI;

private:
    void LinkCallback(const TIEC104Callback& callback);

    TIEC104LinkSettings m_settings;
    std::unique_ptr<TIEC104Link> m_link;
};
