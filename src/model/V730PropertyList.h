#pragma once

#include "V730Property.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class TV730List;

// The property bag of a configuration object: it owns the properties, finds
// them by name (any case), keeps them in display order (by group, then by
// caption, both without regard to case: the sort prefixes of groups and
// captions exist to steer it), reads and writes them as one INI section and
// copies values between bags.
class TV730PropertyList
{
public:
    explicit TV730PropertyList(bool readOnly = false);
    ~TV730PropertyList();
    TV730PropertyList(const TV730PropertyList&) = delete;
    TV730PropertyList& operator=(const TV730PropertyList&) = delete;

    bool ReadOnly() const { return m_readOnly; }

    // Takes the property over and gives it the list's events; a read-only list
    // makes it read-only. A second property of the same name (any case)
    // raises EInvalidInsert "Параметр %s уже существует!" and frees the new
    // one.
    TV730CustomProperty* Add(std::unique_ptr<TV730CustomProperty> property);
    // Declares a property of kind T made from the arguments.
    template <class T, class... TArgs>
    T* AddNew(TArgs&&... args)
    {
        auto property = std::make_unique<T>(std::forward<TArgs>(args)...);
        T* added = property.get();
        Add(std::move(property));
        return added;
    }
    // Removes and frees the property; false when it is not in the list.
    bool Delete(TV730CustomProperty* property);
    bool DeleteByName(const QString& name);
    // Moves the property into another group, keeping the display order.
    void SetGroup(TV730CustomProperty& property, const QString& group);

    // The property of that name (any case), or null.
    TV730CustomProperty* Find(const QString& name) const;
    // As Find, but a missing name raises "Параметр %s отсутствует!".
    TV730CustomProperty& Get(const QString& name) const;
    // Positions of the display order.
    TV730CustomProperty* GetItem(int index) const { return m_display[size_t(index)].get(); }
    int GetCount() const { return int(m_display.size()); }

    void SetOnChange(TV730CustomProperty::TPropertyEvent onChange);
    void SetOnLayoutChange(TV730CustomProperty::TPropertyEvent onLayoutChange);

    // A writable list holding a clone (CloneTo) of every property.
    std::unique_ptr<TV730PropertyList> Clone() const;

    // Every property whose value lives in the object's file learns the node
    // it belongs to (SetNode) and reads its key.
    void LoadFromIni(const TV730IniFile& ini, const QString& section, TV730CustomObject* node);
    // Every property whose value lives in the object's file learns the node
    // it belongs to, without a load.
    void SetNode(TV730CustomObject* node);
    // Every writable property whose value lives in the object's file writes its
    // key. Read-only keys are written only in the extended mode; otherwise they
    // keep what the file held.
    void StoreToIni(TV730IniFile& ini, const QString& section) const;
    // Carries the values of the source's properties of the same names into
    // the writable properties of this list; a value one of them refuses is
    // passed over.
    void AssignValues(const TV730PropertyList* source);

private:
    static QString nameKey(const QString& name) { return name.toCaseFolded(); }
    static bool displaysBefore(const TV730CustomProperty& a, const TV730CustomProperty& b);

    std::vector<std::unique_ptr<TV730CustomProperty>> m_display;
    // By name key, sorted: one block a list instead of a tree node a
    // property, since every node of a configuration of thousands has its list.
    using TNamed = std::pair<QString, TV730CustomProperty*>;
    std::vector<TNamed> m_byName;
    std::vector<TNamed>::const_iterator findKey(const QString& key) const;
    TV730CustomProperty::TPropertyEvent m_onChange;
    TV730CustomProperty::TPropertyEvent m_onLayoutChange;
    bool m_readOnly;
};

// A snapshot of the property bags of the nodes of a list, by node Id
// (case-sensitive), with which the list editors put values back when the user
// cancels.
class TTempPropsList
{
public:
    struct TTempPropsListItem
    {
        QString Id;
        QString Description;
        std::unique_ptr<TV730PropertyList> Props;
    };

    // Keeps the bag of one node; a second bag of the same Id replaces the first.
    void Add(const QString& id, const QString& description, std::unique_ptr<TV730PropertyList> props);
    void Clear() { m_items.clear(); }
    int GetCount() const { return int(m_items.size()); }
    // The saved items by Id.
    const std::map<QString, TTempPropsListItem>& Items() const { return m_items; }
    // The saved bag of that Id, or null.
    TV730PropertyList* FindById(const QString& id) const;
    // Replaces the store by a copy of every node's bag, with the node's
    // description when it has one.
    void SaveList(TV730List& list);
    // Hands the saved values back to the nodes by Id; a node added since the
    // snapshot has no bag and keeps its values.
    void RestoreList(TV730List& list);

private:
    std::map<QString, TTempPropsListItem> m_items;
};
