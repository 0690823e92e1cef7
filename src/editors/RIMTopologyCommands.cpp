/*
 * Runs the edits of routes and relay nodes. A command's arguments come from the focused and
 * selected list rows through ListsArguments, or ready made from the caller of Run, which hands
 * them to one handler per command. The handler refuses incomplete arguments and then puts the
 * request to the model. With checkOnly set it answers whether the command would work and leaves
 * the lists alone; after a real change it refills them and, for some commands, moves the focus to
 * the row concerned.
 */
#include "RIMTopologyCommands.h"

#include "V730RIMTopology.h"

namespace {

using TRow = TRIMListModel::TRow;

// Tests that both texts are present, not that such a route or level exists.
bool routeAndLevel(const TRIMCommandArgs& args)
{
    return !args.Route.isEmpty() && !args.Level.isEmpty();
}

// An empty id and the free slot mark both mean that there is no repeater to remove.
bool filledSlot(const QString& unitId)
{
    return !unitId.isEmpty() && unitId != TNode::FreeSlot();
}

} // namespace

// The model comes from a source that is called anew for each command, so no model is held between
// commands. The lists are held by reference and must outlive this object.
TRIMTopologyCommands::TRIMTopologyCommands(TRIMTopologyLists::TModelSource model, TRIMTopologyLists& lists)
    : m_model(std::move(model)), m_lists(lists)
{
}

QString TRIMTopologyCommands::Caption(TRIMCommand command)
{
    // Without a default branch, a compiler that warns about unhandled enum values points here when
    // a command is added. ListsArguments and Run are built the same way and need the new case too.
    switch (command) {
    case TRIMCommand::NewRoute:
        return QStringLiteral("Создать маршрут");
    case TRIMCommand::AddToRoute:
        return QStringLiteral("Добавить в маршрут");
    case TRIMCommand::ContinueRoute:
        return QStringLiteral("Продолжить маршрут");
    case TRIMCommand::NewNode:
        return QStringLiteral("Создать узел ретрансляции");
    case TRIMCommand::AddToNode:
        return QStringLiteral("Добавить ретранслятор в узел");
    case TRIMCommand::AddNodeToRoute:
        return QStringLiteral("Добавить узел к маршруту");
    case TRIMCommand::DeleteNode:
        return QStringLiteral("Удалить узел ретрансляции");
    case TRIMCommand::DeleteRptFromNode:
        return QStringLiteral("Удалить ретранслятор из узла");
    case TRIMCommand::DeleteFromRoute:
        return QStringLiteral("Удалить из маршрута");
    case TRIMCommand::DeleteRoute:
        return QStringLiteral("Удалить маршрут");
    }
    return {};
}

// Takes route and level from the focused route row, then whatever else the command needs. A
// missing focus is no error here: the field stays empty, and the handlers that need it refuse.
TRIMCommandArgs TRIMTopologyCommands::ListsArguments(TRIMCommand command) const
{
    TRIMCommandArgs args;
    const TRow* route = m_lists.FocusedRoute();
    const TRow* node = m_lists.FocusedNode();
    if (route) {
        args.Route = route->Cell(colRouteId);
        args.Level = route->Cell(colRouteLevel);
    }
    switch (command) {
    case TRIMCommand::NewRoute:
    case TRIMCommand::AddToRoute:
    case TRIMCommand::ContinueRoute:
        // These three take meters from the device list, while the node commands below take them
        // from the route's rows or from a slot.
        args.Devices = m_lists.GetSelectedDevices();
        break;
    case TRIMCommand::NewNode:
        args.Devices = m_lists.GetSelectedRouteDevices();
        args.SlotMask = m_lists.GetSelectedSlotMask();
        // The focused node becomes the previous node of the new one, and may be missing.
        args.Node = node ? node->Cell(colNodeId) : QString();
        break;
    case TRIMCommand::AddToNode:
        args.Devices = m_lists.GetSelectedRouteDevices();
        // Here the node is read from the focused route row, not from the node list.
        args.Node = route ? route->Cell(colRouteNode) : QString();
        break;
    case TRIMCommand::AddNodeToRoute:
    case TRIMCommand::DeleteNode:
        args.Node = node ? node->Cell(colNodeId) : QString();
        break;
    case TRIMCommand::DeleteRptFromNode:
        args.Node = node ? node->Cell(colNodeId) : QString();
        // One unit at most. Without a focused slot Devices stays empty, and the id of a free slot
        // is turned down later by filledSlot.
        if (const TRow* slot = m_lists.FocusedSlot())
            args.Devices = QStringList {slot->Cell(colSlotUnitId)};
        break;
    case TRIMCommand::DeleteFromRoute:
        args.Devices = m_lists.GetSelectedRouteDevices();
        break;
    case TRIMCommand::DeleteRoute:
        break;
    }
    return args;
}

// Goes through the same arguments and the same handler as RunFromLists, so a condition added to a
// handler counts for both.
bool TRIMTopologyCommands::CanRunFromLists(TRIMCommand command)
{
    return Run(command, ListsArguments(command), true);
}

bool TRIMTopologyCommands::RunFromLists(TRIMCommand command)
{
    return Run(command, ListsArguments(command), false);
}

bool TRIMTopologyCommands::Run(TRIMCommand command, const TRIMCommandArgs& args, bool checkOnly)
{
    switch (command) {
    case TRIMCommand::NewRoute:
        return newRoute(args, checkOnly);
    case TRIMCommand::AddToRoute:
        return addToRoute(args, checkOnly);
    case TRIMCommand::ContinueRoute:
        return continueRoute(args, checkOnly);
    case TRIMCommand::NewNode:
        return newNode(args, checkOnly);
    case TRIMCommand::AddToNode:
        return addToNode(args, checkOnly);
    case TRIMCommand::AddNodeToRoute:
        return addNodeToRoute(args, checkOnly);
    case TRIMCommand::DeleteNode:
        return deleteNode(args, checkOnly);
    case TRIMCommand::DeleteRptFromNode:
        return deleteRptFromNode(args, checkOnly);
    case TRIMCommand::DeleteFromRoute:
        return deleteFromRoute(args, checkOnly);
    case TRIMCommand::DeleteRoute:
        return deleteRoute(args, checkOnly);
    }
    return false;
}

bool TRIMTopologyCommands::newRoute(const TRIMCommandArgs& args, bool checkOnly)
{
    if (args.Devices.isEmpty())
        return false;
    QString route;
    const bool done = m_model().NewRoute(args.Devices, route, checkOnly);
    if (checkOnly)
        return done;
    // Refreshed also after a refusal, and the newest route row is focused.
    refresh();
    // Read after refresh(), so the row pointers belong to the refilled list.
    const std::vector<TRow*> rows = m_lists.RouteUp().AllRows();
    if (!rows.empty())
        m_lists.SetFocusedRoute(rows.back());
    return done;
}

bool TRIMTopologyCommands::addToRoute(const TRIMCommandArgs& args, bool checkOnly)
{
    if (!routeAndLevel(args) || args.Devices.isEmpty())
        return false;
    const bool done = m_model().AddToRoute(args.Route, args.Level, checkOnly, args.Devices);
    // Unlike in newRoute, a refusal leaves the lists and the focus as they were.
    if (done && !checkOnly)
        refresh();
    return done;
}

bool TRIMTopologyCommands::continueRoute(const TRIMCommandArgs& args, bool checkOnly)
{
    if (!routeAndLevel(args) || args.Devices.isEmpty())
        return false;
    const bool done = m_model().ContinueRoute(args.Route, args.Level, checkOnly, args.Devices);
    if (done && !checkOnly) {
        refresh();
        // Continuing goes one level further, so a run from level "2" focuses the row of level "3".
        m_lists.FocusRouteRow(args.Route, QString::number(args.Level.toInt() + 1));
    }
    return done;
}

bool TRIMTopologyCommands::newNode(const TRIMCommandArgs& args, bool checkOnly)
{
    if (!routeAndLevel(args) || args.Devices.isEmpty())
        return false;
    TRIMConfig& model = m_model();
    // An empty or unknown id gives null, and the model is then asked without a previous node.
    // addNodeToRoute, in contrast, refuses an unknown node.
    TNode* previous = args.Node.isEmpty() ? nullptr : model.Nodes().FindById(args.Node);
    const bool done = model.NewNode(args.Devices, args.Route, checkOnly, args.SlotMask, previous, args.Level);
    if (done && !checkOnly)
        refresh();
    return done;
}

bool TRIMTopologyCommands::addToNode(const TRIMCommandArgs& args, bool checkOnly)
{
    // The level is not tested, since AddRepeaters works from node and route alone.
    if (args.Node.isEmpty() || args.Route.isEmpty() || args.Devices.isEmpty())
        return false;
    const bool done = m_model().AddRepeaters(args.Node, args.Route, checkOnly, args.Devices);
    if (done && !checkOnly) {
        refresh();
        m_lists.FocusNodeRow(args.Node);
    }
    return done;
}

bool TRIMTopologyCommands::addNodeToRoute(const TRIMCommandArgs& args, bool checkOnly)
{
    if (!routeAndLevel(args) || args.Node.isEmpty())
        return false;
    TRIMConfig& model = m_model();
    TNode* node = model.Nodes().FindById(args.Node);
    if (node == nullptr)
        return false;
    const bool done = model.AddNodeToRoute(node, args.Route, checkOnly, args.Level);
    if (done && !checkOnly) {
        // Refills the route tree alone instead of calling refresh(), then focuses the row the node
        // was added to.
        m_lists.FillRouteTree(false);
        m_lists.FocusRouteRow(args.Route, args.Level);
    }
    return done;
}

bool TRIMTopologyCommands::deleteNode(const TRIMCommandArgs& args, bool checkOnly)
{
    TRIMConfig& model = m_model();
    const TNode* node = args.Node.isEmpty() ? nullptr : model.Nodes().FindById(args.Node);
    // The model does not check this one: a node that leads to two or more
    // further nodes would leave them without their way back.
    if (node == nullptr || node->ChildCount() >= 2)
        return false;
    // DeleteNode takes no checkOnly flag, so a check has to end here, and any new condition
    // belongs above this line.
    if (checkOnly)
        return true;
    // The node pointer may be dangling after this call, so nothing below uses it.
    model.DeleteNode(args.Node);
    refresh();
    // Null when the last node is gone; the focus is then left alone.
    if (const TRow* first = m_lists.NodeUp().Top(0))
        m_lists.FocusNodeRow(first->Cell(colNodeId));
    return true;
}

bool TRIMTopologyCommands::deleteRptFromNode(const TRIMCommandArgs& args, bool checkOnly)
{
    if (args.Node.isEmpty() || args.Devices.isEmpty())
        return false;
    TRIMConfig& model = m_model();
    // Stops at the first refusal, but the lists follow every removal made.
    bool removed = false;
    bool done = true;
    for (const QString& unit : args.Devices) {
        // The slot is tested first, so the model is not asked about an empty one. With units A,
        // free slot, B, unit A is removed, B stays, and the result is false.
        if (!filledSlot(unit) || !model.DeleteRepeater(args.Node, unit, checkOnly)) {
            done = false;
            break;
        }
        removed = true;
    }
    // A check sets removed as well, so checkOnly has to be tested too before refilling.
    if (removed && !checkOnly)
        refresh();
    return done;
}

bool TRIMTopologyCommands::deleteFromRoute(const TRIMCommandArgs& args, bool checkOnly)
{
    if (!routeAndLevel(args) || args.Devices.isEmpty())
        return false;
    TRIMConfig& model = m_model();
    bool removed = false;
    bool done = true;
    for (const QString& unit : args.Devices) {
        // The model takes one unit per call. If it refuses the second of three, the first stays
        // removed, the third is not tried, and the result is false although the lists are
        // refreshed.
        if (!model.DeleteFromRoute(args.Route, args.Level, checkOnly, unit)) {
            done = false;
            break;
        }
        removed = true;
    }
    if (removed && !checkOnly)
        refresh();
    return done;
}

bool TRIMTopologyCommands::deleteRoute(const TRIMCommandArgs& args, bool checkOnly)
{
    if (!routeAndLevel(args))
        return false;
    const bool done = m_model().DeleteRoute(args.Route, args.Level, checkOnly);
    if (done && !checkOnly)
        refresh();
    return done;
}

// Has no check stage and reports no result. It walks unit ids, not rows, and refills the lists
// after the last removal.
void TRIMTopologyCommands::RemoveSelectedDevices()
{
    TRIMConfig& model = m_model();
    for (const QString& unit : m_lists.GetSelectedDevices())
        model.DeleteDevice(unit);
    // A route update alone would keep the rows of the removed meters.
    m_lists.FillDeviceList(true);
    refresh();
}
