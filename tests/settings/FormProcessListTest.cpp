/*
 * Opens the process list window on a prepared configuration and checks it under the older and the
 * newer start scheme. A test first sets the scheme and the global modes, then calls `open()`, and
 * works through the frame of one page, whose editor holds the rows and whose inspector shows the
 * focused one. Message boxes and dialogs run inside the call that raises them, so their answers
 * are queued beforehand and the recorded boxes are checked afterwards. What was saved is read back
 * from the controller's files.
 */
#include "ProcessListFixture.h"

#include "FormProcessList.h"
#include "FormSelectProgram.h"
#include "FrameListProc.h"
#include "FrameV730PropertiesUnit.h"
#include "HeaderPanel.h"
#include "ProcessListModel.h"
#include "ScriptedDialogPresenter.h"
#include "dlgLogParam.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>

namespace {

// Adds the opening of the window and scripted dialogs to the process list data of the base
// fixture.
class FormProcessListTest : public ProcessListFixture
{
protected:
    // The window is shown because the tests ask whether tab bars and property pages are visible,
    // and a child widget is never visible inside a hidden window. The caller owns the result.
    std::unique_ptr<TfrmProcessList> open()
    {
        auto window = std::make_unique<TfrmProcessList>(config);
        window->show();
        return window;
    }
    // Separators become "-", so one list comparison covers the items, their order and their
    // grouping.
    static QStringList menuTexts(QMenu* menu)
    {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }

    TScriptedDialogPresenter dialogs;
};

} // namespace

TEST_F(FormProcessListTest, TheOlderSchemeShowsTheRunningListAloneWithoutTabs)
{
    auto window = open();
    ASSERT_TRUE(window->Loaded());
    EXPECT_EQ(window->windowTitle(), "Список процессов");
    EXPECT_EQ(window->Header()->pnlDevName()->text(), "Подстанция - УСПД");
    // With the older scheme the tab bar is hidden, so page 0 has to be current already: the user
    // has no way to switch to it.
    EXPECT_FALSE(window->RzPageControlStart()->tabBar()->isVisible());
    EXPECT_EQ(window->RzPageControlStart()->currentIndex(), 0);
    TFrameListProcEditor* running = window->Frame(TProcessListPresenter::Start);
    QAbstractItemModelTester tester(&running->Model());
    EXPECT_EQ(running->Model().rowCount(), 3);
    // Hidden only in this scheme; the next test expects the same column to be shown.
    EXPECT_TRUE(running->DxTreeListProces()->isColumnHidden(int(TProcessColumn::Source)));
    EXPECT_FALSE(running->Action("ActionProcAdd")->isVisible());
    EXPECT_FALSE(running->PropertyPages()->isVisible());
    EXPECT_TRUE(running->Action("ActionProcRun")->isVisible());
    EXPECT_TRUE(running->Action("ActionProcRun")->isEnabled());
    EXPECT_FALSE(running->Action("ActionLogShow")->isVisible());
    EXPECT_EQ(running->FocusedRow(), 0);
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
}

TEST_F(FormProcessListTest, TheNewerSchemeFollowsTheExtendedModeAndOffersTheLogActions)
{
    // Comes before `open()`, as in the other tests of the newer scheme, so that the window is
    // built from that scheme's files.
    useNewScheme();
    for (const bool extended : {false, true}) {
        SCOPED_TRACE(extended);
        // Declared before the window, so each pass builds and destroys its window under one mode.
        const TScopedGlobal<bool> mode(ExclusiveMode, extended);
        auto window = open();
        QTabWidget* pages = window->RzPageControlStart();
        EXPECT_TRUE(pages->tabBar()->isVisible());
        EXPECT_TRUE(pages->isTabVisible(0));
        EXPECT_TRUE(pages->isTabVisible(1));
        // The system page is the only one of the three that depends on the mode.
        EXPECT_EQ(pages->isTabVisible(2), extended);
        EXPECT_EQ(pages->tabText(0), "Текущий список процессов");
        EXPECT_EQ(pages->tabText(1), "Пользовательский");
        EXPECT_EQ(pages->tabText(2), "Системный");
        TFrameListProcEditor* running = window->Frame(TProcessListPresenter::Start);
        EXPECT_FALSE(running->DxTreeListProces()->isColumnHidden(int(TProcessColumn::Source)));
        EXPECT_EQ(menuTexts(running->PopupMenu()),
                  QStringList({"Добавить", "Удалить", "-", "Перезапустить процесс", "Остановить процесс", "-",
                               "Журнал процесса", "-", "Параметры журнала процесса"}));
        EXPECT_TRUE(running->Action("ActionLogShow")->isVisible());
        TFrameListProcEditor* user = window->Frame(TProcessListPresenter::User);
        // The two frames share a class but not their commands: the user list can be added to but
        // has no restart, while the running list keeps the restart and stop actions.
        EXPECT_TRUE(user->Action("ActionProcAdd")->isVisible());
        EXPECT_FALSE(user->Action("ActionProcRun")->isVisible());
        EXPECT_EQ(user->Action("ActionProcAdd")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Insert));
        EXPECT_EQ(user->Action("ActionProcDel")->toolTip(), "Удалить процесс из списка запуска");
        EXPECT_EQ(running->Action("ActionProcStop")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    }
}

TEST_F(FormProcessListTest, FrameActionsEditTheFocusedRowAndShowItsParameters)
{
    useNewScheme();
    auto window = open();
    TFrameListProcEditor* user = window->Frame(TProcessListPresenter::User);
    // The inspector must hold the list the editor keeps for the focused row, so that an edit in
    // one is an edit in the other. The check is repeated after the focus moves.
    EXPECT_EQ(user->Properties()->GetPropertyList(0), user->Editor().Copy(0));
    user->FocusRow(0);
    // The new row goes right below the focused one: from 2 rows with the focus on 0 it lands at 1,
    // not at the end. Moving it up swaps it with row 0, which is why `/usr/moravel/bin/a` is then
    // found at 1.
    user->ActionProcAddExecute();
    EXPECT_EQ(user->FocusedRow(), 1);
    EXPECT_EQ(user->Properties()->GetPropertyList(0), user->Editor().Copy(1));
    user->ActionProcUpExecute();
    EXPECT_EQ(user->FocusedRow(), 0);
    EXPECT_EQ(user->Editor().Cell(1, TProcessColumn::Cmd), "/usr/moravel/bin/a");

    // The program chooser, declined, changes nothing.
    dialogs.AnswerNextDialog([](QDialog& dialog) {
        EXPECT_NE(qobject_cast<TfrmSelectProgram*>(&dialog), nullptr);
        return int(QDialog::Rejected);
    });
    // The new row has no program yet, so an empty cell afterwards shows that declining wrote
    // nothing.
    user->ColumnCmdButtonClick();
    EXPECT_EQ(user->Editor().Cell(0, TProcessColumn::Cmd), "");

    // Only the growth of the count matters, so the check does not depend on boxes raised earlier.
    const qsizetype boxes = dialogs.Boxes().size();
    user->ActionProcDelExecute();
    // Back from 3 rows to 2.
    EXPECT_EQ(user->Editor().RowCount(), 2);
    EXPECT_EQ(dialogs.Boxes().size(), boxes) << "a row without a program goes without a question";
}

TEST_F(FormProcessListTest, TheLogSizeDialogWritesTheTypedSize)
{
    useNewScheme();
    auto window = open();
    TFrameListProcEditor* running = window->Frame(TProcessListPresenter::Start);
    // Row 2 is the process whose log section is named in the expected file below.
    running->FocusRow(2);
    dialogs.AnswerNextDialog([](QDialog& dialog) {
        auto* form = qobject_cast<TFormLogParam*>(&dialog);
        EXPECT_NE(form, nullptr);
        // An `ASSERT` returns nothing and so does not compile in a lambda that returns int. The
        // cast is therefore checked by hand, and a wrong dialog is rejected instead of being
        // dereferenced.
        if (form == nullptr)
            return int(QDialog::Rejected);
        EXPECT_EQ(form->windowTitle(), "Параметры журнала процесса");
        EXPECT_EQ(form->Size()->value(), 0);
        EXPECT_EQ(form->Size()->singleStep(), 50000);
        form->Size()->setValue(300000);
        return int(QDialog::Accepted);
    });
    running->Action("ActionLogParam")->trigger();
    // The whole file is compared, so the CRLF line ends and the closing blank line are part of
    // what is fixed here.
    EXPECT_EQ(text(kLogParamsFile), "[/sub/cfg/wqlog/collector-main-x]\r\nsize=300000\r\n\r\n");
}

TEST_F(FormProcessListTest, ALocalConfigurationAsksAtCloseAndAFailedSaveKeepsTheWindow)
{
    const TScopedGlobal<bool> localMode(LocalConfigMode, true);
    useNewScheme();
    auto window = open();
    // The user list differs from its file (Id 4 is beyond the rows).
    ASSERT_TRUE(window->Presenter().NewScheme());
    ASSERT_TRUE(window->Presenter().HasChanges());
    // Refuses a single send: the first Yes fails, and the later one goes through.
    controller.RefuseNext(FakeController::Op::SendFile);
    dialogs.AnswerNextBox(IDYES);
    EXPECT_FALSE(window->close());
    // The question comes first, then the failure message. A Yes alone does not close the window;
    // the save has to succeed.
    ASSERT_EQ(dialogs.Boxes().size(), 2);
    EXPECT_EQ(dialogs.Boxes()[0].Text, "Записать сделанные изменения?");
    EXPECT_EQ(dialogs.Boxes()[0].Caption, "Предупреждение!!!");
    EXPECT_EQ(dialogs.Boxes()[1].Text, "Не удалось записать изменения");

    // The rows reached the list, but not the controller: still worth asking.

    dialogs.AnswerNextBox(IDCANCEL);
    // Being asked again is the point: the failed save must not have cleared the changed state, or
    // this close would go through and lose the edits.
    EXPECT_FALSE(window->close());
    dialogs.AnswerNextBox(IDYES);
    EXPECT_TRUE(window->close());
    // Sections are numbered by row, so two rows give 1 and 2 and the old Id 4 is gone from the
    // file.
    EXPECT_EQ(controllerIni(kUserStartFile).ReadSections(),
              QStringList({"/sub/cfg/startusr/1", "/sub/cfg/startusr/2"}));
}

TEST_F(FormProcessListTest, AWindowWithoutTheDispatcherIsNotOpened)
{
    // An empty subsystem list leaves the dispatcher out of the configuration.
    put("/usr/moravel/cfg/sub/list.ini", "");
    // Uses the function that opens the window for the application, as the fixture's `open()`
    // returns a window whether or not it loaded. The caller has to expect null after the one
    // message.
    EXPECT_EQ(OpenProcessList(), nullptr);
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Text, "Не удалось выполнить загрузку конфигурации.");
}
