#pragma once

#include "CustomIECMaster.h"
#include "IEC104LinkPoint.h"

#include <QString>

// The IEC 60870-5-104 master: one station over one TCP connection to the
// controller's IEC 104 slave; registering a station replaces the one before.
class TIEC104Master final : public TCustomIECMaster
{
public:
    TIEC104Master();
    // Deactivates first: the commands in progress are reported with state 5
    // while the master is still whole.
    ~TIEC104Master() override;

    // The owner sets Port and K on it before activation.
    TIEC104LinkPoint* GetLinkPoint() const;

    const QString& Host() const { return m_host; }
    void SetHost(const QString& host) { m_host = host; }

protected:
    bool AllowsManyStations() const override { return false; }
    bool SetLinkActive(bool active) override;
    bool IsConnected(int key) const override;

private:
    QString m_host;
    bool m_linkOpen = false;
};
