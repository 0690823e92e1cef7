#include "V730ControlSubSystems.h"

#include "V730IniFile.h"
#include "V730ModelText.h"
#include "V730ScalarProperties.h"
#include "V730SignalMapProperties.h"

#include <algorithm>

namespace {

// The item sections keep this prefix whatever the subsystem's Id is: the
// export programs on the controller look there.
const QString kControlSection = QStringLiteral("/sub/cfg/control/");

} // namespace

// ---- TV730ControlExportItem --------------------------------------------------

TV730ControlExportItem::TV730ControlExportItem(const TV730Construction& construction)
    : TV730CustomObject(construction), m_name(construction.Params().Id)
{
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
                                return item->Name() < key;
                            });
}

TV730ControlExportItem* TV730ControlExportSubSystem::insertItem(const QString& name)
{
    const auto position = lowerBound(name);
    if (position != m_items.end() && (*position)->Name() == name)
        return position->get();
    TV730CreateParams params;
    params.Root = Root();
    params.Id = name;
    std::unique_ptr<TV730ControlExportItem> item = TV730CustomObject::Create<TV730ControlExportItem>(params);
    item->SetOnChange([this](TV730CustomObject* /*sender*/, TV730CustomProperty* source) { Modified(source); });
    return m_items.insert(position, std::move(item))->get();
}

TV730ControlExportItem* TV730ControlExportSubSystem::AddItem(const QString& name)
{
    EnsureLoaded();
    TV730ControlExportItem* item = insertItem(name);
    Modified(nullptr);
    return item;
}

bool TV730ControlExportSubSystem::DeleteItem(const QString& name)
{
    EnsureLoaded();
    const auto position = lowerBound(name);
    if (position == m_items.end() || (*position)->Name() != name)
        return false;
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
    return m_items.at(size_t(index)).get();
}

int TV730ControlExportSubSystem::GetCount()
{
    EnsureLoaded();
    return int(m_items.size());
}

bool TV730ControlExportSubSystem::LoadFromIniFile(TV730IniFile& ini)
{
    m_items.clear();
    for (const QString& section : ini.ReadSections()) {
        QString name;
        if (StartsWithRest(section, kControlSection, name))
            insertItem(name)->LoadFromIni(ini, section);
    }
    return true;
}

bool TV730ControlExportSubSystem::StoreToIniFile(TV730IniFile& ini)
{
    for (const QString& section : ini.ReadSections()) {
        QString name;
        if (StartsWithRest(section, kControlSection, name))
            ini.EraseSection(section);
    }
    for (const auto& item : m_items)
        item->StoreToIni(ini, kControlSection + item->Name());
    return true;
}
