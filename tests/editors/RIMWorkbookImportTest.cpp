// The RIM network tool's workbooks taken into a topology: which table each
// one is, the values each row gives, and the workbooks that must change
// nothing.

#include "RIMWorkbookImport.h"

#include "V730Exception.h"
#include "V730RIMTopology.h"
#include "WorkbookCells.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each list starts with content of its own (node 7, route 5), so a list that was replaced can be
// told from one left alone. The workbooks name a device by its bare serial, such as 1002, and the
// import has to find the full unit_id, 1002-12.
const QString kModel = QStringLiteral(
    "<configurator_state>"
    "<plm_net unit_id=\"1001-12\" l_address=\"1\" address_485=\"1\" l_group=\"1\" phase=\"1\"/>"
    "<plm_net unit_id=\"1002-12\" l_address=\"2\" address_485=\"2\" l_group=\"1\" phase=\"1\"/>"
    "<plm_net unit_id=\"1003-4\" l_address=\"3\" address_485=\"3\" l_group=\"1\" phase=\"1\"/>"
    "<node node_id=\"7\" repeator1=\"1001-12\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>"
    "<repitor unit_id=\"1001-12\" node_id=\"7\"/>"
    "<route route_id=\"5\" node_id=\"7\" index_r=\"0\" mask=\"1\"/>"
    "<list_route unit_id=\"1001-12\" ind_relaying=\"0\" route=\"5\"/>"
    "</configurator_state>");

class RIMWorkbookImportTest : public ::testing::Test
{
protected:
    // The check is an EXPECT because the ASSERT macros return from the function, which a
    // constructor does not allow. GoogleTest builds a new fixture for each test, so the tests
    // start from the same model.
    RIMWorkbookImportTest() { EXPECT_TRUE(model.LoadFromXML(kModel)); }

    // A workbook of the rows (the first sheet; more sheets after it).
    QString Workbook(const QString& name, const QJsonArray& sheets)
    {
        const QString path = dir.filePath(name);
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {qEnvironmentVariable("OVX_TEST_SOURCE_DIR") + "/make_workbook.py", path});
        python.write(QJsonDocument(sheets).toJson());
        // Closing the channel gives the script the end of its input; without it, a script that
        // reads to the end would wait until the timeout below.
        python.closeWriteChannel();
        EXPECT_TRUE(python.waitForFinished(20000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        return path;
    }
    QString Table(const QString& name, const QJsonArray& rows) { return Workbook(name, QJsonArray {rows}); }
    QString Records(const TIdList& list) const { return list.ToText(); }

    TWorkbookCells::TScopedReader reader {OVX_XLS_READER};
    QTemporaryDir dir;
    TRIMConfig model;
};

TEST_F(RIMWorkbookImportTest, CellsAreReadByNameAsText)
{
    const QString file = Workbook("cells.xls", {QJsonArray {QJsonArray {"Текст", 12, 2.5, QJsonValue(), 1e20},
                                                            QJsonArray {QJsonValue(), -3.0}},
                                                QJsonArray {QJsonArray {"второй лист"}}});
    const TWorkbookCells cells(file);
    // Column letters work in either case. Whole numbers come without a fraction (-3.0 gives "-3"),
    // and empty cells, cells outside the sheet and malformed names such as "a0" or "b+2" all give
    // an empty text instead of an error.
    const QList<std::pair<QString, QString>> expected {{"a1", "Текст"}, {"B1", "12"}, {"c1", "2.5"}, {"d1", ""},
                                                       {"e1", "1E20"},  {"a2", ""},   {"b2", "-3"},  {"z99", ""},
                                                       {"a0", ""},      {"1a", ""},   {"", ""},      {"b+2", ""}};
    for (const auto& [name, text] : expected)
        EXPECT_EQ(cells.Cell(name), text) << name.toStdString();
}

TEST_F(RIMWorkbookImportTest, EachTableReplacesOnlyItsList)
{
    // Data starts in the third row, below the title and the headings. In the first data row 1002
    // becomes repeator1 and 1003 repeator4, while 0 and 9999, a serial the model lacks, leave "n"
    // between them. The second row for node 1 does not override the first, and nothing is taken
    // from the row without a node number or from the one after it.
    const QString nodes = Table("nodes.xls", {QJsonArray {"Узлы ретрансляции"}, QJsonArray {"Узел"},
                                              QJsonArray {1, "", 1002, "", 0, 9999, "", 1003},
                                              QJsonArray {2, "", "", "", "", "", "", ""},
                                              QJsonArray {1, "", 1001},
                                              QJsonArray {"", "", 1001}, QJsonArray {3}});
    RIMWorkbookImport::Import(model, {nodes});
    EXPECT_EQ(Records(model.Nodes()),
              "<node node_id=\"1\" repeator1=\"1002-12\" repeator2=\"n\" repeator3=\"n\" repeator4=\"1003-4\"/>\r\n"
              "<node node_id=\"2\" repeator1=\"n\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>\r\n");
    EXPECT_EQ(model.Routes().GetCount(), 1) << "routes stay";
    EXPECT_EQ(model.Repitors().GetCount(), 1) << "repeaters stay";

    // The cells are route, index, node and mask. Of "5 по слотам 1, 3" just the leading number is
    // taken: 5 is 1 + 4, the bits of slots 1 and 3.
    const QString routes = Table("routes.xls", {QJsonArray {"Маршруты RFPLC"}, QJsonArray {},
                                                QJsonArray {3, 0, 1, "5 по слотам 1, 3"}, QJsonArray {3, 1, 2, 0}});
    // One row feeds two places: {3, 0, 0, 7, 1002} gives the list_route entry of route 3 with
    // index 0, and sets the device's group and address to "0+7". Serial 4444 is unknown, so its
    // row is dropped and no device is added for it.
    const QString addresses = Table("addresses.xls",
                                    {QJsonArray {"Адреса RFPLC"}, QJsonArray {},
                                     QJsonArray {3, 0, 0, 7, 1002}, QJsonArray {3, 1, 2, 8, 4444},
                                     QJsonArray {3, 1, 2, 9, 1003}});
    const QString repeaters = Table("repeaters.xls", {QJsonArray {"Ретрансляторы RFPLC"}, QJsonArray {},
                                                      QJsonArray {1002, "", 1}, QJsonArray {5555, "", 2}});
    // A title that matches no known table is passed over without an exception, and the other
    // workbooks of the same call still count.
    const QString other = Table("other.xls", {QJsonArray {"Что-то ещё"}, QJsonArray {}, QJsonArray {1, 2, 3}});
    RIMWorkbookImport::Import(model, {routes, addresses, repeaters, other});
    EXPECT_EQ(Records(model.Routes()), "<route route_id=\"3\" node_id=\"1\" index_r=\"0\" mask=\"5\"/>\r\n"
                                       "<route route_id=\"3\" node_id=\"2\" index_r=\"1\" mask=\"0\"/>\r\n");
    EXPECT_EQ(Records(model.ListRoutes()), "<list_route unit_id=\"1002-12\" ind_relaying=\"0\" route=\"3\"/>\r\n"
                                           "<list_route unit_id=\"1003-4\" ind_relaying=\"1\" route=\"3\"/>\r\n");
    EXPECT_EQ(model.PlmNets().FindBySerial("1002")->GroupAddressKey(), "0+7");
    EXPECT_EQ(model.PlmNets().FindBySerial("1003")->GroupAddressKey(), "2+9");
    EXPECT_EQ(Records(model.Repitors()), "<repitor unit_id=\"1002-12\" node_id=\"1\"/>\r\n");
    EXPECT_EQ(model.PlmNets().GetCount(), 3);
}

TEST_F(RIMWorkbookImportTest, AnUnreadableWorkbookChangesNothing)
{
    const QString routes = Table("routes.xls", {QJsonArray {"Маршруты RFPLC"}, QJsonArray {}, QJsonArray {3, 0, 1, 1}});
    const QString broken = dir.filePath("broken.xls");
    {
        // The inner block closes the file, which writes out its buffer before the import opens it.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PK\x03\x04 an xlsx is a zip, no workbook of ours");
    }
    // The model's own output is compared, not kModel, since saving may lay out the same content
    // differently.
    const QString before = model.SaveToXML();
    // The good workbook comes first on purpose: an import that applied each file as it read it
    // would already have replaced the routes when the second one fails.
    for (const QStringList& files : {QStringList {routes, broken}, QStringList {routes, dir.filePath("none.xls")}})
        EXPECT_THROW(RIMWorkbookImport::Import(model, files), EVX730Excetion);
    EXPECT_EQ(model.SaveToXML(), before);
}

} // namespace
