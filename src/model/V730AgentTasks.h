#pragma once

#include "V730TypedNodes.h"

// The export and time synchronisation tasks run as agent programs that the
// "start" subsystem launches: each task type names its program, and a
// program serves the tasks whose branches its start entries name.

// A top-level list of such tasks. Its store first brings the start entries in
// step with the tasks, once after every load and after every added or
// deleted task, so that a store with the same tasks leaves the entries (and
// whatever the operator changed in them) alone.
class TV730AgentTaskList : public TV730TypedDynList
{
    V730_OBJECT_CLASS(TV730AgentTaskList, TV730TypedDynList)

public:
    using TV730TypedDynList::TV730TypedDynList;

    bool StartEntriesUpToDate() const { return m_startEntriesUpToDate; }
    // A task added, however the caller adds it, makes the entries stale.
    TV730TypedDynListNode* AddNode(TV730CustomModel* model) override;
    // A successful deletion makes the entries stale.
    bool Delete(const QString& reference) override;
    bool StoreToIniFile(TV730IniFile& ini) override;

protected:
    // Brings what the tasks keep outside their own files in step.
    virtual void UpdateStartEntries() = 0;

private:
    bool m_startEntriesUpToDate = false;
};

// Rewrites the start entries of the programs of the list's task types in the
// process list of the root's "start" subsystem (nothing without one, or
// without a descriptor). Every task wants an entry of its type's program with
// "--branch " and branchPrefix + Id; with singleAgents a single-agent type
// wants one entry of its program without a branch instead. An existing entry
// ("Cmd" the Userware folder and the program, compared case-sensitively)
// serves the first wanted branch its arguments name (followed by the end or
// by anything but a digit), or else its program's branchless entry once; an
// entry of a task program that serves nothing is deleted, entries of other
// programs stay. Unserved branches are appended, by program and branch.
void RewriteStartEntries(TV730TypedDynList& tasks, const QString& branchPrefix, bool singleAgents);
