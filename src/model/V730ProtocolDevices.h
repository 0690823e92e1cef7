#pragma once

#include "V730Devices.h"

// Equipment the controller polls over a telecontrol protocol: each device
// carries a list of elements or a register map (an INI text held as one
// property) and declares one signal per element or row. Their ports are any
// link of the configuration.

// An IEC 60870-5-101/104 outstation.
class TV730IECDevice : public TV730SimpleDevice
{
    V730_OBJECT_CLASS(TV730IECDevice, TV730SimpleDevice)

public:
    using TV730SimpleDevice::TV730SimpleDevice;

    // One signal per element with an address, of the element's kind; a
    // command also gets its command signal. The list must hold "Config".
    void FillTagSet(TV730TagsSet& set, TV730PropertyList* properties) override;
    static void FillElementTags(TV730TagsSet& set, const QString& id, const QString& elements);

protected:
    void OnCreate() override;
};

// An IEC 60870-5-103 protection relay: the outstation's settings without
// those of IEC 101, its elements addressed by function.
class TV730IEC103Device : public TV730SimpleDevice
{
    V730_OBJECT_CLASS(TV730IEC103Device, TV730SimpleDevice)

public:
    using TV730SimpleDevice::TV730SimpleDevice;

    void FillTagSet(TV730TagsSet& set, TV730PropertyList* properties) override;

protected:
    void OnCreate() override;
};

// An IEC 61850 server, its signals named by its map's rows ("Tag").
class TV730IEC61850Device : public TV730SimpleDevice
{
    V730_OBJECT_CLASS(TV730IEC61850Device, TV730SimpleDevice)

public:
    using TV730SimpleDevice::TV730SimpleDevice;

    void FillTagSet(TV730TagsSet& set, TV730PropertyList* properties) override;

protected:
    void OnCreate() override;
};

// A Modbus slave, its signals named by its register map's rows ("TagName").
class TV730ModbusDevice : public TV730SimpleDevice
{
    V730_OBJECT_CLASS(TV730ModbusDevice, TV730SimpleDevice)

public:
    using TV730SimpleDevice::TV730SimpleDevice;

    void FillTagSet(TV730TagsSet& set, TV730PropertyList* properties) override;

protected:
    void OnCreate() override;
};

void RegisterProtocolDeviceClasses();
