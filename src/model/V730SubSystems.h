#pragma once

#include "V730FamilyModels.h"
#include "V730TypedNodes.h"

#include <memory>

class TV730DynList;

// The controller's subsystems ("zsub"): authorisation of web users, the
// process starter, pass-through, calculation, logic, set points and the
// conversions between single and double signals, each described in the
// "sub" branch with a file of its own.

// Any subsystem. A subsystem that keeps lists (users, processes, rules)
// keeps them in its own file, and a change of a list marks the subsystem.
class TV730CustomSubSystem : public TV730TypedDynListNode
{
    V730_OBJECT_CLASS(TV730CustomSubSystem, TV730TypedDynListNode)

public:
    using TV730TypedDynListNode::TV730TypedDynListNode;

    // The type description; null for a type nobody describes.
    TV730SubSystemModel* GetModel() const;
    QString GetCaption() const override;
    // The rule list whose program the start list keeps in step; null for a
    // subsystem without one or before the list was made.
    virtual TV730DynList* CreatedRuleList() const { return nullptr; }

    // The entry: "description" and "enabled"; a read-only flag in the file
    // is not taken (and the next store drops it).
    bool ReadListEntry(const TV730IniFile& ini, const QString& section) override;
    // The lists first; when one was saved, the node has nothing of its own
    // to upload again.
    bool Save() override;

protected:
    void OnCreate() override {}
    // Saves the lists that were made and loaded; saved tells whether any was.
    virtual bool SaveLists(bool& saved);
    // The list of class TList (entries of TNode) with the given Id, made on
    // first use with its changes marking this subsystem, and loaded on
    // demand: a load failure passes on to the caller.
    template <class TList, class TNode, class THolder>
    TList* OwnList(std::unique_ptr<THolder>& holder, const QString& id)
    {
        if (!holder) {
            TV730CreateParams params;
            params.Root = Root();
            params.Id = id;
            params.NodeClass = &TNode::StaticClass();
            holder = TV730CustomObject::Create<TList>(params);
            holder->SetOnChange(
                [this](TV730CustomObject* /*sender*/, TV730CustomProperty* source) { Modified(source); });
        }
        holder->EnsureLoaded();
        return static_cast<TList*>(holder.get());
    }
    // Saves the list when it was made and loaded; a list that never loaded
    // is never stored over the controller's file.
    static bool SaveCreated(TV730CustomObject* list, bool& saved);
};

// A subsystem that keeps one list, of class TList or below.
template <class TList>
class TV730ListSubSystem : public TV730CustomSubSystem
{
public:
    using TV730CustomSubSystem::TV730CustomSubSystem;

protected:
    // The list as class TConcrete with entries of TNode, made on first use.
    template <class TConcrete, class TNode>
    TConcrete* OwnedList()
    {
        return OwnList<TConcrete, TNode>(m_list, Id());
    }
    TList* CreatedList() const { return m_list.get(); }
    bool SaveLists(bool& saved) override { return SaveCreated(m_list.get(), saved); }

private:
    std::unique_ptr<TList> m_list;
};

// Pass-through: no settings of its own.
class TV730ThruSubSystem : public TV730CustomSubSystem
{
    V730_OBJECT_CLASS(TV730ThruSubSystem, TV730CustomSubSystem)

public:
    using TV730CustomSubSystem::TV730CustomSubSystem;
};

// The top-level list "zsub". Loading supplies the entries of the subsystems
// that the controller runs without a list entry; saving first keeps the
// start entries of the calculation and logic programs in step with their
// rules.
class TV730SubSystemList : public TV730TypedDynList
{
    V730_OBJECT_CLASS(TV730SubSystemList, TV730TypedDynList)

public:
    using TV730TypedDynList::TV730TypedDynList;

    TV730SubSystemModelList* GetModels();
    // As TV730TypedDynList::FindByName; null also for a node outside the
    // subsystem family.
    TV730CustomSubSystem* FindByName(const QString& reference);
    TV730CustomSubSystem* GetItem(int index);

    QString GetCaption() const override { return QStringLiteral("списка подсистем"); }
    bool LoadFromIniFile(TV730IniFile& ini) override;
    bool Save() override;

protected:
    void AfterLoad() override;

private:
    void addDefaultEntries(TV730IniFile& ini);
    bool controllerHas(const QString& fileName);
    void adjustStartEntries();
};

// Registers the subsystem classes for their type codes and the subsystem list
// by name; part of the model's start-up step.
void RegisterSubSystemClasses();
