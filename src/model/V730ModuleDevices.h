#pragma once

#include "V730Devices.h"

// Input/output modules polled over a serial link (the OVEN family), an
// energy storage unit, the ASUNO ST200 unit and the logic devices the
// controller runs on its own signals: the automatic transfer of the reserve
// supply, the signal bank and the alarm confirmation. The module classes
// below the first two take their parent's settings unchanged; they exist so
// that the type registry names them.

class TV730OVENMV1108ADevice : public TV730AddressedDevice
{
    V730_OBJECT_CLASS(TV730OVENMV1108ADevice, TV730AddressedDevice)

public:
    using TV730AddressedDevice::TV730AddressedDevice;

protected:
    void OnCreate() override;
};

// Polled continuously (a polling period of 0) unless set otherwise.
class TV730OVENMK1108D4RDevice : public TV730OVENMV1108ADevice
{
    V730_OBJECT_CLASS(TV730OVENMK1108D4RDevice, TV730OVENMV1108ADevice)

public:
    using TV730OVENMV1108ADevice::TV730OVENMV1108ADevice;

protected:
    void OnCreate() override;
};

#define V730_OVEN_MODULE(ClassName, ParentName)                                                                \
    class ClassName : public ParentName                                                                        \
    {                                                                                                          \
        V730_OBJECT_CLASS(ClassName, ParentName)                                                               \
                                                                                                               \
    public:                                                                                                    \
        using ParentName::ParentName;                                                                          \
    };

V730_OVEN_MODULE(TV730OVENMV11016DDevice, TV730OVENMK1108D4RDevice)
V730_OVEN_MODULE(TV730OVENMU11016PDevice, TV730OVENMK1108D4RDevice)
V730_OVEN_MODULE(TV730OVENTRM200, TV730OVENMK1108D4RDevice)
V730_OVEN_MODULE(TV730OVENMV1102ADevice, TV730OVENMV1108ADevice)
V730_OVEN_MODULE(TV730OVENST410Device, TV730OVENMV1108ADevice)
V730_OVEN_MODULE(TV730OVENMDIODevice, TV730OVENMV1108ADevice)

#undef V730_OVEN_MODULE

// Reached through its link, without a serial number or an address.
class TV730EnergyStorage : public TV730AddressedDevice
{
    V730_OBJECT_CLASS(TV730EnergyStorage, TV730AddressedDevice)

public:
    using TV730AddressedDevice::TV730AddressedDevice;

protected:
    void OnCreate() override;
};

// Exactly the settings of an addressed device.
class TV730ASUNOST200 : public TV730AddressedDevice
{
    V730_OBJECT_CLASS(TV730ASUNOST200, TV730AddressedDevice)

public:
    using TV730AddressedDevice::TV730AddressedDevice;
};

// The automatic transfer of the reserve supply (АВР): four timings and
// eleven elements, each in a sub-section of its own with its signal, an
// inversion switch and, for commands, the pulse type.
class TV730AVRDevice : public TV730CustomDevice
{
    V730_OBJECT_CLASS(TV730AVRDevice, TV730CustomDevice)

public:
    using TV730CustomDevice::TV730CustomDevice;

protected:
    void OnCreate() override;
};

// The signal bank: a set of signals driven by a schedule.
class TV730TagBankDevice : public TV730CustomDevice
{
    V730_OBJECT_CLASS(TV730TagBankDevice, TV730CustomDevice)

public:
    using TV730CustomDevice::TV730CustomDevice;

protected:
    void OnCreate() override;
};

// The confirmation of discrete signals: each row of its map with a signal
// gives the device an input, an output and its command.
class TV730AgConfirmDevice : public TV730CustomDevice
{
    V730_OBJECT_CLASS(TV730AgConfirmDevice, TV730CustomDevice)

public:
    using TV730CustomDevice::TV730CustomDevice;

    void FillTagSet(TV730TagsSet& set, TV730PropertyList* properties) override;

protected:
    void OnCreate() override;
};

void RegisterModuleDeviceClasses();
