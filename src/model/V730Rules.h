#pragma once

#include "V730EntryLists.h"
#include "V730SubSystems.h"

// The rules that the controller's software applies to signals by name:
// calculations, logic, and the conversions between two single discrete
// signals and one double signal. Each subsystem owns one rule list, kept in
// the subsystem's file.

class TV730Calc : public TV730DynListNode
{
    V730_OBJECT_CLASS(TV730Calc, TV730DynListNode)

public:
    explicit TV730Calc(const TV730Construction& construction);
};

class TV730Logic : public TV730DynListNode
{
    V730_OBJECT_CLASS(TV730Logic, TV730DynListNode)

public:
    explicit TV730Logic(const TV730Construction& construction);
};

// The common base of the four conversion rules; no settings of its own.
class TV730DoubleTagConvert : public TV730DynListNode
{
    V730_OBJECT_CLASS(TV730DoubleTagConvert, TV730DynListNode)

public:
    using TV730DynListNode::TV730DynListNode;
};

// Two DO signals to one DDO, and back; two DI signals to one DDI, and back.
// The directions into a double signal also wait "Delay" seconds.
class TV730DO2DDO : public TV730DoubleTagConvert
{
    V730_OBJECT_CLASS(TV730DO2DDO, TV730DoubleTagConvert)

public:
    explicit TV730DO2DDO(const TV730Construction& construction);
};

class TV730DDO2DO : public TV730DoubleTagConvert
{
    V730_OBJECT_CLASS(TV730DDO2DO, TV730DoubleTagConvert)

public:
    explicit TV730DDO2DO(const TV730Construction& construction);
};

class TV730DI2DDI : public TV730DoubleTagConvert
{
    V730_OBJECT_CLASS(TV730DI2DDI, TV730DoubleTagConvert)

public:
    explicit TV730DI2DDI(const TV730Construction& construction);
};

class TV730DDI2DI : public TV730DoubleTagConvert
{
    V730_OBJECT_CLASS(TV730DDI2DI, TV730DoubleTagConvert)

public:
    explicit TV730DDI2DI(const TV730Construction& construction);
};

// Calculation rules: sections prefix + n, of which only the first
// "RulesCount" (base section) count.
class TV730CalcList : public TV730EntryList
{
    V730_OBJECT_CLASS(TV730CalcList, TV730EntryList)

public:
    using TV730EntryList::TV730EntryList;

    using TV730EntryList::Delete;
    TV730Calc* Add() { return static_cast<TV730Calc*>(AddItem()); }
    bool Delete(TV730Calc* rule) { return Remove(rule); }
    TV730Calc* GetItem(int index) { return static_cast<TV730Calc*>(TV730EntryList::GetItem(index)); }

    QString GetCaption() const override { return QStringLiteral("списка задач расчета"); }
    bool LoadFromIniFile(TV730IniFile& ini) override;
    bool StoreToIniFile(TV730IniFile& ini) override;
};

// Logic rules, keyed in the file by their destination signal: section
// "tags" numbers the signal names, section "rules" holds one line
// "<destination>=<source 1>|<source 2>|<function>" of those numbers per rule.
class TV730LogicList : public TV730EntryList
{
    V730_OBJECT_CLASS(TV730LogicList, TV730EntryList)

public:
    using TV730EntryList::TV730EntryList;

    using TV730EntryList::Delete;
    TV730Logic* Add() { return static_cast<TV730Logic*>(AddItem()); }
    bool Delete(TV730Logic* rule) { return Remove(rule); }
    TV730Logic* GetItem(int index) { return static_cast<TV730Logic*>(TV730EntryList::GetItem(index)); }

    QString GetCaption() const override { return QStringLiteral("списка задач логического вывода"); }
    // A line whose signals are not all numbered, or whose function is not a
    // whole number above 0, is dropped.
    bool LoadFromIniFile(TV730IniFile& ini) override;
    // The file can hold one rule per destination and only rules with a
    // function: a list that breaks either is refused before anything is
    // erased, naming the rule.
    bool StoreToIniFile(TV730IniFile& ini) override;

private:
    QString tagsSection() const { return Section() + QStringLiteral("tags"); }
    QString rulesSection() const { return Section() + QStringLiteral("rules"); }
    void checkRules();
};

// The rules of one conversion subsystem: sections prefix + n.
class TV730DoubleTagConvertList : public TV730EntryList
{
    V730_OBJECT_CLASS(TV730DoubleTagConvertList, TV730EntryList)

public:
    using TV730EntryList::TV730EntryList;

    virtual TV730DoubleTagConvert* AddRule() { return static_cast<TV730DoubleTagConvert*>(AddItem()); }
    virtual bool DeleteRule(TV730DoubleTagConvert* rule) { return Remove(rule); }
    virtual TV730DoubleTagConvert* FindRule(const QString& id)
    {
        return static_cast<TV730DoubleTagConvert*>(FindById(id));
    }
    TV730DoubleTagConvert* GetItem(int index)
    {
        return static_cast<TV730DoubleTagConvert*>(TV730EntryList::GetItem(index));
    }

    bool LoadFromIniFile(TV730IniFile& ini) override;
    bool StoreToIniFile(TV730IniFile& ini) override { return StoreNumbered(ini); }
};

class TV730DO2DDOList : public TV730DoubleTagConvertList
{
    V730_OBJECT_CLASS(TV730DO2DDOList, TV730DoubleTagConvertList)

public:
    using TV730DoubleTagConvertList::TV730DoubleTagConvertList;
};

class TV730DDO2DOList : public TV730DoubleTagConvertList
{
    V730_OBJECT_CLASS(TV730DDO2DOList, TV730DoubleTagConvertList)

public:
    using TV730DoubleTagConvertList::TV730DoubleTagConvertList;
};

class TV730DI2DDIList : public TV730DoubleTagConvertList
{
    V730_OBJECT_CLASS(TV730DI2DDIList, TV730DoubleTagConvertList)

public:
    using TV730DoubleTagConvertList::TV730DoubleTagConvertList;
};

class TV730DDI2DIList : public TV730DoubleTagConvertList
{
    V730_OBJECT_CLASS(TV730DDI2DIList, TV730DoubleTagConvertList)

public:
    using TV730DoubleTagConvertList::TV730DoubleTagConvertList;
};

class TV730CalcSubSystem : public TV730ListSubSystem<TV730CalcList>
{
    V730_OBJECT_CLASS(TV730CalcSubSystem, TV730ListSubSystem<TV730CalcList>)

public:
    using TV730ListSubSystem::TV730ListSubSystem;

    TV730CalcList* GetCalcList() { return OwnedList<TV730CalcList, TV730Calc>(); }
    TV730DynList* CreatedRuleList() const override { return CreatedList(); }
};

class TV730LogicSubSystem : public TV730ListSubSystem<TV730LogicList>
{
    V730_OBJECT_CLASS(TV730LogicSubSystem, TV730ListSubSystem<TV730LogicList>)

public:
    using TV730ListSubSystem::TV730ListSubSystem;

    TV730LogicList* GetLogicList() { return OwnedList<TV730LogicList, TV730Logic>(); }
    TV730DynList* CreatedRuleList() const override { return CreatedList(); }
};

// A conversion subsystem; each of the four kinds makes its own typed list.
class TV730DoubleTagConvertSubSystem : public TV730ListSubSystem<TV730DoubleTagConvertList>
{
    V730_OBJECT_CLASS(TV730DoubleTagConvertSubSystem, TV730ListSubSystem<TV730DoubleTagConvertList>)

public:
    using TV730ListSubSystem::TV730ListSubSystem;

    // The rule list, made and loaded on first use; its load failure passes
    // on, and so it does for the three operations below.
    virtual TV730DoubleTagConvertList* GetRules();
    virtual int RuleCount();
    // Removes every rule; 0.
    virtual int ClearRules();
    virtual TV730DoubleTagConvert* AddRule();
};

class TV730DO2DDOSubSystem : public TV730DoubleTagConvertSubSystem
{
    V730_OBJECT_CLASS(TV730DO2DDOSubSystem, TV730DoubleTagConvertSubSystem)

public:
    using TV730DoubleTagConvertSubSystem::TV730DoubleTagConvertSubSystem;
    TV730DoubleTagConvertList* GetRules() override { return OwnedList<TV730DO2DDOList, TV730DO2DDO>(); }
};

class TV730DDO2DOSubSystem : public TV730DoubleTagConvertSubSystem
{
    V730_OBJECT_CLASS(TV730DDO2DOSubSystem, TV730DoubleTagConvertSubSystem)

public:
    using TV730DoubleTagConvertSubSystem::TV730DoubleTagConvertSubSystem;
    TV730DoubleTagConvertList* GetRules() override { return OwnedList<TV730DDO2DOList, TV730DDO2DO>(); }
};

class TV730DI2DDISubSystem : public TV730DoubleTagConvertSubSystem
{
    V730_OBJECT_CLASS(TV730DI2DDISubSystem, TV730DoubleTagConvertSubSystem)

public:
    using TV730DoubleTagConvertSubSystem::TV730DoubleTagConvertSubSystem;
    TV730DoubleTagConvertList* GetRules() override { return OwnedList<TV730DI2DDIList, TV730DI2DDI>(); }
};

class TV730DDI2DISubSystem : public TV730DoubleTagConvertSubSystem
{
    V730_OBJECT_CLASS(TV730DDI2DISubSystem, TV730DoubleTagConvertSubSystem)

public:
    using TV730DoubleTagConvertSubSystem::TV730DoubleTagConvertSubSystem;
    TV730DoubleTagConvertList* GetRules() override { return OwnedList<TV730DDI2DIList, TV730DDI2DI>(); }
};
