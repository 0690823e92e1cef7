/*
 * Drives the mass update window from the menu: opening, layout modes, search keys, completion,
 * closing during a run or with unsaved work, and the controller log. The fixture registers the
 * window with a factory that supplies a test host of two controllers, and its helpers open the
 * window, start a package in a temporary folder and close the window again. Modal dialogs take
 * handlers queued before the action that opens them. Closing only schedules deletion, so the tests
 * deliver deferred deletes themselves before checking that a window is gone.
 */
#include "FormMassUpdate.h"

#include "DWSHelpTool.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "MainMenuModel.h"
#include "MainMenuWindows.h"
#include "MassUpdateModel.h"
#include "MassUpdateSearch.h"
#include "MassUpdateTestHost.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WindowRegistry.h"
#include "dlgSearchText.h"
#include "FormFileEdit.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QFileDialog>
#include <QPointer>
#include <QTest>
#include <QApplication>
#include <QToolBar>
#include <QTreeView>
#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

namespace {

const QString kIdA = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
const QString kIdB = QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");

// The main window's menu and window registry with the mass-update window
// registered, each window on a test registry of two controllers.
class FormMassUpdateTest : public ::testing::Test
{
protected:
    FormMassUpdateTest()
    {
        Window.setCentralWidget(Area);
        Menu.SetOwner(&Window);
        Registry.SetOnFactoriesChanged([this] { BindWindowCommands(Menu, Registry, Busy); });
        // The factory builds a new host on each call, so a reopened window starts again from the
        // same two controllers.
        RegisterMassUpdateWindow(Registry, [] {
            return std::make_unique<TMassUpdateTestHost>(
                std::vector<std::pair<QString, QString>> {{kIdA, QStringLiteral("Альфа")}, {kIdB, QStringLiteral("Бета")}});
        });
        Window.resize(900, 700);
        Window.show();
    }

    QList<TfrmMassUpdate*> windows() const
    {
        // Collects the windows by type from the MDI frames, so a test can tell both how many are
        // open and which ones.
        QList<TfrmMassUpdate*> found;
        for (QMdiSubWindow* frame : Area->subWindowList())
            if (auto* window = qobject_cast<TfrmMassUpdate*>(frame->widget()))
                found.append(window);
        return found;
    }
    static void closeChild(TfrmMassUpdate* window)
    {
        // The parent is the MDI frame, and closing it takes the window along. After this call the
        // passed pointer must not be used.
        window->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Opens the window through the menu; the one window there is.
    TfrmMassUpdate* open()
    {
        Menu.Click(QStringLiteral("mnuUpdateUserware"));
        const auto found = windows();
        // Null covers both no window and more than one, so a duplicate also fails the caller's
        // null check.
        return found.size() == 1 ? found.first() : nullptr;
    }

    // The window with a new package "mass.update" in the folder.
    TfrmMassUpdate* openWithNewPackage(const QTemporaryDir& dir)
    {
        TfrmMassUpdate* window = open();
        if (!window)
            return nullptr;
        // The file dialog opens inside the trigger below and blocks it, so its answer has to be
        // queued first.
        Dialogs.AnswerNextDialog([&dir](QDialog& dialog) {
            TScriptedDialogPresenter::TypeFileNames(dynamic_cast<QFileDialog&>(dialog), {dir.filePath("mass.update")});
            return int(QDialog::Accepted);
        });
        window->BtnNew->trigger();
        return window;
    }

    TTempHome Home;
    TScopedGlobal<bool> Exclusive {ExclusiveMode, false};
    TScriptedDialogPresenter Dialogs;
    QMainWindow Window;
    QMdiArea* Area = new QMdiArea;
    TMainMenuModel Menu;
    TWindowRegistry Registry {Window, *Area};
    bool Busy = false;
};

} // namespace

TEST_F(FormMassUpdateTest, MenuItemOpensOneWindowCaptionedWithTheItem)
{
    TfrmMassUpdate* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Обновления");
    EXPECT_EQ(window->Model().Caption, "Обновления");
    // Watches the model from here on and aborts the test if it breaks the rules of Qt's item
    // models.
    QAbstractItemModelTester tester(&window->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(window->Model().rowCount(), 2);
    EXPECT_EQ(window->tlControllers->currentIndex().row(), 0);
    EXPECT_EQ(window->RzPageControlMain->currentWidget(), window->TabSheetEmpty);

    // A second click leaves the open window alone.
    Menu.Click(QStringLiteral("mnuUpdateUserware"));
    EXPECT_EQ(windows(), QList<TfrmMassUpdate*>({window}));

    // After closing, the next click makes a new one.
    closeChild(window);
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_NE(open(), nullptr);
}

TEST_F(FormMassUpdateTest, ViewerLayoutHidesTheScriptPageUntilTheEditorIsChosen)
{
    TfrmMassUpdate* window = open();
    ASSERT_NE(window, nullptr);
    // isHidden tells whether the widget itself was hidden, whatever the state of its parents.
    EXPECT_TRUE(window->ToolBar1->isHidden()) << "outside extended mode";
    EXPECT_TRUE(window->RzToolbar3->isHidden());
    EXPECT_FALSE(window->ActionSave->isEnabled());
    EXPECT_FALSE(window->RzPageControl1->isTabVisible(1));
    EXPECT_TRUE(window->RzPageControl1->tabBar()->isHidden());
    // Neither the keyboard nor the page control reaches the script page.
    window->RzPageControl1->setCurrentIndex(0);
    // Ctrl+Tab is the key with which a tab widget changes pages; with the script page invisible it
    // has nowhere to go.
    QTest::keyClick(window->RzPageControl1, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(window->RzPageControl1->currentWidget(), window->TabSheet1);
    closeChild(window);

    // The first window was closed above, so the next open builds a new one while ExclusiveMode is
    // true. An open window would only have been brought forward.
    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->ToolBar1->isHidden());
    window->ToolButtonEdit->trigger();
    EXPECT_TRUE(window->ToolBar1->isHidden());
    EXPECT_FALSE(window->RzToolbar3->isHidden());
    EXPECT_TRUE(window->RzPageControl1->isTabVisible(1));
    EXPECT_FALSE(window->RzPageControl1->tabBar()->isHidden());

    // The script page names the focused controller.
    window->tlControllers->setCurrentIndex(window->Model().index(1, 0));
    window->RzPageControl1->setCurrentWidget(window->TabSheet2);
    EXPECT_EQ(window->LabelControllerName->text(), "Бета");
}

TEST_F(FormMassUpdateTest, SearchKeysOfTheScriptEditor)
{
    TfrmMassUpdate* window = open();
    ASSERT_NE(window, nullptr);
    QsciScintilla& editor = *window->SynEditScpript;
    editor.setText(QStringLiteral("begin\n  UpdateIsOK;\nend."));
    int beeps = 0;
    // Replaces the sound with a counter.
    window->Search().Search().Beep = [&beeps] { ++beeps; };

    // F3 with nothing remembered opens the dialog beside the caret, preset
    // with the word at the caret.
    editor.setCursorPosition(1, 4);
    // These are filled while the dialog is open, because the caret, and with it the expected
    // position, moves once the search has run.
    QPoint placed;
    QPoint caret;
    QString preset;
    Dialogs.AnswerNextDialog([&](QDialog& dialog) {
        auto& search = dynamic_cast<TTextSearchDialog&>(dialog);
        placed = dialog.pos();
        caret = window->Search().DialogPosition();
        preset = search.GetSearchText();
        search.SetSearchText(QStringLiteral("end"));
        return int(QDialog::Accepted);
    });
    QTest::keyClick(&editor, Qt::Key_F3);
    ASSERT_EQ(Dialogs.DialogTitles(), QStringList({"Поиск"}));
    EXPECT_EQ(preset, "UpdateIsOK");
    EXPECT_EQ(placed, caret);
    EXPECT_NE(placed, QPoint());
    EXPECT_EQ(editor.selectedText(), "end");

    // Found nothing further: a beep, the selection collapsed at its end.
    QTest::keyClick(&editor, Qt::Key_F3);
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(editor.hasSelectedText());
    int line = 0;
    int index = 0;
    editor.getCursorPosition(&line, &index);
    // The caret stands just behind the last letter of "end", from where the backward search below
    // finds the word again.
    EXPECT_EQ(line, 2);
    EXPECT_EQ(index, 3);

    // Shift+F3 searches backwards without a dialog.
    QTest::keyClick(&editor, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(editor.selectedText(), "end");
    EXPECT_EQ(Dialogs.DialogTitles().size(), 1);

    // Esc forgets the text: the next F3 asks again.
    QTest::keyClick(&editor, Qt::Key_Escape);
    // Rejecting leaves no text remembered; the check is only that the dialog was asked for a
    // second time.
    Dialogs.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    QTest::keyClick(&editor, Qt::Key_F3);
    EXPECT_EQ(Dialogs.DialogTitles().size(), 2);

    // Ctrl+F always asks.
    Dialogs.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    QTest::keyClick(&editor, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Dialogs.DialogTitles().size(), 3);
}

// The modifiers must match exactly: Esc forgets the search, but Shift+Esc gives 0, which means no
// command.
TEST(MassUpdateSearch, KeysMapToUserCommands)
{
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        int command;
    } cases[] = {
        {Qt::Key_F3, Qt::NoModifier, kMassUpdateFindNext},
        {Qt::Key_F3, Qt::ShiftModifier, kMassUpdateFindPrevious},
        {Qt::Key_F, Qt::ControlModifier, kMassUpdateFind},
        {Qt::Key_Escape, Qt::NoModifier, kMassUpdateForgetSearch},
        {Qt::Key_Escape, Qt::ShiftModifier, 0},
        {Qt::Key_F3, Qt::ControlModifier, 0},
        {Qt::Key_F, Qt::NoModifier, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TMassUpdateSearch::CommandOfKey(c.key, c.modifiers), c.command) << c.key;
}

TEST_F(FormMassUpdateTest, EscClosesAnOpenCompletionListOnly)
{
    TfrmMassUpdate* window = open();
    ASSERT_NE(window, nullptr);
    QsciScintilla& editor = *window->SynEditScpript;
    // A remembered text makes it visible whether Esc got as far as the search.
    window->Search().Search().Settings().SearchText = QStringLiteral("x");
    editor.setText(QStringLiteral("Upd"));
    editor.setCursorPosition(0, 3);
    window->DWSHelper->ShowCompletion(true);
    ASSERT_TRUE(window->DWSHelper->PopupBox().IsShown());
    // The first Esc is used up by the completion list, so the remembered text survives. Only the
    // second one, with the list closed, clears it.
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_FALSE(window->DWSHelper->PopupBox().IsShown());
    EXPECT_EQ(window->Search().Search().Settings().SearchText, "x");
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_TRUE(window->Search().Search().Settings().SearchText.isEmpty());
}

TEST_F(FormMassUpdateTest, StartPagePanelStaysCentred)
{
    TfrmMassUpdate* window = open();
    ASSERT_NE(window, nullptr);
    // Resizing the MDI frame changes the start page's area. The events are processed before the
    // sizes are read, so that the layout has settled.
    window->parentWidget()->resize(800, 600);
    QCoreApplication::processEvents();
    const QSize area = window->PanelInfo->size();
    const QSize panel = window->RzPanelInfo->size();
    EXPECT_EQ(window->RzPanelInfo->pos(), TMassUpdatePresenter::CenteredPanelOrigin(area, panel));
    // Guards against a panel left in the corner, which a comparison of two equal origins alone
    // would not reveal.
    EXPECT_GT(window->RzPanelInfo->pos().x(), 0);
}

TEST_F(FormMassUpdateTest, ClosingWhileAScriptRunsHidesTheWindowAndFreesItAfterTheRun)
{
    QTemporaryDir dir;
    TfrmMassUpdate* window = openWithNewPackage(dir);
    ASSERT_NE(window, nullptr);
    // The loop never ends by itself, so the trigger below can return only when closing the window
    // stops the run.
    window->SynEditScpript->setText(QStringLiteral("while true do ;"));
    // A QPointer turns null when its object is deleted, so the frame can be examined safely after
    // it may have gone.
    const QPointer<QWidget> frame = window->parentWidget();

    bool checked = false;
    // Fires inside the run, since the trigger below does not return before the script ends. This
    // is the only way for the test to act while it is running.
    QTimer::singleShot(100, [&] {
        // While it runs, nothing else can start or change the script.
        EXPECT_FALSE(window->RzToolbar3->isEnabled());
        EXPECT_FALSE(window->BtnRunAll->isEnabled());
        EXPECT_FALSE(window->ActionSave->isEnabled());
        EXPECT_TRUE(window->SynEditScpript->isReadOnly());
        EXPECT_TRUE(window->ActionStop->isEnabled());
        frame->close();
        // The frame disappears at once, but the running script still needs the window, so deletion
        // has to wait.
        EXPECT_TRUE(frame->isHidden());
        checked = true;
    });
    Dialogs.AnswerNextBox(IDYES);
    window->BtnRunSelected->trigger();
    // Shows that the timer did fire during the run; without it the checks above might never have
    // been made.
    EXPECT_TRUE(checked);
    ASSERT_FALSE(frame.isNull()) << "freed only once the run has returned";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_NE(open(), nullptr);
}

// The script and the settings live only in the window until they are
// saved: a save that fails at closing keeps the window and what it holds.
TEST_F(FormMassUpdateTest, ASaveThatFailsAtClosingKeepsTheWindowAndItsScript)
{
    QTemporaryDir dir;
    TfrmMassUpdate* window = openWithNewPackage(dir);
    ASSERT_NE(window, nullptr);
    // A character the code page lacks: the script cannot be written.
    const QString unsaved = QStringLiteral("UpdateIsOK;\nWriteLn('✓');");
    window->SynEditScpript->setText(unsaved);
    const QPointer<QWidget> frame = window->parentWidget();

    // close returns false when the window refuses to close.
    EXPECT_FALSE(frame->close());
    // Delivers any pending deletion, so a frame that is still there afterwards was not scheduled
    // to be freed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(Dialogs.Boxes().size(), 1);
    EXPECT_EQ(Dialogs.Boxes().at(0).Icon(), MB_ICONERROR);
    // The text has to survive unchanged, character for character, as the failed save left it
    // nowhere else.
    EXPECT_EQ(window->SynEditScpript->text(), unsaved);
    EXPECT_TRUE(window->ActionSave->isEnabled());
    EXPECT_FALSE(window->MemoGeneral->toPlainText().contains("[CLOSED]")) << "the tool was not closed";

    // Once the script can be written, closing saves it and the window goes.
    window->SynEditScpript->setText(QStringLiteral("UpdateIsOK;"));
    EXPECT_TRUE(frame->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    // The script lies beside the package under the same base name, mass.pas for mass.update, and
    // is written with a closing CRLF that the editor text did not have.
    EXPECT_EQ(ReadFileBytes(dir.filePath("mass.pas")), "UpdateIsOK;\r\n");
    // Still the one box from the failed attempt: a successful save at closing shows none.
    EXPECT_EQ(Dialogs.Boxes().size(), 1);
}

TEST_F(FormMassUpdateTest, ControllerLogOpensFromTheLocalDisk)
{
    QTemporaryDir dir;
    TfrmMassUpdate* window = openWithNewPackage(dir);
    ASSERT_NE(window, nullptr);
    // A local path begins with "/" as a controller path does.
    TMassUpdateModel::AppendLogLine(dir.filePath("tmp/" + kIdB + "/update.log"), QStringLiteral("строка журнала"));
    // The command works on the focused controller. Row 1 is the one whose id forms part of the log
    // path above.
    window->tlControllers->setCurrentIndex(window->Model().index(1, 0));
    window->N4->trigger();
    // The viewer opens as a top-level window and not in the MDI area, so it is searched for among
    // the application's own windows.
    TfrmFileEdit* viewer = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* edit = qobject_cast<TfrmFileEdit*>(top))
            viewer = edit;
    ASSERT_NE(viewer, nullptr);
    // The line was appended without an ending, and the log adds the CRLF.
    EXPECT_EQ(viewer->EditorText(), "строка журнала\r\n");
    EXPECT_TRUE(viewer->SynEdit->isReadOnly());
    // Deleted here so that it does not remain among the top-level windows that a later test in the
    // same process might search.
    delete viewer;
}
