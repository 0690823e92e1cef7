/*
 * Keeps the process list of the "start" subsystem in step with a list of agent tasks.
 * RewriteStartEntries works out from the tasks which branches each program should serve, lets the
 * existing entries claim those branches through TWantedBranches, removes the task programs'
 * entries that claim nothing and appends entries for the branches left over. TV730AgentTaskList
 * holds a flag that a successful add or delete clears; StoreToIniFile checks it and runs the
 * derived class's UpdateStartEntries before the base class stores the list.
 */
#include "V730AgentTasks.h"

#include "V730Info.h"
#include "V730ModelText.h"
#include "V730TypeModels.h"
#include "V730UsersProcesses.h"

#include <map>
#include <vector>

namespace {

const QString kBranchOption = QStringLiteral("--branch");

// The branches one program should serve, sorted; an empty branch is the
// single agent's entry without arguments.
struct TWantedBranches
{
    QStringList Branches;
    // Parallel to Branches by index, so it is sized only once the branches are complete and
    // sorted.
    std::vector<bool> Served;

    // Marks the branch the arguments name, or else the branchless entry;
    // false when the entry serves nothing.
    bool Serve(const QString& argv)
    {
        for (qsizetype i = 0; i < Branches.size(); ++i) {
            // A branch served already still matches, so several entries naming one branch are all
            // kept. Arguments naming two wanted branches serve just the first in sort order.
            if (!Branches[i].isEmpty() && TextNamesBranch(argv, Branches[i])) {
                Served[i] = true;
                return true;
            }
        }
        const qsizetype branchless = Branches.indexOf(QString());
        // Unlike a named branch, the branchless entry counts once: a second candidate returns
        // false and the caller removes it.
        if (branchless < 0 || Served[branchless])
            return false;
        Served[branchless] = true;
        return true;
    }
};

TV730StartSubSystem* startSubSystem(IV730ConfigRoot* root)
{
    TV730TypedDynList* subsystems = root ? root->GetSubSystems() : nullptr;
    return subsystems ? dynamic_cast<TV730StartSubSystem*>(subsystems->FindByName(QStringLiteral("start"))) : nullptr;
}

std::map<QString, TWantedBranches> wantedBranches(TV730TypedDynList& tasks, const QString& branchPrefix,
                                                  bool singleAgents)
{
    std::map<QString, TWantedBranches> wanted;
    for (int i = 0; i < tasks.GetCount(); ++i) {
        const TV730TypedDynListNode* task = tasks.GetItem(i);
        const TV730CustomModel* model = task ? task->Model() : nullptr;
        // An empty program name would become a key of the map and end up as a start entry without
        // a program.
        if (!model || model->ProgramName().isEmpty())
            continue;
        QStringList& branches = wanted[model->ProgramName()].Branches;
        // With the prefix "P", ordinary tasks "1" and "2" want "P1" and "P2", while two
        // single-agent tasks of one program share one empty branch.
        if (!singleAgents || !model->SingleAgent())
            branches.append(branchPrefix + task->Id());
        else if (branches.isEmpty())
            branches.append(QString());
    }
    for (auto& [program, branches] : wanted) {
        branches.Branches.sort();
        branches.Served.assign(branches.Branches.size(), false);
    }
    return wanted;
}

} // namespace

void RewriteStartEntries(TV730TypedDynList& tasks, const QString& branchPrefix, bool singleAgents)
{
    TV730StartSubSystem* start = startSubSystem(tasks.Root());
    TV730Info* info = tasks.Root() ? tasks.Root()->GetInfo() : nullptr;
    TV730CustomModelList* models = tasks.GetModels();
    if (!start || !info || !models)
        return;
    // The reads come before any change, so that a failing one leaves the
    // entries as they were.
    TV730ProcessList* processes = start->GetProcesses();
    const QString userware = info->GetUserware();
    const QStringList& programs = models->GetProgramNames();
    std::map<QString, TWantedBranches> wanted = wantedBranches(tasks, branchPrefix, singleAgents);
    for (int i = 0; i < processes->GetCount();) {
        TV730Process* process = processes->GetItem(i);
        QString program;
        bool keep = true;
        if (StartsWithRest(VarToStr(process->GetValue(QStringLiteral("Cmd"))).trimmed(), userware, program)) {
            const auto found = wanted.find(program);
            // A task program without any task left has no key in the map, so its entries go; a
            // program that is none of the list's task programs stays.
            if (found != wanted.end())
                keep = found->second.Serve(VarToStr(process->GetValue(QStringLiteral("Argv"))).trimmed());
            else
                keep = !programs.contains(program);
        }
        // A removal moves the next entry to index i, so i stays. A refused removal must step on,
        // or the loop would not end.
        if (keep || !processes->Remove(process))
            ++i;
    }
    for (const auto& [program, branches] : wanted) {
        for (qsizetype b = 0; b < branches.Branches.size(); ++b) {
            if (branches.Served[b])
                continue;
            const QString& branch = branches.Branches[b];
            processes->AddStartEntry(userware, program, branch.isEmpty() ? QString() : kBranchOption, branch);
        }
    }
}

// ---- TV730AgentTaskList --------------------------------------------------------

TV730TypedDynListNode* TV730AgentTaskList::AddNode(TV730CustomModel* model)
{
    TV730TypedDynListNode* task = TV730TypedDynList::AddNode(model);
    if (task)
        m_startEntriesUpToDate = false;
    return task;
}

bool TV730AgentTaskList::Delete(const QString& reference)
{
    if (!TV730TypedDynList::Delete(reference))
        return false;
    m_startEntriesUpToDate = false;
    return true;
}

bool TV730AgentTaskList::StoreToIniFile(TV730IniFile& ini)
{
    if (!m_startEntriesUpToDate) {
        UpdateStartEntries();
        // Set after the update has returned, so that an exception leaves the entries stale and the
        // next store tries again.
        m_startEntriesUpToDate = true;
    }
    return TV730TypedDynList::StoreToIniFile(ini);
}
