// The export tasks' window opened offscreen: its port tabs, its log items,
// and the routing table of a SPODUS task edited from its inspector row.

#include "FormExportList.h"

#include "ColumnFillers.h"
#include "ExportPoolFixture.h"
#include "FormSPODUSRouteTableEdit.h"
#include "FrameV730PropertiesUnit.h"
#include "PropertyInspectorModel.h"
#include "SPODUSRouteTableModel.h"
#include "ScriptedDialogPresenter.h"
#include "TypedListModel.h"
#include "V730MapProperties.h"
#include "V730PropertyList.h"

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

using Col = TTypedListColumn;

class FormExportListTest : public ExportPoolFixture
{
protected:
    // The routing test presses the button of the "Tab" row and expects the SPODUS dialog, so the
    // editor has to be registered before any window is used.
    FormExportListTest() { RegisterSPODUSRouteTableEditor(); }

    // One call of the remote file opener. The lambda drops the mode argument, so a test can check
    // only the path and the title.
    struct TOpened
    {
        QString File;
        QString Title;
    };
    TScriptedDialogPresenter boxes;
    QList<TOpened> opened;
    TScopedGlobal<TRemoteFileOpener> opener{RemoteFileOpener,
                                            [this](TRemoteFileOpening, const QString& file, const QString& title) {
                                                opened.append({file, title});
                                                return true;
                                            }};
};

// A deleted task exists only in the window until Write: closing a local
// configuration asks about it, and Yes takes the task out of the list.
TEST_F(FormExportListTest, ADeletedTaskIsAskedAboutAtClosingInLocalMode)
{
    // Set before the window is built and held until the test ends, so that it is still in force
    // when close() decides whether to ask.
    const TScopedGlobal<bool> localMode(LocalConfigMode, true);
    TfrmExportList window(config);
    window.show();
    // Rows count from zero: row 2 is the task of section /exports/list/3, the one checked to be
    // gone below. Row 3 is section 4 and must survive.
    window.FocusRow(2);
    window.Action("mnuDelete")->trigger();
    ASSERT_EQ(window.Model().rowCount(), 3);
    // The answer is queued before close(), because the box is raised and answered inside that
    // call.
    boxes.AnswerNextBox(IDYES);
    EXPECT_TRUE(window.close());
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Записать сделанные изменения?");
    // Reads the list back from the controller, not from the window, so the check covers what Yes
    // has really written.
    const TV730IniFile list = controllerIni("/usr/moravel/cfg/exports/list.ini");
    EXPECT_FALSE(list.SectionExists("/exports/list/3"));
    EXPECT_TRUE(list.SectionExists("/exports/list/4"));
}

// A task added to the list shows its name and type whole, as the loaded
// ones do.
TEST_F(FormExportListTest, ColumnsWidenToWhatANewTaskShows)
{
    TfrmExportList window(config);
    window.show();
    window.Action("mnuAdd")->trigger();
    // Adding a task moves the focus to it, so the focused row is the new one.
    const int row = window.FocusedRow();
    const QModelIndex type = window.Model().index(row, window.Model().SectionOf(TTypedListColumn::Type));
    const QModelIndex name = window.Model().index(row, window.Model().SectionOf(TTypedListColumn::Description));
    // Closes an editor left open on the type cell, so that the setData below is what gives the
    // cell its value. For a cell without an editor Qt does nothing here.
    window.Grid()->closePersistentEditor(type);
    const TImageColumnItems& types = window.Editor().TypeItems();
    // Descriptions and Values run in parallel: the position of the shown name picks the stored
    // value. indexOf gives -1 for an unknown name, so the assertion stops the test before that
    // reaches Values.at and prints the known names.
    const qsizetype converter = types.Descriptions.indexOf("Преобразователь портов");
    ASSERT_GE(converter, 0) << types.Descriptions.join(", ").toStdString();
    ASSERT_TRUE(window.Model().setData(type, types.Values.at(converter)));
    ASSERT_TRUE(window.Model().setData(name, "Преобразователь портов для связи с центром сбора"));
    for (const QModelIndex& cell : {type, name}) {
        const QString text = cell.data().toString();
        // The comparison is strict, because a column exactly as wide as the text would leave no
        // room for the cell's margins.
        EXPECT_GT(window.Grid()->columnWidth(cell.column()), window.Grid()->fontMetrics().horizontalAdvance(text))
            << text.toStdString();
    }
}

TEST_F(FormExportListTest, TheFocusedTaskShowsItsPortAndItsLinkedPort)
{
    TfrmExportList window(config);
    window.show();
    ASSERT_TRUE(window.Loaded());
    EXPECT_EQ(window.windowTitle(), "Связь с центром сбора");
    EXPECT_EQ(window.Grid()->objectName(), "tlExports");
    EXPECT_EQ(window.Model().rowCount(), 4);
    QTabWidget& pages = *window.Pages();
    // Both indexes are looked up once and used for each row. This holds because a hidden tab keeps
    // its place in a QTabWidget, so the numbers don't shift as tabs come and go.
    const int port = pages.indexOf(window.PortParameters());
    const int linked = pages.indexOf(window.LinkedPortParameters());
    EXPECT_EQ(pages.tabText(port), "Порт");
    EXPECT_EQ(pages.tabText(linked), "Связаный порт");

    const struct
    {
        int Row;
        bool Port;
        bool Linked;
    } cases[] = {{0, true, false}, {2, true, true}, {3, true, false}};
    // The rows go from a task without a linked port to one with it and on to another without, so
    // the linked tab has to appear and then disappear again in the same window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Row);
        window.FocusRow(c.Row);
        window.ShowParameters();
        EXPECT_EQ(pages.isTabVisible(port), c.Port);
        EXPECT_EQ(pages.isTabVisible(linked), c.Linked);
    }
    // The loop ended on row 3, which has no linked port, so the focus goes back to row 2 before
    // its linked port is read.
    window.FocusRow(2);
    window.ShowParameters();
    EXPECT_EQ(window.LinkedPortParameters()->GetPropertyList(0)->Get("port").GetValue().toString(), "502");
    // Outside the extended mode no log items.
    for (const char* item : {"mnu_", "mnuViewLog1", "mnuViewLog2"})
        EXPECT_FALSE(window.Action(QString::fromLatin1(item))->isVisible()) << item;
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}

TEST_F(FormExportListTest, TheInspectorDropsAMapTakenFromAnotherTask)
{
    TfrmExportList window(config);
    window.show();
    window.FocusRow(1);
    window.ShowParameters();
    TPropertyInspectorModel& inspector = window.Parameters()->Model();
    // The inspector is rebuilt once the selection timer fires.
    const auto mapShown = [&] {
        // Moving the focus or changing a value only starts the timer, so the helper waits up to
        // two seconds for it to stop. It then delivers the events still queued, so that the lookup
        // below sees the rebuilt rows.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.SelectionTimer()->isActive(); }, 2000));
        QCoreApplication::sendPostedEvents();
        return inspector.IndexOfName("ModbusMap").isValid();
    };
    // The reference row is there while the map row is not, which shows that the inspector is
    // filled and only the map is dropped.
    ASSERT_TRUE(inspector.IndexOfName("ExportLocation").isValid());
    EXPECT_FALSE(mapShown()) << "task 2 takes its map from task 1";
    const struct
    {
        const char* Reference;
        bool Shown;
    } cases[] = {{"", true}, {"/exports/cfg/1", false}, {"/exports/cfg/2", true}};
    // Row 1 is task 2. An empty reference shows its own map and a reference to task 1 hides it. A
    // reference to /exports/cfg/2 is the task itself, so the map is shown again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reference);
        // The value is set on the editor's property and not through the inspector, so the
        // inspector has to notice a change made outside it.
        window.Editor().Parameters(1)->Get("ExportLocation").SetValue(QString::fromLatin1(c.Reference));
        EXPECT_EQ(mapShown(), c.Shown);
    }
}

TEST_F(FormExportListTest, TheExtendedModeOpensTheLogsOfBothPorts)
{
    // The mode has to be set before the window is built, since the visibility of the log items is
    // checked right after the constructor.
    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    TfrmExportList window(config);
    EXPECT_TRUE(window.Action("mnuViewLog1")->isVisible());
    EXPECT_EQ(window.Action("mnuViewLog1")->shortcut(), QKeySequence("Ctrl+L"));
    EXPECT_EQ(window.Action("mnuViewLog2")->shortcut(), QKeySequence("Alt+L"));
    window.FocusRow(0);
    window.Action("mnuViewLog2")->trigger();  // no linked port
    window.Action("mnuViewLog1")->trigger();
    window.FocusRow(2);
    window.Action("mnuViewLog2")->trigger();
    // Three triggers give two openings: the linked log of row 0 opens nothing. The first entry is
    // the port of row 0, and the second is the linked port of row 2, whose path carries the number
    // 3.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].File, "/tmp/_links_cfg_1.log");
    EXPECT_EQ(opened[0].Title, "Журнал порта \"Порт 1\"");
    EXPECT_EQ(opened[1].File, "/tmp/_links_cfg_3.log");
}

TEST_F(FormExportListTest, TheRoutingTableOpensFromTheInspectorAndOKChangesIt)
{
    TfrmExportList window(config);
    window.show();
    window.FocusRow(3);
    window.ShowParameters();
    TPropertyInspectorModel& inspector = window.Parameters()->Model();
    const QModelIndex row = inspector.IndexOfName("Tab", 1);
    ASSERT_TRUE(row.isValid());
    EXPECT_EQ(inspector.RowText(row), "1 элемент");

    QString shownTitle;
    // Starts at -1 so that a dialog that never opened can't be taken for one with an empty table.
    int shownRows = -1;
    // The handler runs inside RowButtonClick while the dialog is open, and it fills the locals
    // captured by reference. They may be read only after that call returns.
    boxes.AnswerNextDialog([&](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmSPODUSRouteTableEdit&>(dialog);
        shownTitle = editor.windowTitle();
        shownRows = editor.GetRouteCount();
        EXPECT_TRUE(editor.windowFlags() & Qt::WindowStaysOnTopHint);
        editor.btnAddNotExists()->click();
        return QDialog::Accepted;
    });
    window.Parameters()->RowButtonClick(row, 0);
    EXPECT_EQ(shownTitle, "Таблица маршрутизации для \"СПОДУС\"");
    EXPECT_EQ(shownRows, 1);
    // The reference is kept for the rest of the test, so the count after the cancelled dialog is
    // read from the same property that OK has changed.
    auto& table = dynamic_cast<TV730CountedBlobProperty&>(window.Editor().Parameters(3)->Get("Tab"));
    EXPECT_EQ(table.Count(), 3) << "the controller's device and meter 2 were added";
    EXPECT_TRUE(table.Text().contains("smid=/devices/cfg/2")) << table.Text().toStdString();
    EXPECT_TRUE(window.Editor().Modified());

    // Cancelled, nothing changes.
    boxes.AnswerNextDialog([](QDialog& dialog) {
        // Clears the dialog's rows and then rejects it: the table must still count 3, so the
        // dialog's edits reach the property only on acceptance.
        dynamic_cast<TfrmSPODUSRouteTableEdit&>(dialog).btnClear()->click();
        return QDialog::Rejected;
    });
    // The row is looked up again and not reused, because a model index isn't meant to be kept
    // across a change of the model.
    window.Parameters()->RowButtonClick(inspector.IndexOfName("Tab", 1), 0);
    EXPECT_EQ(table.Count(), 3);

    // Written, the rows reach the task's file without the names.
    ASSERT_TRUE(window.WriteChanges());
    // The third row of the table becomes the section Tab/3 of task 4's own file, with its device
    // and address but no Name key.
    const TV730IniFile file = controllerIni("/usr/moravel/cfg/exports/4.ini");
    EXPECT_EQ(file.ReadString("/exports/cfg/4/Tab/3", "smid", ""), "/devices/cfg/2");
    EXPECT_EQ(file.ReadString("/exports/cfg/4/Tab/3", "HDLCAddr", ""), "19");
    EXPECT_FALSE(file.ValueExists("/exports/cfg/4/Tab/3", "Name"));
}

TEST_F(FormExportListTest, TheRoutingDialogShowsItsGridAsTheUserSeesIt)
{
    TfrmSPODUSRouteTableEdit dialog(config);
    EXPECT_EQ(dialog.windowTitle(), "Редактор таблицы маршрутизации СПОДУС.");
    // The table comes in as ini text, one numbered section per route, so this dialog needs neither
    // a task nor an inspector.
    ASSERT_TRUE(dialog.LoadFromText("[1]\r\nsmid=/devices/cfg/1\r\nName=Ввод 1\r\nHDLCAddr=17\r\n"));
    dialog.resize(800, 400);
    dialog.show();
    QTableView& grid = *dialog.tlRoutes();
    EXPECT_EQ(grid.columnWidth(TSPODUSRouteTableModel::colNum), 32);
    EXPECT_EQ(grid.columnWidth(TSPODUSRouteTableModel::colAssignedAddr), 100);
    EXPECT_TRUE(grid.isColumnHidden(TSPODUSRouteTableModel::colSMId));
    const QStringList buttons = {dialog.btnAdd()->text(), dialog.btnDelete()->text(), dialog.btnClear()->text(),
                                 dialog.btnAddNotExists()->text(), dialog.btnOk()->text()};
    EXPECT_EQ(buttons, QStringList({"Добавить", "Удалить", "Очистить", "Обновить", "OK"}));
    dialog.btnAdd()->click();
    EXPECT_EQ(dialog.GetRouteCount(), 2);
    // Delete works on the current row, so row 0, the loaded route, is made current first.
    grid.setCurrentIndex(dialog.Model().index(0, 1));
    dialog.btnDelete()->click();
    // The added route moves up to row 0 and still shows "2", so the numbers are not recounted
    // after a deletion.
    EXPECT_EQ(dialog.Model().index(0, 0).data().toString(), "2");
    // A refused address is told in a box.
    EXPECT_FALSE(dialog.Model().setData(dialog.Model().index(0, TSPODUSRouteTableModel::colAssignedAddr), "7",
                                        Qt::EditRole));
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Text, "HDLC адрес должен быть от 17 до 16381");
    dialog.btnOk()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
