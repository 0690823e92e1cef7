#pragma once

#include "V730Nodes.h"
#include "V730TagList.h"

#include <memory>

class TV730CustomModel;
class TV730CustomModelList;
class TV730IniFile;

// A node of one of the nine top-level lists, of a type that its description
// (Model) tells: a device of some meter type, a link of some port kind. Its
// list entry carries its type, description, enabled and read-only flags; its
// settings live in its own file, in the section Section + Id. A concrete
// class declares its settings in OnCreate.
class TV730TypedDynListNode : public TV730DynListNode
{
    V730_OBJECT_CLASS(TV730TypedDynListNode, TV730DynListNode)

public:
    explicit TV730TypedDynListNode(const TV730Construction& construction);

    // The type description, not owned; null for a type nobody describes.
    TV730CustomModel* Model() const { return m_model; }
    // Only the typed list and the descriptions bind a node to a description
    // (SetModel replaces the node instead).
    void BindModel(TV730CustomModel* model) { m_model = model; }
    // The "type" of the node's list entry as it was read.
    const QString& ModelCode() const { return m_modelCode; }
    void SetModelCode(const QString& modelCode) { m_modelCode = modelCode; }
    bool ReadOnly() const { return m_readOnly; }
    bool Enabled() const { return m_enabled; }
    const QString& Description() const { return m_description; }

    // Outside the extended mode a read-only node refuses changes: "Объект
    // "<Description>" доступен только для чтения!".
    void CheckWritable() const;
    // Sets the flag; true also makes every property read-only.
    void ApplyReadOnly(bool readOnly);
    void SetReadOnly(bool readOnly);
    // Journalled as "Description" (whatever the read-only flag says).
    void SetDescription(const QString& description);
    // Journalled as "Enabled" when new or changed, before the read-only test.
    void SetEnabled(bool enabled);
    // Replaces this node in its list by a node of the other type with the same
    // Id, list entry and values of the same names, and frees this node; the
    // node in the list afterwards is returned (this node when the type is the
    // same).
    TV730TypedDynListNode* SetModel(TV730CustomModel* model);

    // The path that journals name a node by: its list-file section.
    static QString ListEntryPath(const QString& section, const QString& id);
    QString ListEntryPath() const { return ListEntryPath(Section(), Id()); }
    // The type's template with its section headers formatted with the Id and
    // beginning with "/"; empty without a template.
    std::unique_ptr<TV730IniFile> CreateTemplateIni();

    // The root's choice list of that kind; null under a root without one.
    TV730ValueList* RootChoices(TV730RootChoice kind) const;

    // Property groups that several families declare in OnCreate. The
    // schedule offers the root's schedules (none under another root).
    void AddTimePlanProperty(const QString& subSection, const QString& caption, const QString& group);
    void AddIPProperties();
    void AddComPortProperties();
    void AddSerialProperties(const QString& subSection, const QString& group);
    void AddSealResetPermission();
    void AddSealResetProperties();
    // "tariffplanneedprog" and, by the type's code, the tariff zones "T1" to
    // "T4" of one day or the schedule "tarif_active".
    void AddTariffProperties();
    static bool HasDayTariffs(int typeCode);

    // The signals the node declares. The base takes its type's tag model:
    // each pattern formatted with the Id (as it stands for a node without
    // one), FromModel set, in the state the model gives. Families that derive
    // signals from their settings read them from the property list.
    virtual void FillTagSet(TV730TagsSet& set, TV730PropertyList* properties);
    // A new set filled by FillTagSet, each entry with the non-zero state of
    // the kept set's entry of that name; withListStates then takes on (1) and
    // off (3) from the root's signal list for the signals it has.
    std::unique_ptr<TV730TagsSet> GetTagSet(bool withListStates, TV730PropertyList* properties = nullptr);
    // Keeps a copy of the set an editor hands back until the next
    // reconciliation. A new node keeps the names formatted with its Id and
    // hands that formatted copy back in set.
    void SetTagSet(std::unique_ptr<TV730TagsSet>& set);
    void ClearTagSet() { m_tagSet.reset(); }
    const TV730TagsSet* KeptTagSet() const { return m_tagSet.get(); }

    // The own file, or without one (a template node) the type's template.
    bool LoadFromFile() override;
    bool LoadFromIniFile(TV730IniFile& ini) override;
    bool StoreToIniFile(TV730IniFile& ini) override;
    // The entry: "description", "enabled" and "readonly"; written with the
    // type keys and "order" in front. A node without a type description
    // writes no type key: the entry keeps the "type" its file holds, as the
    // firmware wrote it.
    bool ReadListEntry(const TV730IniFile& ini, const QString& section) override;
    bool WriteListEntry(TV730IniFile& ini, const QString& section) override;

protected:
    // Declares the node's properties; every class runs its parent's first.
    virtual void OnCreate() = 0;
    // The entry's description and enabled flag as read: nothing journalled,
    // nothing marked changed.
    void InitEntry(const QString& description, bool enabled)
    {
        m_description = description;
        m_enabled = enabled;
    }
    void AfterConstruction() override;
    bool GetPublished(const QString& name, QVariant& value) override;
    bool SetPublished(const QString& name, const QVariant& value) override;

private:
    void journal(const QString& key, int valueKind, const QVariant& newValue, const QVariant& oldValue);
    // A text choosing one of the root's schedules, key "active".
    void addScheduleChoice(const QString& name, const QString& subSection, const QString& caption,
                           const QString& group);
    void ownerModified();

    TV730CustomModel* m_model;
    std::unique_ptr<TV730TagsSet> m_tagSet;
    QString m_modelCode;
    bool m_readOnly = false;
    bool m_enabled = true;
    QString m_description;
};

// One of the nine top-level lists: each entry of its list file names its
// type, and the node is made by that type's description. The list owns the
// type descriptions of its family.
class TV730TypedDynList : public TV730DynList
{
    V730_OBJECT_CLASS(TV730TypedDynList, TV730DynList)

public:
    explicit TV730TypedDynList(const TV730Construction& construction);
    ~TV730TypedDynList() override;

    // The family's type descriptions (the class the model-list table gives
    // for this list's class), made on first use; null without a row.
    TV730CustomModelList* GetModels();
    TV730TypedDynListNode* GetItem(int index);
    // A new node of the type with the next Id, ordered last; journalled "A".
    virtual TV730TypedDynListNode* AddNode(TV730CustomModel* model);
    // A read-only node raises, whatever the mode.
    bool Remove(TV730DynListNode* node) override;
    // Removes the node FindByName finds; journalled "D" for a node with an Id.
    bool Delete(const QString& reference) override;
    // By Id, "exp$3" or a branch path "/exports/cfg/3" (with or without the
    // trailing "/").
    TV730TypedDynListNode* FindByName(const QString& reference);
    // Deletes controller files of the list's folder named by a number that no
    // node has (after a configuration restore); the device list also its
    // nodes' data files in the storage folder.
    void DeleteOrphanFiles();
    // Whether the signal belongs to this list's nodes: its name begins with
    // one of the prefixes of OwnTagPrefixes.
    bool IsOwnTag(const QString& name) const;
    // The beginnings of the signal names of this list's nodes; a family that
    // owns signal names says which (none by default).
    virtual QStringList OwnTagPrefixes() const;
    // Cleared by every change of the node set; the signal reconciliation
    // sets it.
    bool TagsRefreshed() const { return m_tagsRefreshed; }
    // Reconciles the root's signal list with the signal sets of the nodes
    // (unless already done since the last change of the node set, or
    // forced): declared signals are added and switched, the signals of
    // deleted nodes removed, outputs get their command and counter signals.
    // Every set is read, and its names checked, before the list changes: a
    // node that cannot tell its signals leaves the list as it was.
    void RefreshTags(bool force);
    void ClearTagSets();
    // Saved, then reconciled.
    bool Save() override;

    // Every section below the list's section makes a node; a counter not
    // above the highest Id is corrected after the load.
    bool LoadFromIniFile(TV730IniFile& ini) override;

protected:
    void AfterLoad() override;
    // The load of the lists whose entries the controller describes itself
    // (subsystems, services): every section below the list's section, in file
    // order, makes a node of the type its "type" names, or of untypedClass
    // when no description has that code; the node reads its entry and takes
    // "order", else its position. "nextid" is not read.
    void LoadEntriesInFileOrder(TV730IniFile& ini, const TV730ClassInfo& untypedClass);

private:
    QStringList orphanFiles(const QString& folder, const QString& prefix);

    std::unique_ptr<TV730CustomModelList> m_models;
    bool m_tagsRefreshed = false;
    int m_highestId = 0;
    bool m_correctNextId = false;
};

// The root's lazy holder of one top-level list.
class TV730TypedDynListInfo
{
public:
    TV730TypedDynListInfo(IV730ConfigRoot* root, const TV730ClassInfo* listClass);
    ~TV730TypedDynListInfo();
    TV730TypedDynListInfo(const TV730TypedDynListInfo&) = delete;
    TV730TypedDynListInfo& operator=(const TV730TypedDynListInfo&) = delete;

    const TV730ClassInfo* ListClass() const { return m_listClass; }
    // Created through the class and loaded on first use; null without a
    // class.
    TV730TypedDynList* GetList();
    // The list when it has been created, without creating it.
    TV730TypedDynList* Created() const { return m_list.get(); }
    // Frees the list; the next GetList makes and loads a fresh one.
    void Reset() { m_list.reset(); }

private:
    IV730ConfigRoot* m_root;
    const TV730ClassInfo* m_listClass;
    std::unique_ptr<TV730TypedDynList> m_list;
};
