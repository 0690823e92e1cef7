/*
 * Holds a schedule's whole file as one text property and ties the schedule classes to their type
 * codes. Loading strips the node prefix and appends an "[@]" section built from the node; storing
 * drops that section and puts a prefix back. A flag set by loading or by setting a text decides
 * whether storing writes anything.
 */
#include "V730TimePlans.h"

#include "V730ClassRegistry.h"
#include "V730IniFile.h"
#include "V730MemIni.h"
#include "V730TimePlanPrefix.h"

// ---- TV730TimePlanProperty ---------------------------------------------------

void TV730TimePlanProperty::SetText(const QString& text)
{
    TV730MemoProperty::SetText(text);
    // An empty text sets the flag too, so clearing a plan is also stored.
    m_hasPlan = true;
}

TV730CustomProperty* TV730TimePlanProperty::Clone(TV730PropertyList& list) const
{
    auto* clone = CloneLineList<TV730TimePlanProperty>(list);
    // The copy takes the source's flag, so that it writes or skips the file just as the source
    // would.
    clone->m_hasPlan = m_hasPlan;
    return clone;
}

void TV730TimePlanProperty::LoadFromIni(const TV730IniFile& ini, const QString& /*section*/)
{
    QStringList lines = TextToLines(ini.GetText());
    m_hasPlan = StripTimePlanIdPrefix(lines);
    if (!m_hasPlan) {
        SetInitialText(QString());
        return;
    }
    const auto* node = dynamic_cast<const TV730TypedDynListNode*>(Node());
    // Type and description come from the node, not from the file; both values are empty when the
    // property's node is not a typed one.
    lines << QStringLiteral("[@]") << QStringLiteral("@Type=") + (node ? node->ModelCode() : QString())
          << QStringLiteral("@Description=") + (node ? node->Description() : QString());
    SetInitialText(LinesToValue(lines));
}

void TV730TimePlanProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!m_hasPlan)
        return;
    QStringList lines = ValueToLines();
    // The prefix is the section passed now, not the one read: a plan loaded under "/x/3" and
    // stored under "/x/4" gets "[/x/4/plan/1/15]".
    AddTimePlanIdPrefix(lines, section);
    ini.SetText(LinesToValue(lines));
}

QString TV730TimePlanProperty::GetDisplayText() const
{
    // Goes by the text, not the flag, so a plan set to empty shows as missing.
    return Text().isEmpty() ? QStringLiteral("расписание отсутствует") : QStringLiteral("расписание");
}

// ---- Schedules ---------------------------------------------------------------

TV730TimePlanModel* TV730CustomTimePlan::GetModel() const
{
    return dynamic_cast<TV730TimePlanModel*>(Model());
}

TV730TypedDynListNode* TV730CustomTimePlan::SetModel(TV730TimePlanModel* model)
{
    return TV730TypedDynListNode::SetModel(model);
}

void TV730CustomTimePlan::SetID(const QString& id)
{
    SetId(id);
    if (TV730CustomProperty* idProperty = Properties().Find(QStringLiteral("Id")))
        idProperty->SetValue(id);
    // Comes last, so that the sources are resolved with the new Id in place.
    ResolveSources();
}

QString TV730CustomTimePlan::GetCaption() const
{
    return QStringLiteral("параметры: ") + Description();
}

void TV730CustomTimePlan::OnCreate()
{
    Properties().AddNew<TV730TimePlanProperty>(Root(), QStringLiteral("plan"), QStringLiteral("Основные"),
                                               QStringLiteral("01|Расписание"), QString());
}

// ---- TV730TimePlanList -------------------------------------------------------

TV730CustomTimePlan* TV730TimePlanList::Add(TV730TimePlanModel* model)
{
    return dynamic_cast<TV730CustomTimePlan*>(AddNode(model));
}

TV730CustomTimePlan* TV730TimePlanList::GetItem(int index)
{
    return dynamic_cast<TV730CustomTimePlan*>(TV730TypedDynList::GetItem(index));
}

TV730TimePlanModelList* TV730TimePlanList::GetModels()
{
    return dynamic_cast<TV730TimePlanModelList*>(TV730TypedDynList::GetModels());
}

void RegisterTimePlanClasses()
{
    // Type 0 gets the base class itself; the classes of types 1 to 3 inherit its OnCreate and so
    // the plan property.
    TimePlanNodeClasses->Add(0, TV730CustomTimePlan::StaticClass());
    TimePlanNodeClasses->Add(1, TV730GeneralTimePlan::StaticClass());
    TimePlanNodeClasses->Add(2, TV730YearTimePlan::StaticClass());
    TimePlanNodeClasses->Add(3, TV730MonthTimePlan::StaticClass());
    RegisterV730Class(TV730TimePlanList::StaticClass());
}
