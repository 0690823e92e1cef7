// The five lists of the topology window built from a model: route chains and
// their trailing level, orphan memberships, the node tree with a loop, the
// repeaters, the header, the occupancy and the "*" toggle.

#include "RIMTopologyLists.h"

#include "RIMTopologyFixture.h"

#include "QtTestPrinters.h"
#include "RIMTopologyImages.h"
#include "V730RIMTopology.h"

#include <QAbstractItemModelTester>

namespace {

using TRow = TRIMListModel::TRow;

// Route 1: levels 0 and 1 with nodes 1 and 2 and meters at level 2 beyond the
// last node; route 7 has memberships only. Nodes 3 and 4 lead to each other.
const QString kTopology = TopologyText({
    "<plm_net unit_id=\"1001-12\" l_address=\"1\" address_485=\"11\" l_group=\"1\" phase=\"A\" stats=\"plc ok\"/>",
    "<plm_net unit_id=\"1002-12\" l_address=\"2\" address_485=\"12\" l_group=\"1\" phase=\"A\"/>",
    "<plm_net unit_id=\"1003-12\" l_address=\"5\" address_485=\"13\" l_group=\"0\" phase=\"A\"/>",
    "<plm_net unit_id=\"1004-12\" l_address=\"\" address_485=\"14\" l_group=\"\" phase=\"A\"/>",
    "<plm_net unit_id=\"1005-12\" l_address=\"1\" address_485=\"15\" l_group=\"2\" phase=\"A\"/>",
    "<node node_id=\"1\" repeator1=\"1001-12\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>",
    "<node node_id=\"2\" repeator1=\"1002-12\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>",
    "<node node_id=\"3\" repeator1=\"1005-12\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>",
    "<node node_id=\"4\" repeator1=\"n\" repeator2=\"1004-12\" repeator3=\"n\" repeator4=\"n\"/>",
    "<repitor unit_id=\"1001-12\" node_id=\"2\"/>",
    "<repitor unit_id=\"1005-12\" node_id=\"4\"/>",
    "<repitor unit_id=\"1004-12\" node_id=\"3\"/>",
    "<route route_id=\"1\" node_id=\"1\" index_r=\"0\" mask=\"1\"/>",
    "<route route_id=\"1\" node_id=\"2\" index_r=\"1\" mask=\"0\"/>",
    "<list_route unit_id=\"1001-12\" ind_relaying=\"0\" route=\"1\"/>",
    "<list_route unit_id=\"1002-12\" ind_relaying=\"1\" route=\"1\"/>",
    "<list_route unit_id=\"1003-12\" ind_relaying=\"2\" route=\"1\"/>",
    "<list_route unit_id=\"1004-12\" ind_relaying=\"0\" route=\"7\"/>",
    "<list_route unit_id=\"1005-12\" ind_relaying=\"1\" route=\"7\"/>",
});

// A tree's rows as "caption:image", children indented by two blanks.
QStringList Tree(const TRIMListModel& model, int column)
{
    QStringList lines;
    for (const TRow* row : model.AllRows()) {
        int depth = 0;
        for (const TRow* up = row->Parent; up; up = up->Parent)
            ++depth;
        lines.append(QString(depth * 2, u' ') + row->Cell(column) + u':' + QString::number(row->Images[0]));
    }
    return lines;
}

QStringList Column(const TRIMListModel& model, int column)
{
    QStringList cells;
    for (const TRow* row : model.AllRows())
        cells.append(row->Cell(column));
    return cells;
}

QList<int> Images(const TRIMListModel& model)
{
    QList<int> images;
    for (const TRow* row : model.AllRows())
        images.append(row->Images[0]);
    return images;
}

class RIMTopologyListsTest : public ::testing::Test
{
protected:
    RIMTopologyListsTest() { EXPECT_TRUE(model.LoadFromXML(kTopology)); }

    TRIMConfig model;
    TRIMTopologyLists lists {[this]() -> TRIMConfig& { return model; }};
};

} // namespace

TEST_F(RIMTopologyListsTest, RoutesFormLevelChainsWithTheirTrailingLevelAndOrphans)
{
    lists.RefreshLists(false);
    EXPECT_EQ(Tree(lists.RouteUp(), colRouteCaption),
              (QStringList{"Маршрут 1(0)-1:" + QString::number(imgRIMRoute),
                           "  Маршрут 1(1)-2:" + QString::number(RIMNodeMaskImage(1)),
                           "    Маршрут 1(2):" + QString::number(imgRIMLevelNoNode),
                           "Маршрут 7(0):" + QString::number(imgRIMRoute),
                           "  Маршрут 7(1):" + QString::number(imgRIMLevelNoNode)}));
    // A level whose meters lead nowhere through its node.
    model.Nodes().FindById("2")->SetRepeater(0, "n");
    lists.FillRouteTree(false);
    EXPECT_EQ(lists.RouteUp().AllRows()[1]->Images[0], imgRIMLevelNoRepeater);

    EXPECT_EQ(lists.FindRouteRow("1", "2"), lists.RouteUp().AllRows()[2]);
    EXPECT_EQ(lists.FindRouteRow("7", "1")->Cell(colRouteCaption), "Маршрут 7(1)");
    for (const auto& [route, level] : {std::pair<QString, QString>{"0", "0"}, {"1", "-1"}, {"x", "0"}, {"1", "3"},
                                       {"9", "0"}})
        EXPECT_EQ(lists.FindRouteRow(route, level), nullptr) << route.toStdString() << "(" << level.toStdString();
}

TEST_F(RIMTopologyListsTest, FocusingARouteShowsItsDevicesAndItsNode)
{
    lists.RefreshLists(false);
    EXPECT_EQ(lists.FocusedRoute(), lists.RouteUp().Top(0));
    EXPECT_EQ(Column(lists.RouteDown(), colRouteDevNum), QStringList{"1001"});
    EXPECT_EQ(lists.RouteDown().Top(0)->Images[0], imgRIMRepeater);

    int focusChanges = 0;
    lists.OnFocusChanged = [&] { ++focusChanges; };
    lists.FocusRouteRow("1", "1");
    EXPECT_GT(focusChanges, 0);
    EXPECT_EQ(lists.FocusedRoute()->Cell(colRouteCaption), "Маршрут 1(1)-2");
    EXPECT_EQ(lists.FocusedNode()->Cell(colNodeId), "2");
    EXPECT_EQ(Column(lists.NodeDown(), colSlotNum), (QStringList{"1002", "", "", ""}));
    EXPECT_EQ(lists.NodeDown().Top(0)->Cell(colSlotAddress), "2");
    EXPECT_EQ(lists.NodeDown().Top(0)->Cell(colSlotGroup), "1");
    EXPECT_EQ(Column(lists.NodeDown(), colSlotName), (QStringList{"1", "2", "3", "4"}));

    // Kept across a redraw.
    lists.RefreshLists(true);
    EXPECT_EQ(lists.FocusedRoute()->Cell(colRouteCaption), "Маршрут 1(1)-2");
    EXPECT_EQ(lists.FocusedNode()->Cell(colNodeId), "2");
    lists.RefreshLists(false);
    EXPECT_EQ(lists.FocusedRoute(), lists.RouteUp().Top(0));
}

TEST_F(RIMTopologyListsTest, NodeTreeShowsRootsDepthFirstThenLoopsEachNodeOnce)
{
    // Node 2 reached from a second parent as well.
    model.Nodes().FindById("3")->SetRepeater(2, "1003-12");
    model.Repitors().Add(std::make_unique<TRepitor>("1003-12", "2"));
    lists.RefreshLists(false);
    EXPECT_EQ(Tree(lists.NodeUp(), colNodeCaption),
              (QStringList{"Узел 1:" + QString::number(RIMNodeMaskImage(0)),
                           "  Узел 2:" + QString::number(RIMNodeMaskImage(1)),
                           "Узел 3:" + QString::number(RIMNodeMaskImage(0)),
                           "  Узел 4:" + QString::number(RIMNodeMaskImage(1))}));
    EXPECT_EQ(lists.NodeUp().Top(1)->Cell(colNodeSlot1 + 2), "1003-12");

    // One row per filled slot, with the node it leads to and that node's picture.
    EXPECT_EQ(Column(lists.Repeaters(), colRepeaterNum), (QStringList{"1001", "1002", "1005", "1003", "1004"}));
    EXPECT_EQ(Column(lists.Repeaters(), colRepeaterNode), (QStringList{"2", "", "4", "2", "3"}));
    EXPECT_EQ(lists.Repeaters().Top(2)->Images[colRepeaterNode], RIMNodeMaskImage(2));
    EXPECT_EQ(lists.Repeaters().Top(1)->Images[colRepeaterNode], -1);
}

TEST_F(RIMTopologyListsTest, DeviceRowsHeaderAndOccupancy)
{
    lists.RefreshLists(false);
    TRIMListModel& dev = lists.Devices();
    // Plain meters before repeaters, each kind in the model's order.
    EXPECT_EQ(Column(dev, colDevNum), (QStringList{"1003", "1004", "1005", "1001", "1002"}));
    EXPECT_EQ(Column(dev, colDevType), (QStringList{"12", "12", "12", "12", "12"}));
    EXPECT_EQ(Column(dev, colDevRoute), (QStringList{"1(2)", "7(0)", "7(1)", "1(0)", "1(1)"}));
    EXPECT_EQ(Column(dev, colDevCheck), (QStringList{"1", "1", "1", "1", "1"}));
    // A repeater of the node of its own route level; 1004 and 1005 lead on
    // only from levels without a route row.
    EXPECT_EQ(Images(dev), (QList<int>{imgRIMMeter, imgRIMMeter, imgRIMMeter, imgRIMRepeater, imgRIMRepeater}));
    // The route update asks only whether some node holds the meter.
    lists.UpdateDeviceRoutes();
    EXPECT_EQ(Images(dev), (QList<int>{imgRIMMeter, imgRIMRepeater, imgRIMRepeater, imgRIMRepeater, imgRIMRepeater}));
    // A row whose picture changes moves among its kind; the view's
    // persistent indexes follow their rows.
    TRow* moved = lists.FindDeviceRowBySerial("1001");
    const QPersistentModelIndex held = dev.IndexOf(moved, colDevNum);
    dev.SetImage(*moved, colDevImage, imgRIMMeter);
    dev.SortByImage(colDevImage);
    EXPECT_EQ(Column(dev, colDevNum), (QStringList{"1003", "1001", "1004", "1005", "1002"}));
    EXPECT_EQ(held.row(), 1);
    EXPECT_EQ(dev.RowOf(held), moved);
    moved = lists.FindDeviceRowBySerial("1004");

    // Group "0" counts as set; an empty group or address does not.
    EXPECT_EQ(lists.DeviceListHeader(), "Список устройств. Не заданы группа/адрес: 1 из 5");
    EXPECT_EQ(dev.data(dev.IndexOf(moved, colDevNum), Qt::BackgroundRole).value<QColor>(), QColor(255, 160, 160));
    EXPECT_FALSE(dev.data(dev.IndexOf(lists.FindDeviceRowBySerial("1003"), colDevNum), Qt::BackgroundRole).isValid());

    EXPECT_EQ(lists.AddressMap().size(), 256 * 257);
    EXPECT_EQ(lists.AddressMap().count('\1'), 4);
    for (const auto& [address, group] : {std::pair{1, 1}, {2, 1}, {5, 0}, {1, 2}})
        EXPECT_TRUE(lists.AddressUsed(address, group)) << address << "/" << group;
    EXPECT_FALSE(lists.AddressUsed(5, 1));

    // The preview text shows only where the window asks for it.
    const QModelIndex first = dev.IndexOf(lists.FindDeviceRowBySerial("1001"), 0);
    EXPECT_EQ(dev.data(first, TRIMListModel::PreviewRole).toString(), "plc ok");
    EXPECT_FALSE(dev.data(first, Qt::ToolTipRole).isValid());
    dev.SetPreviewShown(true);
    EXPECT_EQ(dev.data(first, Qt::ToolTipRole).toString(), "plc ok");

    EXPECT_EQ(lists.FindDeviceRowBySerial("1003"), dev.Top(0));
    EXPECT_EQ(lists.FindDeviceRowBySerial("1003-12"), nullptr);
}

TEST_F(RIMTopologyListsTest, TicksAndTheFocusedDeviceSurviveARebuildWithKeepSelection)
{
    lists.RefreshLists(false);
    TRIMListModel& dev = lists.Devices();
    lists.FindDeviceRowBySerial("1002")->Cells[colDevCheck] = "0";
    lists.SetFocusedDevice(lists.FindDeviceRowBySerial("1004"));
    lists.FillDeviceList(true);
    EXPECT_EQ(lists.GetCheckedDevices(), (QStringList{"1003-12", "1004-12", "1005-12", "1001-12"}));
    EXPECT_EQ(lists.FocusedDevice(), lists.FindDeviceRowBySerial("1004"));
    EXPECT_EQ(lists.GetSelectedDevices(), QStringList{"1004-12"});
    lists.FillDeviceList(false);
    EXPECT_EQ(lists.GetCheckedDevices().size(), 5);
    EXPECT_EQ(lists.FocusedDevice(), nullptr);
    EXPECT_EQ(dev.TopCount(), 5);
}

TEST_F(RIMTopologyListsTest, TheAttentionToggleSetsTheFocusedOrEverySelectedMeter)
{
    lists.RefreshLists(false);
    TRIMListModel& dev = lists.Devices();
    int mapUpdates = 0;
    lists.OnAttentionChanged = [&] { ++mapUpdates; };
    const auto row = [&](const char* serial) { return lists.FindDeviceRowBySerial(serial); };

    // A click on the check box of a row not selected: that row alone.
    ASSERT_TRUE(dev.setData(dev.IndexOf(row("1001"), colAttention), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.PlmNets().FindBySerial("1001")->Attention());
    EXPECT_EQ(dev.data(dev.IndexOf(row("1001"), colAttention), Qt::CheckStateRole).value<Qt::CheckState>(),
              Qt::Checked);

    // Several selected: each takes the focused row's new value.
    lists.SetFocusedDevice(row("1002"));
    lists.SetSelectedDevices({row("1001"), row("1002"), row("1003")});
    EXPECT_EQ(lists.GetSelectedDevices(), (QStringList{"1001-12", "1002-12", "1003-12"}));
    lists.ToggleAttention();
    for (const char* serial : {"1001", "1002", "1003"})
        EXPECT_TRUE(model.PlmNets().FindBySerial(serial)->Attention()) << serial;
    EXPECT_FALSE(model.PlmNets().FindBySerial("1004")->Attention());
    EXPECT_EQ(mapUpdates, 2);
    EXPECT_FALSE(dev.setData(dev.IndexOf(row("1001"), colDevCheck), Qt::Checked, Qt::CheckStateRole));
}

TEST_F(RIMTopologyListsTest, EveryListPassesTheModelTester)
{
    for (TRIMListModel* list : {&lists.Devices(), &lists.RouteUp(), &lists.RouteDown(), &lists.NodeUp(),
                                &lists.NodeDown(), &lists.Repeaters()}) {
        QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::Fatal);
        lists.RefreshLists(false);
        lists.FocusRouteRow("1", "1");
        lists.ToggleAttention();
        lists.UpdateDeviceRoutes();
        lists.RefreshLists(true);
        lists.Clear();
        lists.RefreshLists(false);
    }
}
