#pragma once

#include "V730EntryLists.h"
#include "V730SubSystems.h"

// The web users of the authorisation subsystem and the programs that the
// starter of the "start" subsystem launches and watches.

// A web user: login, role and the digest of the password.
class TV730User : public TV730DynListNode
{
    V730_OBJECT_CLASS(TV730User, TV730DynListNode)

public:
    explicit TV730User(const TV730Construction& construction);
};

// The users, in numbered sections of the subsystem's file; the older layout
// with one user in the base section is read as user "1" and written back in
// the numbered layout.
class TV730UserList : public TV730EntryList
{
    V730_OBJECT_CLASS(TV730UserList, TV730EntryList)

public:
    explicit TV730UserList(const TV730Construction& construction);

    TV730User* Add() { return static_cast<TV730User*>(AddItem()); }
    TV730User* FindById(const QString& id) { return static_cast<TV730User*>(TV730EntryList::FindById(id)); }
    TV730User* GetItem(int index) { return static_cast<TV730User*>(TV730EntryList::GetItem(index)); }

    QString GetCaption() const override { return QStringLiteral("списка пользователей"); }
    bool LoadFromIniFile(TV730IniFile& ini) override;
    bool StoreToIniFile(TV730IniFile& ini) override;

protected:
    // The single user of the older layout is the administrator; the list
    // counts as changed, so that the next save writes the numbered layout.
    void AfterLoad() override;

private:
    bool m_singleUser = false;
};

class TV730AuthSubSystem : public TV730ListSubSystem<TV730UserList>
{
    V730_OBJECT_CLASS(TV730AuthSubSystem, TV730ListSubSystem<TV730UserList>)

public:
    using TV730ListSubSystem::TV730ListSubSystem;

    TV730UserList* GetUsers() { return OwnedList<TV730UserList, TV730User>(); }
};

// A program of the starter.
class TV730Process : public TV730DynListNode
{
    V730_OBJECT_CLASS(TV730Process, TV730DynListNode)

public:
    explicit TV730Process(const TV730Construction& construction);

    // "launchtype" as read; 0 without it.
    int GetLaunchType();

    // "launchtype" belongs to the starter: read, never written.
    bool WriteListEntry(TV730IniFile& ini, const QString& section) override;
};

class TV730ProcessList : public TV730EntryList
{
    V730_OBJECT_CLASS(TV730ProcessList, TV730EntryList)

public:
    using TV730EntryList::TV730EntryList;

    TV730Process* Add() { return static_cast<TV730Process*>(AddItem()); }
    TV730Process* FindById(const QString& id) { return static_cast<TV730Process*>(TV730EntryList::FindById(id)); }
    TV730Process* GetItem(int index) { return static_cast<TV730Process*>(TV730EntryList::GetItem(index)); }

    // The one way a start entry is made: "Cmd" the Userware folder and the
    // program name, "Argv" the option words and the branch. The three texts
    // end up on the controller's command line, so each may hold only Latin
    // letters, digits, "/", ".", "_" and "-"; otherwise no entry is made
    // (null) and the log names the text.
    TV730Process* AddStartEntry(const QString& userware, const QString& program, const QString& options,
                                const QString& branch);
    // Whether the entry starts the program: "Cmd" without surrounding blanks
    // is the Userware folder followed by exactly the program name.
    static bool IsStartEntryOf(TV730Process& process, const QString& userware, const QString& program);
    // Whether the arguments name the branch: "--branch " and the branch,
    // followed by the end or by anything but a digit ("/sub/cfg/1" is not
    // named by "/sub/cfg/12").
    static bool ArgvHasBranch(const QString& argv, const QString& branch);

    QString GetCaption() const override { return QStringLiteral("списка процессов"); }
    bool StoreToIniFile(TV730IniFile& ini) override { return StoreNumbered(ini); }
};

// The user processes ("startusr") and the controller's preset system
// processes: the same entries in other files.
class TV730UsrProcessList : public TV730ProcessList
{
    V730_OBJECT_CLASS(TV730UsrProcessList, TV730ProcessList)

public:
    using TV730ProcessList::TV730ProcessList;
};

class TV730SysProcessList : public TV730ProcessList
{
    V730_OBJECT_CLASS(TV730SysProcessList, TV730ProcessList)

public:
    using TV730ProcessList::TV730ProcessList;
};

// The starter. Without the preset system list on the controller every
// program is an entry of the subsystem's own list; with it, the programs are
// split between the system list and the user list "startusr", and the own
// list is not saved.
class TV730StartSubSystem : public TV730CustomSubSystem
{
    V730_OBJECT_CLASS(TV730StartSubSystem, TV730CustomSubSystem)

public:
    using TV730CustomSubSystem::TV730CustomSubSystem;
    ~TV730StartSubSystem() override;

    // The own list, after HasSystemProcesses has read the system list.
    TV730ProcessList* GetProcesses();
    TV730UsrProcessList* GetUserProcesses();
    TV730SysProcessList* GetSystemProcesses();
    bool HasSystemProcesses();

protected:
    bool SaveLists(bool& saved) override;

private:
    std::unique_ptr<TV730ProcessList> m_processes;
    std::unique_ptr<TV730UsrProcessList> m_userProcesses;
    std::unique_ptr<TV730SysProcessList> m_systemProcesses;
    bool m_hasSystemList = false;
};
