#pragma once

#include "V730Property.h"

class TV730Config;

// The channels a device of one type may use: every link, then every modem
// pool whose type the device type allows ("mdmpooltypes"). Filled when first
// read while empty; the root empties it on reset.
class TV730LinksValueList : public TV730ValueList
{
public:
    TV730LinksValueList(TV730Config& root, const QString& deviceTypeId);

    const QString& DeviceTypeId() const { return m_deviceTypeId; }

    // Refills the list; a fill started from inside a fill does nothing.
    void Fill();
    void FillIfEmpty();

private:
    TV730Config& m_root;
    QString m_deviceTypeId;
    bool m_filling = false;
};
