/*
 * Keeps the objects of a list file in two parallel vectors, one owning them by Id and one pointing
 * to them by Order, and carries edits, additions and deletions through to the controller. Loading
 * makes a node for each numbered section and inserts it silently, while user actions also mark the
 * list modified. A node reports its changes to its list through a callback. Deletion takes three
 * steps that must keep their order: Remove parks the node, storing the list file erases its
 * section and marks it, and Save then deletes its controller file.
 */
#include "V730Nodes.h"

#include "Globalv.h"
#include "SortedUtilsUnit.h"
#include "V730IniFile.h"
#include "V730ModelText.h"

#include <algorithm>

namespace {

bool isName(const QString& name, const char16_t* published)
{
    return name.compare(QStringView(published), Qt::CaseInsensitive) == 0;
}

bool idBefore(const QString& a, const QString& b)
{
    return CompareById(a, b) < 0;
}

// The section of the list's own keys ("nextid"): the list section without its
// last character.
QString listKeysSection(const QString& section)
{
    return section.isEmpty() ? section : section.chopped(1);
}

} // namespace

int CompareById(const QString& a, const QString& b)
{
    if (a == b)
        return 0;
    const int na = TextToIntDef(a, -1);
    const int nb = TextToIntDef(b, -1);
    if (na != nb)
        return CompareOrdered(na, nb);
    // The texts differ here, so the result is not 0: "7" and "07" remain two nodes, and a lookup
    // by Id matches one exact spelling.
    return QString::compare(a, b, Qt::CaseSensitive);
}

// ---- TV730Node ---------------------------------------------------------------

TV730Node::TV730Node(const TV730Construction& construction)
    : TV730CustomObject(construction), m_id(construction.Params().Id)
{
}

// The node leaves the list before its Id changes, because the Id vector is binary-searched and an
// Id changed in place would break its sorting. The list pointer is copied first since Extract
// clears m_ownerList, and self keeps this object alive in between. Insert puts the node behind
// others of equal Order and does not mark the list modified.
void TV730Node::SetId(const QString& id)
{
    TV730List* list = m_ownerList;
    if (!list) {
        m_id = id;
        return;
    }
    std::unique_ptr<TV730Node> self = list->Extract(this);
    m_id = id;
    list->Insert(std::move(self));
}

void TV730Node::SetOrder(int order)
{
    if (order == m_order)
        return;
    m_order = order;
    if (m_ownerList) {
        // Only flags the order vector as unsorted; the next NodesInOrder sorts it, so a run of
        // order changes costs one sort.
        m_ownerList->orderChanged();
        m_ownerList->Modified(nullptr);
    }
}

bool TV730Node::ReadListEntry(const TV730IniFile& /*ini*/, const QString& /*section*/)
{
    return true;
}

bool TV730Node::WriteListEntry(TV730IniFile& ini, const QString& section)
{
    ini.WriteInteger(section, QStringLiteral("order"), m_order);
    return true;
}

bool TV730Node::GetPublished(const QString& name, QVariant& value)
{
    if (isName(name, u"Id")) {
        value = m_id;
        return true;
    }
    if (isName(name, u"Order")) {
        value = m_order;
        return true;
    }
    return TV730CustomObject::GetPublished(name, value);
}

bool TV730Node::SetPublished(const QString& name, const QVariant& value)
{
    if (!isName(name, u"Order"))
        return TV730CustomObject::SetPublished(name, value);
    SetOrder(VarToInt(value));
    return true;
}

// ---- TV730DynListNode --------------------------------------------------------

TV730DynListNode::TV730DynListNode(const TV730Construction& construction)
    : TV730Node(construction), m_isNew(construction.Params().IsNew)
{
}

void TV730DynListNode::AfterConstruction()
{
    TV730Node::AfterConstruction();
    // A node without an Id loads once (from its type's template).
    SetLoaded(!Id().isEmpty() && m_isNew);
    if (m_isNew)
        Modified(nullptr);
}

bool TV730DynListNode::Save()
{
    if (m_erased && !LocalFile().isEmpty()) {
        const QString description = VarToStr(GetValue(QStringLiteral("Description")));
        TV730ProgressScope progress(Root(), description.isEmpty() ? QStringLiteral("Удаление: #") + Id()
                                                                  : QStringLiteral("Удаление: ") + description);
        Q_ASSERT(MainFormProtocol);
        try {
            return MainFormProtocol->DeleteFile(RemoteFolder() + FileNameOfPath(LocalFile()), false);
        } catch (const EVX730FileNotExistsExcetion&) {
            // The file was already gone. The list's Save ignores this result, so the deletion
            // still counts as done; other exceptions pass on to the caller.
            return false;
        }
    }
    if (!TV730Node::Save())
        return false;
    // Cleared only after a successful save: while the flag is set, Remove frees the node at once
    // and plans no file deletion.
    m_isNew = false;
    return true;
}

bool TV730DynListNode::ReadListEntry(const TV730IniFile& ini, const QString& section)
{
    Properties().LoadFromIni(ini, section, this);
    return true;
}

bool TV730DynListNode::WriteListEntry(TV730IniFile& ini, const QString& section)
{
    TV730Node::WriteListEntry(ini, section);
    const TV730PropertyList& properties = Properties();
    for (int i = 0; i < properties.GetCount(); ++i) {
        const TV730CustomProperty* property = properties.GetItem(i);
        if (!property->External())
            property->StoreToIni(ini, section);
    }
    return true;
}

bool TV730DynListNode::GetPublished(const QString& name, QVariant& value)
{
    if (!isName(name, u"IsNew"))
        return TV730Node::GetPublished(name, value);
    value = m_isNew;
    return true;
}

bool TV730DynListNode::SetPublished(const QString& name, const QVariant& value)
{
    if (!isName(name, u"IsNew"))
        return TV730Node::SetPublished(name, value);
    m_isNew = VarToBool(value);
    return true;
}

// ---- TV730List ---------------------------------------------------------------

TV730List::TV730List(const TV730Construction& construction) : TV730CustomObject(construction)
{
}

TV730List::~TV730List() = default;

// The raw pointer is taken before the move empties node. It stays valid in m_byOrder when m_byId
// grows, because only the owning pointers move, not the nodes.
TV730Node* TV730List::Insert(std::unique_ptr<TV730Node> node)
{
    TV730Node* inserted = node.get();
    inserted->SetOnChange(
        [this](TV730CustomObject* sender, TV730CustomProperty* source) { ItemChanged(sender, source); });
    inserted->m_ownerList = this;
    const auto byId = std::upper_bound(m_byId.begin(), m_byId.end(), inserted->Id(),
                                       [](const QString& id, const std::unique_ptr<TV730Node>& item) {
                                           return idBefore(id, item->Id());
                                       });
    m_byId.insert(byId, std::move(node));
    // upper_bound needs a sorted vector, so a pending sort is done first. A node goes behind those
    // of equal order: with orders 1, 2, 2, 3 a new 2 lands just before the 3.
    const std::vector<TV730Node*>& ordered = NodesInOrder();
    const auto byOrder = std::upper_bound(ordered.begin(), ordered.end(), inserted->Order(),
                                          [](int order, const TV730Node* item) { return order < item->Order(); });
    m_byOrder.insert(byOrder, inserted);
    return inserted;
}

TV730Node* TV730List::Add(std::unique_ptr<TV730Node> node)
{
    EnsureLoaded();
    TV730Node* added = Insert(std::move(node));
    Modified(nullptr);
    return added;
}

// Searches by address, not by Id, so nodes with equal Ids cannot be mixed up. Erasing keeps both
// vectors sorted, so no new sort is needed. With the owner cleared, later SetId or SetOrder calls
// no longer touch this list.
std::unique_ptr<TV730Node> TV730List::Extract(TV730Node* node)
{
    const auto byId = std::find_if(m_byId.begin(), m_byId.end(),
                                   [node](const std::unique_ptr<TV730Node>& item) { return item.get() == node; });
    if (byId == m_byId.end())
        return nullptr;
    std::unique_ptr<TV730Node> extracted = std::move(*byId);
    m_byId.erase(byId);
    m_byOrder.erase(std::find(m_byOrder.begin(), m_byOrder.end(), node));
    extracted->m_ownerList = nullptr;
    return extracted;
}

const std::vector<TV730Node*>& TV730List::NodesInOrder()
{
    if (!m_orderSorted) {
        // Stable, so nodes of equal order keep their sequence: for A1, B2, C3, giving C the order
        // 1 yields A, C, B.
        std::stable_sort(m_byOrder.begin(), m_byOrder.end(),
                         [](const TV730Node* a, const TV730Node* b) { return a->Order() < b->Order(); });
        m_orderSorted = true;
    }
    return m_byOrder;
}

TV730Node* TV730List::GetItem(int index)
{
    EnsureLoaded();
    // at() throws std::out_of_range for a bad index; a negative one becomes a huge size_t and
    // throws as well.
    return NodesInOrder().at(size_t(index));
}

TV730Node* TV730List::FindById(const QString& id)
{
    EnsureLoaded();
    const auto found = std::lower_bound(m_byId.begin(), m_byId.end(), id,
                                        [](const std::unique_ptr<TV730Node>& item, const QString& key) {
                                            return idBefore(item->Id(), key);
                                        });
    return found != m_byId.end() && CompareById((*found)->Id(), id) == 0 ? found->get() : nullptr;
}

int TV730List::GetCount()
{
    EnsureLoaded();
    return int(m_byId.size());
}

void TV730List::ItemChanged(TV730CustomObject* sender, TV730CustomProperty* source)
{
    // Makes GetChanged true even when the list file itself has no change, so that edits inside the
    // nodes are not overlooked.
    m_itemsChanged = true;
    DoItemChanged(sender, source);
    FireChange(sender, source);
}

QVariant TV730List::GetItemId(int index)
{
    return GetItem(index)->Id();
}

bool TV730List::Save()
{
    // A copy, so that a node whose save alters the list's order cannot invalidate the loop.
    // Nothing is loaded here: a list not yet loaded saves only the nodes it already holds. After a
    // failure m_itemsChanged stays set.
    const std::vector<TV730Node*> nodes = NodesInOrder();
    for (TV730Node* node : nodes) {
        if (!node->Save())
            return false;
    }
    if (!TV730CustomObject::Save())
        return false;
    // Saved: the changes of the nodes are on the controller now.
    m_itemsChanged = false;
    return true;
}

// ---- TV730DynList ------------------------------------------------------------

TV730DynList::TV730DynList(const TV730Construction& construction)
    : TV730List(construction), m_nodeClass(construction.Params().NodeClass)
{
    Q_ASSERT(!m_nodeClass || m_nodeClass->InheritsFrom(TV730DynListNode::StaticClass()));
}

TV730DynList::~TV730DynList() = default;

std::unique_ptr<TV730DynListNode> TV730DynList::newNode(const QString& id, bool isNew) const
{
    Q_ASSERT(m_nodeClass);
    TV730CreateParams params;
    params.Root = Root();
    params.Id = id;
    params.IsNew = isNew;
    return CreateObjectAs<TV730DynListNode>(*m_nodeClass, params);
}

TV730DynListNode* TV730DynList::GetTemplate()
{
    // The template has an empty Id and is not inserted, so it is neither counted nor stored with
    // the nodes. Without a node class the result is null.
    if (!m_template && m_nodeClass)
        m_template = newNode(QString(), true);
    return m_template.get();
}

bool TV730DynList::Delete(const QString& id)
{
    return Remove(static_cast<TV730DynListNode*>(FindById(id)));
}

TV730DynListNode* TV730DynList::AddItem()
{
    // Must come first: it loads the list, so the order below is taken from the stored nodes.
    // Orders 1, 2, 5 give the new node 6, and an empty list gives 1.
    const QString id = NextId();
    std::unique_ptr<TV730DynListNode> node = newNode(id, true);
    const std::vector<TV730Node*>& ordered = NodesInOrder();
    node->SetOrder(ordered.empty() ? 1 : ordered.back()->Order() + 1);
    auto* added = static_cast<TV730DynListNode*>(Add(std::move(node)));
    Modified(nullptr);
    return added;
}

bool TV730DynList::Remove(TV730DynListNode* node)
{
    if (!node)
        return false;
    EnsureLoaded();
    std::unique_ptr<TV730Node> extracted = Extract(node);
    if (!extracted)
        return false;
    // The node is still alive because extracted owns it; on this return it is destroyed, and the
    // caller's pointer with it becomes invalid.
    if (node->IsNew())
        return true;  // it never reached the controller: freed here
    m_deleted.emplace_back(static_cast<TV730DynListNode*>(extracted.release()));
    Modified(nullptr);
    return true;
}

int TV730DynList::FirstFreeId()
{
    EnsureLoaded();
    // Ids that are not numbers sort first, so the last node has the highest number. With highest
    // Id 7, a counter of 5 gives 8 and a counter of 12 gives 12, which keeps Ids of deleted nodes
    // from being handed out again. An empty list gives at least 2.
    const TV730Node* last = LastById();
    const int highest = last ? TextToIntDef(last->Id(), 0) : 1;
    return std::max(m_nextIdValue, highest + 1);
}

void TV730DynList::SetNextId(int value)
{
    // Ignored before loading, when the counter of the file would overwrite the value anyway.
    // NextId passes this check because FirstFreeId loads the list first.
    if (!Loaded() || value == m_nextIdValue)
        return;
    m_nextIdValue = value;
    Modified(nullptr);
}

QString TV730DynList::NextId()
{
    const int id = FirstFreeId();
    SetNextId(id + 1);
    return QString::number(id);
}

bool TV730DynList::LoadFromIniFile(TV730IniFile& ini)
{
    const QString section = Section();
    m_nextIdValue = ini.ReadInteger(listKeysSection(section), QStringLiteral("nextid"), 1);
    if (!m_nodeClass)
        return true;
    const QStringList sections = ini.ReadSections();
    for (qsizetype position = 0; position < sections.size(); ++position) {
        QString id;
        // The rest of the section name after the prefix must be a positive number: with the prefix
        // "Node_", "Node_3" is loaded, while "Node_x" and "Node_0" are skipped.
        if (!StartsWithRest(sections[position], section, id) || TextToIntDef(id, 0) <= 0)
            continue;
        std::unique_ptr<TV730DynListNode> node = newNode(id, false);
        // Entry and order are read before Insert attaches the change callback and the owner, so
        // loading does not mark the list as changed. A missing order falls back to the section's
        // place among all sections, skipped ones included: the fifth section gets 5.
        node->ReadListEntry(ini, sections[position]);
        node->SetOrder(ini.ReadInteger(sections[position], QStringLiteral("order"), int(position) + 1));
        Insert(std::move(node));
    }
    return true;
}

bool TV730DynList::StoreToIniFile(TV730IniFile& ini)
{
    const QString section = Section();
    ini.WriteInteger(listKeysSection(section), QStringLiteral("nextid"), m_nextIdValue);
    for (TV730Node* node : NodesInOrder()) {
        if (!node->WriteListEntry(ini, section + node->Id()))
            return false;
    }
    for (const std::unique_ptr<TV730DynListNode>& node : m_deleted) {
        // Its section went in an earlier store; the node is only waiting for Save to delete its
        // file.
        if (node->Erased())
            continue;
        ini.EraseSection(section + node->Id());
        node->MarkErased();
    }
    return true;
}

bool TV730DynList::Save()
{
    // Runs before the deletions, so a node's file is deleted only after the list file without its
    // section has been saved. If this fails, the removed nodes keep waiting for the next save.
    if (!TV730List::Save())
        return false;
    while (!m_deleted.empty()) {
        // Taken out first: the node is freed however its save ends.
        std::unique_ptr<TV730DynListNode> node = std::move(m_deleted.front());
        m_deleted.erase(m_deleted.begin());
        if (node->Erased())
            node->Save();
    }
    return true;
}

// ---- TV730NodeDynList --------------------------------------------------------

TV730NodeDynList::TV730NodeDynList(const TV730Construction& construction)
    : TV730DynList(construction), m_id(construction.Params().Id)
{
}

bool TV730NodeDynList::GetPublished(const QString& name, QVariant& value)
{
    // Id is answered from the value given at construction; SetPublished is not overridden, so this
    // class adds no way to change it.
    if (!isName(name, u"Id"))
        return TV730DynList::GetPublished(name, value);
    value = m_id;
    return true;
}
