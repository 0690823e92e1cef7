#pragma once

#include "V730AgentTasks.h"
#include "V730FamilyModels.h"

// Time synchronisation tasks: the controller sets its clock from an NTP
// server, an NMEA receiver or a USV-2 time-signal receiver; the top-level
// list "sync".

class TV730CustomSync : public TV730TypedDynListNode
{
    V730_OBJECT_CLASS(TV730CustomSync, TV730TypedDynListNode)

public:
    using TV730TypedDynListNode::TV730TypedDynListNode;

    // The type description; null for a type the sync family does not
    // describe.
    TV730SyncModel* GetModel() const;
    // Replaces this task by one of the other type; the task in the list
    // afterwards is returned.
    TV730TypedDynListNode* SetModel(TV730SyncModel* model);

    QString GetCaption() const override;

protected:
    void OnCreate() override {}
};

class TV730NTPSync : public TV730CustomSync
{
    V730_OBJECT_CLASS(TV730NTPSync, TV730CustomSync)

public:
    using TV730CustomSync::TV730CustomSync;

protected:
    void OnCreate() override;
};

class TV730NMEASync : public TV730CustomSync
{
    V730_OBJECT_CLASS(TV730NMEASync, TV730CustomSync)

public:
    using TV730CustomSync::TV730CustomSync;

protected:
    void OnCreate() override;
};

class TV730USV2Sync : public TV730CustomSync
{
    V730_OBJECT_CLASS(TV730USV2Sync, TV730CustomSync)

public:
    using TV730CustomSync::TV730CustomSync;

protected:
    void OnCreate() override;
};

class TV730SyncList : public TV730AgentTaskList
{
    V730_OBJECT_CLASS(TV730SyncList, TV730AgentTaskList)

public:
    using TV730AgentTaskList::TV730AgentTaskList;

    // A new task of the type, with the next Id.
    TV730CustomSync* Add(TV730SyncModel* model);
    // Null for a node of a class outside the sync family.
    TV730CustomSync* GetItem(int index);
    TV730SyncModelList* GetModels();

    QStringList OwnTagPrefixes() const override;
    QString GetCaption() const override { return QStringLiteral("списка задач модуля синхронизации"); }

protected:
    // The receivers' links may have been read anew with the tasks.
    void AfterLoad() override;
    // Every task has an agent of its own: no single-agent programs here.
    void UpdateStartEntries() override;
};

// Registers the sync classes for their type codes (0 to 3) and the sync list
// by name; part of the model's start-up step.
void RegisterSyncClasses();
