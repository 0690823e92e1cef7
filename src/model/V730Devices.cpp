/*
 * Gives the devices their properties, adds signal tags from map texts and, once the erasure of a
 * device is saved, removes its data file through the controller protocol. Each OnCreate runs its
 * base first and then adds to the same property list, so a later step can use what an earlier one
 * made. The controller's own device also owns a list of signal pairs: its load and store pass the
 * same INI on to that list, the list's changes mark the device, and the list's Save goes back to
 * the device's.
 */
#include "V730Devices.h"

#include "Global.h"
#include "Globalv.h"
#include "V730ClassRegistry.h"
#include "V730Info.h"
#include "V730IniFile.h"
#include "V730MemIni.h"
#include "V730ModelText.h"
#include "V730ScalarProperties.h"

#include <algorithm>
#include <limits>

namespace {

// A double holds this int limit exactly, so the float properties below get a whole-number bound
// without rounding.
constexpr double kMaxInt = std::numeric_limits<int>::max();

const QString kCommonGroup = QStringLiteral("Общие");

} // namespace

// ---- TV730CustomDevice -------------------------------------------------------

TV730DeviceModel* TV730CustomDevice::GetModel() const
{
    // Null both without a model and for a model of another class, so callers check the result
    // before use.
    return dynamic_cast<TV730DeviceModel*>(Model());
}

TV730TypedDynListNode* TV730CustomDevice::SetModel(TV730DeviceModel* model)
{
    return TV730TypedDynListNode::SetModel(model);
}

QString TV730CustomDevice::GetCaption() const
{
    return QStringLiteral("конфигурации устройства: ") + Description();
}

TV730SimpleTag* TV730CustomDevice::AddTagOnce(TV730TagsSet& set, const QString& name)
{
    TV730SimpleTag* found = set.FindByName(name);
    return found ? found : set.Add(name);
}

QString TV730CustomDevice::MapText(TV730PropertyList* properties, const QString& name)
{
    // An EVX730Excetion from the lookup or from reading the value ends here as an empty text;
    // exceptions of other kinds pass through.
    try {
        const TV730PropertyList& list = properties ? *properties : GetProperties();
        return VarToStr(list.Get(name).GetValue());
    } catch (const EVX730Excetion&) {
        return {};
    }
}

void TV730CustomDevice::ForEachMapRow(
    const QString& text, const std::function<void(int n, const TV730IniFile& ini, const QString& row)>& action)
{
    TV730IniFile ini;
    LoadMemIniFromText(text, &ini, false);
    // Rows must be numbered without gaps: with sections 1, 2 and 4 the action runs for 1 and 2,
    // and row 4 is never reached.
    for (int n = 1; ini.SectionExists(QString::number(n)); ++n)
        action(n, ini, QString::number(n));
}

void TV730CustomDevice::AddMapRowTags(TV730TagsSet& set, const QString& text, const QString& suffixKey)
{
    const QString device = TagPrefix() + Id();
    ForEachMapRow(text, [&](int, const TV730IniFile& ini, const QString& row) {
        const QString suffix = ini.ReadString(row, suffixKey, QString());
        if (suffix.isEmpty())
            return;
        // Rows with the same suffix share one tag. The last description that is not empty wins, as
        // an empty one leaves the tag's text alone.
        TV730SimpleTag* tag = AddTagOnce(set, device + suffix);
        const QString description = ini.ReadString(row, QStringLiteral("@Description"), QString());
        if (!description.isEmpty())
            tag->SetDescription(description);
    });
}

QString TV730CustomDevice::DataFileName(const QString& storage, const QString& id)
{
    return EnsureSlashes(storage) + QStringLiteral("_devices_cfg_") + id + QStringLiteral(".ini");
}

bool TV730CustomDevice::Save()
{
    // Only a device with a file has a plain-name Id, so only such an Id
    // reaches a controller path.
    const bool dropData = Erased() && !LocalFile().isEmpty();
    // The flag above is taken before this call, so it does not depend on what the base leaves of
    // the erased state and the file name. A failed save returns here and keeps the polling data.
    if (!TV730TypedDynListNode::Save())
        return false;
    if (dropData)
        deleteDataFile();
    return true;
}

void TV730CustomDevice::deleteDataFile()
{
    TV730Info* info = Root() ? Root()->GetInfo() : nullptr;
    const QString storage = info ? info->GetStorage() : QString();
    // Without a root, its info or a storage folder there is no path to build, so the step is
    // passed over and Save still succeeds.
    if (storage.isEmpty())
        return;
    TV730ProgressScope progress(Root(), Description().isEmpty()
                                            ? QStringLiteral("Удаление временных данных: #") + Id()
                                            : QStringLiteral("Удаление временных данных: ") + Description());
    Q_ASSERT(MainFormProtocol);
    try {
        // Just the missing file is accepted here; another exception travels on through Save to its
        // caller.
        MainFormProtocol->DeleteFile(DataFileName(storage, Id()), false);
    } catch (const EVX730FileNotExistsExcetion&) {
        // The polling program had kept nothing for the device.
    }
}

// ---- TV730SimpleDevice, TV730AddressedDevice ---------------------------------

void TV730SimpleDevice::OnCreate()
{
    TV730CustomDevice::OnCreate();
    TV730PropertyList& p = Properties();
    p.AddNew<TV730SerialNumberProperty>(QStringLiteral("serialnumber"), kCommonGroup, QStringLiteral("Серийный номер"),
                                        nullptr, QString());
    p.AddNew<TV730DateTimeProperty>(QStringLiteral("changetime"), kCommonGroup, QStringLiteral("Время установки"));
}

void TV730AddressedDevice::OnCreate()
{
    TV730SimpleDevice::OnCreate();
    TV730PropertyList& p = Properties();
    p.AddNew<TV730StringProperty>(QStringLiteral("netaddress"), kCommonGroup, QStringLiteral("Сетевой адрес"), nullptr,
                                  QString())
        ->SetRequired(true);
    // The choices depend on the device type, so a device without a root or a model gets its port
    // property with a null value list.
    TV730ValueList* links = Root() && Model() ? Root()->GetDeviceLinkChoices(Model()->Id()) : nullptr;
    p.AddNew<TV730LinkProperty>(QStringLiteral("linkname"), kCommonGroup, QStringLiteral("Порт"), links, QString())
        ->SetRequired(true);
}

// ---- TDDOItem, TDDOList ------------------------------------------------------

void TDDOItem::SetTags(int firstTag, int secondTag)
{
    m_firstTag = firstTag;
    m_secondTag = secondTag;
}

QString TDDOList::section(const char* name) const
{
    // For an owner with Id 5, "tag1" gives "/devices/cfg/5/tag1". The owner must be set before a
    // load or store, or the Id part stays empty.
    return QStringLiteral("/devices/cfg/%1/").arg(m_owner ? m_owner->Id() : QString()) + QString::fromLatin1(name);
}

TDDOItem* TDDOList::newItem(const QString& id, int firstTag, int secondTag)
{
    TV730CreateParams params;
    params.Root = Root();
    params.Id = id;
    std::unique_ptr<TDDOItem> item = TV730CustomObject::Create<TDDOItem>(params);
    item->SetTags(firstTag, secondTag);
    // Ownership passes to the caller; both callers wrap the pointer in a unique_ptr at once. The
    // tags are set before the pair enters a list.
    return item.release();
}

TDDOItem* TDDOList::AddPair(const QString& id, int firstTag, int secondTag)
{
    return static_cast<TDDOItem*>(Add(std::unique_ptr<TV730Node>(newItem(id, firstTag, secondTag))));
}

bool TDDOList::LoadFromIniFile(TV730IniFile& ini)
{
    const QString pairs = section("doubletags");
    const QString first = section("tag1");
    const QString second = section("tag2");
    for (const QString& key : ini.ReadSection(pairs)) {
        int number = 0;
        if (!TryTextToInt(key, number) || number <= 0)
            continue;
        // The key text itself becomes the Id, and a signal without a key reads as 0. Key 3 with 17
        // in "tag1" and nothing in "tag2" gives pair 3 with signals 17 and 0.
        Insert(std::unique_ptr<TV730Node>(
            newItem(key, ini.ReadInteger(first, key, 0), ini.ReadInteger(second, key, 0))));
    }
    SetLoaded(true);
    return true;
}

bool TDDOList::StoreToIniFile(TV730IniFile& ini)
{
    const QString pairs = section("doubletags");
    const QString first = section("tag1");
    const QString second = section("tag2");
    // All three sections are emptied first, so that a pair or signal removed since the last store
    // leaves no old key behind.
    for (const QString& name : {pairs, first, second})
        ini.EraseSection(name);
    std::vector<TDDOItem*> items;
    for (int i = 0; i < GetCount(); ++i)
        items.push_back(GetItem(i));
    // Sorts a copy of the pointers: the file gets its pairs in Id order while the list keeps its
    // own.
    std::stable_sort(items.begin(), items.end(),
                     [](const TDDOItem* a, const TDDOItem* b) { return CompareById(a->Id(), b->Id()) < 0; });
    for (const TDDOItem* item : items) {
        if (item->FirstTag() <= 0 && item->SecondTag() <= 0)
            continue;
        // The key alone matters, as the load finds pairs by the keys of this section. Pair 4 with
        // signals 12 and 0 writes key 4 here and 4=12 in "tag1", but nothing in "tag2".
        ini.WriteString(pairs, item->Id(), QString());
        if (item->FirstTag() > 0)
            ini.WriteInteger(first, item->Id(), item->FirstTag());
        if (item->SecondTag() > 0)
            ini.WriteInteger(second, item->Id(), item->SecondTag());
    }
    ClearFileFlags();
    return true;
}

bool TDDOList::Save()
{
    // The pairs reach the file through the device's StoreToIniFile, so an unchanged device, or a
    // list without an owner, has nothing to save.
    if (m_owner && m_owner->GetChanged())
        m_owner->Save();
    return true;
}

// ---- TSelfDevice -------------------------------------------------------------

TSelfDevice::~TSelfDevice() = default;

void TSelfDevice::OnCreate()
{
    TV730SimpleDevice::OnCreate();
    // The property exists because the base OnCreate has just added it. The mode is read once, so
    // switching it later does not unlock this device.
    Properties().Get(QStringLiteral("serialnumber")).SetReadOnly(!ExclusiveMode);
    TV730CreateParams params;
    params.Root = Root();
    m_ddoList = TV730CustomObject::Create<TDDOList>(params);
    m_ddoList->SetOwner(this);
    // Passes a change of the pairs on as a change of the device, which TDDOList::Save tests. The
    // handler can hold this because the device owns the list.
    m_ddoList->SetOnChange([this](TV730CustomObject*, TV730CustomProperty* source) { Modified(source); });
}

TDDOList& TSelfDevice::GetDDOList()
{
    EnsureLoaded();
    return *m_ddoList;
}

void TSelfDevice::AddScanProperties(int inputCount)
{
    TV730PropertyList& p = Properties();
    p.AddNew<TV730FloatMinEmptyProperty>(QStringLiteral("ScanPeriod"), QStringLiteral("Опрос"),
                                         QStringLiteral("Период сканирования сигналов ТС, с"), 0.05, 0, kMaxInt,
                                         nullptr)
        ->SetSubSection(QStringLiteral("ts"));
    for (int input = 1; input <= inputCount; ++input) {
        // The name in the property list differs from the key in the file: input 3 is property
        // "__3", stored under key "3" of "ts/antijarperiod".
        auto* debounce = p.AddNew<TV730FloatMinEmptyProperty>(
            QStringLiteral("__%1").arg(input), QStringLiteral("Тайм-ауты антидребезга, с"),
            QStringLiteral("Ввод %1").arg(input), 0.2, 0, kMaxInt, nullptr);
        debounce->SetKey(QString::number(input));
        debounce->SetSubSection(QStringLiteral("ts/antijarperiod"));
    }
}

bool TSelfDevice::LoadFromIniFile(TV730IniFile& ini)
{
    // The pairs are read after the device's own settings and not at all if those fail. OnCreate
    // must have run, since it makes the list.
    return TV730SimpleDevice::LoadFromIniFile(ini) && m_ddoList->LoadFromIniFile(ini);
}

bool TSelfDevice::StoreToIniFile(TV730IniFile& ini)
{
    return TV730SimpleDevice::StoreToIniFile(ini) && m_ddoList->StoreToIniFile(ini);
}

void TV730SelfDevice::OnCreate()
{
    TSelfDevice::OnCreate();
    AddScanProperties(6);
}

void TQ5T5SelfDevice::OnCreate()
{
    TSelfDevice::OnCreate();
    AddScanProperties(2);
}

void RegisterDeviceClasses()
{
    // Three classes get a type code; the loop below registers these and the base, list and item
    // classes by name. DeviceNodeClasses must exist before this call.
    DeviceNodeClasses->Add(0, TV730CustomDevice::StaticClass());
    DeviceNodeClasses->Add(128, TV730SelfDevice::StaticClass());
    DeviceNodeClasses->Add(244, TQ5T5SelfDevice::StaticClass());
    for (const TV730ClassInfo* info :
         {&TV730CustomDevice::StaticClass(), &TV730SimpleDevice::StaticClass(), &TV730AddressedDevice::StaticClass(),
          &TSelfDevice::StaticClass(), &TV730SelfDevice::StaticClass(), &TQ5T5SelfDevice::StaticClass(),
          &TDDOList::StaticClass(), &TDDOItem::StaticClass()})
        RegisterV730Class(*info);
}
