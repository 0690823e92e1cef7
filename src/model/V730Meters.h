/*
 * Declares the device classes for electricity meters, arranged mainly in two parallel branches
 * below one plain meter: one without transformer ratios and one with them. Nearly all of them
 * differ only in the properties they declare, not in data members; the Modbus submeter is the
 * exception with a list of its own. The work is done in the protected virtual OnCreate and not in
 * the constructors, which are mostly inherited. A class without an OnCreate has exactly its
 * parent's property set and exists for its own name and type code.
 */
#pragma once

#include "V730Devices.h"

#include <memory>

// The electricity meters: each meter type of the installation names one of
// these classes by its code. The classes form a tree of small steps
// (transformer ratios, password, work mode, tariffs, power limit, type
// description); each OnCreate runs its parent's first and then declares,
// changes or removes what differs, in an order the property grid and the
// later levels rely on.

// Any meter: its constant, its clock keeping and its polling schedule.
class TV730SimpleMeter : public TV730AddressedDevice
{
    // The second argument has to be the direct base, as in the class head; when a class moves in
    // the tree, both change together, as does the inherited constructor below.
    V730_OBJECT_CLASS(TV730SimpleMeter, TV730AddressedDevice)

public:
    using TV730AddressedDevice::TV730AddressedDevice;

protected:
    void OnCreate() override;
};

// A meter behind current and voltage transformers.
class TV730TrasformatorMeter : public TV730SimpleMeter
{
    V730_OBJECT_CLASS(TV730TrasformatorMeter, TV730SimpleMeter)

public:
    using TV730SimpleMeter::TV730SimpleMeter;

protected:
    void OnCreate() override;
};

// First step of the branch without ratios: the plain meter plus a required password.
class TV730SimpleMeterWithPswd : public TV730SimpleMeter
{
    V730_OBJECT_CLASS(TV730SimpleMeterWithPswd, TV730SimpleMeter)

public:
    using TV730SimpleMeter::TV730SimpleMeter;

protected:
    void OnCreate() override;
};

// The password step on the transformer branch. Many concrete meters start from here, since it
// carries neither tariffs nor a limit.
class TV730TrasformatorMeterWithPswd : public TV730TrasformatorMeter
{
    V730_OBJECT_CLASS(TV730TrasformatorMeterWithPswd, TV730TrasformatorMeter)

public:
    using TV730TrasformatorMeter::TV730TrasformatorMeter;

protected:
    void OnCreate() override;
};

// Adds a work mode, and nothing after it: tariffs and limit are on a sibling branch, so a class
// that wants them as well has to add them itself.
class TV730TrasformatorMeterWithPswdMode : public TV730TrasformatorMeterWithPswd
{
    V730_OBJECT_CLASS(TV730TrasformatorMeterWithPswdMode, TV730TrasformatorMeterWithPswd)

public:
    using TV730TrasformatorMeterWithPswd::TV730TrasformatorMeterWithPswd;

protected:
    void OnCreate() override;
};

// Adds the tariff properties but no power limit, which makes it the starting point for meters
// whose limit has another maximum.
class TV730SimpleMeterWithPswdTariff : public TV730SimpleMeterWithPswd
{
    V730_OBJECT_CLASS(TV730SimpleMeterWithPswdTariff, TV730SimpleMeterWithPswd)

public:
    using TV730SimpleMeterWithPswd::TV730SimpleMeterWithPswd;

protected:
    void OnCreate() override;
};

// The transformer counterpart of the class above, with the ratios declared ahead of password and
// tariffs.
class TV730TrasformatorMeterWithPswdTariff : public TV730TrasformatorMeterWithPswd
{
    V730_OBJECT_CLASS(TV730TrasformatorMeterWithPswdTariff, TV730TrasformatorMeterWithPswd)

public:
    using TV730TrasformatorMeterWithPswd::TV730TrasformatorMeterWithPswd;

protected:
    void OnCreate() override;
};

// Closes the branch without ratios: password, tariffs and a power limit of at most 99.9999.
class TV730SimpleMeterWithPswdTariffLimit : public TV730SimpleMeterWithPswdTariff
{
    V730_OBJECT_CLASS(TV730SimpleMeterWithPswdTariffLimit, TV730SimpleMeterWithPswdTariff)

public:
    using TV730SimpleMeterWithPswdTariff::TV730SimpleMeterWithPswdTariff;

protected:
    void OnCreate() override;
};

// Closes the transformer branch in the same way. It is also registered directly for several type
// codes, so a change here affects real meters and not only descendants.
class TV730TrasformatorMeterWithPswdTariffLimit : public TV730TrasformatorMeterWithPswdTariff
{
    V730_OBJECT_CLASS(TV730TrasformatorMeterWithPswdTariffLimit, TV730TrasformatorMeterWithPswdTariff)

public:
    using TV730TrasformatorMeterWithPswdTariff::TV730TrasformatorMeterWithPswdTariff;

protected:
    void OnCreate() override;
};

// Meters that report their own type description.
class TV730Meter2018 : public TV730TrasformatorMeterWithPswdTariffLimit
{
    V730_OBJECT_CLASS(TV730Meter2018, TV730TrasformatorMeterWithPswdTariffLimit)

public:
    using TV730TrasformatorMeterWithPswdTariffLimit::TV730TrasformatorMeterWithPswdTariffLimit;

protected:
    void OnCreate() override;
};

// Has no password in the end, although it descends from a password level; its OnCreate removes the
// property after the parents have run.
class TV730ENIP2Meter : public TV730TrasformatorMeterWithPswdMode
{
    V730_OBJECT_CLASS(TV730ENIP2Meter, TV730TrasformatorMeterWithPswdMode)

public:
    using TV730TrasformatorMeterWithPswdMode::TV730TrasformatorMeterWithPswdMode;

protected:
    void OnCreate() override;
};

// Adds the PLC switch and a required identifier to the tariff level.
class TV730ST10006Meter : public TV730SimpleMeterWithPswdTariff
{
    V730_OBJECT_CLASS(TV730ST10006Meter, TV730SimpleMeterWithPswdTariff)

public:
    using TV730SimpleMeterWithPswdTariff::TV730SimpleMeterWithPswdTariff;

protected:
    void OnCreate() override;
};

// Differs from its parent by a power limit with a maximum of 21474.
class TV730AS300Meter : public TV730ST10006Meter
{
    V730_OBJECT_CLASS(TV730AS300Meter, TV730ST10006Meter)

public:
    using TV730ST10006Meter::TV730ST10006Meter;

protected:
    void OnCreate() override;
};

// The same PLC step as TV730ST10006Meter, taken on the transformer branch.
class TV730ST20009Meter : public TV730TrasformatorMeterWithPswdTariff
{
    V730_OBJECT_CLASS(TV730ST20009Meter, TV730TrasformatorMeterWithPswdTariff)

public:
    using TV730TrasformatorMeterWithPswdTariff::TV730TrasformatorMeterWithPswdTariff;

protected:
    void OnCreate() override;
};

// Takes the PLC switch without an identifier, a type description and its own, higher power limit.
class TV730MirC05Meter : public TV730SimpleMeterWithPswdTariff
{
    V730_OBJECT_CLASS(TV730MirC05Meter, TV730SimpleMeterWithPswdTariff)

public:
    using TV730SimpleMeterWithPswdTariff::TV730SimpleMeterWithPswdTariff;

protected:
    void OnCreate() override;
};

// Declares nothing of its own, so a change to TV730MirC05Meter::OnCreate changes this meter too.
class TV730MirC04Meter : public TV730MirC05Meter
{
    V730_OBJECT_CLASS(TV730MirC04Meter, TV730MirC05Meter)

public:
    using TV730MirC05Meter::TV730MirC05Meter;
};

// Has ratios, which TV730MirC05Meter lacks, and no power limit, which that class has.
class TV730MirC07Meter : public TV730TrasformatorMeterWithPswdTariff
{
    V730_OBJECT_CLASS(TV730MirC07Meter, TV730TrasformatorMeterWithPswdTariff)

public:
    using TV730TrasformatorMeterWithPswdTariff::TV730TrasformatorMeterWithPswdTariff;

protected:
    void OnCreate() override;
};

// Adds a logical address, an access level, and the IP and COM port settings to the common set.
// TV730SPODES1Meter inherits all of it.
class TV730SPODES3Meter : public TV730Meter2018
{
    V730_OBJECT_CLASS(TV730SPODES3Meter, TV730Meter2018)

public:
    using TV730Meter2018::TV730Meter2018;

protected:
    void OnCreate() override;
};

// Has the same properties as TV730SPODES3Meter; a separate class gives it its own code, 237.
class TV730SPODES1Meter : public TV730SPODES3Meter
{
    V730_OBJECT_CLASS(TV730SPODES1Meter, TV730SPODES3Meter)

public:
    using TV730SPODES3Meter::TV730SPODES3Meter;
};

// Uses the set of TV730Meter2018 unchanged, for code 231.
class TV730CE308DLPMeter : public TV730Meter2018
{
    V730_OBJECT_CLASS(TV730CE308DLPMeter, TV730Meter2018)

public:
    using TV730Meter2018::TV730Meter2018;
};

// Ends without transformer ratios although its parent has them; they are deleted by name after the
// parent has run.
class TV730Milur107Meter : public TV730Meter2018
{
    V730_OBJECT_CLASS(TV730Milur107Meter, TV730Meter2018)

public:
    using TV730Meter2018::TV730Meter2018;

protected:
    void OnCreate() override;
};

// Keeps the ratios, and its long network address flag starts on, where TV730Milur107Meter starts
// it off.
class TV730Milur307Meter : public TV730Meter2018
{
    V730_OBJECT_CLASS(TV730Milur307Meter, TV730Meter2018)

public:
    using TV730Meter2018::TV730Meter2018;

protected:
    void OnCreate() override;
};

// One class for the three codes 234, 235 and 236, with the set of TV730Meter2018 unchanged.
class TV730NevaMT3xxMeter : public TV730Meter2018
{
    V730_OBJECT_CLASS(TV730NevaMT3xxMeter, TV730Meter2018)

public:
    using TV730Meter2018::TV730Meter2018;
};

// Narrows its parent: the power limit and two further properties are deleted again.
class TV730ProtonMeter : public TV730Meter2018
{
    V730_OBJECT_CLASS(TV730ProtonMeter, TV730Meter2018)

public:
    using TV730Meter2018::TV730Meter2018;

protected:
    void OnCreate() override;
};

// Descends from the plain meter and so has no password, but it does have a limit and tariffs.
class TV730Mercury20xMeter : public TV730SimpleMeter
{
    V730_OBJECT_CLASS(TV730Mercury20xMeter, TV730SimpleMeter)

public:
    using TV730SimpleMeter::TV730SimpleMeter;

protected:
    void OnCreate() override;
};

// Adds a user access level and PLC access; it has no tariffs and no limit.
class TV730Mercury23xMeter : public TV730TrasformatorMeterWithPswd
{
    V730_OBJECT_CLASS(TV730Mercury23xMeter, TV730TrasformatorMeterWithPswd)

public:
    using TV730TrasformatorMeterWithPswd::TV730TrasformatorMeterWithPswd;

protected:
    void OnCreate() override;
};

class TV730Mercury208SprintMeter : public TV730SimpleMeterWithPswdTariffLimit
{
    V730_OBJECT_CLASS(TV730Mercury208SprintMeter, TV730SimpleMeterWithPswdTariffLimit)

public:
    using TV730SimpleMeterWithPswdTariffLimit::TV730SimpleMeterWithPswdTariffLimit;

protected:
    void OnCreate() override;
};

// Has the properties of TV730Meter2018 but is a sibling of that class, so the two have to be
// changed separately.
class TV730Mercury238SprintMeter : public TV730TrasformatorMeterWithPswdTariffLimit
{
    V730_OBJECT_CLASS(TV730Mercury238SprintMeter, TV730TrasformatorMeterWithPswdTariffLimit)

public:
    using TV730TrasformatorMeterWithPswdTariffLimit::TV730TrasformatorMeterWithPswdTariffLimit;

protected:
    void OnCreate() override;
};

// Password and PLC access without ratios, shared by nine type codes and by the two classes below.
class TV730NZIFSimpleMeter : public TV730SimpleMeterWithPswd
{
    V730_OBJECT_CLASS(TV730NZIFSimpleMeter, TV730SimpleMeterWithPswd)

public:
    using TV730SimpleMeterWithPswd::TV730SimpleMeterWithPswd;

protected:
    void OnCreate() override;
};

class TV730MAYAK103ARTMeter : public TV730NZIFSimpleMeter
{
    V730_OBJECT_CLASS(TV730MAYAK103ARTMeter, TV730NZIFSimpleMeter)

public:
    using TV730NZIFSimpleMeter::TV730NZIFSimpleMeter;
};

class TV730SEB1TM03Meter : public TV730NZIFSimpleMeter
{
    V730_OBJECT_CLASS(TV730SEB1TM03Meter, TV730NZIFSimpleMeter)

public:
    using TV730NZIFSimpleMeter::TV730NZIFSimpleMeter;

protected:
    void OnCreate() override;
};

// Serves sixteen type codes with one property set. The codes still differ in the schedule, which
// is decided by the code and not by the class: 13 gets none, 238 does.
class TV730NZIFTrasformatorMeter : public TV730TrasformatorMeterWithPswdMode
{
    V730_OBJECT_CLASS(TV730NZIFTrasformatorMeter, TV730TrasformatorMeterWithPswdMode)

public:
    using TV730TrasformatorMeterWithPswdMode::TV730TrasformatorMeterWithPswdMode;

protected:
    void OnCreate() override;
};

// The set of its parent without the work mode.
class TV730MAYAK302ARTMeter : public TV730NZIFTrasformatorMeter
{
    V730_OBJECT_CLASS(TV730MAYAK302ARTMeter, TV730NZIFTrasformatorMeter)

public:
    using TV730NZIFTrasformatorMeter::TV730NZIFTrasformatorMeter;

protected:
    void OnCreate() override;
};

// Adds access through a radio modem and a power limit, but no tariffs.
class TV730LETrasformatorMeter : public TV730TrasformatorMeterWithPswd
{
    V730_OBJECT_CLASS(TV730LETrasformatorMeter, TV730TrasformatorMeterWithPswd)

public:
    using TV730TrasformatorMeterWithPswd::TV730TrasformatorMeterWithPswd;

protected:
    void OnCreate() override;
};

// Carries its own port settings with preset values, and has neither ratios nor tariffs.
class TV730CE102Meter : public TV730SimpleMeterWithPswd
{
    V730_OBJECT_CLASS(TV730CE102Meter, TV730SimpleMeterWithPswd)

public:
    using TV730SimpleMeterWithPswd::TV730SimpleMeterWithPswd;

protected:
    void OnCreate() override;
};

class TV730CE208Meter : public TV730SimpleMeterWithPswdTariffLimit
{
    V730_OBJECT_CLASS(TV730CE208Meter, TV730SimpleMeterWithPswdTariffLimit)

public:
    using TV730SimpleMeterWithPswdTariffLimit::TV730SimpleMeterWithPswdTariffLimit;

protected:
    void OnCreate() override;
};

class TV730CE208SMPMeter : public TV730SimpleMeterWithPswdTariffLimit
{
    V730_OBJECT_CLASS(TV730CE208SMPMeter, TV730SimpleMeterWithPswdTariffLimit)

public:
    using TV730SimpleMeterWithPswdTariffLimit::TV730SimpleMeterWithPswdTariffLimit;

protected:
    void OnCreate() override;
};

// Its port settings are strings without preset values, unlike those of TV730CE102Meter.
class TV730CE208IECMeter : public TV730TrasformatorMeterWithPswdTariffLimit
{
    V730_OBJECT_CLASS(TV730CE208IECMeter, TV730TrasformatorMeterWithPswdTariffLimit)

public:
    using TV730TrasformatorMeterWithPswdTariffLimit::TV730TrasformatorMeterWithPswdTariffLimit;

protected:
    void OnCreate() override;
};

// Has no meter constant, and asks for a login and an access level besides the password.
class TV730A1800Meter : public TV730TrasformatorMeterWithPswd
{
    V730_OBJECT_CLASS(TV730A1800Meter, TV730TrasformatorMeterWithPswd)

public:
    using TV730TrasformatorMeterWithPswd::TV730TrasformatorMeterWithPswd;

protected:
    void OnCreate() override;
};

class TV730A1140Meter : public TV730TrasformatorMeterWithPswd
{
    V730_OBJECT_CLASS(TV730A1140Meter, TV730TrasformatorMeterWithPswd)

public:
    using TV730TrasformatorMeterWithPswd::TV730TrasformatorMeterWithPswd;

protected:
    void OnCreate() override;
};

// The one meter here whose type description can be edited.
class TV730A1700Meter : public TV730TrasformatorMeterWithPswd
{
    V730_OBJECT_CLASS(TV730A1700Meter, TV730TrasformatorMeterWithPswd)

public:
    using TV730TrasformatorMeterWithPswd::TV730TrasformatorMeterWithPswd;

protected:
    void OnCreate() override;
};

// A Modbus submeter: its framing offers only the serial framings, from a
// choice list of its own, so the shared list keeps every framing.
class TV730SatecBFM136Submeter : public TV730TrasformatorMeterWithPswd
{
    V730_OBJECT_CLASS(TV730SatecBFM136Submeter, TV730TrasformatorMeterWithPswd)

public:
    // Declared explicitly, unlike in the other classes, because the choice list has to be filled
    // while the device is being constructed.
    explicit TV730SatecBFM136Submeter(const TV730Construction& construction);
    ~TV730SatecBFM136Submeter() override;

protected:
    void OnCreate() override;

private:
    // Owned by the device; the mode property is given a plain pointer to it, so the list should
    // stay in place once OnCreate has run.
    std::unique_ptr<TV730ValueList> m_modes;
};

class TV730EC27261Meter : public TV730SimpleMeterWithPswdTariff
{
    V730_OBJECT_CLASS(TV730EC27261Meter, TV730SimpleMeterWithPswdTariff)

public:
    using TV730SimpleMeterWithPswdTariff::TV730SimpleMeterWithPswdTariff;

protected:
    void OnCreate() override;
};

// Hides the meter constant instead of deleting it, so the property is still found by name.
class TV730EC2726A1Meter : public TV730SimpleMeterWithPswdTariffLimit
{
    V730_OBJECT_CLASS(TV730EC2726A1Meter, TV730SimpleMeterWithPswdTariffLimit)

public:
    using TV730SimpleMeterWithPswdTariffLimit::TV730SimpleMeterWithPswdTariffLimit;

protected:
    void OnCreate() override;
};

class TV730EC2727A3Meter : public TV730TrasformatorMeterWithPswdTariffLimit
{
    V730_OBJECT_CLASS(TV730EC2727A3Meter, TV730TrasformatorMeterWithPswdTariffLimit)

public:
    using TV730TrasformatorMeterWithPswdTariffLimit::TV730TrasformatorMeterWithPswdTariffLimit;

protected:
    void OnCreate() override;
};

// A meter of a radio power-line network.
class TV730RIMMeter : public TV730TrasformatorMeterWithPswd
{
    V730_OBJECT_CLASS(TV730RIMMeter, TV730TrasformatorMeterWithPswd)

public:
    using TV730TrasformatorMeterWithPswd::TV730TrasformatorMeterWithPswd;

protected:
    void OnCreate() override;
};

// Declares its whole set itself: it has no meter constant.
class TV730MirtekMeter : public TV730AddressedDevice
{
    V730_OBJECT_CLASS(TV730MirtekMeter, TV730AddressedDevice)

public:
    using TV730AddressedDevice::TV730AddressedDevice;

protected:
    // Because the base is the addressed device, this override adds password, ratios, clock keeping
    // and schedule itself. A step added to the plain meter has to be repeated here if this class
    // needs it.
    void OnCreate() override;
};

// Registers the meter classes for their type codes and by name; part of the
// model's start-up step.
void RegisterMeterClasses();
