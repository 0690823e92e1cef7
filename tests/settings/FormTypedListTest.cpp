/*
 * Exercises the typed list window in two forms, the time sources and the accounts. Edits go
 * through the grid's model or straight into a row's parameters, both kept by one editor that
 * writes them to the controller's list file. The focused row decides what the parameter pages
 * show, after a short timer that the tests bypass by calling `ShowParameters()`. Adding a row
 * opens an editor in the grid, which a write commits and a refresh drops. Closing asks about
 * unsaved edits only in the local mode, with the answers queued beforehand.
 */
#include "FormTypedList.h"

#include "ColumnFillers.h"
#include "FrameV730PropertiesUnit.h"
#include "HeaderPanel.h"
#include "ScriptedDialogPresenter.h"
#include "TypedListFixture.h"
#include "TypedListModel.h"
#include "V730PropertyList.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

namespace {

using Col = TTypedListColumn;

// Adds scripted boxes and a replaced log opener to the lists of the base fixture.
class FormTypedListTest : public TypedListFixture
{
protected:
    struct TOpened
    {
        QString File;
        QString Title;
    };

    // Goes through `SectionOf()` because a column's position in the model differs between the
    // lists: the accounts have no port column.
    QModelIndex at(TfrmTypedList& window, int row, Col column)
    {
        return window.Model().index(row, window.Model().SectionOf(column));
    }

    TScriptedDialogPresenter boxes;
    QList<TOpened> opened;
    // Takes the place of the global opener while the fixture lives and only records what would be
    // opened. It writes to `opened`, which is declared first and so is destroyed after it.
    TScopedGlobal<TRemoteFileOpener> opener{RemoteFileOpener,
                                            [this](TRemoteFileOpening, const QString& file, const QString& title) {
                                                opened.append({file, title});
                                                return true;
                                            }};
};

TEST_F(FormTypedListTest, TheTimeSourcesShowTheFocusedRowAndItsPort)
{
    TfrmSyncList window(config);
    window.show();
    ASSERT_TRUE(window.Loaded());
    EXPECT_EQ(window.windowTitle(), "Источники точного времени");
    EXPECT_EQ(window.Grid()->objectName(), "tlSyncs");
    EXPECT_EQ(window.pnlDevName()->text(), "Подстанция - УСПД");
    EXPECT_FALSE(window.pnlUpdateTime()->text().isEmpty());
    EXPECT_TRUE(window.Grid()->isColumnHidden(window.Model().SectionOf(Col::Id)));
    EXPECT_EQ(window.FocusedRow(), 0);
    // The page shows the editor's own parameters of the row, not a copy, so what is typed there is
    // part of the next write.
    EXPECT_EQ(window.Parameters()->GetPropertyList(0), window.Editor().Parameters(0));
    const int portTab = window.Pages()->indexOf(window.PortParameters());
    // The first source has no port, so there is nothing for the port page to show.
    EXPECT_FALSE(window.Pages()->isTabVisible(portTab));
    // Outside the extended mode there is no port log.
    EXPECT_FALSE(window.Action("mnuViewLog")->isVisible());

    // A focus change waits for the selection timer.
    window.FocusRow(1);
    EXPECT_TRUE(window.SelectionTimer()->isActive());
    // Does at once what the timer would do, so the test need not wait for it.
    window.ShowParameters();
    EXPECT_EQ(window.Parameters()->GetPropertyList(0), window.Editor().Parameters(1));
    // Choosing a port brings its page up, filled from that port's own settings: 502 comes from the
    // link, not from the time source.
    ASSERT_TRUE(window.Model().setData(at(window, 1, Col::Port), "/links/cfg/3"));
    window.ShowParameters();
    EXPECT_TRUE(window.Pages()->isTabVisible(portTab));
    EXPECT_EQ(window.PortParameters()->GetPropertyList(0)->Get("port").GetValue().toString(), "502");
    // The port page is made current on purpose. When the port is cleared the page disappears, and
    // the window has to fall back to page 0.
    window.Pages()->setCurrentIndex(portTab);
    window.Model().setData(at(window, 1, Col::Port), "");
    window.ShowParameters();
    EXPECT_FALSE(window.Pages()->isTabVisible(portTab));
    EXPECT_EQ(window.Pages()->currentIndex(), 0);
}

TEST_F(FormTypedListTest, AddDropsTheTypeListDownAndDeleteRenumbers)
{
    TfrmSyncList window(config);
    window.show();
    window.Action("mnuAdd")->trigger();
    EXPECT_EQ(window.Model().rowCount(), 3);
    EXPECT_EQ(window.FocusedRow(), 2);
    // The type editor sits in the cell as an index widget, so finding a combo box there shows that
    // the new row opened ready for input.
    auto* combo = qobject_cast<QComboBox*>(window.Grid()->indexWidget(at(window, 2, Col::Type)));
    ASSERT_NE(combo, nullptr);
    // The list is dropped down by the add. It is closed here so that no popup is left open when
    // the editor goes away.
    combo->hidePopup();
    combo->setCurrentIndex(combo->findText("Синхронизация по NTP"));
    window.Refresh();  // an open editor is dropped with the rows
    // The choice made in the open editor was never committed, so the refresh returns to the 2
    // stored rows.
    EXPECT_EQ(window.Model().rowCount(), 2);

    window.Action("mnuAdd")->trigger();
    combo = qobject_cast<QComboBox*>(window.Grid()->indexWidget(at(window, 2, Col::Type)));
    ASSERT_NE(combo, nullptr);
    combo->hidePopup();
    combo->setCurrentIndex(combo->findText("Синхронизация по NTP"));
    // Writing commits the open editor first.
    EXPECT_TRUE(window.WriteChanges());
    // The new row gets its Id with the write: 3, after the stored 1 and 2, and its section is
    // named by it.
    EXPECT_EQ(window.Editor().Cell(2, Col::Id), "3");
    EXPECT_EQ(controllerIni("/usr/moravel/cfg/sync/list.ini").ReadString("/sync/list/3", "type", ""), "1");

    window.FocusRow(0);
    window.Action("mnuDelete")->trigger();
    EXPECT_EQ(window.Model().rowCount(), 2);
    // Of orders 1, 2 and 3 the first is deleted, so the last row, now at index 1, moves from 3 to
    // 2.
    EXPECT_EQ(at(window, 1, Col::Order).data().toString(), "2");
    // Undo brings the deleted row back even though a write came before the deletion.
    window.Action("mnuUndo")->trigger();
    EXPECT_EQ(window.Model().rowCount(), 3);
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}

// A loaded row the user takes off the grid by choosing no type is gone from
// the controller after "Запись", as a deleted one is.
TEST_F(FormTypedListTest, ALoadedRowGivenNoTypeIsDeletedByTheWrite)
{
    TfrmSyncList window(config);
    window.show();
    // An empty type takes the row out of the grid at once, leaving 1 of 2.
    EXPECT_TRUE(window.Model().setData(at(window, 0, Col::Type), ""));
    ASSERT_EQ(window.Model().rowCount(), 1);
    ASSERT_TRUE(window.WriteChanges());
    const TV730IniFile list = controllerIni("/usr/moravel/cfg/sync/list.ini");
    EXPECT_FALSE(list.SectionExists("/sync/list/1"));
    // The remaining row keeps its section name, since that is its Id; only its order moves up from
    // 2 to 1.
    EXPECT_EQ(list.ReadString("/sync/list/2", "order", ""), "1");
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}

TEST_F(FormTypedListTest, ThePortLogOfATimeSourceIsForTheExtendedMode)
{
    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    TfrmSyncList window(config);
    EXPECT_TRUE(window.Action("mnuViewLog")->isVisible());
    EXPECT_EQ(window.Action("mnuViewLog")->shortcut(), QKeySequence("Ctrl+L"));
    // The single entry in `opened` below proves that this call opened nothing.
    window.Action("mnuViewLog")->trigger();  // NTP: no port
    window.FocusRow(1);
    window.Model().setData(at(window, 1, Col::Port), "/links/cfg/3");
    window.Action("mnuViewLog")->trigger();
    ASSERT_EQ(opened.size(), 1);
    // The log's name is made from the port's path with each slash turned into "_": "/links/cfg/3"
    // gives "_links_cfg_3".
    EXPECT_EQ(opened[0].File, "/tmp/_links_cfg_3.log");
    EXPECT_EQ(opened[0].Title, "Журнал порта \"Наладка\"");
}

TEST_F(FormTypedListTest, ClosingAsksOnlyForALocalConfigurationWithUnsavedEdits)
{
    {
        // Connected: never asked.
        TfrmSyncList window(config);
        // Leaves an unsaved row behind, so the silent close is due to the mode and not to a lack
        // of edits.
        window.Action("mnuAdd")->trigger();
        EXPECT_TRUE(window.close());
    }
    // Holds for the rest of the test, across the windows built below.
    const TScopedGlobal<bool> localMode(LocalConfigMode, true);
    {
        // Nothing edited: nothing to ask about.
        TfrmAccountList window(config);
        window.show();
        EXPECT_TRUE(window.close());
        EXPECT_TRUE(boxes.Boxes().isEmpty());
    }
    {
        // A name typed into the grid alone is worth the question.
        TfrmAccountList window(config);
        window.show();
        // Changes the grid cell only and no parameter, so the changed state has to cover both.
        EXPECT_TRUE(window.Model().setData(at(window, 0, Col::Description), "Склад"));
        boxes.AnswerNextBox(IDCANCEL);
        EXPECT_FALSE(window.close());
        ASSERT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes()[0].Text, "Записать сделанные изменения?");
        boxes.AnswerNextBox(IDYES);
        EXPECT_TRUE(window.close());
        EXPECT_EQ(controllerIni("/usr/moravel/cfg/mbox/list.ini").ReadString("/mbox/list/1", "description", ""),
                  "Склад");
    }
    // Boxes so far, which is 2: the cancelled question and the one answered with Yes. The later
    // checks count from here.
    const int base = int(boxes.Boxes().size());
    TfrmSyncList window(config);
    // Edits the parameter list directly, past the grid and the inspector, and must still be
    // noticed at the close.
    window.Editor().Parameters(0)->Get("ip").SetValue("10.0.0.2");
    boxes.AnswerNextBox(IDCANCEL);
    EXPECT_FALSE(window.close());
    ASSERT_EQ(boxes.Boxes().size(), base + 1);
    EXPECT_EQ(boxes.Boxes()[base].Caption, "Предупреждение!!!");
    EXPECT_EQ(boxes.Boxes()[base].Text, "Записать сделанные изменения?");
    EXPECT_EQ(boxes.Boxes()[base].Icon(), MB_ICONQUESTION);

    // Yes with a refused save: the failure is shown and the edits stay.
    controller.RefuseNext(FakeController::Op::SendFile, 100);
    boxes.AnswerNextBox(IDYES);
    EXPECT_FALSE(window.close());
    // The cancelled question, the new question and the failure message make three.
    ASSERT_EQ(boxes.Boxes().size(), base + 3);
    EXPECT_EQ(boxes.Boxes()[base + 2].Text, "Не удалось выполнить запись конфигурации.");
    EXPECT_TRUE(window.Editor().Modified());

    // A write that raises before the save (the list can no longer be
    // read): "Не удалось записать изменения", and the window stays.
    config.Reset();
    // The reset dropped what had been loaded, so the write has to read the list again and meets
    // this exception. The count of 100 outlasts any repeated reads.
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("нет связи"), 100);
    boxes.AnswerNextBox(IDYES);
    EXPECT_FALSE(window.close());
    // Two more boxes, the question and the error. The exception is turned into a message and must
    // not leave `close()`.
    ASSERT_EQ(boxes.Boxes().size(), base + 5);
    EXPECT_EQ(boxes.Boxes()[base + 4].Caption, "Предупреждение!!!");
    EXPECT_EQ(boxes.Boxes()[base + 4].Text, "Не удалось записать изменения");
    EXPECT_EQ(boxes.Boxes()[base + 4].Icon(), MB_ICONERROR);

    // No gives up the edits, so nothing is written and the close succeeds although the controller
    // still fails.
    boxes.AnswerNextBox(IDNO);
    EXPECT_TRUE(window.close());
}

TEST_F(FormTypedListTest, TheAccountsStartANewRowWithItsParameters)
{
    TfrmAccountList window(config);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Учетные записи");
    // Accounts have no choice of type, so an add opens the name instead of a type list.
    EXPECT_TRUE(window.Grid()->isColumnHidden(window.Model().SectionOf(Col::Type)));
    EXPECT_EQ(window.Model().columnCount(), 9) << "no port column";
    window.Action("mnuAdd")->trigger();
    // The list holds 2 accounts, so the new one is at index 2, focused and with its parameters
    // shown without waiting for the timer.
    EXPECT_EQ(window.FocusedRow(), 2);
    EXPECT_EQ(window.Parameters()->GetPropertyList(0), window.Editor().Parameters(2));
    EXPECT_NE(window.Grid()->indexWidget(at(window, 2, Col::Description)), nullptr);
}

// A list loaded empty has columns as wide as their captions: the first row's
// name, and the editor that opens on it, must not show cut.
TEST_F(FormTypedListTest, TheFirstAccountOfAnEmptyListOpensItsNameWhole)
{
    // With no rows there are no cells to take a width from, so the captions alone decide it.
    put("/usr/moravel/cfg/mbox/list.ini", "[/mbox/list]\r\nnextid=1\r\n");
    TfrmAccountList window(config);
    window.show();
    ASSERT_EQ(window.Model().rowCount(), 0);
    window.Action("mnuAdd")->trigger();
    const QModelIndex name = at(window, 0, Col::Description);
    const QWidget* editor = window.Grid()->indexWidget(name);
    ASSERT_NE(editor, nullptr);
    // Measured with the grid's own font, as the width of the name depends on it.
    const int text = window.Grid()->fontMetrics().horizontalAdvance(name.data().toString());
    EXPECT_GE(window.Grid()->columnWidth(name.column()), text) << name.data().toString().toStdString();
    // The editor is checked apart from the column, as it could be laid out narrower than its cell.
    EXPECT_GE(editor->width(), text);
}

} // namespace
