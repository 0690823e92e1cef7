// The modem pools' window opened offscreen: the popup set for the focused
// pool, the automatic search asked in a box, and the focus kept by Write.

#include "FormPlcIIList.h"

#include "ColumnFillers.h"
#include "ExportPoolFixture.h"
#include "ScriptedDialogPresenter.h"
#include "TypedListModel.h"

#include <QAction>
#include <QMenu>
#include <QTreeView>

namespace {

using Col = TTypedListColumn;

// Records only the path of each file opened. The list is declared before the opener, whose lambda
// writes into it.
class FormPlcIIListTest : public ExportPoolFixture
{
protected:
    // Lists the texts of the popup's visible items in menu order, leaving out separators and
    // marking disabled items with " (x)". One comparison thus checks presence, order and state.
    QStringList visible(TfrmPlcIIList& window)
    {
        QStringList shown;
        for (QAction* action : window.PopupMenu()->actions())
            if (action->isVisible() && !action->isSeparator())
                shown << action->text() + (action->isEnabled() ? "" : " (x)");
        return shown;
    }

    TScriptedDialogPresenter boxes;
    QStringList opened;
    TScopedGlobal<TRemoteFileOpener> opener{RemoteFileOpener,
                                            [this](TRemoteFileOpening, const QString& file, const QString&) {
                                                opened << file;
                                                return true;
                                            }};
};

TEST_F(FormPlcIIListTest, ThePopupFollowsTheFocusedPool)
{
    TfrmPlcIIList window(config);
    window.show();
    ASSERT_TRUE(window.Loaded());
    EXPECT_EQ(window.windowTitle(), "Список модемных пулов");
    EXPECT_EQ(window.Grid()->objectName(), "tlModems");
    EXPECT_EQ(window.PortParameters(), nullptr);
    EXPECT_NE(window.Action("MenuItem1"), nullptr);
    EXPECT_EQ(window.Action("MenuItem3")->text(), "Убрать изменения ");
    EXPECT_FALSE(window.Action("mnu_")->isVisible()) << "the separator is for the extended mode";

    // These three items open the menu for each pool tried here, so the lists below spell out only
    // what depends on the pool. The space at the end of the last text belongs to it.
    const QStringList common = {"Добавить", "Удалить", "Убрать изменения "};
    window.FocusRow(1);  // RIM
    // The items are set when the menu is about to show, so the signal is emitted by hand after
    // each change of focus. Without it the list would still be that of the previous state.
    emit window.PopupMenu()->aboutToShow();
    EXPECT_EQ(visible(window), common + QStringList({"Журнал обмена порта", "Журнал обмена связанного порта",
                                                     "Журнал обмена третьего порта", "Начать автопоиск",
                                                     "Остановить автопоиск", "Автопоиск новых устройств"}));
    window.FocusRow(3);  // PRIME
    emit window.PopupMenu()->aboutToShow();
    EXPECT_EQ(visible(window), common + QStringList({"Журнал обмена порта", "Журнал управления модемом"}));
    window.Action("mnuMdmSoftLog")->trigger();
    // The log's path carries 7, the number of the focused pool, not its row, which is 3.
    EXPECT_EQ(opened, QStringList({"/tmp/_plc_cfg_7_MGMT.log"}));
    window.FocusRow(4);  // Lumor
    emit window.PopupMenu()->aboutToShow();
    // For this pool the port log stays in the menu but is disabled, hence the mark.
    EXPECT_EQ(visible(window), common + QStringList({"Журнал обмена порта (x)"}));
}

TEST_F(FormPlcIIListTest, TheAutomaticSearchIsConfirmedInABoxAndAFailureIsShown)
{
    TfrmPlcIIList window(config);
    window.FocusRow(1);
    // Queued before the trigger, since the question is raised inside it. Cancel must leave the
    // controller without the command file, and the same action with OK must create it.
    boxes.AnswerNextBox(IDCANCEL);
    window.Action("mnuRIMSendStop")->trigger();
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Предупреждение!!!");
    EXPECT_EQ(boxes.Boxes()[0].Text, "Вы действительно хотите остановить автопоиск?");
    EXPECT_FALSE(controller.Exists("/usr/moravel/cmd/RaRaV/plc5_stop.cmd"));
    boxes.AnswerNextBox(IDOK);
    window.Action("mnuRIMSendStop")->trigger();
    EXPECT_TRUE(controller.Exists("/usr/moravel/cmd/RaRaV/plc5_stop.cmd"));

    // Makes the next file sent fail. The command is sent as a file, so the failure strikes only
    // after the question has been answered with OK.
    controller.FailNext(FakeController::Op::SendFile, EVX730Excetion("нет связи"));
    boxes.AnswerNextBox(IDOK);
    window.Action("mnuRIMSendAdd")->trigger();
    // Four boxes in all: the stop question twice, the question about new devices, and the error.
    // The error shows the exception's text under the window's own title.
    ASSERT_EQ(boxes.Boxes().size(), 4);
    EXPECT_EQ(boxes.Boxes()[2].Text, "Вы действительно хотите выполнить автопоиск новых устройств?");
    EXPECT_EQ(boxes.Boxes()[3].Caption, "Список модемных пулов");
    EXPECT_EQ(boxes.Boxes()[3].Text, "нет связи");
}

// A deleted pool exists only in the window until Write: closing a local
// configuration asks about it, and Yes takes the pool out of the list.
TEST_F(FormPlcIIListTest, ADeletedPoolIsAskedAboutAtClosingInLocalMode)
{
    // Has to outlive close(), which raises the question in this mode.
    const TScopedGlobal<bool> localMode(LocalConfigMode, true);
    TfrmPlcIIList window(config);
    window.show();
    // Row 2 is pool 6, and its neighbour pool 7 must stay in the list. Four of the five rows
    // remain.
    window.FocusRow(2);
    window.Action("MenuItem2")->trigger();
    ASSERT_EQ(window.Model().rowCount(), 4);
    boxes.AnswerNextBox(IDYES);
    EXPECT_TRUE(window.close());
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Записать сделанные изменения?");
    const TV730IniFile list = controllerIni("/usr/moravel/cfg/plc/list.ini");
    EXPECT_FALSE(list.SectionExists("/plc/list/6"));
    EXPECT_TRUE(list.SectionExists("/plc/list/7"));
}

TEST_F(FormPlcIIListTest, WriteKeepsTheFocusedPool)
{
    TfrmPlcIIList window(config);
    window.FocusRow(3);
    // The change goes through the model, as an edit in the grid would. It gives the write
    // something to save, so that the focus is checked after a real write.
    window.Model().setData(window.Model().index(3, window.Model().SectionOf(Col::Description)), "PRIME-2");
    ASSERT_TRUE(window.WriteChanges());
    EXPECT_EQ(window.FocusedRow(), 3);
    // The name is checked twice, in the window after the write and in the controller's file. Row 3
    // must still be the pool stored under section 7.
    EXPECT_EQ(window.Editor().Cell(3, Col::Description), "PRIME-2");
    EXPECT_EQ(controllerIni("/usr/moravel/cfg/plc/list.ini").ReadString("/plc/list/7", "description", ""), "PRIME-2");
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}

} // namespace
