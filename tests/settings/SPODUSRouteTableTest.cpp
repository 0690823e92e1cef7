// The SPODUS routing table as the editor holds it: reading and writing its
// text, the address rules and the commands of its buttons.

#include "SPODUSRouteTable.h"

#include "ExportPoolFixture.h"
#include "SPODUSRouteTableModel.h"

#include <QAbstractItemModelTester>

namespace {

using Model = TSPODUSRouteTableModel;

// Keeps a table on the fixture's configuration, whose devices "УСПД", "Ввод 1" and "Ввод 2" are
// what the rows can be assigned to. Comparing whole rows as strings also catches a command that
// changes a field it should have left alone.
class SPODUSRouteTableTest : public ExportPoolFixture
{
protected:
    // "n:address:permitted:meter:device:smid:id" per row.
    QStringList rows() const
    {
        QStringList shown;
        for (int row = 0; row < table.GetRouteCount(); ++row) {
            const TSPODUSRoute& r = table.Route(row);
            shown << QStringList{r.Number, r.HDLCAddr, r.Permitted ? "1" : "0", r.MeterId, r.Device, r.SMId, r.DevId}
                         .join(':');
        }
        return shown;
    }

    TSPODUSRouteTable table{config};
};

TEST_F(SPODUSRouteTableTest, TheTextIsReadUpToItsFirstGapWithAddressesInRangeOnly)
{
    // Both ends of the range are tried together with their outer neighbours: 17 and 16381 stay, 16
    // and 16382 come out empty, though the row itself remains. Blanks around an address are
    // dropped. "1" and "10" permit the route; "0", "True" and an empty value do not.
    const struct
    {
        const char* Address;
        const char* Permit;
        const char* Shown;
    } cases[] = {
        {"17", "1", "17:1"},        {"16381", "10", "16381:1"}, {"16", "0", ":0"},   {"16382", "True", ":0"},
        {"x", "", ":0"},            {" 100 ", "1", "100:1"},
    };
    QString text;
    QStringList expected;
    int n = 0;
    for (const auto& c : cases) {
        ++n;
        // The second, lower-case hdlcaddr is in range on purpose: 99 would show up in a row if it
        // were taken in place of the first key.
        text += QStringLiteral("[%1]\r\nsmid=/devices/cfg/%1\r\nHDLCAddr=%2\r\nPermit=%3\r\nmeterid=M%1\r\n"
                               "Name=Ввод\r\nid=%1\r\nhdlcaddr=99\r\n")
                    .arg(n)
                    .arg(QString::fromLatin1(c.Address), QString::fromLatin1(c.Permit));
        // The device is shown as the text names it, "Ввод", and not replaced by the
        // configuration's "Ввод 1" for the same path.
        expected << QStringLiteral("%1:%2:M%1:Ввод:/devices/cfg/%1:%1").arg(n).arg(QString::fromLatin1(c.Shown));
    }
    // Row 8 stands after a gap.
    text += "[8]\r\nsmid=/devices/cfg/8\r\n";
    ASSERT_TRUE(table.LoadFromText(text));
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(table.GetRouteCount(), 6);
    EXPECT_EQ(table.DeviceChoices(), QStringList({"УСПД", "Ввод 1", "Ввод 2"}));
    EXPECT_EQ(table.ControllerName(), "Подстанция");
    EXPECT_EQ(table.SelfDescription(), "УСПД");

    // An empty text gives an empty table and an empty text.
    ASSERT_TRUE(table.LoadFromText(""));
    EXPECT_EQ(table.GetRouteCount(), 0);
    EXPECT_EQ(table.SaveToText(), "");
}

TEST_F(SPODUSRouteTableTest, SavedSectionsAreNumberedByPositionWithTheKeysInOrder)
{
    // Each section lacks some keys. They read as empty, and a missing Permit as not permitted.
    ASSERT_TRUE(table.LoadFromText("[1]\r\nsmid=/devices/cfg/1\r\nHDLCAddr=17\r\n[2]\r\nmeterid=B\r\n"
                                   "[3]\r\nPermit=1\r\nmeterid=C\r\n"));
    // Rows count from 0, so this removes the one with meter B. The others keep the numbers 1 and 3
    // on display, while saving numbers them 1 and 2 so that no gap cuts off the next load.
    table.Delete(1);
    EXPECT_EQ(rows(), QStringList({"1:17:0:::/devices/cfg/1:", "3::1:C:::"})) << "the numbers stay";
    // All six keys are written for each row, empty ones included, and Permit as 0 or 1.
    EXPECT_EQ(table.SaveToText(), "[1]\r\nsmid=/devices/cfg/1\r\nmeterid=\r\nHDLCAddr=17\r\nPermit=0\r\nName=\r\nid=\r\n\r\n"
                                  "[2]\r\nsmid=\r\nmeterid=C\r\nHDLCAddr=\r\nPermit=1\r\nName=\r\nid=\r\n\r\n");
    // What is saved reads back the same (but for the numbers).
    const QString saved = table.SaveToText();
    ASSERT_TRUE(table.LoadFromText(saved));
    EXPECT_EQ(table.SaveToText(), saved);

    // A typed identifier stays on its line.
    table.SetMeterId(0, "A\r\n[9]");
    EXPECT_EQ(table.Route(0).MeterId, "A  [9]");
    ASSERT_TRUE(table.LoadFromText(table.SaveToText()));
    EXPECT_EQ(table.GetRouteCount(), 2);

    // Blanks at the ends of a value do not survive the controller's reading
    // of its INI files, so a typed identifier shows at once what is stored.
    table.SetMeterId(1, " M 1 ");
    // Only the blanks at the ends go; the one inside stays.
    EXPECT_EQ(table.Route(1).MeterId, "M 1");
    ASSERT_TRUE(table.LoadFromText(table.SaveToText()));
    EXPECT_EQ(table.Route(1).MeterId, "M 1");
}

TEST_F(SPODUSRouteTableTest, AddNotExistsRoutesEveryDeviceWithoutARowAtTheLowestFreeAddresses)
{
    // Row 3 asks for 5, which is out of range, so it loads without an address. Row 2 has no device
    // name but its path marks "Ввод 2" as routed.
    ASSERT_TRUE(table.LoadFromText("[1]\r\nHDLCAddr=17\r\n[2]\r\nHDLCAddr=19\r\nsmid=/devices/cfg/2\r\n"
                                   "[3]\r\nHDLCAddr=5\r\n"));
    // Two devices are left, and 17 and 19 are taken: "УСПД" gets 18 and "Ввод 1" skips to 20. Row
    // 3 keeps its empty address, as only new rows are given one.
    EXPECT_EQ(table.AddNotExists(), 2);
    EXPECT_EQ(rows(), QStringList({
                          "1:17:0::::",
                          "2:19:0:::/devices/cfg/2:",
                          "3::0::::",
                          "4:18:0::УСПД:/devices/cfg/self:self",
                          "5:20:0:SPD0001:Ввод 1:/devices/cfg/1:1",
                      }));
    // Nothing twice.
    EXPECT_EQ(table.AddNotExists(), 0);
    EXPECT_EQ(table.GetRouteCount(), 5);

    // With every address taken nothing, not even an empty row, is added.
    QString full;
    // 17 to 16381 makes 16365 sections, one more than the table takes, so the load stops at the
    // row limit.
    for (int address = 17; address <= 16381; ++address)
        full += QStringLiteral("[%1]\r\nHDLCAddr=%2\r\n").arg(address - 16).arg(address);
    ASSERT_TRUE(table.LoadFromText(full));
    EXPECT_EQ(table.GetRouteCount(), TSPODUSRouteTable::kMaxRows) << "16364 rows at most";
    // Add() returns the index of the new row, or -1 when there is no room for one.
    EXPECT_EQ(table.Add(), -1);
    EXPECT_EQ(table.AddNotExists(), 0);
    EXPECT_EQ(table.GetRouteCount(), TSPODUSRouteTable::kMaxRows);
}

TEST_F(SPODUSRouteTableTest, CellsTakeOnlyDevicesOfTheListAndAddressesInRange)
{
    ASSERT_TRUE(table.LoadFromText(""));
    ASSERT_EQ(table.Add(), 0);
    EXPECT_EQ(table.Route(0).Number, "1");
    // An unknown name is turned down with false and leaves the row as it was. A known one, as
    // below, fills the name, the path and the identifier together and does not touch the address.
    EXPECT_FALSE(table.ChooseDevice(0, "Ввод 9"));
    EXPECT_TRUE(table.Route(0).SMId.isEmpty());
    EXPECT_TRUE(table.ChooseDevice(0, "Ввод 2"));
    EXPECT_EQ(rows(), QStringList({"1::0::Ввод 2:/devices/cfg/2:2"}));

    for (const char* refused : {"16", "16382", "abc", "-17"}) {
        // Caught by hand and not with EXPECT_THROW, because the message is checked as well;
        // ADD_FAILURE reports a value that was accepted.
        try {
            table.SetAddress(0, QString::fromLatin1(refused));
            ADD_FAILURE() << refused;
        } catch (const EVX730Excetion& error) {
            EXPECT_EQ(error.Message(), "HDLC адрес должен быть от 17 до 16381");
        }
    }
    table.SetAddress(0, "16381");
    EXPECT_EQ(table.Route(0).HDLCAddr, "16381");
    // Empty is the one value outside the range that is accepted: it takes the address away.
    table.SetAddress(0, "");
    EXPECT_TRUE(table.Route(0).HDLCAddr.isEmpty());
    table.Clear();
    EXPECT_EQ(table.GetRouteCount(), 0);
}

TEST_F(SPODUSRouteTableTest, TheGridModelPassesTheTesterThroughEveryCommand)
{
    Model model(config);
    // Attached while the table is still empty, so the load is followed too. The commands below go
    // to the table and not to the model, which therefore has to announce their row changes itself
    // or the tester stops the run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QStringList refusals;
    // The model hands a refused edit to this callback and returns false from setData(), so no
    // exception reaches the view. The cast holds because the refusals made here are
    // EVX730Excetion.
    model.SetErrorReporter([&](std::exception& error) {
        refusals << static_cast<EVX730Excetion&>(error).Message();
    });
    ASSERT_TRUE(model.Table().LoadFromText("[1]\r\nHDLCAddr=17\r\nPermit=1\r\n[2]\r\n"));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.headerData(Model::colAssignedAddr, Qt::Horizontal, Qt::DisplayRole).toString(), "HDLC адрес");
    EXPECT_EQ(model.index(0, Model::colPermitted).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(model.flags(model.index(0, Model::colNum)) & Qt::ItemIsEditable);
    EXPECT_FALSE(Model::IsColumnVisible(Model::colSMId));

    EXPECT_FALSE(model.setData(model.index(1, Model::colAssignedAddr), "5", Qt::EditRole));
    EXPECT_EQ(refusals, QStringList({"HDLC адрес должен быть от 17 до 16381"}));
    EXPECT_TRUE(model.setData(model.index(1, Model::colDevice), "Ввод 1", Qt::EditRole));
    // Choosing a device by name also fills the path column, which the grid does not show.
    EXPECT_EQ(model.index(1, Model::colSMId).data().toString(), "/devices/cfg/1");
    EXPECT_TRUE(model.setData(model.index(1, Model::colPermitted), Qt::Checked, Qt::CheckStateRole));
    // Together these cover rows added in bulk, one removed from the top, one appended and the
    // whole table emptied.
    model.Table().AddNotExists();
    model.Table().Delete(0);
    model.Table().Add();
    model.Table().Clear();
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
