/*
 * Models a device as numbered slots whose settings depend on the modules they hold. A load reads
 * the installation's module types, then the slot count, then declares a fresh set of properties
 * per slot, where the module wanted decides which pin modes and protection intervals show.
 * FillTagSet derives the signal names from the same wanted modules. A save puts the properties
 * into the INI text, looks those names up in the root's signal list and appends their numbers as a
 * last section.
 */
#include "V730ZRVDevices.h"

#include "Cp1251.h"
#include "FileUtils.h"
#include "V730ChoiceLists.h"
#include "V730ClassRegistry.h"
#include "V730DeviceProperties.h"
#include "V730IniFile.h"
#include "V730ModelText.h"
#include "V730ScalarProperties.h"

#include <algorithm>
#include <limits>

namespace {

constexpr double kMaxInt = std::numeric_limits<int>::max();
constexpr int kPinModes = 8;
constexpr int kProtectionIntervals = 32;

const QString kScanGroup = QStringLiteral("Опрос");

// A pin count of modules.ini, kept as the byte the controller knows.
quint8 pinCount(const TV730IniFile& ini, const QString& section, const char* key)
{
    // The cast keeps the low eight bits: 300 in the file becomes 44 and 256 becomes 0.
    return quint8(ini.ReadInteger(section, QString::fromLatin1(key), 0));
}

// The modules whose analogue pins have a range to choose.
bool hasPinModes(const QString& code)
{
    return code == u"8017" || code == u"8014";
}

QString textOf(const TV730CustomProperty* property)
{
    const auto* text = dynamic_cast<const TV730StringProperty*>(property);
    return text ? text->Text() : QString();
}

} // namespace

// ---- TZRVModuleType, TZRVModuleTypes -----------------------------------------

void TZRVModuleType::ReadType(const TV730IniFile& ini, const QString& section, int position)
{
    SetOrder(ini.ReadInteger(section, QStringLiteral("order"), position));
    m_description = ini.ReadString(section, QStringLiteral("Description"), Id());
    m_ai = pinCount(ini, section, "AI");
    m_ao = pinCount(ini, section, "AO");
    m_di = pinCount(ini, section, "DI");
    m_do = pinCount(ini, section, "DO");
}

bool TZRVModuleTypes::LoadFromIniFile(TV730IniFile& ini)
{
    const QStringList sections = ini.ReadSections();
    for (int position = 0; position < sections.size(); ++position) {
        QString code;
        int number = 0;
        // The number itself is not used; the test just keeps out sections whose rest is no code.
        // The Id stays the text, which FindById is later given.
        if (!StartsWithRest(sections[position], SectionPrefix(), code) || !TryTextToInt(code, number))
            continue;
        TV730CreateParams params;
        params.Root = Root();
        params.Id = code;
        std::unique_ptr<TZRVModuleType> type = TV730CustomObject::Create<TZRVModuleType>(params);
        type->ReadType(ini, sections[position], position);
        Insert(std::move(type));
    }
    return true;
}

void TZRVModuleTypes::AfterLoad()
{
    TV730List::AfterLoad();
    if (Root())
        Root()->ChoicesChanged(TV730RootChoice::Modules);
}

// ---- TZRVSelfDevice ----------------------------------------------------------

TZRVSelfDevice::~TZRVSelfDevice() = default;

void TZRVSelfDevice::OnCreate()
{
    TSelfDevice::OnCreate();
    TV730PropertyList& p = Properties();
    // The Latin "c" of "cигналов" and "C" of "ТC" are the controller
    // program's own spelling.
    p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("_TI_ScanPeriod"), kScanGroup,
                                           QStringLiteral("Период опроса cигналов ТИ, мс"), 100, 0, kMaxInt, nullptr)
        ->SetSubSection(QStringLiteral("TI"));
    p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("_TS_ScanPeriod"), kScanGroup,
                                           QStringLiteral("0|Период опроса cигналов ТC, мс"), 100, 0, kMaxInt,
                                           nullptr)
        ->SetSubSection(QStringLiteral("TS"));
    p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("AntiJarPeriod"), kScanGroup,
                                           QStringLiteral("1|Тайм-аут антидребезга ТC, мс"), 10, 0, kMaxInt, nullptr)
        ->SetSubSection(QStringLiteral("TS"));
}

// A list goes into the member after its load has succeeded, so callers never get a half-read one.
// A failure is remembered too: later calls return null at once instead of reading again.
TZRVModuleTypes* TZRVSelfDevice::GetModuleTypes()
{
    if (m_moduleTypes || m_moduleTypesFailed)
        return m_moduleTypes.get();
    TV730CreateParams params;
    params.Root = Root();
    std::unique_ptr<TZRVModuleTypes> types = TV730CustomObject::Create<TZRVModuleTypes>(params);
    try {
        types->EnsureLoaded();
    } catch (const EVX730Excetion&) {
        // Without module types every slot holds a module of no listed type.
        m_moduleTypesFailed = true;
        return nullptr;
    }
    m_moduleTypes = std::move(types);
    return m_moduleTypes.get();
}

// Loads first, because LoadFromIniFile sets the count. After a failed load the result is 0 even if
// an earlier load left a count behind.
int TZRVSelfDevice::GetSlotCount()
{
    try {
        EnsureLoaded();
    } catch (const EVX730Excetion&) {
        return 0;
    }
    return m_slotCount;
}

int TZRVSelfDevice::GetModuleDOCount(const QString& code)
{
    TZRVModuleTypes* types = GetModuleTypes();
    const TZRVModuleType* type = types ? types->FindById(code) : nullptr;
    return type ? type->DO() : 0;
}

// Removes the properties declareSlot recorded and leaves those of OnCreate and the base class. The
// names are cleared with them, so that the next load starts a new record.
void TZRVSelfDevice::dropSlotProperties()
{
    for (const QString& name : std::as_const(m_slotProperties))
        Properties().DeleteByName(name);
    m_slotProperties.clear();
}

// The order matters: the module found is the initial value of the module wanted, and the wanted
// type, once loaded, decides the modes and intervals. One slot gets 43 properties: two modules,
// the use flag, 8 modes and 32 intervals.
void TZRVSelfDevice::declareSlot(const TV730IniFile& ini, const QString& section, int slot)
{
    const QString group = QStringLiteral("Слот %1").arg(slot);
    const QString key = QString::number(slot);
    // Hands the property to the list and loads it at once, since later properties of the slot
    // depend on its value. The returned pointer stays owned by the list, and the recorded name
    // lets the next load drop the property.
    const auto declare = [&](std::unique_ptr<TV730CustomProperty> property, const QString& subSection) {
        property->SetSubSection(subSection);
        TV730CustomProperty* added = Properties().Add(std::move(property));
        m_slotProperties << added->Name();
        added->SetNode(this);
        added->LoadFromIni(ini, section);
        return added;
    };
    // The name carries the slot number to be unique in the list, while the key is the bare number:
    // slot 3 has "_SlotMT_3" with key "3" under "slot/define".
    const auto moduleProperty = [&](const char* prefix, TV730ValueList* choices, const QString& initial) {
        auto property = std::make_unique<TZRVModuleTypeProperty>(Root(), QString::fromLatin1(prefix) + key, group,
                                                                 QStringLiteral("0|Модуль"), choices, initial);
        property->SetKey(key);
        return property;
    };

    auto found = moduleProperty("_ASlotMT_", nullptr, QString());
    // Only the controller says which module it found: never written back.
    found->SetReadOnly(true);
    found->SetLocked(true);
    found->SetHidden(true);
    const QString foundType = textOf(declare(std::move(found), QStringLiteral("slot/auto")));
    // A slot nobody chose a module for wants the module it holds.
    const QString type = textOf(declare(moduleProperty("_SlotMT_", RootChoices(TV730RootChoice::Modules), foundType),
                                        QStringLiteral("slot/define")));

    auto enabled = std::make_unique<TV730BoolProperty>(QStringLiteral("_SlotEnabled_") + key, group,
                                                       QStringLiteral("1|Использовать"), false);
    enabled->SetKey(key);
    declare(std::move(enabled), QStringLiteral("slot/state"));

    // The modes are declared for every module, but hidden and read-only where the type has no
    // ranges. Their subsection holds the type, as in "slot/3/8017/mode", so the modes of different
    // types in one slot stay apart.
    const bool modesHidden = !hasPinModes(type);
    for (int m = 1; m <= kPinModes; ++m) {
        auto mode = std::make_unique<TV730IntegerProperty>(QStringLiteral("_Slot%1PinMode_%2").arg(slot).arg(m), group,
                                                           QStringLiteral("Режим пин %1").arg(m), 0, 0,
                                                           AnalogRangeValues->GetCount() - 1, AnalogRangeValues);
        mode->SetHidden(modesHidden);
        mode->SetReadOnly(modesHidden);
        declare(std::move(mode), QStringLiteral("slot/%1/%2/mode").arg(slot).arg(type));
    }

    // With 8 outputs, intervals 1 to 8 show and 9 to 32 are hidden and read-only. A type with more
    // than 32 outputs still gets 32.
    const int outputs = GetModuleDOCount(type);
    for (int k = 1; k <= kProtectionIntervals; ++k) {
        auto interval = std::make_unique<TV730IntegerMinEmptyProperty>(
            QStringLiteral("_Slot%1PI_%2").arg(slot).arg(k), group,
            QStringLiteral("Z%1|Защитный интервал %2, мс").arg(k, 2, 10, QLatin1Char('0')).arg(k), 0, 0, kMaxInt,
            nullptr);
        interval->SetHidden(k > outputs);
        interval->SetReadOnly(k > outputs);
        declare(std::move(interval), QStringLiteral("slot/%1/ProtectionInterval").arg(slot));
    }
}

bool TZRVSelfDevice::LoadFromIniFile(TV730IniFile& ini)
{
    // The types come first, so that the root has been told of the module choices before a slot is
    // declared with them. The result is ignored, because slots can be declared without types.
    GetModuleTypes();
    if (!TSelfDevice::LoadFromIniFile(ini))
        return false;
    const QString section = Section() + Id();
    // A damaged count must not declare properties without end.
    m_slotCount = std::clamp(ini.ReadInteger(section + QStringLiteral("/slot/auto"), QStringLiteral("count"), 0), 0,
                             kMaxSlots);
    // The old set goes before the new one is declared, so a file with fewer slots leaves no
    // surplus and a repeated load makes no second copy.
    dropSlotProperties();
    for (int slot = 1; slot <= m_slotCount; ++slot)
        declareSlot(ini, section, slot);
    return true;
}

QString TZRVSelfDevice::tagsSection() const
{
    return QStringLiteral("/devices/cfg/") + Id() + QStringLiteral("/tags");
}

bool TZRVSelfDevice::StoreToIniFile(TV730IniFile& ini)
{
    if (!TSelfDevice::StoreToIniFile(ini))
        return false;
    // Section names compare without case: "/Tags" and "/tags" are one.
    while (ini.SectionExists(tagsSection()))
        ini.EraseSection(tagsSection());
    return true;
}

bool TZRVSelfDevice::StoreToFile()
{
    TV730IniFile ini(LocalFile(), true);
    if (!StoreToIniFile(ini))
        return false;
    // The signals are refreshed before their numbers are looked up by name; the list is then taken
    // without another refresh.
    auto* devices = dynamic_cast<TV730TypedDynList*>(OwnerList());
    if (devices)
        devices->RefreshTags(true);
    TV730TagList* tags = Root() ? Root()->GetTagListNoRefresh() : nullptr;
    QString text = ini.GetText();
    if (!IsEncodable1251(text))
        ini.UpdateFile();  // raises, naming what Windows-1251 cannot hold
    // The numbers stand as bare lines, not as key and value pairs, so they are added to the
    // finished text instead of going through the INI object.
    text += u'[' + tagsSection() + QStringLiteral("]\r\n");
    // A declared signal that the list does not know, or that is marked for removal, gets no line.
    // Without a signal list the section has its heading alone.
    const std::unique_ptr<TV730TagsSet> declared = GetTagSet(false);
    for (int i = 0; tags && i < declared->GetCount(); ++i) {
        const TV730Tag* tag = tags->FindTag(declared->GetItem(i)->Name());
        if (tag && !tag->RemovalMark())
            text += QString::number(tag->Number()) + QStringLiteral("\r\n");
    }
    return SaveTextToFile(LocalFile(), text, false, false);
}

void TZRVSelfDevice::AssignProperties(const TV730PropertyList& properties)
{
    // The slot properties exist after a load; without it Find would miss them.
    EnsureLoaded();
    for (int i = 0; i < properties.GetCount(); ++i) {
        const TV730CustomProperty* given = properties.GetItem(i);
        if (!given->Name().startsWith(QStringLiteral("_SlotMT_")))
            continue;
        TV730CustomProperty* own = Properties().Find(given->Name());
        if (own && !own->GetReadOnly())
            own->SetValue(given->GetValue());
    }
    // The wanted modules are taken again, unchanged by now.
    TSelfDevice::AssignProperties(properties);
}

void TZRVSelfDevice::FillTagSet(TV730TagsSet& set, TV730PropertyList* properties)
{
    TSelfDevice::FillTagSet(set, properties);
    // The count comes from this device even when the properties are given from outside. A slot
    // they lack gets just its two fixed signals.
    const int slotCount = GetSlotCount();
    const TV730PropertyList& source = properties ? *properties : Properties();
    const QString id = Id();
    for (int slot = 1; slot <= slotCount; ++slot) {
        const QString base = QStringLiteral("%1\\slot$%2\\").arg(id).arg(slot);
        AddTagOnce(set, base + QStringLiteral("ErrorCfg\\DI"));
        AddTagOnce(set, base + QStringLiteral("Disable\\DI"));
        const TV730CustomProperty* wanted = source.Find(QStringLiteral("_SlotMT_%1").arg(slot));
        if (!wanted)
            continue;
        TZRVModuleTypes* types = GetModuleTypes();
        const TZRVModuleType* type = types ? types->FindById(textOf(wanted)) : nullptr;
        if (!type)
            continue;
        // Pin numbers start at 1 again for each call. A type with 8 DO pins in slot 3 of device
        // "self" adds 24 names here, from self\slot$3\pin$1\DO to self\slot$3\pin$8\CNT.
        const auto pins = [&](int count, std::initializer_list<const char*> kinds) {
            for (int m = 1; m <= count; ++m) {
                for (const char* kind : kinds)
                    AddTagOnce(set, base + QStringLiteral("pin$%1\\").arg(m) + QString::fromLatin1(kind));
            }
        };
        pins(type->AI(), {"AI"});
        pins(type->DI(), {"DI"});
        pins(type->DO(), {"DO", "CMD", "CNT"});
        pins(type->AO(), {"AO"});
    }
}

void RegisterZRVDeviceClasses()
{
    // The number must agree with the one in TZRVModuleTypes::SectionPrefix, which names the
    // sections of the same device type.
    DeviceNodeClasses->Add(129, TZRVSelfDevice::StaticClass());
    for (const TV730ClassInfo* info :
         {&TZRVSelfDevice::StaticClass(), &TZRVModuleTypes::StaticClass(), &TZRVModuleType::StaticClass()})
        RegisterV730Class(*info);
}
