/*
 * Keeps a set of properties in two parallel vectors: m_display owns them in display order, and
 * m_byName holds plain pointers to them sorted by case-folded name. Add and Delete must change
 * both vectors together, or a name lookup could reach a freed property. Loading, storing, cloning
 * and copying values walk m_display, so they run in display order. TTempPropsList builds on these
 * bags: SaveList keeps the one each node's CloneProperties returns, and RestoreList hands them
 * back by node Id.
 */
#include "V730PropertyList.h"

#include "V730Nodes.h"
#include "V730TypedNodes.h"

#include <algorithm>

TV730PropertyList::TV730PropertyList(bool readOnly) : m_readOnly(readOnly)
{
}

TV730PropertyList::~TV730PropertyList() = default;

bool TV730PropertyList::displaysBefore(const TV730CustomProperty& a, const TV730CustomProperty& b)
{
    // A non-zero group comparison settles the order; captions count only within one group.
    // Prefixes compare as text, so "10|" sorts before "2|", while "02|" sorts before "10|".
    if (const int byGroup = QString::compare(a.Group(), b.Group(), Qt::CaseInsensitive))
        return byGroup < 0;
    return QString::compare(a.Caption(), b.Caption(), Qt::CaseInsensitive) < 0;
}

TV730CustomProperty* TV730PropertyList::Add(std::unique_ptr<TV730CustomProperty> property)
{
    const QString key = nameKey(property->Name());
    // One search serves both the duplicate test and the insertion into m_byName at the end. The
    // iterator stays valid until then because only m_display changes in between.
    const auto named = findKey(key);
    if (named != m_byName.end() && named->first == key)
        throw EInvalidInsert(QStringLiteral("Параметр %1 уже существует!").arg(property->Name()));
    TV730CustomProperty* added = property.get();
    added->m_owner = this;
    added->m_onChange = m_onChange;
    // Without a layout handler in the list, the property keeps the one it came with, whereas
    // m_onChange above is copied even when empty.
    if (m_onLayoutChange)
        added->m_onLayoutChange = m_onLayoutChange;
    if (m_readOnly)
        added->SetReadOnly(true);
    // upper_bound places the newcomer after items of equal group and caption, so ties stay in the
    // order they were added.
    const auto at = std::upper_bound(
        m_display.begin(), m_display.end(), added,
        [](const TV730CustomProperty* p, const std::unique_ptr<TV730CustomProperty>& item) {
            return displaysBefore(*p, *item);
        });
    m_display.insert(at, std::move(property));
    m_byName.insert(named, {key, added});
    return added;
}

void TV730PropertyList::SetGroup(TV730CustomProperty& property, const QString& group)
{
    const auto at = std::find_if(m_display.begin(), m_display.end(),
                                 [&property](const std::unique_ptr<TV730CustomProperty>& item) {
                                     return item.get() == &property;
                                 });
    if (at == m_display.end())
        return;
    // The property leaves the vector before its group changes; changed in place, it could break
    // the sorting that the binary search below depends on. m_byName stays as it is, since neither
    // the name nor the object's address changes.
    std::unique_ptr<TV730CustomProperty> moved = std::move(*at);
    m_display.erase(at);
    moved->m_group = group;
    const auto to = std::upper_bound(
        m_display.begin(), m_display.end(), moved.get(),
        [](const TV730CustomProperty* p, const std::unique_ptr<TV730CustomProperty>& item) {
            return displaysBefore(*p, *item);
        });
    m_display.insert(to, std::move(moved));
}

std::vector<TV730PropertyList::TNamed>::const_iterator TV730PropertyList::findKey(const QString& key) const
{
    // Gives the first entry not less than the key, which need not be a match: with "config" and
    // "netaddress" stored, "linkname" lands on "netaddress". Callers therefore compare the key
    // again before using the entry.
    return std::lower_bound(m_byName.begin(), m_byName.end(), key,
                            [](const TNamed& item, const QString& wanted) { return item.first < wanted; });
}

bool TV730PropertyList::Delete(TV730CustomProperty* property)
{
    const auto at = std::find_if(m_display.begin(), m_display.end(),
                                 [property](const std::unique_ptr<TV730CustomProperty>& item) {
                                     return item.get() == property;
                                 });
    if (at == m_display.end())
        return false;
    // The key is taken while the property still exists; erasing it from m_display below frees it
    // and leaves the caller's pointer dangling.
    const QString key = nameKey(property->Name());
    const auto named = findKey(key);
    if (named != m_byName.end() && named->first == key)
        m_byName.erase(named);
    m_display.erase(at);
    return true;
}

bool TV730PropertyList::DeleteByName(const QString& name)
{
    TV730CustomProperty* property = Find(name);
    return property && Delete(property);
}

TV730CustomProperty* TV730PropertyList::Find(const QString& name) const
{
    const QString key = nameKey(name);
    const auto found = findKey(key);
    return found != m_byName.end() && found->first == key ? found->second : nullptr;
}

TV730CustomProperty& TV730PropertyList::Get(const QString& name) const
{
    TV730CustomProperty* property = Find(name);
    if (!property)
        throw EVX730Excetion(QStringLiteral("Параметр %1 отсутствует!").arg(name));
    return *property;
}

void TV730PropertyList::SetOnChange(TV730CustomProperty::TPropertyEvent onChange)
{
    m_onChange = std::move(onChange);
    for (const auto& property : m_display)
        property->m_onChange = m_onChange;
}

void TV730PropertyList::SetOnLayoutChange(TV730CustomProperty::TPropertyEvent onLayoutChange)
{
    m_onLayoutChange = std::move(onLayoutChange);
    for (const auto& property : m_display)
        property->m_onLayoutChange = m_onLayoutChange;
}

std::unique_ptr<TV730PropertyList> TV730PropertyList::Clone() const
{
    auto clone = std::make_unique<TV730PropertyList>(false);
    for (const auto& property : m_display)
        property->CloneTo(*clone);
    return clone;
}

void TV730PropertyList::LoadFromIni(const TV730IniFile& ini, const QString& section, TV730CustomObject* node)
{
    for (const auto& property : m_display) {
        if (property->External())
            continue;
        // The node is set first, so the property already knows it while its key is being read.
        property->SetNode(node);
        property->LoadFromIni(ini, section);
    }
}

void TV730PropertyList::SetNode(TV730CustomObject* node)
{
    for (const auto& property : m_display) {
        if (!property->External())
            property->SetNode(node);
    }
}

void TV730PropertyList::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    for (const auto& property : m_display) {
        if (!property->GetReadOnly() && !property->External())
            property->StoreToIni(ini, section);
    }
}

void TV730PropertyList::AssignValues(const TV730PropertyList* source)
{
    if (!source)
        return;
    for (const auto& property : m_display) {
        if (property->GetReadOnly())
            continue;
        const TV730CustomProperty* from = source->Find(property->Name());
        if (!from)
            continue;
        // The try covers a single property, so one refusal does not stop the values that follow.
        try {
            property->SetValue(from->GetValue());
        } catch (const std::exception&) {
            // A value the target refuses (its range, its kind) is passed over.
        }
    }
}

void TTempPropsList::Add(const QString& id, const QString& description, std::unique_ptr<TV730PropertyList> props)
{
    // Replacing an entry frees its former bag, so a pointer got earlier from FindById for that Id
    // must not be used afterwards.
    m_items.insert_or_assign(id, TTempPropsListItem{id, description, std::move(props)});
}

TV730PropertyList* TTempPropsList::FindById(const QString& id) const
{
    const auto found = m_items.find(id);
    return found == m_items.end() ? nullptr : found->second.Props.get();
}

void TTempPropsList::SaveList(TV730List& list)
{
    Clear();
    for (int i = 0; i < list.GetCount(); ++i) {
        TV730Node* node = list.GetItem(i);
        const auto* typed = dynamic_cast<const TV730TypedDynListNode*>(node);
        Add(node->Id(), typed ? typed->Description() : QString(), node->CloneProperties());
    }
}

void TTempPropsList::RestoreList(TV730List& list)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        TV730Node* node = list.GetItem(i);
        // The lookup uses the node's present Id, so a node renamed since SaveList is not matched
        // with its old bag.
        if (const TV730PropertyList* saved = FindById(node->Id()))
            node->AssignProperties(*saved);
    }
}
