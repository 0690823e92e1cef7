// The route, node and repeater commands on the lists' selection: which are
// enabled, that each check answers what its change does, and how the lists
// follow.

#include "RIMTopologyCommands.h"

#include "QtTestPrinters.h"
#include "V730RIMTopology.h"

#include <gtest/gtest.h>

namespace {

using TRow = TRIMListModel::TRow;

QStringList Column(const TRIMListModel& model, int column)
{
    QStringList cells;
    for (const TRow* row : model.AllRows())
        cells.append(row->Cell(column));
    return cells;
}

class RIMTopologyCommandsTest : public ::testing::Test
{
protected:
    // Meters 1001-12 to 1008-12 in group 1 at addresses 1 to 8.
    RIMTopologyCommandsTest()
    {
        QString text = QStringLiteral("<configurator_state>");
        for (int i = 1; i <= 8; ++i)
            text += QStringLiteral("<plm_net unit_id=\"100%1-12\" l_group=\"1\" l_address=\"%1\" address_485=\"%1\" "
                                   "phase=\"A\"/>")
                        .arg(i);
        EXPECT_TRUE(model.LoadFromXML(text + "</configurator_state>"));
        lists.RefreshLists(false);
    }

    void SelectDevices(const QStringList& serials)
    {
        QList<TRow*> rows;
        for (const QString& serial : serials)
            rows.append(lists.FindDeviceRowBySerial(serial));
        lists.SetSelectedDevices(rows);
        lists.SetFocusedDevice(rows.value(0));
    }
    void SelectRouteDevices(const QStringList& serials)
    {
        QList<TRow*> rows;
        for (TRow* row : lists.RouteDown().AllRows()) {
            if (serials.contains(row->Cell(colRouteDevNum)))
                rows.append(row);
        }
        lists.SetSelectedRouteDevices(rows);
    }
    // The check, then the change: both must answer alike.
    bool CheckThenApply(TRIMCommand command)
    {
        const QString before = model.SaveToXML();
        const bool allowed = commands.CanRunFromLists(command);
        EXPECT_EQ(model.SaveToXML(), before) << "the check changed the model";
        const bool done = commands.RunFromLists(command);
        EXPECT_EQ(done, allowed) << TRIMTopologyCommands::Caption(command).toStdString();
        return done;
    }
    QList<TRIMCommand> Enabled()
    {
        QList<TRIMCommand> enabled;
        for (int i = 0; i <= static_cast<int>(TRIMCommand::DeleteRoute); ++i) {
            if (commands.CanRunFromLists(static_cast<TRIMCommand>(i)))
                enabled.append(static_cast<TRIMCommand>(i));
        }
        return enabled;
    }
    QString FocusedRoute() const { return lists.FocusedRoute() ? lists.FocusedRoute()->Cell(colRouteCaption) : QString(); }

    TRIMConfig model;
    TRIMTopologyLists lists {[this]() -> TRIMConfig& { return model; }};
    TRIMTopologyCommands commands {[this]() -> TRIMConfig& { return model; }, lists};
};

} // namespace

TEST_F(RIMTopologyCommandsTest, ARouteIsBuiltAndTakenApartThroughTheLists)
{
    // Nothing selected: nothing to do.
    EXPECT_EQ(Enabled(), QList<TRIMCommand>{});
    // Meters but no route row: only a new route.
    SelectDevices({"1001", "1002"});
    EXPECT_EQ(Enabled(), QList<TRIMCommand>{TRIMCommand::NewRoute});
    ASSERT_TRUE(CheckThenApply(TRIMCommand::NewRoute));
    EXPECT_EQ(FocusedRoute(), "Маршрут 1(0)");
    EXPECT_EQ(Column(lists.RouteDown(), colRouteDevNum), (QStringList{"1001", "1002"}));

    // A route row without a node row: the node cannot join the route.
    EXPECT_FALSE(commands.CanRunFromLists(TRIMCommand::AddNodeToRoute));
    EXPECT_TRUE(commands.CanRunFromLists(TRIMCommand::DeleteRoute));
    // A new node needs route devices.
    EXPECT_FALSE(commands.CanRunFromLists(TRIMCommand::NewNode));
    SelectRouteDevices({"1001"});
    ASSERT_TRUE(CheckThenApply(TRIMCommand::NewNode));
    EXPECT_EQ(FocusedRoute(), "Маршрут 1(0)-1");
    ASSERT_NE(lists.FocusedNode(), nullptr);
    EXPECT_EQ(lists.FocusedNode()->Cell(colNodeId), "1");
    EXPECT_EQ(Column(lists.NodeDown(), colSlotNum), (QStringList{"1001", "", "", ""}));

    // The next level, focused after the change.
    SelectDevices({"1003", "1004"});
    ASSERT_TRUE(CheckThenApply(TRIMCommand::ContinueRoute));
    EXPECT_EQ(FocusedRoute(), "Маршрут 1(1)");
    EXPECT_EQ(Column(lists.RouteDown(), colRouteDevNum), (QStringList{"1003", "1004"}));

    // A further repeater for the node of level 0.
    lists.FocusRouteRow("1", "0");
    SelectRouteDevices({"1002"});
    ASSERT_TRUE(CheckThenApply(TRIMCommand::AddToNode));
    EXPECT_EQ(lists.FocusedNode()->Cell(colNodeId), "1");
    EXPECT_EQ(Column(lists.NodeDown(), colSlotNum), (QStringList{"1001", "1002", "", ""}));

    // A repeater leaves its node; an empty slot gives nothing to remove.
    lists.SetFocusedSlot(lists.NodeDown().Top(3));
    EXPECT_FALSE(commands.CanRunFromLists(TRIMCommand::DeleteRptFromNode));
    lists.SetFocusedSlot(lists.NodeDown().Top(1));
    ASSERT_TRUE(CheckThenApply(TRIMCommand::DeleteRptFromNode));
    EXPECT_EQ(Column(lists.NodeDown(), colSlotNum), (QStringList{"1001", "", "", ""}));

    // A meter leaves its level.
    lists.FocusRouteRow("1", "1");
    SelectRouteDevices({"1003"});
    ASSERT_TRUE(CheckThenApply(TRIMCommand::DeleteFromRoute));
    EXPECT_EQ(Column(lists.RouteDown(), colRouteDevNum), QStringList{"1004"});

    // The node goes, then the route.
    lists.FocusNodeRow("1");
    ASSERT_TRUE(CheckThenApply(TRIMCommand::DeleteNode));
    EXPECT_EQ(lists.NodeUp().TopCount(), 0);
    lists.FocusRouteRow("1", "0");
    ASSERT_TRUE(CheckThenApply(TRIMCommand::DeleteRoute));
    EXPECT_EQ(lists.RouteUp().TopCount(), 0);
    EXPECT_EQ(Column(lists.Devices(), colDevRoute), QStringList(8, QString()));
}

TEST_F(RIMTopologyCommandsTest, RemovalsStopAtTheFirstRefusalButTheListsFollowWhatWasRemoved)
{
    SelectDevices({"1001", "1002", "1003"});
    ASSERT_TRUE(commands.RunFromLists(TRIMCommand::NewRoute));
    TRIMCommandArgs args;
    args.Route = "1";
    args.Level = "0";
    args.Devices = QStringList{"1001-12", "1009-12", "1002-12"};
    EXPECT_FALSE(commands.Run(TRIMCommand::DeleteFromRoute, args, true));
    EXPECT_FALSE(commands.Run(TRIMCommand::DeleteFromRoute, args, false));
    EXPECT_EQ(Column(lists.RouteDown(), colRouteDevNum), (QStringList{"1002", "1003"}));
    EXPECT_EQ(lists.FindDeviceRowBySerial("1001")->Cell(colDevRoute), "");

    // A new route is focused as the last row of the tree.
    lists.FocusRouteRow("1", "0");
    SelectDevices({"1001"});
    ASSERT_TRUE(commands.RunFromLists(TRIMCommand::NewRoute));
    EXPECT_EQ(FocusedRoute(), "Маршрут 2(0)");
}

TEST_F(RIMTopologyCommandsTest, RemovingSelectedDevicesDropsThemFromTheLists)
{
    SelectDevices({"1007", "1008"});
    commands.RemoveSelectedDevices();
    EXPECT_EQ(Column(lists.Devices(), colDevNum), (QStringList{"1001", "1002", "1003", "1004", "1005", "1006"}));
    EXPECT_EQ(model.PlmNets().FindBySerial("1007"), nullptr);
}
