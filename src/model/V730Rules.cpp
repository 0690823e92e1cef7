/*
 * Defines calculation, logic and signal conversion rules as list nodes whose constructors declare
 * their properties, and reads and writes the lists of those rules in an INI. Calculation rules
 * take one numbered section each, bounded by a stored count. Logic rules are packed into two
 * sections, one numbering the signal names and one holding a line per rule that refers to those
 * numbers. TV730LogicList checks its rules before it erases anything, so a rejected save leaves
 * the INI as it was. The conversion subsystem reaches its list through GetRules.
 */
#include "V730Rules.h"

#include "V730Exception.h"
#include "V730IniFile.h"
#include "V730ModelText.h"
#include "V730ScalarProperties.h"

#include <QSet>

#include <map>

namespace {

const QString kMainGroup = QStringLiteral("Основные");

// A signal is held as plain text, initially empty, so a new rule starts with no signals chosen.
void addSignal(TV730PropertyList& p, const char16_t* name, const QString& caption)
{
    p.AddNew<TV730StringProperty>(QString::fromUtf16(name), kMainGroup, caption, nullptr, QString());
}

void addFunction(TV730PropertyList& p)
{
    // The initial 0 means that no function is chosen yet: TV730LogicList refuses to store such a
    // rule. The property itself sets no bounds, so the check has to be made there.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("Type"), kMainGroup, QStringLiteral("Функция"), 0, kNoBound,
                                   kNoBound, nullptr);
}

void addFloat(TV730PropertyList& p, const QString& name, const QString& caption, double initialValue)
{
    p.AddNew<TV730FloatProperty>(name, kMainGroup, caption, initialValue, kNoBound, kNoBound, nullptr);
}

// The three signals of a conversion: two singles, one double.
void addConversionSignals(TV730PropertyList& p, const char16_t* on, const char16_t* off, const char16_t* twin)
{
    addSignal(p, on, QStringLiteral("Связанный Сигнал 1"));
    addSignal(p, off, QStringLiteral("Связанный Сигнал 2"));
    addSignal(p, twin, QStringLiteral("Итоговый сигнал"));
}

void addDelay(TV730PropertyList& p)
{
    // Of the four conversions, only TV730DO2DDO and TV730DI2DDI declare this property, so code
    // handling conversions in general cannot count on "Delay" being present.
    addFloat(p, QStringLiteral("Delay"), QStringLiteral("Задержка"), 0.1);
}

QString textOf(TV730Node& rule, const QString& name)
{
    return VarToStr(rule.GetValue(name));
}

// The signal names of the logic file: numbered from 1 in the order first met.
class TSignalDictionary
{
public:
    // Returns the known number of a name or appends the name and gives it the next one: "A", "B",
    // "A" yield 1, 2, 1. Names differing only in case get separate numbers, and an empty name is
    // numbered like any other.
    int NumberOf(const QString& name)
    {
        const auto found = m_numbers.find(name);
        if (found != m_numbers.end())
            return found->second;
        m_names.append(name);
        // The name is appended first, so the new size is its number. The name numbered n therefore
        // sits at index n - 1 of m_names, which the writing of the tags section relies on.
        m_numbers.emplace(name, int(m_names.size()));
        return int(m_names.size());
    }
    const QStringList& Names() const { return m_names; }

private:
    std::map<QString, int> m_numbers;
    QStringList m_names;
};

} // namespace

// ---- Rules -------------------------------------------------------------------

TV730Calc::TV730Calc(const TV730Construction& construction) : TV730DynListNode(construction)
{
    TV730PropertyList& p = Properties();
    addSignal(p, u"DstTag", QStringLiteral("Целевой сигнал"));
    addSignal(p, u"SrcTag", QStringLiteral("Сигнал"));
    addFunction(p);
    addFloat(p, QStringLiteral("Koef"), QStringLiteral("a"), 1);
    addFloat(p, QStringLiteral("Koef_b"), QStringLiteral("b"), 0);
}

TV730Logic::TV730Logic(const TV730Construction& construction) : TV730DynListNode(construction)
{
    TV730PropertyList& p = Properties();
    // TV730LogicList reads and writes these properties by the same names, and Get raises for an
    // unknown one, so a rename has to be made in both places.
    addSignal(p, u"SrcTag1", QStringLiteral("Сигнал 1"));
    addSignal(p, u"SrcTag2", QStringLiteral("Сигнал 2"));
    addSignal(p, u"DstTag", QStringLiteral("Целевой сигнал"));
    addFunction(p);
}

TV730DO2DDO::TV730DO2DDO(const TV730Construction& construction) : TV730DoubleTagConvert(construction)
{
    addConversionSignals(Properties(), u"DOOn", u"DOOff", u"DDO");
    addDelay(Properties());
}

TV730DDO2DO::TV730DDO2DO(const TV730Construction& construction) : TV730DoubleTagConvert(construction)
{
    addConversionSignals(Properties(), u"DOOn", u"DOOff", u"DDO");
}

TV730DI2DDI::TV730DI2DDI(const TV730Construction& construction) : TV730DoubleTagConvert(construction)
{
    addConversionSignals(Properties(), u"DIOn", u"DIOff", u"DDI");
    addDelay(Properties());
}

TV730DDI2DI::TV730DDI2DI(const TV730Construction& construction) : TV730DoubleTagConvert(construction)
{
    addConversionSignals(Properties(), u"DIOn", u"DIOff", u"DDI");
}

// ---- Rule lists --------------------------------------------------------------

bool TV730CalcList::LoadFromIniFile(TV730IniFile& ini)
{
    // The count acts as an upper limit on rule numbers, and its default of 0 means that nothing is
    // loaded when the key is absent.
    const int rulesCount = ini.ReadInteger(BaseSection(), QStringLiteral("RulesCount"), 0);
    const QString prefix = Section();
    for (const QString& section : ini.ReadSections()) {
        QString rest;
        if (!StartsWithRest(section, prefix, rest))
            continue;
        // What follows the prefix must be a number from 1 to the count. With RulesCount=3, a
        // suffix of "2" is loaded, while "4" is passed over, as is "x", which becomes 0.
        const int number = TextToIntDef(rest, 0);
        if (number <= 0 || number > rulesCount)
            continue;
        std::unique_ptr<TV730DynListNode> rule = newNode(rest, false);
        rule->ReadListEntry(ini, section);
        // The order comes from the section's number rather than its place in the file, and is set
        // before the list receives the rule.
        rule->SetOrder(number);
        Insert(std::move(rule));
    }
    return true;
}

bool TV730CalcList::StoreToIniFile(TV730IniFile& ini)
{
    // The count is written only once the rules themselves are stored; loading ignores rule numbers
    // above it.
    if (!StoreNumbered(ini))
        return false;
    ini.WriteInteger(BaseSection(), QStringLiteral("RulesCount"), GetCount());
    return true;
}

bool TV730LogicList::LoadFromIniFile(TV730IniFile& ini)
{
    const QString tags = tagsSection();
    const QStringList keys = ini.ReadSection(tags);
    const QSet<QString> numbered(keys.begin(), keys.end());
    // A line reads destination=first|second|function, with signals given by number. With 1=A, 2=B
    // and 3=C in the tags section, "3=1|2|5" becomes a rule with SrcTag1 A, SrcTag2 B, DstTag C
    // and Type 5.
    const QStringList lines = ini.ReadSectionValues(rulesSection());
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const qsizetype equals = lines[k].indexOf(u'=');
        const QString destination = equals < 0 ? lines[k] : lines[k].left(equals);
        const QStringList fields = equals < 0 ? QStringList() : lines[k].mid(equals + 1).split(u'|');
        // A line with too few fields gives empty strings here instead of an index past the end of
        // the list.
        const auto field = [&fields](qsizetype i) { return i < fields.size() ? fields[i] : QString(); };
        int function = 0;
        // All three signal numbers must be keys of the tags section and the function must be
        // positive; otherwise the line is passed over without an error and the rest still load.
        if (!numbered.contains(destination) || !numbered.contains(field(0)) || !numbered.contains(field(1))
            || !TryTextToInt(field(2), function) || function <= 0)
            continue;
        // Id and order come from the line's position, so skipped lines leave gaps. The Id counts
        // from 1 but the order from 0, unlike TV730CalcList, where the order is the section
        // number.
        std::unique_ptr<TV730DynListNode> rule = newNode(QString::number(k + 1), false);
        TV730PropertyList& p = rule->GetProperties();
        p.Get(QStringLiteral("DstTag")).SetInitialValue(ini.ReadString(tags, destination, QString()));
        p.Get(QStringLiteral("SrcTag1")).SetInitialValue(ini.ReadString(tags, field(0), QString()));
        p.Get(QStringLiteral("SrcTag2")).SetInitialValue(ini.ReadString(tags, field(1), QString()));
        p.Get(QStringLiteral("Type")).SetInitialValue(function);
        rule->SetOrder(int(k));
        Insert(std::move(rule));
    }
    return true;
}

void TV730LogicList::checkRules()
{
    std::map<QString, int> destinations;
    for (int i = 0; i < GetCount(); ++i) {
        TV730Logic* rule = GetItem(i);
        const QString destination = textOf(*rule, QStringLiteral("DstTag"));
        // Loading drops lines whose function is not positive, so a rule stored that way would
        // vanish at the next load.
        if (VarToInt(rule->GetValue(QStringLiteral("Type"))) < 1)
            throw EVX730Excetion(QStringLiteral("Правило логики %1 (целевой сигнал \"%2\"): не задана функция.")
                                     .arg(i + 1)
                                     .arg(destination));
        // The destination's number is the key of the rule's line, so two rules with one target
        // would compete for the same key. emplace leaves the first entry in place, which lets the
        // message name the earlier rule, counted from 1.
        const auto [earlier, added] = destinations.emplace(destination, i + 1);
        if (!added)
            throw EVX730Excetion(
                QStringLiteral("Правило логики %1: целевой сигнал \"%2\" уже задан правилом %3.")
                    .arg(i + 1)
                    .arg(destination)
                    .arg(earlier->second));
    }
}

bool TV730LogicList::StoreToIniFile(TV730IniFile& ini)
{
    checkRules();
    const QString tags = tagsSection();
    const QString rules = rulesSection();
    // Numbers are assigned afresh on each save, so old lines left behind would point at the wrong
    // signals. The inner loop also removes repeated sections of the same name.
    for (const QString& section : {tags, rules}) {
        while (ini.SectionExists(section))
            ini.EraseSection(section);
    }
    TSignalDictionary dictionary;
    for (int i = 0; i < GetCount(); ++i) {
        TV730Logic* rule = GetItem(i);
        // Numbers are handed out in the order first source, second source, destination. A first
        // rule from A and B to C with function 5 is written as "3=1|2|5"; a next one from C and A
        // to D with function 2 becomes "4=3|1|2".
        const int first = dictionary.NumberOf(textOf(*rule, QStringLiteral("SrcTag1")));
        const int second = dictionary.NumberOf(textOf(*rule, QStringLiteral("SrcTag2")));
        const int function = VarToInt(rule->GetValue(QStringLiteral("Type")));
        const int destination = dictionary.NumberOf(textOf(*rule, QStringLiteral("DstTag")));
        ini.WriteString(rules, QString::number(destination),
                        QStringLiteral("%1|%2|%3").arg(first).arg(second).arg(function));
    }
    // The names can be written only now, because the dictionary is complete only after the last
    // rule has been numbered.
    for (qsizetype i = 0; i < dictionary.Names().size(); ++i)
        ini.WriteString(tags, QString::number(i + 1), dictionary.Names()[i]);
    return true;
}

bool TV730DoubleTagConvertList::LoadFromIniFile(TV730IniFile& ini)
{
    LoadNumbered(ini);
    return true;
}

// ---- Subsystems --------------------------------------------------------------

TV730DoubleTagConvertList* TV730DoubleTagConvertSubSystem::GetRules()
{
    // RuleCount, ClearRules and AddRule use the result without a null check, so this must keep
    // returning a list.
    return OwnedList<TV730DoubleTagConvertList, TV730DoubleTagConvert>();
}

int TV730DoubleTagConvertSubSystem::RuleCount()
{
    return GetRules()->GetCount();
}

int TV730DoubleTagConvertSubSystem::ClearRules()
{
    TV730DoubleTagConvertList* rules = GetRules();
    // Taking item 0 until the list is empty avoids the skipped entries that a rising index would
    // cause as items move down. The loop ends only because DeleteRule lowers the count.
    while (rules->GetCount() > 0)
        rules->DeleteRule(rules->GetItem(0));
    return 0;
}

TV730DoubleTagConvert* TV730DoubleTagConvertSubSystem::AddRule()
{
    return GetRules()->AddRule();
}
