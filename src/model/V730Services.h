#pragma once

#include "V730FamilyModels.h"
#include "V730SubSystems.h"

class TV730ListEditProperty;

// The controller's services (the "srv" branch): the event server, time
// correction, archive keeping, the GPRS connection manager and the signal
// eraser. The controller describes them itself: the configurator neither adds
// nor deletes any, it only edits their settings.

// Any service: its settings live in "/srv/cfg/" + Id; every setting is read,
// and only those the operator may change are written back, so a read-only
// one keeps what the file holds.
class TV730CustomSrv : public TV730TypedDynListNode
{
    V730_OBJECT_CLASS(TV730CustomSrv, TV730TypedDynListNode)

public:
    using TV730TypedDynListNode::TV730TypedDynListNode;

    // The type description; null for a type nobody describes.
    TV730SrvModel* GetModel() const;
    QString GetCaption() const override;

    // The entry: "description" and "enabled"; a read-only flag in the file
    // is not taken.
    bool ReadListEntry(const TV730IniFile& ini, const QString& section) override;

protected:
    void OnCreate() override {}
};

class TV730EventServerSrv : public TV730CustomSrv
{
    V730_OBJECT_CLASS(TV730EventServerSrv, TV730CustomSrv)

public:
    using TV730CustomSrv::TV730CustomSrv;
};

// The correction coefficients of the controller's clock.
class TV730TimeSynchroSrv : public TV730CustomSrv
{
    V730_OBJECT_CLASS(TV730TimeSynchroSrv, TV730CustomSrv)

public:
    using TV730CustomSrv::TV730CustomSrv;

protected:
    void OnCreate() override;
};

// Archive keeping: depth, periodic fixation, the hardware lock of the
// configuration and the reset of electronic seals.
class TV730AgCutterSrv : public TV730CustomSrv
{
    V730_OBJECT_CLASS(TV730AgCutterSrv, TV730CustomSrv)

public:
    using TV730CustomSrv::TV730CustomSrv;

    // The edit of "cutterfix": the fixation interval editor ("TfrmFixByTime"
    // of the model host) shows the property's caption and intervals and, only
    // when the operator confirms, sets the property to the edited text.
    static void EditFixation(TV730ListEditProperty& property);

protected:
    void OnCreate() override;
};

// The GPRS connection manager with its two SIM slots.
class TV730GPRSConnectService : public TV730CustomSrv
{
    V730_OBJECT_CLASS(TV730GPRSConnectService, TV730CustomSrv)

public:
    using TV730CustomSrv::TV730CustomSrv;

protected:
    void OnCreate() override;
};

// The signal eraser keeps its (empty) settings where the subsystems keep
// theirs: its file is in the controller's "sub" folder.
class TV730TagEraserSrv : public TV730CustomSubSystem
{
    V730_OBJECT_CLASS(TV730TagEraserSrv, TV730CustomSubSystem)

public:
    using TV730CustomSubSystem::TV730CustomSubSystem;
};

// The top-level list "srv": its entries in file order, without the defaults
// of the subsystem list and without a counter of Ids.
class TV730SrvList : public TV730TypedDynList
{
    V730_OBJECT_CLASS(TV730SrvList, TV730TypedDynList)

public:
    using TV730TypedDynList::TV730TypedDynList;

    TV730SrvModelList* GetModels();

    QString GetCaption() const override { return QStringLiteral("списка служб"); }
    bool LoadFromIniFile(TV730IniFile& ini) override;
};

// Registers the service classes for their type codes (0 to 5) and the service
// list by name; part of the model's start-up step.
void RegisterServiceClasses();
