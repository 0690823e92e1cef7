#pragma once

#include "V730CustomObject.h"

#include <memory>
#include <vector>

class TV730List;

// The order of node Ids: numeric Ids numerically ("2" before "10"), Ids that
// are not numbers (counted as -1) before them, and Ids of the same number
// ("7" and "07") by their text, case-sensitive.
int CompareById(const QString& a, const QString& b);

// An object with an Id and an Order inside a list. The Id names the node's
// file and section; its branch is the list's section followed by the Id.
class TV730Node : public TV730CustomObject
{
    V730_OBJECT_CLASS(TV730Node, TV730CustomObject)

public:
    explicit TV730Node(const TV730Construction& construction);

    const QString& Id() const { return m_id; }
    // A node of a list moves to its place in the list's Id order. Files and
    // sections follow the Id only through ResolveSources.
    void SetId(const QString& id);
    int Order() const { return m_order; }
    // The list file holds the order: a change marks the owner list modified.
    void SetOrder(int order);
    TV730List* OwnerList() const { return m_ownerList; }

    // Reads the node's entry of the list file; the base reads nothing.
    virtual bool ReadListEntry(const TV730IniFile& ini, const QString& section);
    // Writes the entry; the base writes "order".
    virtual bool WriteListEntry(TV730IniFile& ini, const QString& section);
    QString GetBranch() const override { return Section() + m_id; }

protected:
    bool GetPublished(const QString& name, QVariant& value) override;
    bool SetPublished(const QString& name, const QVariant& value) override;
    QString NodeId() const override { return m_id; }

private:
    friend class TV730List;

    QString m_id;
    int m_order = 0;
    TV730List* m_ownerList = nullptr;
};

// A node of a list that hands out Ids: the user creates and deletes it. A new
// node has no file on the controller yet; a deleted one waits in its list
// until the list file is stored (Erased) and the next save deletes its file.
class TV730DynListNode : public TV730Node
{
    V730_OBJECT_CLASS(TV730DynListNode, TV730Node)

public:
    explicit TV730DynListNode(const TV730Construction& construction);

    bool IsNew() const { return m_isNew; }
    void SetIsNew(bool isNew) { m_isNew = isNew; }
    bool Erased() const { return m_erased; }
    void MarkErased() { m_erased = true; }

    // An erased node deletes its controller file (false when it is already
    // gone); any other saves as the base and is no longer new.
    bool Save() override;
    // The entry is the order and every property whose value lives in the
    // object's file, in the entry's section.
    bool ReadListEntry(const TV730IniFile& ini, const QString& section) override;
    bool WriteListEntry(TV730IniFile& ini, const QString& section) override;

protected:
    // A new numbered node needs no download and is written at the next save.
    void AfterConstruction() override;
    bool GetPublished(const QString& name, QVariant& value) override;
    bool SetPublished(const QString& name, const QVariant& value) override;

private:
    bool m_isNew;
    bool m_erased = false;
};

// The objects of one list file, owned and kept in two orders: by Id
// (CompareById) and by Order, which every positional access, load, store and
// save follows.
class TV730List : public TV730CustomObject
{
    V730_OBJECT_CLASS(TV730List, TV730CustomObject)

public:
    explicit TV730List(const TV730Construction& construction);
    ~TV730List() override;

    // Takes the node over without marking the list modified (loading).
    TV730Node* Insert(std::unique_ptr<TV730Node> node);
    // Loads the list, takes the node over and marks the list modified.
    TV730Node* Add(std::unique_ptr<TV730Node> node);
    // The node at the position of the order; the list loads first.
    TV730Node* GetItem(int index);
    // The first node whose Id equals by CompareById, or null.
    TV730Node* FindById(const QString& id);
    int GetCount();
    // A node reported a change: remembered, and passed to the list's own
    // listener with the changed property as source.
    void ItemChanged(TV730CustomObject* sender, TV730CustomProperty* source);
    virtual QVariant GetItemId(int index);

    bool GetChanged() const override { return m_itemsChanged || TV730CustomObject::GetChanged(); }
    // Saves every node in order, stopping at the first failure, then the list
    // file itself; a save that went through clears the nodes' changes.
    bool Save() override;

protected:
    virtual void DoItemChanged(TV730CustomObject* /*sender*/, TV730CustomProperty* /*source*/) {}
    // Takes the node out of both orders and hands it over; null when it is not
    // in the list.
    std::unique_ptr<TV730Node> Extract(TV730Node* node);
    // Without loading: the nodes in order, and the last node by Id.
    const std::vector<TV730Node*>& NodesInOrder();
    TV730Node* LastById() const { return m_byId.empty() ? nullptr : m_byId.back().get(); }

private:
    friend class TV730Node;
    void orderChanged() { m_orderSorted = false; }

    std::vector<std::unique_ptr<TV730Node>> m_byId;
    std::vector<TV730Node*> m_byOrder;
    bool m_orderSorted = true;
    bool m_itemsChanged = false;
};

// A list whose nodes get generated Ids (the "nextid" counter of the list
// file) and whose deletions are applied at the next save. Its nodes are made
// through NodeClass, a TV730DynListNode class.
class TV730DynList : public TV730List
{
    V730_OBJECT_CLASS(TV730DynList, TV730List)

public:
    explicit TV730DynList(const TV730Construction& construction);
    ~TV730DynList() override;

    const TV730ClassInfo* NodeClass() const { return m_nodeClass; }
    int NextIdValue() const { return m_nextIdValue; }

    // The list's node without Id, made once through the node class.
    virtual TV730DynListNode* GetTemplate();
    // Removes the node of that Id; false when there is none.
    virtual bool Delete(const QString& id);
    // A new node with the next Id, ordered last.
    TV730DynListNode* AddItem();
    // A new node is freed at once; a stored one waits for the next save.
    virtual bool Remove(TV730DynListNode* node);
    // The larger of the counter and the highest numeric Id + 1 (an empty list
    // counts as highest 1).
    int FirstFreeId();
    void SetNextId(int value);
    // Hands out FirstFreeId and moves the counter past it.
    QString NextId();
    int DeletedCount() const { return int(m_deleted.size()); }

    bool LoadFromIniFile(TV730IniFile& ini) override;
    bool StoreToIniFile(TV730IniFile& ini) override;
    bool Save() override;

protected:
    // Frees the removed nodes without deleting anything on the controller:
    // for lists whose nodes are sections of the list's own file.
    void DropDeleted() { m_deleted.clear(); }
    std::unique_ptr<TV730DynListNode> newNode(const QString& id, bool isNew) const;

private:

    std::vector<std::unique_ptr<TV730DynListNode>> m_deleted;
    int m_nextIdValue = 0;
    const TV730ClassInfo* m_nodeClass;
    std::unique_ptr<TV730DynListNode> m_template;
};

// A dynamic list that belongs to one node (a subsystem): its Id is the owner
// node's, so that "<Id>" in its sources row names the owner.
class TV730NodeDynList : public TV730DynList
{
    V730_OBJECT_CLASS(TV730NodeDynList, TV730DynList)

public:
    explicit TV730NodeDynList(const TV730Construction& construction);

    const QString& Id() const { return m_id; }

protected:
    bool GetPublished(const QString& name, QVariant& value) override;

private:
    QString m_id;
};
