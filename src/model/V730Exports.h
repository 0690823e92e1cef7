#pragma once

#include "V730AgentTasks.h"
#include "V730FamilyModels.h"

class TV730ControlExportSubSystem;

// Export tasks: the controller offers its data to other systems as a port
// converter, a Modbus slave, an IEC 60870-5-101 or -104 slave, by e-mail, as
// an SNMP agent, an IEC 61850 server or a SPODUS server; the top-level list
// "exports".

class TV730CustomExport : public TV730TypedDynListNode
{
    V730_OBJECT_CLASS(TV730CustomExport, TV730TypedDynListNode)

public:
    using TV730TypedDynListNode::TV730TypedDynListNode;

    // The type description; null for a type the export family does not
    // describe.
    TV730ExportModel* GetModel() const;
    // Replaces this task by one of the other type; the task in the list
    // afterwards is returned.
    TV730TypedDynListNode* SetModel(TV730ExportModel* model);

    QString GetCaption() const override;

protected:
    void OnCreate() override {}
    // A task that names a port: "linkname" offered the root's links.
    void AddLinkProperty(const QString& caption);
};

class TV730ConverterExport : public TV730CustomExport
{
    V730_OBJECT_CLASS(TV730ConverterExport, TV730CustomExport)

public:
    using TV730CustomExport::TV730CustomExport;

protected:
    void OnCreate() override;
};

class TV730ModbusSlaveExport : public TV730CustomExport
{
    V730_OBJECT_CLASS(TV730ModbusSlaveExport, TV730CustomExport)

public:
    using TV730CustomExport::TV730CustomExport;

protected:
    void OnCreate() override;
};

// The IEC 60870-5-101 slave. Its restrictions ("EnableControl",
// "EnableTime", and the IEC 104 slave's "IPFilter") exist only while the
// configuration has the export-control subsystem "control" when the task is
// made; they live in that subsystem's item named by the task's Id, never in
// the task's own file.
class TV730IEC101Export : public TV730CustomExport
{
    V730_OBJECT_CLASS(TV730IEC101Export, TV730CustomExport)

public:
    using TV730CustomExport::TV730CustomExport;

    // The own file, then the restrictions into the item (made when missing).
    bool StoreToIniFile(TV730IniFile& ini) override;

protected:
    void OnCreate() override;
    // The restrictions from the item, also when the controller has no file
    // of the task.
    void AfterLoad() override;
    // The export-control subsystem of the root; null without one.
    TV730ControlExportSubSystem* ControlSubSystem() const;
    // A restriction: kept in the item, sub-section "Control", group
    // "Ограничения".
    void AddRestriction(TV730CustomProperty* property);
};

class TV730IEC104Export : public TV730IEC101Export
{
    V730_OBJECT_CLASS(TV730IEC104Export, TV730IEC101Export)

public:
    using TV730IEC101Export::TV730IEC101Export;

protected:
    void OnCreate() override;
};

class TV730SendMailExport : public TV730CustomExport
{
    V730_OBJECT_CLASS(TV730SendMailExport, TV730CustomExport)

public:
    using TV730CustomExport::TV730CustomExport;

protected:
    void OnCreate() override;
};

// The SNMP agent; a new task takes the program's community settings.
class TV730SNMPExport : public TV730CustomExport
{
    V730_OBJECT_CLASS(TV730SNMPExport, TV730CustomExport)

public:
    using TV730CustomExport::TV730CustomExport;

protected:
    void OnCreate() override;
};

class TV730IEC61850Export : public TV730CustomExport
{
    V730_OBJECT_CLASS(TV730IEC61850Export, TV730CustomExport)

public:
    using TV730CustomExport::TV730CustomExport;

protected:
    void OnCreate() override;
};

class TV730SPODUSServerExport : public TV730CustomExport
{
    V730_OBJECT_CLASS(TV730SPODUSServerExport, TV730CustomExport)

public:
    using TV730CustomExport::TV730CustomExport;

protected:
    void OnCreate() override;
};

class TV730ExportList : public TV730AgentTaskList
{
    V730_OBJECT_CLASS(TV730ExportList, TV730AgentTaskList)

public:
    using TV730AgentTaskList::TV730AgentTaskList;

    // A new task of the type, with the next Id.
    TV730CustomExport* Add(TV730ExportModel* model);
    // Null for a node of a class outside the export family.
    TV730CustomExport* GetItem(int index);
    TV730ExportModelList* GetModels();

    QStringList OwnTagPrefixes() const override;
    QString GetCaption() const override { return QStringLiteral("списка задач экспорта"); }

protected:
    // The start entries (a single-agent program runs once, without a
    // branch), then the control items of tasks that no longer keep
    // restrictions are deleted.
    void UpdateStartEntries() override;

private:
    void pruneControlItems();
};

// Registers the export classes for their type codes (0 to 8) and the export
// list by name; part of the model's start-up step.
void RegisterExportClasses();
