#pragma once

#include "V730FamilyModels.h"
#include "V730TypedNodes.h"

// The modem pools ("plc"): concentrators and modem groups through which the
// controller reaches meters. Devices name a pool in "linkname" as they name a
// link; a pool names the links (or, for the reserve pool, other pools) it
// uses. Each pool type has a polling program on the controller, started once
// per pool with "--branch /plc/cfg/<Id>". Each pool keeps its settings in its
// own file, section "/plc/cfg/<Id>".

// Any pool; type 0 and the fall-back of a type no class is registered for.
class TV730CustomPlcII : public TV730TypedDynListNode
{
    V730_OBJECT_CLASS(TV730CustomPlcII, TV730TypedDynListNode)

public:
    using TV730TypedDynListNode::TV730TypedDynListNode;

    // The type description; null for a type the pool family does not
    // describe.
    TV730PlcIIModel* GetModel() const;
    // Replaces this pool by one of the other type (see
    // TV730TypedDynListNode::SetModel); the pool in the list afterwards is
    // returned.
    TV730TypedDynListNode* SetModel(TV730PlcIIModel* model);

    QString GetCaption() const override;
    // The first element of the signal names of a pool: "plc$" and its Id.
    static QString TagPrefix() { return QStringLiteral("plc$"); }
    // Gives the pool's Id to its controller-file properties first, so that a
    // pool that got its Id after its properties were made names its files
    // after it.
    bool StoreToIniFile(TV730IniFile& ini) override;

protected:
    // "interlock": whether the pool's program keeps other programs off the
    // pool's channels while it works.
    void OnCreate() override;
    // The pool's own choice of "interlock", hidden whatever the mode.
    void FixInterlock(bool on);
    void RemoveInterlock();
    // A reference to a link (or a pool) among the choices.
    TV730CustomProperty* AddLink(const QString& name, const QString& caption, const QString& group, bool required,
                                 TV730ValueList* choices);
    TV730CustomProperty* AddLink(const QString& name, const QString& caption, const QString& group, bool required);
    // Free text of one line per item, with the hint its editor shows.
    void AddMemo(const QString& name, const QString& caption, const QString& group, const QString& hint);
    // "TypeDescription": the version the router reports, never the user's.
    void AddRouterVersion(const QString& group);
    // A receive time-out in seconds, 3 up to the 32-bit maximum.
    void AddReceiveTimeout(const QString& caption, const QString& group, double initialValue);
};

// PLC concentrators: up to three, each with its address and port.
class TV730ModemPlcII : public TV730CustomPlcII
{
    V730_OBJECT_CLASS(TV730ModemPlcII, TV730CustomPlcII)

public:
    using TV730CustomPlcII::TV730CustomPlcII;

protected:
    void OnCreate() override;
};

// The concentrators of the RIM radio power-line network: its address and up
// to three ports.
class TV730RIMPlcII : public TV730CustomPlcII
{
    V730_OBJECT_CLASS(TV730RIMPlcII, TV730CustomPlcII)

public:
    using TV730CustomPlcII::TV730CustomPlcII;

protected:
    void OnCreate() override;

private:
    // The pattern with the pool's Id; empty for a type template.
    QString defaultFile(const QString& pattern) const;
    // A topology file, by default the pattern with the pool's Id; none for a
    // type template.
    void addTopology(const QString& name, const QString& caption, const QString& pattern);
    // A hidden file of the network map in the storage folder's "RaRaV/",
    // named by the pattern with the pool's Id; none for a type template.
    void addMapFile(const QString& name, const QString& caption, const QString& pattern);
};

// A radio modem on one port; type 4 polls by a schedule, type 6 reports its
// router version.
class TV730RfMdmCE831 : public TV730CustomPlcII
{
    V730_OBJECT_CLASS(TV730RfMdmCE831, TV730CustomPlcII)

public:
    using TV730CustomPlcII::TV730CustomPlcII;

protected:
    void OnCreate() override;
};

// Mirtek concentrators, reached through repeaters.
class TV730MirtekMdm : public TV730CustomPlcII
{
    V730_OBJECT_CLASS(TV730MirtekMdm, TV730CustomPlcII)

public:
    using TV730CustomPlcII::TV730CustomPlcII;

protected:
    void OnCreate() override;
};

// A Sprint router, which wants a password.
class TV730IncotexSprintMdm : public TV730CustomPlcII
{
    V730_OBJECT_CLASS(TV730IncotexSprintMdm, TV730CustomPlcII)

public:
    using TV730CustomPlcII::TV730CustomPlcII;

protected:
    void OnCreate() override;
};

// A Link ST200.F1/F2 modem: its network key, channel and band.
class TV730LinkST200Mdm : public TV730CustomPlcII
{
    V730_OBJECT_CLASS(TV730LinkST200Mdm, TV730CustomPlcII)

public:
    using TV730CustomPlcII::TV730CustomPlcII;

protected:
    void OnCreate() override;
};

// A Milur IC modem at an address, polled by a schedule.
class TV730LinkMilurICMdm : public TV730CustomPlcII
{
    V730_OBJECT_CLASS(TV730LinkMilurICMdm, TV730CustomPlcII)

public:
    using TV730CustomPlcII::TV730CustomPlcII;

protected:
    void OnCreate() override;
};

// A Link ST200.F3 modem with its relay routes and repeaters.
class TV730LinkST200F3Mdm : public TV730CustomPlcII
{
    V730_OBJECT_CLASS(TV730LinkST200F3Mdm, TV730CustomPlcII)

public:
    using TV730CustomPlcII::TV730CustomPlcII;

protected:
    void OnCreate() override;
};

// A reserve pool: up to five channels, links or pools of the types its type
// lists, tried in turn.
class TV730PoolReserv : public TV730CustomPlcII
{
    V730_OBJECT_CLASS(TV730PoolReserv, TV730CustomPlcII)

public:
    using TV730CustomPlcII::TV730CustomPlcII;

protected:
    void OnCreate() override;
};

// A PRIME modem on one port.
class TV730PoolPrimeMdm : public TV730CustomPlcII
{
    V730_OBJECT_CLASS(TV730PoolPrimeMdm, TV730CustomPlcII)

public:
    using TV730CustomPlcII::TV730CustomPlcII;

protected:
    void OnCreate() override;
};

// A TPP coordinator modem: its clock, its network and what it reports of the
// network (read, never written).
class TV730PoolTPPMdm : public TV730CustomPlcII
{
    V730_OBJECT_CLASS(TV730PoolTPPMdm, TV730CustomPlcII)

public:
    using TV730CustomPlcII::TV730CustomPlcII;

protected:
    void OnCreate() override;
};

// Up to three modems whose meters share one port setting.
class TV730ModemCE832 : public TV730CustomPlcII
{
    V730_OBJECT_CLASS(TV730ModemCE832, TV730CustomPlcII)

public:
    using TV730CustomPlcII::TV730CustomPlcII;

protected:
    void OnCreate() override;
};

// The base modem of a Lumor RF radio network, which also updates the
// firmware of the network's radio modules.
class TV730LumorRFPoolMdm : public TV730CustomPlcII
{
    V730_OBJECT_CLASS(TV730LumorRFPoolMdm, TV730CustomPlcII)

public:
    using TV730CustomPlcII::TV730CustomPlcII;

protected:
    void OnCreate() override;
};

// The top-level list "plc". Besides keeping the pools it keeps the
// controller's start entries of the pools' programs in step with them: one
// entry per pool of a type with a program.
class TV730PlcIIList : public TV730TypedDynList
{
    V730_OBJECT_CLASS(TV730PlcIIList, TV730TypedDynList)

public:
    using TV730TypedDynList::TV730TypedDynList;

    TV730CustomPlcII* GetItem(int index) { return dynamic_cast<TV730CustomPlcII*>(TV730TypedDynList::GetItem(index)); }
    TV730PlcIIModelList* GetModels();
    // A new pool of the type, with the next Id.
    TV730CustomPlcII* Add(TV730PlcIIModel* model);
    TV730TypedDynListNode* AddNode(TV730CustomModel* model) override;
    bool Delete(const QString& reference) override;

    QStringList OwnTagPrefixes() const override { return {TV730CustomPlcII::TagPrefix()}; }
    QString GetCaption() const override { return QStringLiteral("списка задач модемных пулов"); }

    // True from the list's creation and from every addition or deletion
    // until the next synchronisation.
    bool StartEntriesStale() const { return m_startEntriesStale; }
    // The pools and the list file, then, when that succeeded, the start
    // entries.
    bool Save() override;
    // When stale, makes the pool programs' entries of the "start" subsystem
    // those the pools need: walking the entries from the last, an entry of a
    // pool program serves the first still unserved pool of its program and
    // branch, or else goes; entries of other programs, and entries whose
    // command names no folder, are left alone; then the unserved pools get
    // entries in list order. Without the subsystem nothing changes and the
    // entries stay stale.
    void SyncStartEntries();

protected:
    // The root's pool choices are filled anew at once.
    void AfterLoad() override;

private:
    bool m_startEntriesStale = true;
};

// The name of a pool's agent instance: the program name, "-", and the branch
// with every "/" and "\" replaced by "-" ("prog" and "/plc/cfg/2" give
// "prog--plc-cfg-2").
QString BuildAgentInstanceName(const QString& programName, const QString& branch);

// Registers the pool classes for their type codes and the pool list by name;
// part of the model's start-up step.
void RegisterPlcIIClasses();
