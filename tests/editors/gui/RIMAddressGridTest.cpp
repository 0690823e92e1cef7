// The group/address grid: headers, occupancy and marks, the selection rules,
// and "Записать группу/адрес" for one and for several meters.

#include "RIMAddressGrid.h"

#include "QtTestPrinters.h"
#include "V730RIMTopology.h"

#include <QAbstractItemModelTester>
#include <QColor>

#include <gtest/gtest.h>

namespace {

using TRow = TRIMListModel::TRow;

QString Meter(const QString& unit, const QString& group, const QString& address)
{
    return QStringLiteral("<plm_net unit_id=\"%1\" l_group=\"%2\" l_address=\"%3\" address_485=\"1\" phase=\"A\"/>")
        .arg(unit, group, address);
}

class RIMAddressGridTest : public ::testing::Test
{
protected:
    // 1001 and 1002 in group 1 at 1 and 2, 1003 in group 0 at 5, 1004
    // without a group, 1005 in group 2 at 1.
    void Load(const QString& extra = {})
    {
        ASSERT_TRUE(model.LoadFromXML("<configurator_state>" + Meter("1001-12", "1", "1") + Meter("1002-12", "1", "2")
                                      + Meter("1003-12", "0", "5") + Meter("1004-12", "", "")
                                      + Meter("1005-12", "2", "1") + extra + "</configurator_state>"));
        lists.RefreshLists(false);
    }
    void Select(const QStringList& serials)
    {
        QList<TRow*> rows;
        for (const QString& serial : serials)
            rows.append(lists.FindDeviceRowBySerial(serial));
        lists.SetSelectedDevices(rows);
        lists.SetFocusedDevice(rows.value(0));
    }
    QColor Colour(int column, int row) const { return grid.index(row, column).data(Qt::BackgroundRole).value<QColor>(); }
    bool Outlined(int column, int row) const { return grid.index(row, column).data(TRIMAddressGridModel::OutlineRole).toBool(); }
    QString Cell(const char* serial) const
    {
        const TPlmNet* meter = model.PlmNets().FindBySerial(serial);
        return meter->l_group() + "/" + meter->l_address();
    }

    const QColor teal {0x00, 0x80, 0x80};
    const QColor maroon {0x80, 0x00, 0x00};
    const QColor white {0xff, 0xff, 0xff};
    TRIMConfig model;
    TRIMTopologyLists lists {[this]() -> TRIMConfig& { return model; }};
    TRIMAddressGridModel grid {[this]() -> TRIMConfig& { return model; }, lists};
    QStringList refusals;
};

} // namespace

TEST_F(RIMAddressGridTest, HeadersOccupancyAndTheMarksOfTheSelection)
{
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Load();
    EXPECT_EQ(grid.rowCount(), 257);
    EXPECT_EQ(grid.columnCount(), 256);
    EXPECT_EQ(grid.index(0, 0).data().toString(), "Гр\\А");
    EXPECT_EQ(grid.index(0, 7).data().toString(), "7");
    EXPECT_EQ(grid.index(3, 0).data().toString(), "2");
    EXPECT_EQ(Colour(0, 9), QColor(0x00, 0x80, 0x00));
    // Address column, group row + 1.
    EXPECT_EQ(Colour(1, 2), teal);
    EXPECT_EQ(Colour(1, 3), teal);
    EXPECT_EQ(Colour(5, 1), teal) << "group 0 is marked in its own row only";
    EXPECT_EQ(Colour(5, 2), white);

    // One meter: single cells, its own pair outlined, the current cell maroon.
    grid.SetCurrentCell(7, 4);
    Select({"1003"});
    EXPECT_FALSE(grid.DeviceSelectionChanged().WholeRows);
    EXPECT_TRUE(Outlined(5, 1));
    EXPECT_EQ(Colour(7, 4), maroon);
    EXPECT_EQ(Colour(8, 4), white);

    // Several: whole rows, the current row maroon; a meter of group 0 is not
    // outlined; the view scrolls to the last outlined meter.
    Select({"1001", "1003", "1002"});
    const TRIMAddressGridModel::TSelection selection = grid.DeviceSelectionChanged();
    EXPECT_TRUE(selection.WholeRows);
    EXPECT_EQ(selection.ScrollColumn, 2);
    EXPECT_EQ(selection.ScrollRow, 2);
    EXPECT_EQ(grid.SelectedCells(), (QSet<QPair<int, int>>{{1, 1}, {2, 1}}));
    EXPECT_FALSE(Outlined(5, 1));
    EXPECT_EQ(Colour(8, 4), maroon);
    Select({});
    EXPECT_TRUE(grid.DeviceSelectionChanged().WholeRows);
    EXPECT_TRUE(grid.SelectedCells().isEmpty());
}

TEST_F(RIMAddressGridTest, WritingGroupsAndAddresses)
{
    Load();
    grid.OnRefused = [&](const QString& text) { refusals.append(text); };
    Select({"1001"});
    EXPECT_FALSE(grid.CanSetGroupAddress()) << "no current cell";

    // One meter into a free cell.
    grid.SetCurrentCell(9, 3);
    EXPECT_TRUE(grid.CanSetGroupAddress());
    grid.SetGroupAddress();
    EXPECT_EQ(Cell("1001"), "2/9");
    EXPECT_EQ(Colour(9, 3), teal);
    EXPECT_EQ(Colour(1, 2), white);

    // An occupied cell: refused and reported.
    Select({"1002"});
    grid.SetCurrentCell(1, 3);
    EXPECT_FALSE(grid.CanSetGroupAddress());
    grid.SetGroupAddress();
    EXPECT_EQ(refusals, QStringList{"Невозможно установить новые параметры(2, 1) для \"1002-12\""});
    EXPECT_EQ(Cell("1002"), "1/2");

    // Several into group 3: each keeps its address where free.
    Select({"1002", "1005"});
    grid.SetCurrentCell(40, 4);
    EXPECT_TRUE(grid.CanSetGroupAddress());
    grid.SetGroupAddress();
    EXPECT_EQ(Cell("1002"), "3/2");
    EXPECT_EQ(Cell("1005"), "3/1");
    EXPECT_EQ(refusals.size(), 1);
}

TEST_F(RIMAddressGridTest, AFullGroupTakesNoFurtherMeter)
{
    QString full;
    for (int address = 1; address <= 255; ++address)
        full += Meter(QStringLiteral("%1-12").arg(5000 + address), "7", QString::number(address));
    Load(full);
    // Several meters take the free addresses of the group.
    Select({"1001", "1002"});
    grid.SetCurrentCell(9, 8);
    EXPECT_FALSE(grid.CanSetGroupAddress());
    grid.SetCurrentCell(9, 9);
    EXPECT_TRUE(grid.CanSetGroupAddress());
}
