// The editing operations of the topology. Each one that takes checkOnly runs
// every test first and changes nothing until all have passed, so the answer
// with checkOnly is the answer of the change itself. Operations that renumber
// levels or replace ids collect the records they change before changing them:
// a record whose key changes moves within its indexes.

#include "V730RIMTopology.h"

#include "V730RIMTopology_p.h"

#include <limits>

using namespace RIMInternal;

namespace {

// Code that forms level + 1 first rules out this value, because the addition would overflow
// qint64.
constexpr qint64 MaxLevel = std::numeric_limits<qint64>::max();

// A level given as text: a number of at least 0, or nothing.
std::optional<qint64> LevelOf(const QString& level)
{
    // A negative number is turned into nothing as well, so callers have one test for both cases:
    // "2" gives 2, while "-1" and text that does not parse give nullopt.
    const std::optional<qint64> k = RIMParseNumber(level);
    return k && *k >= 0 ? k : std::nullopt;
}

QString LevelText(qint64 level)
{
    return QString::number(level);
}

// The first two "-"-separated tokens of the id, joined by "-".
QString MeterIdOf(const QString& unitId)
{
    // "A-B-C" gives "A-B". An id with fewer than two separators comes back whole.
    return unitId.section(u'-', 0, 1);
}

} // namespace

// ---- Helpers ---------------------------------------------------------------

bool TRIMConfig::IsRouteMember(const QString& unitId, const QString& route)
{
    // The empty level leaves the level open, so a membership on whichever level of the route
    // counts.
    return m_listRoutes->FindMember(route, QString(), unitId) != nullptr;
}

bool TRIMConfig::NoneInRoute(const QStringList& unitIds, const QString& route)
{
    return !m_listRoutes->RouteHasAny(unitIds, route);
}

// Members already on level to stay there and are joined by those that arrive. A caller that shifts
// several levels down by one must therefore start with the lowest, or members of different levels
// would run together.
void TRIMConfig::MoveLevelMembers(const QString& route, qint64 from, qint64 to)
{
    for (TListRoute* member : m_listRoutes->CollectByLevel(route, LevelText(from)))
        member->SetLevel(to);
}

// Tells whether the units may join a group. An empty group counts as "0", which accepts meters of
// whatever group; another group accepts its own meters and those of group "0". With "3", groups
// "3" and "0" pass and "5" fails. A unit without a meter record or without a positive address
// fails. An empty list passes, so callers test for that themselves.
bool TRIMConfig::DevicesFitGroup(const QString& group, const QStringList& unitIds)
{
    const QString g = group.isEmpty() ? QStringLiteral("0") : group;
    for (const QString& unitId : unitIds) {
        const TPlmNet* meter = m_plmNets->FindById(unitId);
        if (!meter || RIMTextToNumber(meter->l_address(), -1) <= 0 || RIMTextToNumber(meter->l_group(), -1) < 0)
            return false;
        if (g != u"0" && meter->l_group() != g && meter->l_group() != u"0")
            return false;
    }
    return true;
}

// Bit n of the mask stands for slot n, so mask 5 gives the repeaters of slots 0 and 2, in slot
// order. A null node gives an empty list.
QStringList TRIMConfig::RepeatersByMask(int slotMask, const TNode* node)
{
    QStringList repeaters;
    for (int slot = 0; node && slot < TNode::SlotCount; ++slot) {
        if (slotMask & (1 << slot))
            repeaters.append(node->GetRepeater(slot));
    }
    return repeaters;
}

// Adds without testing anything: group fit and existing membership must be settled by the caller
// beforehand.
void TRIMConfig::AddRouteMembers(const QString& route, const QString& level, const QStringList& unitIds)
{
    for (const QString& unitId : unitIds)
        m_listRoutes->Add(std::make_unique<TListRoute>(unitId, level, route));
}

void TRIMConfig::RemoveLevelMembers(const QString& route, const QString& level)
{
    for (TListRoute* member : m_listRoutes->CollectByLevel(route, level))
        m_listRoutes->Remove(member);
}

// ---- Meters ----------------------------------------------------------------

bool TRIMConfig::SyncDevice(const QString& unitId, const QString& address485, const QString& rimType,
                            const QString& phase, bool attention, const QString& deviceId, const QString& description)
{
    // The id is left out on purpose, since the paths below treat it differently: the first keeps
    // it, the second renames the meter and the third sets it on a new record.
    const auto update = [&](TPlmNet& meter) {
        meter.set_address_485(address485);
        meter.set_phase(phase);
        meter.SetDescription(description);
        meter.SetDeviceId(deviceId);
        meter.SetAttention(attention);
        meter.SetRimType(rimType);
    };
    if (TPlmNet* meter = m_plmNets->FindById(unitId)) {
        // Compared before update overwrites the old values. The other fields are stored too, but a
        // difference in them alone still returns false.
        const bool changed = meter->address_485() != address485 || meter->phase() != phase;
        update(*meter);
        return changed;
    }
    // The id is unknown but the serial matches, so this is a known meter under another id. The old
    // id is kept in a copy because nodes, repeaters and route members still refer to it and are
    // renamed one after the other below.
    if (TPlmNet* meter = m_plmNets->FindBySerial(unitId)) {
        const QString oldId = meter->unit_id();
        const QString newId = MeterIdOf(unitId);
        update(*meter);
        meter->SetId(newId);
        // The new id goes into the same slot, so the slot masks stored in route rows keep pointing
        // at this meter.
        if (TNode* node = m_nodes->FindByRepeater(oldId))
            node->SetRepeater(node->SlotIndex(oldId), newId);
        // When old and new id are equal, the lookup of the new id finds this same record. The
        // comparison with repeater keeps it from being removed just before it is used.
        if (TRepitor* repeater = m_repitors->FindById(oldId)) {
            // A stale record of the new id would make two repeaters of one
            // meter, and the next load would keep only the stale one.
            if (TRepitor* stale = m_repitors->FindById(newId); stale && stale != repeater)
                m_repitors->Remove(stale);
            repeater->SetId(newId);
        }
        for (TListRoute* member : m_listRoutes->CollectByUnit(oldId))
            member->SetId(newId);
        return true;
    }
    auto meter = std::make_unique<TPlmNet>();
    meter->SetId(unitId);
    update(*meter);
    m_plmNets->Add(std::move(meter));
    return true;
}

// Clears the unit out of the meters, its node's slot, the repeater records and its route
// memberships. The result is true even when the id was found nowhere.
bool TRIMConfig::DeleteDevice(const QString& unitId)
{
    if (TPlmNet* meter = m_plmNets->FindById(unitId))
        m_plmNets->Remove(meter);
    if (TNode* node = m_nodes->FindByRepeater(unitId))
        node->RemoveRepeater(unitId);
    m_repitors->Remove(m_repitors->FindById(unitId));
    for (TListRoute* member : m_listRoutes->CollectByUnit(unitId))
        m_listRoutes->Remove(member);
    return true;
}

// ---- Deleting nodes, repeaters and levels ----------------------------------

void TRIMConfig::DeleteNode(const QString& nodeId)
{
    TNode* node = m_nodes->FindById(nodeId);
    if (!node)
        return;
    // Both lists are gathered while the node still exists, since the steps below remove or
    // redirect the records they are found by.
    const QList<TRoute*> rows = m_routes->CollectByNode(node->node_id());
    QList<TRepitor*> leading = m_repitors->CollectByNode(node->node_id());

    // The repeaters that led here lead on to the first child; the node's own
    // repeaters go with it.
    const TNode* child = nullptr;
    for (int slot = 0; slot < TNode::SlotCount; ++slot) {
        // The assignment inside the condition stops at the first child found; later slots do not
        // replace it. The slot is asked before it is emptied at the end of this pass.
        if (!child && (child = node->ChildNode(slot))) {
            for (TRepitor* repeater : leading)
                repeater->set_node_id(child->node_id());
        }
        // A record removed here must also leave the leading list, or the clean-up after the loop
        // would use a pointer to a deleted record.
        if (TRepitor* own = m_repitors->FindById(node->GetRepeater(slot)); own && IsMeterText(own->unit_id())) {
            leading.removeOne(own);
            m_repitors->Remove(own);
        }
        node->RemoveRepeaterAt(slot);
    }
    m_nodes->Remove(node);
    // Without a child the repeaters that led here have nowhere left to lead, so their records go
    // too.
    if (!child) {
        for (TRepitor* repeater : leading)
            m_repitors->Remove(repeater);
    }

    // Each level after a removed row moves up by one, with its members; the
    // members of the level after the last row that moved follow them.
    for (TRoute* row : rows) {
        // Route and level are copied because the row is gone after Remove, and the loop below
        // still needs them.
        const QString route = row->route_id();
        const qint64 level = row->GetLevel();
        m_routes->Remove(row);
        if (level < 0 || level == MaxLevel)
            continue;
        // With rows 0 to 3 and row 1 removed, row 2 becomes 1 and row 3 becomes 2, each with its
        // members. The loop ends at k = 4, and members waiting on level 4 move to 3. Members of
        // the removed level stay on 1 and are joined by those from 2. Going upwards matters: each
        // target level has been vacated before the next members arrive, apart from that first one.
        qint64 k = level + 1;
        bool followed = true;
        while (TRoute* next = m_routes->FindLevel(route, k)) {
            next->SetLevel(k - 1);
            MoveLevelMembers(route, k, k - 1);
            // There is no level beyond this one, so nothing can follow, and ++k would overflow.
            if (k == MaxLevel) {
                followed = false;
                break;
            }
            ++k;
        }
        if (followed)
            MoveLevelMembers(route, k, k - 1);
    }
    // Sorting waits until the levels of all affected routes have settled.
    m_listRoutes->SortByRI();
    m_routes->SortByRI();
}

// Taking out the last repeater deletes the node as well, which closes the gap in the routes that
// used it.
bool TRIMConfig::DeleteRepeater(const QString& nodeId, const QString& unitId, bool checkOnly)
{
    TNode* node = m_nodes->FindById(nodeId);
    if (!node || !node->HasRepeater(unitId))
        return false;
    if (checkOnly)
        return true;
    // Only the fact is kept, not the pointer: DeleteNode may remove repeater records in between,
    // so the record is looked up again afterwards.
    const bool hadRecord = m_repitors->FindById(unitId) != nullptr;
    node->RemoveRepeater(unitId);
    if (node->UsedMask() == 0)
        DeleteNode(node->node_id());
    if (hadRecord)
        m_repitors->Remove(m_repitors->FindById(unitId));
    return true;
}

bool TRIMConfig::DeleteFromRoute(const QString& route, const QString& level, bool checkOnly, const QString& unitId)
{
    // A unit with a repeater record leads on to another node, so it cannot simply be dropped from
    // the route.
    if (m_repitors->FindById(unitId))
        return false;
    TListRoute* member = m_listRoutes->FindMember(route, level, unitId);
    if (!member || checkOnly)
        return member != nullptr;
    // The level of the membership found, which an empty level leaves open.
    if (const TRoute* row = m_routes->FindLevel(route, member->ind_relaying())) {
        TNode* node = m_nodes->FindById(row->node_id());
        if (node && node->HasRepeater(unitId)) {
            node->RemoveRepeater(unitId);
            if (node->UsedMask() == 0)
                DeleteNode(node->node_id());
        }
    }
    // The pointer still holds after DeleteNode, which may change the level of members but removes
    // none of them.
    m_listRoutes->Remove(member);
    return true;
}

// With a row on this level, the route is cut off from here on. Without one, just the members
// waiting on the level go. False means the level had neither.
bool TRIMConfig::DeleteRoute(const QString& route, const QString& level, bool checkOnly)
{
    if (TRoute* row = m_routes->FindLevel(route, level)) {
        if (!checkOnly)
            DeleteRouteFrom(row);
        return true;
    }
    const bool hasMembers = m_listRoutes->FindFirstByLevel(route, level) != nullptr;
    if (hasMembers && !checkOnly)
        RemoveLevelMembers(route, level);
    return hasMembers;
}

// The rows from this level down to the end of the route go, deepest first,
// each with its members and with its node when no other row uses the node.
void TRIMConfig::DeleteRouteFrom(TRoute* row)
{
    if (!row || row->GetLevel() < 0)
        return;
    const QString route = row->route_id();
    // Collects consecutive levels and stops at the first gap. Starting at 1 with rows 1, 2 and 3,
    // the chain holds those three and last ends at 3.
    QList<TRoute*> chain{row};
    qint64 last = row->GetLevel();
    while (last < MaxLevel) {
        TRoute* next = m_routes->FindLevel(route, last + 1);
        if (!next)
            break;
        chain.append(next);
        ++last;
    }
    // Members may wait one level past the last row. They need their own removal: when the last
    // node is shared, its row is removed without DeleteNode, and nothing would bring them down to
    // a level cleared below.
    if (last < MaxLevel)
        RemoveLevelMembers(route, LevelText(last + 1));
    // DeleteNode moves later levels up to fill the gap. Starting with the deepest row leaves
    // nothing behind it to move, so the levels of the rows still to come stay as they were
    // collected.
    for (qsizetype i = chain.size() - 1; i >= 0; --i) {
        TRoute* current = chain[i];
        // Copied because both branches below destroy the row. A row whose node is missing takes
        // the second branch, since DeleteNode would return without removing it.
        const QString level = current->index_r();
        const QString nodeId = current->node_id();
        // A node that only this row uses goes with its row.
        if (IsNodeSingleUse(nodeId) && m_nodes->FindById(nodeId))
            DeleteNode(nodeId);
        else
            m_routes->Remove(current);
        RemoveLevelMembers(route, level);
    }
}

// ---- Building routes -------------------------------------------------------

bool TRIMConfig::NewRoute(const QStringList& unitIds, QString& route, bool checkOnly)
{
    // Group "0" places no limit on the meters' groups, as a new route has no group to match yet.
    if (unitIds.isEmpty() || !DevicesFitGroup(QStringLiteral("0"), unitIds))
        return false;
    // Rows left without members count as used too: a new route must not
    // inherit them.
    route = FirstFreeNumber(
        [this](const QString& n) { return m_routes->FindById(n) || m_listRoutes->FindByRoute(n); });
    // The number found is handed back through route even with checkOnly, but nothing reserves it.
    // The units start as members of level 0, without a row; NewNode adds that later.
    if (!checkOnly)
        AddRouteMembers(route, QStringLiteral("0"), unitIds);
    return true;
}

bool TRIMConfig::NewRouteForDevice(const QString& unitId, QString& route, bool checkOnly)
{
    return NewRoute(QStringList{unitId}, route, checkOnly);
}

// Tests whether one unit may join a level. Level 0 is open to whatever group; higher levels need a
// fit with the route's group. A level is closed once the next one has members, and a unit may be
// in a route once, whatever the level.
bool TRIMConfig::CanAddToRouteLevel(const QString& route, const QString& level, const QString& unitId)
{
    const std::optional<qint64> k = LevelOf(level);
    if (!k || *k == MaxLevel || !LevelOf(route) || unitId.isEmpty())
        return false;
    if (m_listRoutes->FindFirstByLevel(route, LevelText(*k + 1)))
        return false;
    if (*k != 0 && !DevicesFitGroup(m_listRoutes->RouteGroup(route), QStringList{unitId}))
        return false;
    return !IsRouteMember(unitId, route);
}

// Places units on the level behind an existing relay node: level "2" puts them on "3". It needs a
// row and node on the given level and an empty level after it.
bool TRIMConfig::ContinueRoute(const QString& route, const QString& level, bool checkOnly, const QStringList& unitIds)
{
    const std::optional<qint64> k = LevelOf(level);
    if (unitIds.isEmpty() || !k || *k == MaxLevel)
        return false;
    const TRoute* row = m_routes->FindLevel(route, *k);
    const TNode* node = row ? m_nodes->FindById(row->node_id()) : nullptr;
    if (!node || m_listRoutes->FindFirstByLevel(route, LevelText(*k + 1)))
        return false;
    // A node of group "0" does not limit its followers by itself, so past level 0 the route's
    // group decides. On level 0 the "0" stands.
    QString group = node->Group();
    if (group == u"0" && *k != 0)
        group = m_listRoutes->RouteGroup(route);
    // An empty group has to be refused here, because DevicesFitGroup would read it as "0" and let
    // all groups in.
    if (group.isEmpty() || !DevicesFitGroup(group, unitIds) || !NoneInRoute(unitIds, route))
        return false;
    if (!checkOnly)
        AddRouteMembers(route, LevelText(*k + 1), unitIds);
    return true;
}

bool TRIMConfig::ContinueRouteWithDevice(const QString& route, const QString& level, bool checkOnly,
                                         const QString& unitId)
{
    return ContinueRoute(route, level, checkOnly, QStringList{unitId});
}

// Unlike ContinueRoute, this adds to the given level itself and needs no row or node there.
bool TRIMConfig::AddToRoute(const QString& route, const QString& level, bool checkOnly, const QStringList& unitIds)
{
    const std::optional<qint64> k = LevelOf(level);
    if (unitIds.isEmpty() || !k)
        return false;
    QString group = QStringLiteral("0");
    // Above level 0 the route must already have a group; an empty one would otherwise pass as "0".
    if (*k != 0) {
        group = m_listRoutes->RouteGroup(route);
        if (group.isEmpty())
            return false;
    }
    if (!DevicesFitGroup(group, unitIds) || !NoneInRoute(unitIds, route))
        return false;
    if (!checkOnly)
        AddRouteMembers(route, LevelText(*k), unitIds);
    return true;
}

bool TRIMConfig::AddToRouteWithDevice(const QString& route, const QString& level, bool checkOnly,
                                      const QString& unitId)
{
    return AddToRoute(route, level, checkOnly, QStringList{unitId});
}

// ---- Relay nodes -----------------------------------------------------------

// Makes the given members of level k a new relay node reached through the
// repeaters slotMask of prevNode, the node of level k-1. When level k already
// has a row, the new node goes in front of it and the rest of the route moves
// one level down.
bool TRIMConfig::NewNode(const QStringList& unitIds, const QString& route, bool checkOnly, int slotMask,
                         TNode* prevNode, const QString& level)
{
    const QStringList previous = RepeatersByMask(slotMask, prevNode);
    const std::optional<qint64> k = LevelOf(level);
    if (!k || *k == MaxLevel)
        return false;
    const QString levelText = LevelText(*k);
    // Level 0 has no row above it, so upperRow stays null there and the tests on prevNode are
    // skipped.
    TRoute* upperRow = *k > 0 ? m_routes->FindLevel(route, *k - 1) : nullptr;
    if (*k > 0) {
        if (!DevicesFitGroup(m_listRoutes->RouteGroup(route), unitIds) || !prevNode || slotMask <= 0)
            return false;
        // The caller's prevNode must be the node this route really uses on the level above, since
        // its repeaters are linked to the new node below.
        if (!upperRow || !SameText(upperRow->node_id(), prevNode->node_id()))
            return false;
    }
    if (unitIds.isEmpty() || unitIds.size() > TNode::SlotCount)
        return false;
    // The units must already be members on exactly this level, and none may serve as a relay yet.
    for (const QString& unitId : unitIds) {
        if (!m_listRoutes->FindMember(route, levelText, unitId) || IsRelay(unitId))
            return false;
    }
    TRoute* lowerRow = m_routes->FindLevel(route, *k);
    TNode* lowerNode = lowerRow ? m_nodes->FindById(lowerRow->node_id()) : nullptr;
    if (lowerRow) {
        if (!lowerNode)
            return false;
        // Above level 0, going in front of an existing node requires that node to hang directly on
        // prevNode and prevNode to have a single repeater.
        if (*k > 0 && (lowerNode->ParentNode() != prevNode || prevNode->UsedCount() != 1))
            return false;
    }
    if (*k > 0 && !previous.isEmpty()) {
        for (const QString& unitId : previous) {
            if (!m_listRoutes->FindMember(route, LevelText(*k - 1), unitId))
                return false;
        }
        // When several rows use prevNode, a chosen repeater that already has a record leads on to
        // a node, and that link is not to be disturbed.
        if (!IsNodeSingleUse(prevNode->node_id())) {
            for (const QString& unitId : previous) {
                if (m_repitors->FindById(unitId))
                    return false;
            }
        }
    }
    if (checkOnly)
        return true;

    if (lowerRow) {
        for (TRoute* row : m_routes->CollectByRoute(route)) {
            if (row->GetLevel() >= *k)
                row->IncLevel();
        }
        // On level k itself, just the repeaters of the old node move down with it; the units for
        // the new node stay. With k = 1, rows 1 and 2 become 2 and 3, the old node's repeaters go
        // from 1 to 2, and unitIds remain on 1.
        for (TListRoute* member : m_listRoutes->CollectByRoute(route)) {
            const qint64 memberLevel = member->GetLevel();
            if (memberLevel > *k || (memberLevel == *k && lowerNode->HasRepeater(member->unit_id())))
                member->IncLevel();
        }
        m_routes->SortByRI();
        m_listRoutes->SortByRI();
    }

    auto created = std::make_unique<TNode>();
    created->SetId(m_nodes->NextFreeId());
    created->ClearSlots();
    for (const QString& unitId : unitIds)
        created->AddRepeater(unitId);
    TNode* node = m_nodes->Add(std::move(created));

    // A slotMask of 0 with a node behind, as when inserting at level 0, makes the new row's mask
    // name the slots that node uses.
    const QString mask = slotMask == 0 && lowerNode ? lowerNode->UsedMaskText() : QString::number(slotMask);
    m_routes->Add(std::make_unique<TRoute>(route, node->node_id(), levelText, mask));
    // The row above now points at the new node's slots: units in slots 0 and 1 give mask 3.
    if (upperRow)
        upperRow->set_mask(node->UsedMaskText());

    if (lowerNode) {
        // Redirecting comes before adding. The records added next also lead to the old node, and
        // in the opposite order they would be collected here and turned back to their own node.
        for (TRepitor* repeater : m_repitors->CollectByNode(lowerNode->node_id()))
            repeater->set_node_id(node->node_id());
        for (const QString& unitId : unitIds)
            m_repitors->Add(std::make_unique<TRepitor>(unitId, lowerNode->node_id()));
    } else {
        // With nothing behind the new node, the chosen repeaters of prevNode get records that lead
        // to it. In the branch above, existing records were redirected instead.
        for (const QString& unitId : previous)
            m_repitors->Add(std::make_unique<TRepitor>(unitId, node->node_id()));
    }
    return true;
}

bool TRIMConfig::NewNodeForDevice(const QString& unitId, const QString& route, bool checkOnly, int slotMask,
                                  TNode* prevNode, const QString& level)
{
    return NewNode(QStringList{unitId}, route, checkOnly, slotMask, prevNode, level);
}

// Puts further members of the node's level into its free slots. They must belong to the given
// route on that level, and the whole list must fit or nothing is added.
bool TRIMConfig::AddRepeaters(const QString& nodeId, const QString& route, bool checkOnly, const QStringList& unitIds)
{
    TNode* node = m_nodes->FindById(nodeId);
    if (unitIds.isEmpty() || !node || node->UsedCount() + unitIds.size() > TNode::SlotCount)
        return false;
    for (const QString& unitId : unitIds) {
        if (IsRelay(unitId))
            return false;
    }
    const TRoute* row = m_routes->FindByNodeAndRoute(node->node_id(), route);
    if (!row)
        return false;
    const QString level = row->index_r();
    for (const QString& unitId : unitIds) {
        if (!m_listRoutes->FindMember(route, level, unitId))
            return false;
    }
    QString group = node->Group();
    if (group == u"0")
        group = m_listRoutes->RouteGroup(route);
    if (!DevicesFitGroup(group, unitIds))
        return false;
    if (checkOnly)
        return true;

    // The parent's rows are collected across routes, because its mask has to include the new slots
    // wherever the parent is used.
    const TNode* parent = node->ParentNode();
    const QList<TRoute*> parentRows = parent ? m_routes->CollectByNode(parent->node_id()) : QList<TRoute*>();
    const TNode* child = nullptr;
    // The loop ends at the first slot with a child. New repeaters lead to that same child; without
    // one they get no record.
    for (int slot = 0; !child && slot < TNode::SlotCount; ++slot)
        child = node->ChildNode(slot);
    for (const QString& unitId : unitIds) {
        if (!node->AddRepeater(unitId))
            continue;
        // The slot is known only after AddRepeater has placed the unit. Slot 2 has bit 4, so a
        // parent mask of "1" becomes "5".
        const qint64 bit = node->SlotBit(unitId);
        for (TRoute* parentRow : parentRows)
            parentRow->set_mask(QString::number(RIMTextToNumber(parentRow->mask(), 0) | bit));
        if (child)
            m_repitors->Add(std::make_unique<TRepitor>(unitId, child->node_id()));
    }
    return true;
}

bool TRIMConfig::AddRepeatersForDevice(const QString& nodeId, const QString& route, bool checkOnly,
                                       const QString& unitId)
{
    return AddRepeaters(nodeId, route, checkOnly, QStringList{unitId});
}

// Lets the route use at level k a node that another route already uses at
// the same level.
bool TRIMConfig::AddNodeToRoute(TNode* node, const QString& route, bool checkOnly, const QString& level)
{
    const std::optional<qint64> k = LevelOf(level);
    if (!node || !k || m_routes->FindLevel(route, *k))
        return false;
    // The first row found may belong to this route itself, so the search then goes on to the next.
    // FindNextByNode continues the search just begun, so no other search by node may come between
    // the two calls.
    const TRoute* shared = m_routes->FindFirstByNode(node->node_id());
    if (shared && SameText(shared->route_id(), route))
        shared = m_routes->FindNextByNode();
    if (!shared || shared->GetLevel() != *k)
        return false;
    const QString sharedMask = shared->mask();

    // The route must already have a member on this level that is a repeater of the node. SlotBit
    // gives 0 for the others, so a single match is enough, and without one the request is refused.
    bool held = false;
    qint64 mask = node->UsedMask();
    for (const TListRoute* member : m_listRoutes->CollectByLevel(route, LevelText(*k))) {
        const int bit = node->SlotBit(member->unit_id());
        held = held || bit != 0;
        mask |= bit;
    }
    if (checkOnly || !held)
        return held;

    // At level 0 the new row takes over the mask of the sharing route. Higher up it starts with
    // "0", and the row above, if there is one, gets the node's slots instead.
    QString rowMask = sharedMask;
    if (*k > 0) {
        rowMask = QStringLiteral("0");
        if (TRoute* upperRow = m_routes->FindLevel(route, *k - 1))
            upperRow->set_mask(QString::number(mask));
    }
    m_routes->Add(std::make_unique<TRoute>(route, node->node_id(), LevelText(*k), rowMask));
    return true;
}

bool TRIMConfig::MakeDeviceRelay(const QString& route, QString& level, bool checkOnly, const QString& unitId)
{
    if (route.isEmpty() || unitId.isEmpty())
        return false;
    const TListRoute* member = m_listRoutes->FindMember(route, QString(), unitId);
    if (!member)
        return false;
    // The caller gets the level found here even when the change is refused later.
    level = member->ind_relaying();
    // The level of the membership found, which an empty level leaves open.
    if (const TRoute* row = m_routes->FindLevel(route, member->ind_relaying())) {
        // A unit that already is a repeater of this level's node counts as done. Otherwise it
        // joins that node; a new node is made just for a level without a row.
        const TNode* node = m_nodes->FindById(row->node_id());
        if (node && node->HasRepeater(unitId))
            return true;
        return AddRepeatersForDevice(row->node_id(), route, checkOnly, unitId);
    }
    if (IsRelay(unitId))
        return false;
    // All used slots of the previous node are passed on, so its repeaters all lead to the new
    // node. Above level 0, a missing previous node makes NewNode refuse.
    TNode* prev = PrevLevelNode(route, level);
    return NewNodeForDevice(unitId, route, checkOnly, prev ? prev->UsedMask() : 0, prev, level);
}
