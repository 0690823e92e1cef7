#pragma once

#include "V730BlobProperties.h"
#include "V730FamilyModels.h"
#include "V730TypedNodes.h"

// Schedules: named calendars of switching moments that devices and meters
// refer to, the top-level list "timeplan". A schedule's whole file is its
// plan, one text property.

// The plan: the schedule's INI text with the schedule's own prefix taken
// from its section headers, and a section "[@]" with "@Type" and
// "@Description" for the schedule editor. The file is written from it as a
// whole, so it is written only when a plan was read or set: a file the
// program cannot read as a plan is left as it is.
class TV730TimePlanProperty : public TV730MemoProperty
{
public:
    using TV730MemoProperty::TV730MemoProperty;

    void SetText(const QString& text) override;
    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
    QString GetDisplayText() const override;
    // An empty plan is a schedule not drawn up yet, never a fault.
    bool HasError() override { return false; }

private:
    bool m_hasPlan = false;
};

class TV730CustomTimePlan : public TV730TypedDynListNode
{
    V730_OBJECT_CLASS(TV730CustomTimePlan, TV730TypedDynListNode)

public:
    using TV730TypedDynListNode::TV730TypedDynListNode;

    // The type description; null for a type the schedule family does not
    // describe.
    TV730TimePlanModel* GetModel() const;
    TV730TypedDynListNode* SetModel(TV730TimePlanModel* model);
    // A new Id: the schedule takes its place in its list's Id order and its
    // file and section follow the Id (none for an Id that is not a plain
    // name).
    void SetID(const QString& id);

    QString GetCaption() const override;

protected:
    void OnCreate() override;
};

class TV730GeneralTimePlan : public TV730CustomTimePlan
{
    V730_OBJECT_CLASS(TV730GeneralTimePlan, TV730CustomTimePlan)

public:
    using TV730CustomTimePlan::TV730CustomTimePlan;
};

class TV730YearTimePlan : public TV730GeneralTimePlan
{
    V730_OBJECT_CLASS(TV730YearTimePlan, TV730GeneralTimePlan)

public:
    using TV730GeneralTimePlan::TV730GeneralTimePlan;
};

class TV730MonthTimePlan : public TV730GeneralTimePlan
{
    V730_OBJECT_CLASS(TV730MonthTimePlan, TV730GeneralTimePlan)

public:
    using TV730GeneralTimePlan::TV730GeneralTimePlan;
};

class TV730TimePlanList : public TV730TypedDynList
{
    V730_OBJECT_CLASS(TV730TimePlanList, TV730TypedDynList)

public:
    using TV730TypedDynList::TV730TypedDynList;

    // A new schedule of the type, with the next Id.
    TV730CustomTimePlan* Add(TV730TimePlanModel* model);
    // Null for a node of a class outside the schedule family.
    TV730CustomTimePlan* GetItem(int index);
    TV730TimePlanModelList* GetModels();

    QString GetCaption() const override { return QStringLiteral("списка расписаний"); }
};

// Registers the schedule classes for their type codes (0 to 3) and the
// schedule list by name; part of the model's start-up step.
void RegisterTimePlanClasses();
