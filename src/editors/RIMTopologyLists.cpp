/*
 * Turns the topology configuration into the rows of the device, route, node, slot and repeater
 * lists, and keeps the focus, selection and ticks that go with them. RefreshLists drives a full
 * pass: devices, then the route tree, the node tree, the repeater list and the devices of the
 * focused route. Focus then flows downwards: a route row picks its devices and its node, and a
 * node row picks its slots. Focus and selection are held as raw row pointers, so a rebuild must
 * drop them and find the rows again by unit, level or node id. The address map is filled along
 * with the device rows.
 */
#include "RIMTopologyLists.h"

#include "RIMTopologyImages.h"
#include "V730RIMTopology.h"

#include <QHash>

#include <QSet>

#include <algorithm>
#include <utility>

namespace {

using TRow = TRIMListModel::TRow;

// Captions are set by column index, so the icon, tick and unit id columns stay blank. Two columns
// share one caption, but HiddenDeviceColumns hides colDevType, leaving a single one in view.
QStringList deviceCaptions()
{
    QStringList captions(colDevCount);
    captions[colDevCaption] = QStringLiteral("Имя");
    captions[colDevNum] = QStringLiteral("Номер");
    captions[colDevType] = QStringLiteral("Тип");
    captions[colDevRimType] = QStringLiteral("Тип");
    captions[colDevGroup] = QStringLiteral("Группа");
    captions[colDevAddress] = QStringLiteral("Адрес");
    captions[colDevPLM] = QStringLiteral("PLM");
    captions[colDevRoute] = QStringLiteral("Маршрут");
    captions[colDevName] = QStringLiteral("Описание");
    captions[colDevCheckConnection] = QStringLiteral("Проверка связи");
    captions[colDevId] = QStringLiteral("Id");
    captions[colAttention] = QStringLiteral("*");
    return captions;
}

// Positional list: the order must follow TRIMRouteDevColumn, with blanks for the icon and the unit
// id at the ends.
QStringList routeDeviceCaptions()
{
    return {QString(), QStringLiteral("Имя"), QStringLiteral("Номер"), QStringLiteral("Тип"), QStringLiteral("Группа"),
            QStringLiteral("Адрес"), QStringLiteral("PLM"), QString()};
}

// Positional as well, in the order of TRIMSlotColumn; the blanks are the slot's own number and the
// unit id.
QStringList slotCaptions()
{
    return {QString(), QStringLiteral("Номер"), QStringLiteral("Адрес"), QStringLiteral("Группа"), QStringLiteral("Узел"),
            QString()};
}

// The part before the first dash: "123-45" gives "123", and an id without a dash is returned
// whole.
QString serialOf(const QString& unitId)
{
    const qsizetype dash = unitId.indexOf(u'-');
    return dash < 0 ? unitId : unitId.left(dash);
}

// The part after the first dash: "123-45" gives "45", "1-2-3" gives "2-3", and an id without a
// dash gives an empty text.
QString kindOf(const QString& unitId)
{
    const qsizetype dash = unitId.indexOf(u'-');
    return dash < 0 ? QString() : unitId.mid(dash + 1);
}

} // namespace

// A state outside the four cases gives an empty text, which leaves the cell blank.
QString TRIMTopologyLists::CheckStateText(quint8 state)
{
    switch (state) {
    case TPlmNet::CheckWaiting:
        return QStringLiteral("Ожидание ответа");
    case TPlmNet::CheckOnLine:
        return QStringLiteral("На связи");
    case TPlmNet::CheckOnLineDirect:
        return QStringLiteral("На связи напрямую");
    case TPlmNet::CheckNoAnswer:
        return QStringLiteral("Нет ответа");
    default:
        return {};
    }
}

namespace {

// A slot counts as free in two spellings, an empty id or the FreeSlot marker, so callers test
// through here rather than with isEmpty alone.
bool freeSlot(const QString& unitId)
{
    return unitId.isEmpty() || unitId == TNode::FreeSlot();
}

// Route 5, level 2, node 17 gives "Маршрут 5(2)-17"; an empty node drops the suffix.
QString routeCaption(const QString& route, const QString& level, const QString& node = {})
{
    return node.isEmpty() ? QStringLiteral("Маршрут %1(%2)").arg(route, level)
                          : QStringLiteral("Маршрут %1(%2)-%3").arg(route, level, node);
}

// A route level as a key that does not depend on how the level is spelled.
QString levelKey(const QString& route, const QString& level)
{
    // A level that parses is written back as a plain number, so two spellings of one number share
    // a key; one that doesn't parse is used as it stands. The separator keeps route "1" level "12"
    // apart from route "11" level "2". The route itself is not normalised.
    const std::optional<qint64> number = RIMParseNumber(level);
    return route + u'\x1f' + (number ? QString::number(*number) : level);
}

// Rows painted as missing their group or address.
const QColor kNoAddressColour(255, 160, 160);

} // namespace

// The configuration is reached through the model source each time it is needed and no reference to
// it is stored. The address map gets its full size here, 256 * 257 = 65792 bytes, and later code
// only rewrites bytes in it.
TRIMTopologyLists::TRIMTopologyLists(TModelSource model)
    : m_model(std::move(model)),
      m_dev(deviceCaptions()),
      m_routeUp(QStringList(colRouteCount)),
      m_routeDown(routeDeviceCaptions()),
      m_nodeUp(QStringList(colNodeCount)),
      m_nodeDown(slotCaptions()),
      m_repeater({QString(), QStringLiteral("Номер"), QStringLiteral("Узел")}),
      m_addressMap(AddressCount * GroupCount, '\0')
{
    m_dev.SetCheckColumns({colDevCheck, colAttention});
    // ToggleAttention works on the focus and selection, not on a row passed to it. A click on a
    // row outside the selection therefore first makes that row the focus and the sole selection; a
    // click inside a selection applies to the whole of it.
    m_dev.SetEditableCheckColumn(colAttention, [this](TRow& row, int) {
        if (!m_selectedDevs.contains(&row)) {
            m_focusedDev = &row;
            m_selectedDevs = {&row};
        }
        ToggleAttention();
    });
    // Tests the same two cells as UpdateDeviceListHeader, so the coloured rows are the ones the
    // header counts.
    m_dev.SetBackground([](const TRow& row) {
        return row.Cell(colDevAddress).isEmpty() || row.Cell(colDevGroup).isEmpty() ? kNoAddressColour : QColor();
    });
    // The slot rows are created once, here. ShowNodeSlots writes into them by index and expects
    // them to exist.
    m_nodeDown.BeginRebuild();
    for (int slot = 1; slot <= TNode::SlotCount; ++slot)
        m_nodeDown.Append(nullptr, {QString::number(slot)});
    m_nodeDown.EndRebuild();
    UpdateDeviceListHeader();
}

// The two flags act independently. Hidden columns still carry data: _colDevunit_id is the key by
// which selections and ticks are read back.
QList<int> TRIMTopologyLists::HiddenDeviceColumns(bool extendedMode, bool mapActive)
{
    QList<int> hidden {colDevType, colDevPLM, _colDevunit_id, colDevName};
    if (!mapActive)
        hidden.append(colDevCheck);
    if (!extendedMode)
        hidden << colDevId << colAttention;
    return hidden;
}

void TRIMTopologyLists::Clear()
{
    m_focusedDev = nullptr;
    m_focusedRoute = nullptr;
    m_focusedNode = nullptr;
    m_selectedDevs.clear();
    m_dev.Clear();
    m_routeUp.Clear();
    m_routeDown.Clear();
    m_nodeUp.Clear();
    m_repeater.Clear();
    // The slot rows are blanked instead of removed, because ShowNodeSlots and GetSelectedSlotMask
    // dereference them without a null check.
    ShowNodeSlots(nullptr);
    m_nodeImages.clear();
    clearAddressMap();
}

// With keepSelection the device rows stay in place and only their routes and icons are refreshed,
// so ticks, device selection, address cells and the address map are left as they were. Without it
// the device list is rebuilt with all devices ticked and nothing focused.
void TRIMTopologyLists::RefreshLists(bool keepSelection)
{
    if (keepSelection)
        UpdateDeviceRoutes();
    else
        FillDeviceList(false);
    FillRouteTree(keepSelection);
    // Must come before FillRepeaterList, which takes its node pictures from m_nodeImages, and
    // before the FocusNodeRow call below, which searches the new node rows.
    FillNodeTree(keepSelection);
    FillRepeaterList();
    // FillRouteTree has already found the remembered level again, or left the focus null if that
    // level is gone. Without keepSelection the first top row takes the focus.
    TRow* route = keepSelection ? m_focusedRoute : m_routeUp.Top(0);
    m_focusedRoute = route;
    ShowRouteDevices(route);
    // The node named by the route wins over the node focus that FillNodeTree restored.
    // FocusNodeRow runs OnFocusChanged itself, so the handler can run twice in one refresh, the
    // first time before the header is updated.
    if (route != nullptr && !route->Cell(colRouteNode).isEmpty())
        FocusNodeRow(route->Cell(colRouteNode));
    if (MapContext && OnDrawRoutes)
        OnDrawRoutes();
    UpdateDeviceListHeader();
    if (OnFocusChanged)
        OnFocusChanged();
}

void TRIMTopologyLists::FillDeviceList(bool keepSelection)
{
    QString focusedUnit;
    QStringList ticked;
    // Focus and ticks are saved as unit ids before the rebuild, since the rows that hold them are
    // about to be replaced.
    if (keepSelection) {
        if (m_focusedDev)
            focusedUnit = m_focusedDev->Cell(_colDevunit_id);
        ticked = GetCheckedDevices();
    }
    m_focusedDev = nullptr;
    m_selectedDevs.clear();
    clearAddressMap();
    TRIMConfig& model = m_model();
    m_dev.BeginRebuild();
    for (TPlmNet* meter : model.PlmNets().Items()) {
        const QString& unit = meter->unit_id();
        QStringList cells(colDevCount);
        // A fill from scratch ticks each device. When the selection is kept, only units ticked
        // before are ticked again, so a newly added meter starts unticked.
        cells[colDevCheck] = !keepSelection || ticked.contains(unit) ? QStringLiteral("1") : QStringLiteral("0");
        cells[colDevCaption] = meter->Description();
        cells[colDevNum] = serialOf(unit);
        cells[colDevType] = kindOf(unit);
        cells[colDevRimType] = meter->RimType();
        cells[colDevGroup] = meter->l_group();
        cells[colDevAddress] = meter->l_address();
        cells[colDevPLM] = meter->address_485();
        cells[_colDevunit_id] = unit;
        cells[colDevCheckConnection] = CheckStateText(meter->CheckState());
        cells[colDevId] = meter->DeviceId();
        cells[colAttention] = meter->Attention() ? QStringLiteral("1") : QStringLiteral("0");
        TRow* row = m_dev.Append(nullptr, cells, imgRIMMeter);
        // Needs the unit id cell set above; it fills the route cell and may change the meter icon
        // to the repeater one.
        fillRoutesOf(*row);
        row->Preview = meter->stats();
        markAddress(meter->l_address(), meter->l_group());
        if (keepSelection && unit == focusedUnit)
            m_focusedDev = row;
    }
    // Sorting has to wait until fillRoutesOf has settled the icons. m_focusedDev already points to
    // a row here, so the sort must move rows without recreating them.
    m_dev.SortByImage(colDevImage);
    m_dev.EndRebuild();
    // A selection of several rows shrinks to the focused one.
    if (m_focusedDev)
        m_selectedDevs = {m_focusedDev};
}

// Lists the memberships of the unit as "3(1), 4(2)", route before level. The icon becomes a
// repeater as soon as the node of one of those levels holds the unit in a slot; a level without a
// route record or node has no say.
void TRIMTopologyLists::fillRoutesOf(TRow& row)
{
    TRIMConfig& model = m_model();
    const QString unit = row.Cell(_colDevunit_id);
    QStringList routes;
    int image = imgRIMMeter;
    for (TListRoute* member : model.ListRoutes().CollectByUnit(unit)) {
        routes.append(QStringLiteral("%1(%2)").arg(member->route(), member->ind_relaying()));
        const TRoute* level = model.Routes().FindLevel(member->route(), member->ind_relaying());
        const TNode* node = level ? model.Nodes().FindById(level->node_id()) : nullptr;
        if (node && node->HasRepeater(unit))
            image = imgRIMRepeater;
    }
    m_dev.SetCell(row, colDevRoute, routes.join(QStringLiteral(", ")));
    m_dev.SetImage(row, colDevImage, image);
}

void TRIMTopologyLists::UpdateDeviceRoutes()
{
    TRIMConfig& model = m_model();
    for (TRow* row : m_dev.AllRows()) {
        fillRoutesOf(*row);
        // Replaces the icon fillRoutesOf has just set with a wider test: a unit found as a
        // repeater in any node counts, even if none of its own routes passes through that node.
        const bool repeater = model.Nodes().FindByRepeater(row->Cell(_colDevunit_id)) != nullptr;
        m_dev.SetImage(*row, colDevImage, repeater ? imgRIMRepeater : imgRIMMeter);
    }
    m_dev.SortByImage(colDevImage);
}

void TRIMTopologyLists::FillRouteTree(bool keepSelection)
{
    // The focus is remembered as a level key, because the row itself does not outlive the rebuild.
    QString focusedKey;
    if (keepSelection && m_focusedRoute)
        focusedKey = levelKey(m_focusedRoute->Cell(colRouteId), m_focusedRoute->Cell(colRouteLevel));
    m_focusedRoute = nullptr;
    TRIMConfig& model = m_model();
    QSet<QString> shown;
    m_routeUp.BeginRebuild();
    TRow* previousRow = nullptr;
    const TRoute* previous = nullptr;
    const int count = model.Routes().GetCount();
    for (int i = 0; i < count; ++i) {
        const TRoute* route = model.Routes().GetItemInOrder(i);
        const QString& id = route->route_id();
        const QString& level = route->index_r();
        // Levels of one route nest one inside the other: 5(0), 5(1), 5(2) become a top row, its
        // child and its grandchild. This relies on GetItemInOrder giving the levels of a route one
        // after another. Level "0", or a change of route, starts a new top row.
        const bool chained = level != QLatin1String("0") && previous && previousRow && previous->route_id() == id;
        // The icon shows the mask of the level above, as that is the step by which this one is
        // reached.
        int image = chained ? RIMNodeMaskImage(static_cast<int>(RIMTextToNumber(previous->mask(), 0))) : imgRIMRoute;
        const TNode* node = model.Nodes().FindById(route->node_id());
        bool leadsOn = false;
        // A level leads on if at least one of its members is a repeater of its node. Otherwise,
        // and so also when it has no node, the icon chosen above is overridden.
        for (const TListRoute* member : model.ListRoutes().CollectByLevel(id, level))
            leadsOn = leadsOn || (node && node->HasRepeater(member->unit_id()));
        if (!leadsOn)
            image = imgRIMLevelNoRepeater;
        TRow* row = m_routeUp.Append(chained ? previousRow : nullptr,
                                     {routeCaption(id, level, route->node_id()), id, level, route->node_id()}, image);
        shown.insert(levelKey(id, level));
        previousRow = row;
        previous = route;
        const TRoute* next = i + 1 < count ? model.Routes().GetItemInOrder(i + 1) : nullptr;
        const qint64 number = route->GetLevel();
        // True on the last record of a route. If that is level 2, members stored under level 3 get
        // a child row without a node; a negative level number is skipped, as there is nothing to
        // count on from.
        if ((next == nullptr || next->route_id() != id) && number >= 0) {
            // The last level of a route reaches meters through its node: they
            // have a level of their own without a node.
            const QString last = QString::number(number + 1);
            if (!model.ListRoutes().CollectByLevel(id, last).isEmpty() && !shown.contains(levelKey(id, last))) {
                m_routeUp.Append(row, {routeCaption(id, last), id, last, QString()}, imgRIMLevelNoNode);
                shown.insert(levelKey(id, last));
            }
        }
    }
    // Memberships in levels that no route row names.
    TRow* last = nullptr;
    QString lastRoute;
    const int members = model.ListRoutes().GetCount();
    for (int i = 0; i < members; ++i) {
        const TListRoute* member = model.ListRoutes().GetItemInOrder(i);
        const QString key = levelKey(member->route(), member->ind_relaying());
        // Many members share one level, so the key set lets only the first of them add a row.
        if (shown.contains(key))
            continue;
        shown.insert(key);
        const int image = member->ind_relaying() == QLatin1String("0") ? imgRIMRoute : imgRIMLevelNoNode;
        // Successive leftover levels of one route are chained too: members in 7(1) and 7(2) with
        // no route records give 7(2) under 7(1).
        TRow* parent = last && lastRoute == member->route() ? last : nullptr;
        last = m_routeUp.Append(parent,
                                {routeCaption(member->route(), member->ind_relaying()), member->route(),
                                 member->ind_relaying(), QString()},
                                image);
        lastRoute = member->route();
    }
    m_routeUp.EndRebuild();
    // If no row has the remembered key, the focus stays null.
    if (!focusedKey.isEmpty()) {
        for (TRow* row : m_routeUp.AllRows()) {
            if (levelKey(row->Cell(colRouteId), row->Cell(colRouteLevel)) == focusedKey) {
                m_focusedRoute = row;
                break;
            }
        }
    }
}

void TRIMTopologyLists::FillNodeTree(bool keepSelection)
{
    // Read before the focus is dropped; afterwards there is no row left to take the id from.
    const QString remembered = keepSelection && m_focusedNode ? m_focusedNode->Cell(colNodeId) : QString();
    m_focusedNode = nullptr;
    ShowNodeSlots(nullptr);
    m_nodeImages.clear();
    TRIMConfig& model = m_model();
    const QList<TNode*> nodes = model.Nodes().Items();
    QSet<QString> added;
    struct TPending
    {
        // Mask holds the slots of the parent that lead to this node, one bit per slot, and is 0
        // for a root.
        TNode* Node;
        TRow* Parent;
        int Mask;
    };
    // Depth first on a stack of its own: a long chain of nodes needs no deep
    // recursion, and a node reached again (a loop, a second parent) is passed.
    const auto addTree = [&](TNode* root) {
        std::vector<TPending> stack {{root, nullptr, 0}};
        while (!stack.empty()) {
            const TPending pending = stack.back();
            stack.pop_back();
            const QString& id = pending.Node->node_id();
            // Tested when a node is taken off the stack as well as when its children are gathered,
            // because two parents can push the same node before it is shown. The first one taken
            // gets the row.
            if (added.contains(id))
                continue;
            added.insert(id);
            QStringList cells {QStringLiteral("Узел ") + id, id};
            // The slots go in index order right after the id, which is where ShowNodeSlots reads
            // them, from colNodeSlot1 on.
            for (int slot = 0; slot < TNode::SlotCount; ++slot)
                cells.append(pending.Node->GetRepeater(slot));
            // Two different masks are in play: the row's icon shows the parent's slots that lead
            // here, while m_nodeImages keeps the node's own used slots for the repeater list.
            TRow* row = m_nodeUp.Append(pending.Parent, cells, RIMNodeMaskImage(pending.Mask));
            m_nodeImages.insert(id, RIMNodeMaskImage(pending.Node->UsedMask()));
            QList<std::pair<TNode*, int>> children;
            for (int slot = 0; slot < TNode::SlotCount; ++slot) {
                TNode* child = pending.Node->ChildNode(slot);
                if (child == nullptr || added.contains(child->node_id()))
                    continue;
                // A child reached from several slots gets one entry with the bits joined: the
                // first and third slots give 1 | 4 = 5.
                auto found = std::find_if(children.begin(), children.end(),
                                          [child](const auto& entry) { return entry.first == child; });
                if (found == children.end())
                    children.append({child, 1 << slot});
                else
                    found->second |= 1 << slot;
            }
            // Pushed in reverse so that the child of the lowest slot comes off the stack first and
            // the siblings appear in slot order.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back({it->first, row, it->second});
        }
    };
    m_nodeUp.BeginRebuild();
    // Roots come first: nodes that no repeater record leads to. The second pass over the same list
    // then adds only what is still missing, since addTree passes over nodes already shown.
    for (TNode* node : nodes) {
        if (model.Repitors().CollectByNode(node->node_id()).isEmpty())
            addTree(node);
    }
    // Nodes that only repeaters in a loop lead to: shown after the roots.
    for (TNode* node : nodes)
        addTree(node);
    m_nodeUp.EndRebuild();
    // The first root takes the focus unless the remembered node is still in the tree.
    TRow* focus = m_nodeUp.Top(0);
    if (!remembered.isEmpty()) {
        for (TRow* row : m_nodeUp.AllRows()) {
            if (row->Cell(colNodeId) == remembered) {
                focus = row;
                break;
            }
        }
    }
    m_focusedNode = focus;
    ShowNodeSlots(focus);
}

// One row per occupied slot, so a unit that sits in two nodes is listed twice.
void TRIMTopologyLists::FillRepeaterList()
{
    TRIMConfig& model = m_model();
    m_repeater.BeginRebuild();
    for (const TNode* node : model.Nodes().Items()) {
        for (int slot = 0; slot < TNode::SlotCount; ++slot) {
            const QString unit = node->GetRepeater(slot);
            if (freeSlot(unit))
                continue;
            // The lookup takes the full unit id, though the row shows only the serial. Without a
            // repeater record the node cell stays empty.
            const TRepitor* repeater = model.Repitors().FindById(unit);
            const QString leadsTo = repeater ? repeater->node_id() : QString();
            TRow* row = m_repeater.Append(nullptr, {QString(), serialOf(unit), leadsTo}, imgRIMRepeater);
            // The icon is that of the node the repeater leads to, not the node it sits in; -1 is
            // used when that node has no picture.
            row->Images[colRepeaterNode] = m_nodeImages.value(leadsTo, -1);
        }
    }
    m_repeater.EndRebuild();
}

// A null row blanks the slots. Cells start out empty and are all written back, so nothing of the
// node shown before remains in a slot that is now free.
void TRIMTopologyLists::ShowNodeSlots(const TRow* nodeRow)
{
    TRIMConfig* model = nodeRow ? &m_model() : nullptr;
    for (int slot = 0; slot < TNode::SlotCount; ++slot) {
        TRow* row = m_nodeDown.Top(slot);
        const QString unit = nodeRow ? nodeRow->Cell(colNodeSlot1 + slot) : QString();
        QStringList cells(colSlotCount);
        if (model && !freeSlot(unit)) {
            cells[colSlotNum] = serialOf(unit);
            cells[colSlotUnitId] = unit;
            // A unit without a meter record still shows its serial, with address and group left
            // empty.
            if (const TPlmNet* meter = model->PlmNets().FindBySerial(unit)) {
                cells[colSlotAddress] = meter->l_address();
                cells[colSlotGroup] = meter->l_group();
            }
            if (const TRepitor* repeater = model->Repitors().FindById(unit))
                cells[colSlotNode] = repeater->node_id();
        }
        // Starts after colSlotName, which keeps the slot number written once by the constructor.
        for (int column = colSlotNum; column < colSlotCount; ++column)
            m_nodeDown.SetCell(*row, column, cells[column]);
    }
}

void TRIMTopologyLists::ShowRouteDevices(const TRow* routeRow)
{
    // These pointers refer to rows of the list about to be rebuilt, so they are dropped first.
    m_selectedRouteDevs.clear();
    m_routeDown.BeginRebuild();
    if (routeRow != nullptr) {
        TRIMConfig& model = m_model();
        // Needed only for the icons: a member is drawn as a repeater if this level's node holds
        // it.
        const TNode* node = model.Nodes().FindById(routeRow->Cell(colRouteNode));
        const QString route = routeRow->Cell(colRouteId);
        for (const TListRoute* member : model.ListRoutes().CollectByLevel(route, routeRow->Cell(colRouteLevel))) {
            const QString& unit = member->unit_id();
            QStringList cells(colRouteDevCount);
            cells[colRouteDevNum] = serialOf(unit);
            cells[colRouteDevUnitId] = unit;
            if (const TPlmNet* meter = model.PlmNets().FindBySerial(unit)) {
                cells[colRouteDevCaption] = meter->Description();
                cells[colRouteDevRimType] = meter->RimType();
                cells[colRouteDevGroup] = meter->l_group();
                cells[colRouteDevAddress] = meter->l_address();
                cells[colRouteDevPLM] = meter->address_485();
            }
            m_routeDown.Append(nullptr, cells, node && node->HasRepeater(unit) ? imgRIMRepeater : imgRIMMeter);
        }
    }
    m_routeDown.EndRebuild();
}

// Route and level are compared as numbers, not as text. A route below 1, a level below 0 or a text
// that does not parse finds nothing. The search ends with the first top row of the route.
TRow* TRIMTopologyLists::FindRouteRow(const QString& route, const QString& level) const
{
    const std::optional<qint64> routeNumber = RIMParseNumber(route);
    const std::optional<qint64> levelNumber = RIMParseNumber(level);
    if (!routeNumber || *routeNumber <= 0 || !levelNumber || *levelNumber < 0)
        return nullptr;
    for (int i = 0; i < m_routeUp.TopCount(); ++i) {
        TRow* row = m_routeUp.Top(i);
        if (RIMParseNumber(row->Cell(colRouteId)) != routeNumber)
            continue;
        // Following first children is enough, because FillRouteTree builds each route as a chain
        // with one child per row.
        for (; row != nullptr; row = row->Children.empty() ? nullptr : row->Children.front().get()) {
            if (RIMParseNumber(row->Cell(colRouteLevel)) == levelNumber)
                return row;
        }
        return nullptr;
    }
    return nullptr;
}

// A level that is not in the tree leaves the present focus alone.
void TRIMTopologyLists::FocusRouteRow(const QString& route, const QString& level)
{
    TRow* row = FindRouteRow(route, level);
    if (row == nullptr)
        return;
    SetFocusedRoute(row);
}

// An unknown id changes neither the focus nor the slots, and OnFocusChanged does not run.
void TRIMTopologyLists::FocusNodeRow(const QString& nodeId)
{
    // Every row is searched, not only the chains of first children: a node
    // reached as a second child is still found.
    for (TRow* row : m_nodeUp.AllRows()) {
        if (row->Cell(colNodeId) == nodeId) {
            m_focusedNode = row;
            ShowNodeSlots(row);
            if (OnFocusChanged)
                OnFocusChanged();
            return;
        }
    }
}

// A null row empties the route's device list but leaves the node focus as it is. When the row
// names a node that is found, OnFocusChanged runs twice, once from FocusNodeRow and once here.
void TRIMTopologyLists::SetFocusedRoute(TRow* row)
{
    m_focusedRoute = row;
    ShowRouteDevices(row);
    if (row != nullptr && !row->Cell(colRouteNode).isEmpty())
        FocusNodeRow(row->Cell(colRouteNode));
    if (OnFocusChanged)
        OnFocusChanged();
}

// Unlike SetFocusedRoute, this does not run OnFocusChanged.
void TRIMTopologyLists::SetFocusedNode(TRow* row)
{
    m_focusedNode = row;
    ShowNodeSlots(row);
}

// Compares the part of the unit id before the dash; if two devices share it, the first in the
// present sort order is returned.
TRow* TRIMTopologyLists::FindDeviceRowBySerial(const QString& serial) const
{
    for (int i = 0; i < m_dev.TopCount(); ++i) {
        if (m_dev.Top(i)->Cell(colDevNum) == serial)
            return m_dev.Top(i);
    }
    return nullptr;
}

QStringList TRIMTopologyLists::GetSelectedRouteDevices() const
{
    QStringList units;
    for (const TRow* row : m_selectedRouteDevs)
        units.append(row->Cell(colRouteDevUnitId));
    return units;
}

// Slots are matched by row pointer. With slots 1 and 3 selected and both filled the result is 1 |
// 4 = 5; if slot 3 is free, it is 1.
int TRIMTopologyLists::GetSelectedSlotMask() const
{
    int mask = 0;
    for (int slot = 0; slot < TNode::SlotCount; ++slot) {
        TRow* row = m_nodeDown.Top(slot);
        if (m_selectedSlots.contains(row) && !freeSlot(row->Cell(colSlotUnitId)))
            mask |= 1 << slot;
    }
    return mask;
}

// The selection counts only from two rows up. With fewer, the focused row is returned even if the
// selection names another one, and with no focus the list is empty.
QList<TRow*> TRIMTopologyLists::GetSelectedDeviceRows() const
{
    if (m_selectedDevs.size() > 1)
        return m_selectedDevs;
    if (m_focusedDev)
        return {m_focusedDev};
    return {};
}

QStringList TRIMTopologyLists::GetSelectedDevices() const
{
    QStringList units;
    for (const TRow* row : GetSelectedDeviceRows())
        units.append(row->Cell(_colDevunit_id));
    return units;
}

void TRIMTopologyLists::ToggleChecked(TRow* row)
{
    if (row == nullptr)
        return;
    // The new state is the opposite of the given row's and goes to all the rows, so a mixed
    // selection ends up alike. A row outside the selection joins only this local copy.
    const QString state = row->Cell(colDevCheck) == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
    QList<TRow*> rows = m_selectedDevs;
    if (!rows.contains(row))
        rows.append(row);
    for (TRow* each : rows)
        m_dev.SetCell(*each, colDevCheck, state);
}

QStringList TRIMTopologyLists::GetCheckedDevices() const
{
    QStringList units;
    for (int i = 0; i < m_dev.TopCount(); ++i) {
        if (m_dev.Top(i)->Cell(colDevCheck) == QLatin1String("1"))
            units.append(m_dev.Top(i)->Cell(_colDevunit_id));
    }
    return units;
}

void TRIMTopologyLists::ToggleAttention()
{
    if (m_focusedDev == nullptr)
        return;
    // The focused row sets the direction for all: if it is unmarked, the selected rows are marked,
    // including those marked already.
    const bool attention = m_focusedDev->Cell(colAttention) != QLatin1String("1");
    const QList<TRow*> rows = m_selectedDevs.size() > 1 ? m_selectedDevs : QList<TRow*> {m_focusedDev};
    TRIMConfig& model = m_model();
    for (TRow* row : rows) {
        TPlmNet* meter = model.PlmNets().FindBySerial(row->Cell(_colDevunit_id));
        // A row whose meter is not in the configuration keeps its cell, so list and meter do not
        // drift apart.
        if (meter == nullptr)
            continue;
        meter->SetAttention(attention);
        m_dev.SetCell(*row, colAttention, attention ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // Runs once after the whole batch, not per row.
    if (OnAttentionChanged)
        OnAttentionChanged();
}

// A device with either value missing counts once: of 10 devices, one without a group and one
// without both give "2 из 10". The text is stored, so it must be refreshed after the rows change.
void TRIMTopologyLists::UpdateDeviceListHeader()
{
    int unset = 0;
    for (int i = 0; i < m_dev.TopCount(); ++i) {
        const TRow* row = m_dev.Top(i);
        if (row->Cell(colDevAddress).isEmpty() || row->Cell(colDevGroup).isEmpty())
            ++unset;
    }
    m_header = QStringLiteral("Список устройств. Не заданы группа/адрес: %1 из %2").arg(unset).arg(m_dev.TopCount());
}

// Addresses start at 1 and groups at 0, so address 2, group 5 is byte (2 - 1) * 257 + 5 = 262, and
// the last pair, 256 and 256, is byte 65791. Outside these ranges the answer is false, without
// touching the map.
bool TRIMTopologyLists::AddressUsed(int address, int group) const
{
    if (address < 1 || address > AddressCount || group < 0 || group >= GroupCount)
        return false;
    return m_addressMap.at((address - 1) * GroupCount + group) != '\0';
}

// Uses the same index as AddressUsed; the two must change together. Values that are empty, not
// numeric or out of range leave no mark. Meters sharing a pair share one byte, so a mark can't be
// taken back for a single meter; FillDeviceList clears the map and marks afresh.
void TRIMTopologyLists::markAddress(const QString& address, const QString& group)
{
    const std::optional<qint64> a = RIMParseNumber(address);
    const std::optional<qint64> g = RIMParseNumber(group);
    if (!a || !g || *a < 1 || *a > AddressCount || *g < 0 || *g >= GroupCount)
        return;
    m_addressMap[static_cast<int>((*a - 1) * GroupCount + *g)] = 1;
}
