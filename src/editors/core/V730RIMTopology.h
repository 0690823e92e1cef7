#pragma once

#include "SortedUtilsUnit.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

// The RIM power-line topology: meters with their logical group and address,
// relay nodes of up to four repeater meters, the repeaters that lead to a
// node, routes as chains of levels and the meters that belong to each level.
// One XML text holds it all; the topology editor loads it, changes it through
// the check-then-apply operations of TRIMConfig and writes it back.
//
// Every value is a text, also where it holds a number. Numbers are read as
// decimal 64-bit integers with an optional sign (RIMTextToNumber); a text that
// is not one takes the default the reader names, so no operation fails on it.

class QXmlStreamWriter;
class TIdList;
class TRIMConfig;
class TNode;

// The text as a decimal 64-bit integer with an optional sign; nothing for
// anything else (empty, blanks, other characters, out of range).
std::optional<qint64> RIMParseNumber(QStringView text);
// The same with a default for a text that is not such a number.
qint64 RIMTextToNumber(QStringView text, qint64 defaultValue);

// ---- Records ---------------------------------------------------------------

// A record with an id, held by one list. A record whose key field changes while
// it is in a list leaves its indexes and comes back in its new place, so that
// every lookup sees current values.
class TIdMember
{
public:
    TIdMember() = default;
    virtual ~TIdMember() = default;
    TIdMember(const TIdMember&) = delete;
    TIdMember& operator=(const TIdMember&) = delete;

    const QString& Id() const { return m_id; }
    void SetId(const QString& id);

    // The list that holds the record (null until it is added) and that list's
    // model.
    TIdList* OwnerList() const { return m_owner; }
    TRIMConfig* Config() const;

    // The id before its first "-" (the whole id without one), and after it.
    QString SerialPart() const;
    QString KindPart() const;
    // Position among records added to the list, and whether the record is a
    // list's search template.
    quint64 AddingOrder() const { return m_order; }
    bool IsTemplate() const { return m_isTemplate; }
    // The two parts as numbers (default 0), and whether they are empty.
    qint64 SerialValue() const { return m_serialValue; }
    qint64 KindValue() const { return m_kindValue; }
    bool SerialEmpty() const { return m_serialEmpty; }
    bool KindEmpty() const { return m_kindEmpty; }

    // The record as one XML element, the way the topology text holds it.
    QString ToXML() const;
    virtual void WriteXML(QXmlStreamWriter& writer) const = 0;

protected:
    // Runs a change of a key field: in a list, the record is taken out of every
    // index before and put back after.
    void ChangeKey(const std::function<void()>& change);

private:
    friend class TIdList;

    QString m_id;
    TIdList* m_owner = nullptr;
    // Adding order: records equal in an index keep the order they were added
    // in, so records with equal keys keep their file order.
    quint64 m_order = 0;
    // The search template of a list: its empty "then" fields match anything.
    bool m_isTemplate = false;
    qint64 m_serialValue = 0;
    qint64 m_kindValue = 0;
    bool m_serialEmpty = true;
    bool m_kindEmpty = true;
};

// A meter. Its id (unit_id) is the serial number, "-" and the meter kind.
// CheckState, Description, RimType, DeviceId and Attention come from the
// configuration's device and are never written to the text; stats is read and
// never written.
class TPlmNet : public TIdMember
{
public:
    // Link-check states the editor shows.
    enum : quint8 { CheckNone = 0, CheckWaiting = 1, CheckOnLine = 2, CheckOnLineDirect = 3, CheckNoAnswer = 4 };

    const QString& unit_id() const { return Id(); }
    const QString& l_address() const { return m_lAddress; }
    const QString& address_485() const { return m_address485; }
    const QString& l_group() const { return m_lGroup; }
    const QString& phase() const { return m_phase; }
    const QString& stats() const { return m_stats; }
    quint8 CheckState() const { return m_checkState; }
    const QString& Description() const { return m_description; }
    const QString& RimType() const { return m_rimType; }
    const QString& DeviceId() const { return m_deviceId; }
    bool Attention() const { return m_attention; }

    void set_l_address(const QString& value);
    void set_address_485(const QString& value) { m_address485 = value; }
    void set_l_group(const QString& value);
    void set_phase(const QString& value) { m_phase = value; }
    void set_stats(const QString& value) { m_stats = value; }
    void SetCheckState(quint8 value) { m_checkState = value; }
    void SetDescription(const QString& value) { m_description = value; }
    void SetRimType(const QString& value);
    void SetDeviceId(const QString& value) { m_deviceId = value; }
    void SetAttention(bool value) { m_attention = value; }

    // RimType as a number, default 0.
    qint64 RimTypeValue() const { return m_rimTypeValue; }
    // l_group + "+" + l_address.
    const QString& GroupAddressKey() const { return m_groupAddressKey; }
    // l_group as a number, default 0.
    qint64 GroupValue() const;
    // Exactly one membership has the meter's unit_id.
    bool IsInOneRoute() const;
    // Whether the meter may take (CheckOnly) or has taken the group and
    // address; an empty Address keeps the meter's own address when that fits,
    // else takes the first free one of the group.
    bool SetGroupAddress(const QString& group, const QString& address, bool checkOnly);

    void WriteXML(QXmlStreamWriter& writer) const override;

private:
    void refreshGroupAddressKey() { m_groupAddressKey = m_lGroup + u'+' + m_lAddress; }

    QString m_lAddress;
    QString m_address485;
    QString m_lGroup;
    QString m_phase;
    QString m_stats;
    quint8 m_checkState = CheckNone;
    QString m_description;
    QString m_rimType;
    QString m_deviceId;
    bool m_attention = false;
    qint64 m_rimTypeValue = 0;
    QString m_groupAddressKey = QStringLiteral("+");
};

// A relay node: up to four repeater meters in slots 0 to 3 (repeator1 to
// repeator4), with the slot bits 1, 2, 4 and 8. "n" marks a free slot.
class TNode : public TIdMember
{
public:
    static constexpr int SlotCount = 4;
    static QString FreeSlot() { return QStringLiteral("n"); }

    const QString& node_id() const { return Id(); }

    // Slots outside 0..3 give an empty text and take nothing.
    QString GetRepeater(int slot) const;
    void SetRepeater(int slot, const QString& text);
    // Every slot free.
    void ClearSlots();

    // The bit (1, 2, 4, 8) or number (0..3) of the first slot that holds the
    // meter; 0 and 255 when none does.
    int SlotBit(const QString& unitId) const;
    int SlotIndex(const QString& unitId) const;
    bool HasRepeater(const QString& unitId) const { return SlotIndex(unitId) != 255; }
    // The bits of the slots that are not free (an empty slot text counts as
    // used), as a number and in decimal.
    int UsedMask() const;
    QString UsedMaskText() const { return QString::number(UsedMask()); }
    int UsedCount() const;

    // Puts the meter into the first free slot; false when none is free.
    bool AddRepeater(const QString& unitId);
    // Frees the meter's slot and clears its bit in the masks of the parent
    // node's route rows; false when no slot holds it.
    bool RemoveRepeater(const QString& unitId);
    bool RemoveRepeaterAt(int slot);

    // The node that the slot's repeater leads to, or null.
    TNode* ChildNode(int slot) const;
    int ChildCount() const;
    // The node holding the meter of the first repeater that leads here.
    TNode* ParentNode() const;
    // The logical group of the node's meters: the first one other than "0",
    // else "0" when some slot meter has it, else empty.
    QString Group() const;

    void WriteXML(QXmlStreamWriter& writer) const override;

private:
    QString m_slots[SlotCount];
};

// A repeater: the meter unit_id leads to the node node_id.
class TRepitor : public TIdMember
{
public:
    TRepitor() = default;
    TRepitor(const QString& unitId, const QString& nodeId);

    const QString& unit_id() const { return Id(); }
    const QString& node_id() const { return m_nodeId; }
    void set_node_id(const QString& value);

    void WriteXML(QXmlStreamWriter& writer) const override;

private:
    QString m_nodeId;
};

// One level row of a route: route route_id reaches node node_id at level
// index_r; mask holds the bits of the slots that lead on.
class TRoute : public TIdMember
{
public:
    TRoute() = default;
    TRoute(const QString& routeId, const QString& nodeId, const QString& indexR, const QString& mask);

    const QString& route_id() const { return Id(); }
    const QString& node_id() const { return m_nodeId; }
    const QString& index_r() const { return m_indexR; }
    const QString& mask() const { return m_mask; }
    void set_node_id(const QString& value);
    void set_index_r(const QString& value);
    void set_mask(const QString& value) { m_mask = value; }

    // index_r as a number, default -1.
    qint64 GetLevel() const { return RIMTextToNumber(m_indexR, -1); }
    void SetLevel(qint64 level) { set_index_r(QString::number(level)); }
    void IncLevel();
    // index_r as the route order compares it: default 2147483647.
    qint64 LevelOrderValue() const { return m_levelOrderValue; }

    void WriteXML(QXmlStreamWriter& writer) const override;

private:
    QString m_nodeId;
    QString m_indexR;
    QString m_mask;
    qint64 m_levelOrderValue = 2147483647;
};

// The membership of the meter unit_id in level ind_relaying of route route.
class TListRoute : public TIdMember
{
public:
    TListRoute() = default;
    TListRoute(const QString& unitId, const QString& level, const QString& route);

    const QString& unit_id() const { return Id(); }
    const QString& ind_relaying() const { return m_indRelaying; }
    const QString& route() const { return m_route; }
    void set_ind_relaying(const QString& value);
    void SetRoute(const QString& value);

    // ind_relaying as a number, default -1.
    qint64 GetLevel() const { return RIMTextToNumber(m_indRelaying, -1); }
    void SetLevel(qint64 level) { set_ind_relaying(QString::number(level)); }
    void IncLevel();
    // route, or route + "(" + ind_relaying + ")" when there is a level.
    const QString& LevelText() const { return m_levelText; }
    QString Caption() const;
    QString Key() const;

    void WriteXML(QXmlStreamWriter& writer) const override;

private:
    void refreshLevelText();

    QString m_indRelaying;
    QString m_route;
    QString m_levelText;
};

// ---- Lists -----------------------------------------------------------------

// A list of records under index 0 and the further indexes of its kind. The list
// owns its records: Remove and Clear free them. Lookups fill the list's search
// template; a FindFirst... walk is continued by its FindNext... until the next
// lookup on the same list. Operations that change keys while walking collect
// the records first (the Collect... functions).
class TIdList
{
public:
    using TCompare = TSortedList<TIdMember>::TCompare;

    // Builds an index comparison component by component; a lookup template's
    // empty "then" fields match anything, and records equal in every component
    // are ordered by their adding order.
    class TKeyOrder
    {
    public:
        TKeyOrder(const TIdMember* key, const TIdMember* item) : m_key(key), m_item(item) {}
        TKeyOrder& Text(const QString& keyValue, const QString& itemValue);
        TKeyOrder& ThenText(const QString& keyValue, const QString& itemValue);
        TKeyOrder& Number(qint64 keyValue, qint64 itemValue);
        // An empty text sorts first; the numbers count when both are given.
        TKeyOrder& ThenNumber(bool keyEmpty, qint64 keyValue, bool itemEmpty, qint64 itemValue);
        int Result() const;

    private:
        const TIdMember* m_key;
        const TIdMember* m_item;
        int m_result = 0;
    };

    virtual ~TIdList();
    TIdList(const TIdList&) = delete;
    TIdList& operator=(const TIdList&) = delete;

    TRIMConfig* Config() const { return m_config; }
    int GetCount() const { return m_items.GetCount(); }
    // In index-0 order.
    TIdMember* GetItem(int position) const { return m_items.GetItem(position); }
    // The first record equal to a template with this id and other fields empty.
    TIdMember* FindById(const QString& id);
    // Every record's element in index-0 order, each followed by CR LF.
    QString ToText() const;

    // Adds the record unless the list's adding rule refuses it (then it is
    // freed); the added record, or null.
    TIdMember* AddMember(std::unique_ptr<TIdMember> item);
    // Takes the record out of every index and frees it.
    void Remove(TIdMember* item);
    void Clear();

protected:
    TIdList(TRIMConfig* config, TCompare compare);

    int AddIndex(TCompare compare) { return m_items.AddIndex(std::move(compare)); }

    // The adding rule of the list; it may complete the record (a route row
    // without a route number gets one).
    virtual bool Accepts(TIdMember& item);
    virtual std::unique_ptr<TIdMember> NewRecord() const = 0;

    // A fresh, empty search template; fill it, then look up.
    TIdMember& NewTemplate();
    TIdMember* FindAt(int index) { return m_items.Find(nullptr, index); }
    TIdMember* ItemAt(int position, int index) const { return m_items.GetItem(position, index); }
    void Sort(int index) { m_items.Sort(false, index); }
    TIdMember* FindNextAt(int index) { return m_items.FindNext(index); }
    QList<TIdMember*> CollectAt(int index);

private:
    friend class TIdMember;
    friend class TRIMConfig;

    void Replace(TIdMember* item, const std::function<void()>& change);
    // Appends a record that already passed the adding rule; the loader sorts
    // once at the end instead of inserting each record in place.
    void AppendLoaded(std::unique_ptr<TIdMember> item);

    TRIMConfig* m_config;
    TSortedList<TIdMember> m_items;
    quint64 m_nextOrder = 1;
};

// The typed face of a list of T.
template <class T>
class TIdListOf : public TIdList
{
public:
    T* GetItem(int position) const { return static_cast<T*>(TIdList::GetItem(position)); }
    T* FindById(const QString& id) { return static_cast<T*>(TIdList::FindById(id)); }
    T* Add(std::unique_ptr<T> item) { return static_cast<T*>(AddMember(std::move(item))); }
    // Every record in index-0 order.
    QList<T*> Items() const
    {
        QList<T*> items;
        items.reserve(GetCount());
        for (int i = 0; i < GetCount(); ++i)
            items.append(GetItem(i));
        return items;
    }

protected:
    using TIdList::TIdList;

    std::unique_ptr<TIdMember> NewRecord() const override { return std::make_unique<T>(); }
    T& Template() { return static_cast<T&>(NewTemplate()); }
    T* First(int index) { return static_cast<T*>(FindAt(index)); }
    T* Next(int index) { return static_cast<T*>(FindNextAt(index)); }
    QList<T*> Collect(int index)
    {
        QList<T*> items;
        for (TIdMember* item : CollectAt(index))
            items.append(static_cast<T*>(item));
        return items;
    }
};

// The meters. Index 0: serial number, then RimType, both as numbers (so
// FindById finds only a meter whose RimType has the value 0); index 1: l_group,
// then l_address; index 2: GroupAddressKey, then unit_id; index 3: serial number.
class TPlmNetList : public TIdListOf<TPlmNet>
{
public:
    explicit TPlmNetList(TRIMConfig* config);

    // The first meter with the serial number of the id.
    TPlmNet* FindBySerial(const QString& unitId);
    // The meters of a group (any address), in address order.
    TPlmNet* FindFirstByGroup(const QString& group);
    TPlmNet* FindNextByGroup();
    // The meters of one group and address, in unit_id order.
    TPlmNet* FindFirstByGroupAddress(const QString& group, const QString& address);
    TPlmNet* FindNextByGroupAddress();

    // Occupancy of the group/address map (addresses 1..255, groups 0..255; a
    // meter of group 0 occupies its address in every group).
    int CountInGroup(const QString& group) const;
    // -1 when no cell of the address is occupied, -2 when more than one is,
    // else the one occupied group.
    int SingleGroupAt(int address) const;
    // The smallest address whose cell of the group is free (for group "0":
    // whose cells are all free), -1 when there is none or the group is not 0..255.
    int FirstFreeAddress(const QString& group) const;
};

// The relay nodes, by node_id. A node whose id is present is not added.
class TNodeList : public TIdListOf<TNode>
{
public:
    explicit TNodeList(TRIMConfig* config);

    // The smallest n from 1 with no node of id n.
    QString NextFreeId();
    // The first node (in id order) with a slot holding the meter.
    TNode* FindByRepeater(const QString& unitId) const;
    // The node holding the first meter, provided no later meter is held by
    // another node; null otherwise.
    TNode* CommonNode(const QStringList& unitIds) const;

protected:
    bool Accepts(TIdMember& item) override;
};

// The repeaters, by unit_id; index 1: node_id, then unit_id. A repeater whose
// unit_id is present is not added.
class TRepitorList : public TIdListOf<TRepitor>
{
public:
    explicit TRepitorList(TRIMConfig* config);

    // The repeaters leading to a node, in unit_id order.
    TRepitor* FindFirstByNode(const QString& nodeId);
    TRepitor* FindNext();
    QList<TRepitor*> CollectByNode(const QString& nodeId);

protected:
    bool Accepts(TIdMember& item) override;
};

// The route level rows. Index 0: route_id, then index_r as texts; index 1:
// route_id, then index_r as a number; index 2: node_id, then route_id; index 3:
// as index 0, for walks over one route. A row without a route gets the next
// free route number.
class TRouteList : public TIdListOf<TRoute>
{
public:
    explicit TRouteList(TRIMConfig* config);

    TRoute* FindFirstByRoute(const QString& route);
    TRoute* FindNextByRoute();
    QList<TRoute*> CollectByRoute(const QString& route);
    // The row of the route at the level (compared as numbers).
    TRoute* FindLevel(const QString& route, const QString& level);
    TRoute* FindLevel(const QString& route, qint64 level) { return FindLevel(route, QString::number(level)); }
    // The rows of a node in route order.
    TRoute* FindFirstByNode(const QString& nodeId);
    TRoute* FindNextByNode();
    QList<TRoute*> CollectByNode(const QString& nodeId);
    // The first row of the node in the route.
    TRoute* FindByNodeAndRoute(const QString& nodeId, const QString& route);
    // Rows in route, then numeric level order.
    TRoute* GetItemInOrder(int position) const;
    // The smallest n from 1 with no row of route n.
    QString NextFreeId();
    // The indexes follow every key change as it happens; kept for callers that
    // renumber levels and then ask for the order to be right.
    void SortByRI();

protected:
    bool Accepts(TIdMember& item) override;
};

// The memberships. Index 0: unit_id, then route; index 1: route, then unit_id;
// index 2: LevelText, then the serial number and the kind of unit_id.
class TListRouteList : public TIdListOf<TListRoute>
{
public:
    explicit TListRouteList(TRIMConfig* config);

    TListRoute* FindFirstByUnit(const QString& unitId);
    TListRoute* FindNextByUnit();
    QList<TListRoute*> CollectByUnit(const QString& unitId);
    TListRoute* FindFirstByRoute(const QString& route);
    TListRoute* FindNextByRoute();
    QList<TListRoute*> CollectByRoute(const QString& route);
    TListRoute* FindByRoute(const QString& route);
    // The members of route(level), in serial-number order.
    TListRoute* FindFirstByLevel(const QString& route, const QString& level);
    TListRoute* FindNextByLevel();
    QList<TListRoute*> CollectByLevel(const QString& route, const QString& level);
    // With a level: the meter's membership at that level; with an empty level:
    // its first membership in the route.
    TListRoute* FindMember(const QString& route, const QString& level, const QString& unitId);
    // Memberships in level-text and serial order.
    TListRoute* GetItemInOrder(int position) const;
    // The smallest n from 1 with no membership in route n.
    QString NextFreeRoute();
    void SortByRI();
    bool RouteHasAny(const QStringList& unitIds, const QString& route);
    // The logical group of the route's meters beyond level "0".
    QString RouteGroup(const QString& route);
    // Not empty, and the first and last memberships in level-text order are of
    // one route.
    bool AllOneRoute() const;
};

// ---- The model -------------------------------------------------------------

class TRIMConfig
{
public:
    TRIMConfig();
    ~TRIMConfig();
    TRIMConfig(const TRIMConfig&) = delete;
    TRIMConfig& operator=(const TRIMConfig&) = delete;

    TPlmNetList& PlmNets() const { return *m_plmNets; }
    TNodeList& Nodes() const { return *m_nodes; }
    TRepitorList& Repitors() const { return *m_repitors; }
    TRouteList& Routes() const { return *m_routes; }
    TListRouteList& ListRoutes() const { return *m_listRoutes; }

    void Clear();

    // Replaces the content by the topology text; false, with the message in
    // errorText and the content kept, when the text is not well-formed XML.
    bool LoadFromXML(const QString& text, QString* errorText = nullptr);
    // The topology text.
    QString SaveToXML() const;
    // The same through a Windows-1251 file; failures raise EVX730Excetion, and
    // a failed write keeps the old file.
    void LoadFromXMLFile(const QString& fileName);
    void SaveToXMLFile(const QString& fileName) const;

    // At most one route row uses the node.
    bool IsNodeSingleUse(const QString& nodeId);
    // The node of the route's row one level up (a level that is not a number
    // counts as 1), or null.
    TNode* PrevLevelNode(const QString& route, const QString& level);

    // ---- Editing operations. With checkOnly they answer what the change
    // would answer and change nothing.

    // Adds the meter or brings it up to date; true when it was added, got a
    // new id, or its address_485 or phase changed.
    bool SyncDevice(const QString& unitId, const QString& address485, const QString& rimType, const QString& phase,
                    bool attention, const QString& deviceId, const QString& description);
    bool DeleteDevice(const QString& unitId);
    void DeleteNode(const QString& nodeId);
    bool DeleteRepeater(const QString& nodeId, const QString& unitId, bool checkOnly);
    bool DeleteFromRoute(const QString& route, const QString& level, bool checkOnly, const QString& unitId);
    bool DeleteRoute(const QString& route, const QString& level, bool checkOnly);
    bool NewRoute(const QStringList& unitIds, QString& route, bool checkOnly);
    bool NewRouteForDevice(const QString& unitId, QString& route, bool checkOnly);
    bool CanAddToRouteLevel(const QString& route, const QString& level, const QString& unitId);
    bool ContinueRoute(const QString& route, const QString& level, bool checkOnly, const QStringList& unitIds);
    bool ContinueRouteWithDevice(const QString& route, const QString& level, bool checkOnly, const QString& unitId);
    bool AddToRoute(const QString& route, const QString& level, bool checkOnly, const QStringList& unitIds);
    bool AddToRouteWithDevice(const QString& route, const QString& level, bool checkOnly, const QString& unitId);
    bool NewNode(const QStringList& unitIds, const QString& route, bool checkOnly, int slotMask, TNode* prevNode,
                 const QString& level);
    bool NewNodeForDevice(const QString& unitId, const QString& route, bool checkOnly, int slotMask, TNode* prevNode,
                          const QString& level);
    bool AddRepeaters(const QString& nodeId, const QString& route, bool checkOnly, const QStringList& unitIds);
    bool AddRepeatersForDevice(const QString& nodeId, const QString& route, bool checkOnly, const QString& unitId);
    bool AddNodeToRoute(TNode* node, const QString& route, bool checkOnly, const QString& level);
    bool MakeDeviceRelay(const QString& route, QString& level, bool checkOnly, const QString& unitId);

    // Supporting operations.
    bool DevicesFitGroup(const QString& group, const QStringList& unitIds);
    static QStringList RepeatersByMask(int slotMask, const TNode* node);
    void AddRouteMembers(const QString& route, const QString& level, const QStringList& unitIds);
    void RemoveLevelMembers(const QString& route, const QString& level);
    void DeleteRouteFrom(TRoute* row);

private:
    // Builds the records of a text apart from the model.
    class TLoader;
    // Loading appends each record and sorts every index once at the end.
    static void AppendLoaded(TIdList& list, std::unique_ptr<TIdMember> record);
    static void EndLoad(TIdList& list);

    bool IsRelay(const QString& unitId) const { return Nodes().FindByRepeater(unitId) != nullptr; }
    bool IsRouteMember(const QString& unitId, const QString& route);
    bool NoneInRoute(const QStringList& unitIds, const QString& route);
    void MoveLevelMembers(const QString& route, qint64 from, qint64 to);

    std::unique_ptr<TPlmNetList> m_plmNets;
    std::unique_ptr<TNodeList> m_nodes;
    std::unique_ptr<TRepitorList> m_repitors;
    std::unique_ptr<TRouteList> m_routes;
    std::unique_ptr<TListRouteList> m_listRoutes;
};
