/*
 * Works the login window as a user would, through its menu actions, focus, cells and closing, and
 * compares what the window shows with its editor, its model and the controller's file. A change of
 * focus only starts a timer, and the inspector follows when that fires. Message boxes go to a
 * scripted presenter, which gives the queued answers and records the texts.
 */
#include "FormChangeAuthParams.h"

#include "AuthUsersFixture.h"
#include "AuthUsersModel.h"
#include "FrameV730PropertiesUnit.h"
#include "HeaderPanel.h"
#include "ScriptedDialogPresenter.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QTreeView>

namespace {

using Col = TAuthUserColumn;

class FormChangeAuthParamsTest : public AuthUsersFixture
{
protected:
    // Built before the test body and destroyed after it, so it is in place for as long as a window
    // of the test can ask something.
    TScriptedDialogPresenter boxes;
};

} // namespace

TEST_F(FormChangeAuthParamsTest, TheWindowShowsTheLoginsAndTheFocusedUser)
{
    TfrmChangeAuthParams window(config);
    window.show();
    ASSERT_TRUE(window.Loaded());
    EXPECT_EQ(window.tlUsers()->objectName(), "tlUsers");
    EXPECT_EQ(window.mnuUsers()->objectName(), "mnuUsers");
    EXPECT_EQ(window.pnlTop()->pnlDevName()->text(), "УСПД");
    EXPECT_FALSE(window.pnlTop()->pnlUpdateTime()->text().isEmpty());
    for (int section = 0; section < kAuthUserColumnCount; ++section)
        EXPECT_EQ(window.tlUsers()->isColumnHidden(section), !TAuthUsersModel::IsColumnVisible(section)) << section;
    EXPECT_EQ(window.FocusedRow(), 0);
    EXPECT_EQ(window.Parameters()->GetPropertyList(0), window.Editor().Properties(0));
    // Asserted first, because the lines below use the actions without a further check.
    for (const char* name : {"mnuAdd", "mnuDelete", "mnuUndo"})
        ASSERT_NE(window.Action(name), nullptr) << name;
    EXPECT_EQ(window.Action("mnuUndo")->text(), "Убрать изменения ");
    EXPECT_EQ(window.Action("mnuAdd")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Insert));

    // A new focus rebuilds the inspector when the timer fires.
    window.FocusRow(2);
    EXPECT_TRUE(window.tmrChangeSelection()->isActive());
    EXPECT_EQ(window.tmrChangeSelection()->interval(), 100);
    // Stopping the timer and calling the refresh directly spares the test a wait of 100 ms and an
    // event loop.
    window.tmrChangeSelection()->stop();
    window.RefreshInspector();
    EXPECT_EQ(window.Parameters()->GetPropertyList(0), window.Editor().Properties(2));

    // Add focuses the new row and opens its login cell.
    window.Action("mnuAdd")->trigger();
    // The fixture has three users in rows 0 to 2, so the added one is row 3.
    EXPECT_EQ(window.FocusedRow(), 3);
    // The view gives the editor widget of the current cell here, or null if no cell is open.
    auto* cell = qobject_cast<QLineEdit*>(window.tlUsers()->indexWidget(window.tlUsers()->currentIndex()));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(), "user4");
    cell->setText("guest");
    // The cell is still open with "guest" typed into it, so Write has to take over the pending
    // text before it saves.
    window.Write();
    EXPECT_EQ(window.Editor().Cell(3, Col::Login), "guest");
    // Once written, the row no longer counts as new.
    EXPECT_EQ(window.Editor().Cell(3, Col::New), "0");
    EXPECT_EQ(controllerIni(kAuthFile).ReadString("/sub/cfg/auth/4", "login", ""), "guest");

    window.FocusRow(1);
    window.Action("mnuDelete")->trigger();
    // Row 1 holds the user with id 3: ids do not follow from row numbers.
    EXPECT_EQ(window.Editor().DeletedIds(), QStringList({"3"}));
    window.Action("mnuUndo")->trigger();
    // Undo goes back to what was last written, so the deleted user returns and "guest" stays as
    // the fourth row.
    EXPECT_EQ(window.Model().rowCount(), 4);
    EXPECT_TRUE(window.Editor().DeletedIds().isEmpty());
}

TEST_F(FormChangeAuthParamsTest, ARefusedLoginCellIsShownAndKeepsTheOldLogin)
{
    TfrmChangeAuthParams window(config);
    const QModelIndex login = window.Model().index(1, TAuthUsersModel::SectionOf(Col::Login));
    // The refusal shows in three ways: setData returns false, one box gives the reason and the
    // cell keeps "user1".
    EXPECT_FALSE(window.Model().setData(login, "admin"));
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_TRUE(boxes.Boxes()[0].Text.startsWith("Имя пользователя должно быть уникально."));
    EXPECT_EQ(login.data().toString(), "user1");
}

TEST_F(FormChangeAuthParamsTest, InALocalConfigurationUnsavedEditsAskBeforeClosing)
{
    const TScopedGlobal<bool> localMode(LocalConfigMode, true);
    TfrmChangeAuthParams window(config);
    window.show();
    // The added row alone, without any typing, is enough to bring up the question.
    window.Action("mnuAdd")->trigger();
    // Queued before close(), as the box is asked and answered inside that call. Cancel keeps the
    // window open; No, below, closes it without writing.
    boxes.AnswerNextBox(IDCANCEL);
    EXPECT_FALSE(window.close());
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Записать сделанные изменения?");
    boxes.AnswerNextBox(IDNO);
    EXPECT_TRUE(window.close());
}

TEST_F(FormChangeAuthParamsTest, WithoutTheSubsystemTheOpenerGivesNoWindow)
{
    // The new list has only the "start" entry, and the next line removes the users' file too, so
    // nothing of the subsystem is left to load.
    put("/usr/moravel/cfg/sub/list.ini", "[/sub/list]\r\n[/sub/list/start]\r\ntype=1\r\n");
    QFile::remove(controller.LocalPath(kAuthFile));
    EXPECT_EQ(OpenChangeAuthParams(), nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Не удалось выполнить загрузку конфигурации.");
}
