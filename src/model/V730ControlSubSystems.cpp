/*
 * Declares the settings of the telecontrol, set-point and export-restriction subsystems and moves
 * the latter two between memory and INI form. Telecontrol only adds properties when it is created
 * and leaves reading and storing to its parent. Set points live as one INI text inside a single
 * property: it is parsed anew to declare signals, compared with the ResIDs remembered from the
 * last pass, and swapped for a stripped text while the file is stored. Export restrictions are
 * items in a vector sorted by name, one section each, and a change of an item is passed on to the
 * subsystem that owns it.
 */
#include "V730ControlSubSystems.h"

#include "V730BlobProperties.h"
#include "V730ChoiceLists.h"
#include "V730IniFile.h"
#include "V730MemIni.h"
#include "V730ModelText.h"
#include "V730ScalarProperties.h"
#include "V730SignalMapProperties.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

const QString kSetPointList = QStringLiteral("SetPointList");

// Concatenated, never formatted: a ResID is text from a file.
QString setPointTagName(const QString& resId)
{
    // The ResID "P7" gives self\sp\i$P7\DI. FillTagSet builds the name here both when it declares
    // a signal and when it removes one, so the two must keep the same form.
    return QStringLiteral("self\\sp\\i$") + resId + QStringLiteral("\\DI");
}

// The set points are the sections "1", "2", ... up to the first number
// missing.
template <class TVisit>
void forEachSetPoint(const TV730IniFile& points, TVisit visit)
{
    // With sections "1", "2" and "4" only the first two are visited, and a list without "1" visits
    // none. A return inside the visitor ends that one visit, not the walk.
    for (int n = 1;; ++n) {
        const QString section = QString::number(n);
        if (!points.SectionExists(section))
            return;
        visit(section);
    }
}

// The item sections keep this prefix whatever the subsystem's Id is: the
// export programs on the controller look there.
const QString kControlSection = QStringLiteral("/sub/cfg/control/");

} // namespace

// ---- TV730ControlTCSubSystem ------------------------------------------------

void TV730ControlTCSubSystem::addModeSignal(const QString& tagName, const QString& valonName,
                                            const QString& subSection, const QString& number, const QString& group,
                                            const QString& tagCaption, const QString& valonCaption, bool hidden)
{
    // The two properties are made as a pair: the tag names a signal, the valon holds which of its
    // states, 0 or 1, counts as on (1 by default). They are hidden or shown together, so that a
    // state never stands in the editor without its signal.
    TV730PropertyList& p = Properties();
    auto* tag = p.AddNew<TV730TagChoiceProperty>(Root(), tagName, group, tagCaption, number,
                                                 subSection + QStringLiteral("/tag"));
    auto* valon = p.AddNew<TV730IntegerProperty>(valonName, group, valonCaption, 1, 0, 1, nullptr);
    valon->SetSubSection(subSection + QStringLiteral("/valon"));
    tag->SetHidden(hidden);
    valon->SetHidden(hidden);
}

void TV730ControlTCSubSystem::OnCreate()
{
    // The parent completes its part first; the properties below are added to what it has set up.
    TV730CustomSubSystem::OnCreate();
    const QString main = QStringLiteral("Основные");
    const QString defaults = QStringLiteral("По умолчанию");
    TV730PropertyList& p = Properties();
    p.AddNew<TV730BoolProperty>(QStringLiteral("EnableControl"), main, QStringLiteral("Разрешить телеуправление"),
                                true);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("DefaultType"), defaults,
                                   QStringLiteral("Тип импульса по умолчанию"), 101, 98, 103, PulseTypeValues);
    // Both pulse lengths run from 1 to the largest 32-bit signed integer, so a pulse of zero
    // length cannot be entered.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("DefaultMin"), defaults,
                                   QStringLiteral("Длительность короткого импульса"), 1000, 1, 2147483647, nullptr);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("DefaultMax"), defaults,
                                   QStringLiteral("Длительность длинного импульса"), 10000, 1, 2147483647, nullptr);
    p.AddNew<TV730ControlTCConfigProperty>(Root(), QStringLiteral("Config"), main, QStringLiteral("Конфигурация"),
                                           QString());
    // The upper bound is the length of the choice list at this moment, so ControlSchemeValues must
    // exist and be filled before an object of this class is created.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("schema"), QStringLiteral("01|Общие"),
                                   QStringLiteral("Номер схемы управления"), 1, 1, ControlSchemeValues->GetCount(),
                                   ControlSchemeValues);

    struct TModeSignal
    {
        const char* tagName;
        const char* valonName;
        const char* subSection;
        const char* number;
        const char* group;
        const char* tagCaption;
        const char* valonCaption;
        bool hidden;
    };
    // Each row yields two properties, so the seven rows add fourteen. The rows of scheme 3 start
    // hidden, while those of the indication and of scheme 2 start visible.
    static const TModeSignal kModeSignals[] = {
        {"TuMode_indication1", "_TuModeIndicationValon_1", "indication", "1", "Индикация состояния",
         "010|Тег для индикации дистанционного режима", "011|Значение состояния \"Вкл\" для дистанционного режима",
         false},
        {"TuMode_indication2", "_TuModeIndicationValon_2", "indication", "2", "Индикация состояния",
         "020|Тег для индикации местного режима", "021|Значение состояния \"Вкл\" для местного режима", false},
        {"TuMode_indication3", "_TuModeIndicationValon_3", "indication", "3", "Индикация состояния",
         "030|Тег для индикации ручного режима", "031|Значение состояния \"Вкл\" для ручного режима", false},
        {"TuMode_schema2_1", "_TuModeSchema2Valon_1", "schema/2", "1", "Настройка Схемы 2",
         "01|Тег состояния переключателя", "02|Значение состояния \"Вкл\"", false},
        {"TuMode_schema3_1", "_TuModeSchema3Valon_1", "schema/3", "1", "Настройка Схемы 3",
         "010|Тег состояния переключателя \"Дистанционный\", ",
         "011|Значение состояния \"Вкл\" переключателя \"Дистанционный\"", true},
        {"TuMode_schema3_2", "_TuModeSchema3Valon_2", "schema/3", "2", "Настройка Схемы 3",
         "020|Тег состояния переключателя \"Местный\"", "021|Значение состояния \"Вкл\" переключателя \"Местный\"",
         true},
        {"TuMode_schema3_3", "_TuModeSchema3Valon_3", "schema/3", "3", "Настройка Схемы 3",
         "030|Тег состояния переключателя \"Ручной\"", "031|Значение состояния \"Вкл\" переключателя \"Ручной\"",
         true},
    };
    for (const TModeSignal& signal : kModeSignals) {
        // The table holds narrow literals with Cyrillic captions, hence the explicit conversion
        // from UTF-8.
        addModeSignal(QString::fromUtf8(signal.tagName), QString::fromUtf8(signal.valonName),
                      QString::fromUtf8(signal.subSection), QString::fromUtf8(signal.number),
                      QString::fromUtf8(signal.group), QString::fromUtf8(signal.tagCaption),
                      QString::fromUtf8(signal.valonCaption), signal.hidden);
    }
}

// ---- TV730SubSystemSetPoint --------------------------------------------------

void TV730SubSystemSetPoint::OnCreate()
{
    TV730CustomSubSystem::OnCreate();
    // The set-point window of another subsystem edits the list: no handler.
    Properties().AddNew<TV730ListEditProperty>(Root(), kSetPointList, QStringLiteral("Общие"),
                                               QStringLiteral("Уставки"), QStringLiteral("SPMap"), nullptr);
}

// Declares the signals of the present set points and then drops those of the set points that
// disappeared since the previous call. The second part needs the remembered ResIDs, so the order
// of parsing, remembering and removing matters.
void TV730SubSystemSetPoint::FillTagSet(TV730TagsSet& set, TV730PropertyList* properties)
{
    TV730CustomSubSystem::FillTagSet(set, properties);
    QString text;
    try {
        // A caller may pass a property list of its own, and its set points then count instead of
        // the object's. Without one, GetProperties loads the object on demand, which is why the
        // read stands inside the try block.
        text = (properties ? *properties : GetProperties()).Get(kSetPointList).GetValue().toString();
    } catch (const EVX730AbortUserExcetion&) {
        // This clause has to stay ahead of the general one, because the first matching handler
        // wins and the general one ends the call quietly. An abort by the user must reach the
        // caller.
        throw;
    } catch (const EVX730Excetion&) {
        // Unread set points are not gone ones: the remembered ResIDs stay,
        // so that no signal of theirs is removed.
        return;
    }
    // Starts as everything remembered and shrinks as set points are met again. With A, B and C
    // remembered and A and C in the list now, B is left over.
    QStringList vanished = TextToLines(m_tagResIds);
    // Replaced before the signal list is reconciled below: that
    // reconciliation calls this again and must find nothing vanished.
    m_tagResIds.clear();
    TV730IniFile points;
    LoadMemIniFromText(text, &points, true);
    forEachSetPoint(points, [&](const QString& section) {
        const QString resId = points.ReadString(section, QStringLiteral("ResID"), QString());
        if (resId.isEmpty())
            return;
        // Remembered as it is declared, one line per set point, so the next call can compare
        // against exactly this set. A section without a ResID is passed over, but the walk goes on
        // to the next number.
        m_tagResIds += resId + QStringLiteral("\r\n");
        TV730SimpleTag* tag = set.Add(setPointTagName(resId));
        const QString name = points.ReadString(section, QStringLiteral("@ResID"), QString());
        if (!name.isEmpty())
            tag->SetDescription(name);
        vanished.removeOne(resId);
    });
    // The signal list is asked for only when something vanished. GetTagList reconciles and so
    // enters this method again; that inner call finds the remembered ResIDs already up to date,
    // has nothing vanished and stops here, which ends the recursion.
    TV730TagList* tags = vanished.isEmpty() || !Root() ? nullptr : Root()->GetTagList();
    if (!tags)
        return;
    for (const QString& resId : vanished)
        tags->RemoveMarked(setPointTagName(resId));
}

bool TV730SubSystemSetPoint::StoreToIniFile(TV730IniFile& ini)
{
    auto* property = static_cast<TV730ListEditProperty*>(Properties().Find(kSetPointList));
    // A copy of the full text, annotations included, because the property's own value is replaced
    // before the parent stores it.
    const QString text = property->Text();
    TV730IniFile points;
    LoadMemIniFromText(text, &points, true);
    forEachSetPoint(points, [&](const QString& section) {
        // Only the two annotation keys go; the section itself stays, so the walk still finds the
        // numbers without a gap.
        points.DeleteKey(section, QStringLiteral("@Tag"));
        points.DeleteKey(section, QStringLiteral("@ResID"));
    });
    // Swapped as a load sets a value: the user changed nothing, so nothing
    // is journalled, and a read-only node stores as well.
    property->SetLoadedText(MemIniToText(&points));
    // Puts the full text back when the scope ends, also when the parent's store raises. Without it
    // the program would go on with a list that has lost its names.
    const auto restore = qScopeGuard([&] { property->SetLoadedText(text); });
    // The parent writes whatever the property holds at this moment, so the call must lie between
    // the swap and the restoring.
    return TV730CustomSubSystem::StoreToIniFile(ini);
}

// ---- TV730ControlExportItem --------------------------------------------------

TV730ControlExportItem::TV730ControlExportItem(const TV730Construction& construction)
    : TV730CustomObject(construction), m_name(construction.Params().Id)
{
    // The properties are added in the constructor, so they exist before Create completes the item.
    // Both permissions default to true, so an item whose section lacks the keys allows control and
    // time synchronisation.
    const QString group = QStringLiteral("Ограничения");
    TV730PropertyList& p = Properties();
    p.AddNew<TV730BoolProperty>(QStringLiteral("EnableControl"), group, QStringLiteral("Разрешить управление ТУ"),
                                true);
    p.AddNew<TV730BoolProperty>(QStringLiteral("EnableTime"), group,
                                QStringLiteral("Разрешить синхронизацию времени"), true);
    p.AddNew<TV730IPFilterProperty>(Root(), QStringLiteral("IPFilter"), group,
                                    QStringLiteral("Фильтр по IP-адресу"), QString());
}

bool TV730ControlExportItem::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    // Works on the item's properties directly instead of through GetProperties, which would first
    // try to load the item as an object with its own file.
    Properties().LoadFromIni(ini, section, this);
    return true;
}

bool TV730ControlExportItem::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    const TV730PropertyList& properties = Properties();
    for (int i = 0; i < properties.GetCount(); ++i)
        properties.GetItem(i)->StoreToIni(ini, section);
    return true;
}

// ---- TV730ControlExportSubSystem ---------------------------------------------

std::vector<std::unique_ptr<TV730ControlExportItem>>::iterator
TV730ControlExportSubSystem::lowerBound(const QString& name)
{
    // QString's order compares UTF-16 units: exact and case-sensitive.
    return std::lower_bound(m_items.begin(), m_items.end(), name,
                            [](const std::unique_ptr<TV730ControlExportItem>& item, const QString& key) {
                                // The binary search relies on the vector being sorted by Name.
                                // insertItem is the one place that adds items and keeps that
                                // order.
                                return item->Name() < key;
                            });
}

// Finds or creates the item without loading the subsystem or marking it modified. LoadFromIniFile
// depends on both: it runs while the subsystem still counts as not loaded, and reading a file is
// not a change.
TV730ControlExportItem* TV730ControlExportSubSystem::insertItem(const QString& name)
{
    const auto position = lowerBound(name);
    if (position != m_items.end() && (*position)->Name() == name)
        return position->get();
    TV730CreateParams params;
    params.Root = Root();
    params.Id = name;
    std::unique_ptr<TV730ControlExportItem> item = TV730CustomObject::Create<TV730ControlExportItem>(params);
    // A change of an item has to mark the subsystem, since the subsystem's file holds the item's
    // section. The captured pointer stays valid because the subsystem owns its items.
    item->SetOnChange([this](TV730CustomObject* /*sender*/, TV730CustomProperty* source) { Modified(source); });
    // Inserting before the found position keeps the order: "b" goes in front of "c" in a list of
    // "a" and "c". The vector may move its unique_ptrs, but the items stay in place, so pointers
    // handed out earlier remain usable.
    return m_items.insert(position, std::move(item))->get();
}

TV730ControlExportItem* TV730ControlExportSubSystem::AddItem(const QString& name)
{
    // Must come before the insertion, because a later load clears the items and would take the new
    // one with it.
    EnsureLoaded();
    TV730ControlExportItem* item = insertItem(name);
    Modified(nullptr);
    return item;
}

bool TV730ControlExportSubSystem::DeleteItem(const QString& name)
{
    EnsureLoaded();
    const auto position = lowerBound(name);
    // The search yields the first Name not below the one asked for, which may be a different one,
    // so equality is checked separately.
    if (position == m_items.end() || (*position)->Name() != name)
        return false;
    // Destroys the item, and pointers to it are invalid from here on. Its section leaves the file
    // at the next store.
    m_items.erase(position);
    Modified(nullptr);
    return true;
}

TV730ControlExportItem* TV730ControlExportSubSystem::FindItem(const QString& name)
{
    EnsureLoaded();
    const auto position = lowerBound(name);
    return position != m_items.end() && (*position)->Name() == name ? position->get() : nullptr;
}

TV730ControlExportItem* TV730ControlExportSubSystem::GetItem(int index)
{
    EnsureLoaded();
    // An index out of range raises std::out_of_range; a negative one becomes a huge unsigned
    // number and is caught the same way.
    return m_items.at(size_t(index)).get();
}

int TV730ControlExportSubSystem::GetCount()
{
    EnsureLoaded();
    return int(m_items.size());
}

bool TV730ControlExportSubSystem::LoadFromIniFile(TV730IniFile& ini)
{
    // A reload starts afresh, so pointers to items obtained before it no longer hold.
    m_items.clear();
    for (const QString& section : ini.ReadSections()) {
        QString name;
        // The section "/sub/cfg/control/5" gives an item named "5". Sections outside the prefix
        // are ignored.
        if (StartsWithRest(section, kControlSection, name))
            insertItem(name)->LoadFromIni(ini, section);
    }
    return true;
}

bool TV730ControlExportSubSystem::StoreToIniFile(TV730IniFile& ini)
{
    // Only sections under the item prefix are erased; whatever else the file contains is left as
    // it is.
    for (const QString& section : ini.ReadSections()) {
        QString name;
        if (StartsWithRest(section, kControlSection, name))
            ini.EraseSection(section);
    }
    // The sections are written in Name order, under the same prefix that loading looks for.
    for (const auto& item : m_items)
        item->StoreToIni(ini, kControlSection + item->Name());
    return true;
}
