/*
 * Opens the file window as a viewer, as an editor and on a new file, and follows the text from the
 * controller into the Scintilla control and back. Loading picks the lexer and clears the undo
 * history; writing sends the text and clears the modified flag only on success, and that flag
 * decides whether a refresh may replace an editor's text. The tests put files into the fake
 * controller before opening, and read its stored bytes, its call counts and the message boxes
 * afterwards. The last test checks the log lexer by itself, without a window.
 */
#include "FormFileEdit.h"

#include "ControllerViewsEnvironment.h"
#include "Cp1251.h"
#include "FakeController.h"
#include "FakeMainFormUI.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "LogFileLexer.h"
#include "QtTestPrinters.h"
#include "ScintillaText.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "V730Config.h"
#include "V730ModelInit.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

namespace {

// The environment is a base class and the windows are members, so the windows are destroyed first,
// while the controller and the dialog presenter still exist.
class FormFileEditTest : public ::testing::Test, public TControllerViewsEnvironment
{
protected:

    // Opens the window and keeps it until the test ends.
    TfrmFileEdit* Keep(TfrmFileEdit* window)
    {
        // Takes ownership even of null, so a test can store the result first and assert on it
        // afterwards.
        m_windows.emplace_back(window);
        return window;
    }
    // Imitates typing: the text goes in at the given place and the caret ends up behind it, on the
    // same line. That caret line is what the trimming goes by. The text must hold no line break,
    // or the final position would be wrong.
    static void Type(TfrmFileEdit& window, int line, int index, const QString& text)
    {
        window.SynEdit->setCursorPosition(line, index);
        window.SynEdit->insertAt(text, line, index);
        window.SynEdit->setCursorPosition(line, index + int(text.size()));
    }

private:
    std::vector<std::unique_ptr<TfrmFileEdit>> m_windows;
};

} // namespace

TEST_F(FormFileEditTest, TheViewerShowsTheWholeFileReadOnlyAndOffersNoEditing)
{
    // The length is given because the text holds a NUL, at which a plain literal would end: 10
    // bytes up to the first line feed and 8 after it.
    Controller.PutFile("/tmp/mdm_0.log", QByteArray("RX 01\0 02\nTX \"ok\"\n", 18));
    TfrmFileEdit* window = Keep(OpenFileViewer("/tmp/mdm_0.log", QStringLiteral("Журнал GSM модуля")));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Журнал GSM модуля - Просмотр");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->SynEdit->isReadOnly());
    EXPECT_EQ(ScintillaText(*window->SynEdit), QString::fromLatin1("RX 01\0 02\nTX \"ok\"\n", 18)) << "past the NUL";
    EXPECT_TRUE(window->pnlWarning->isHidden());
    EXPECT_NE(dynamic_cast<TLogFileLexer*>(window->SynEdit->lexer()), nullptr);
    for (QAction* item : {window->mnuCut, window->mnuPaste, window->mnuReplace})
        EXPECT_FALSE(item->isVisible() || item->isEnabled()) << item->text().toStdString();
    EXPECT_TRUE(window->mnuAutoScroll->isChecked());

    // Counted before Write, so the comparison concerns that call alone: a viewer sends nothing.
    const int sends = Controller.CallCount(FakeController::Op::SendFile);
    window->Write();
    EXPECT_EQ(Controller.CallCount(FakeController::Op::SendFile), sends);
    Controller.PutFile("/tmp/mdm_0.log", "RX 03\n");
    window->Refresh();
    EXPECT_EQ(ScintillaText(*window->SynEdit), "RX 03\n") << "a viewer always reloads";
}

TEST_F(FormFileEditTest, AnEditorWritesBackTrimmingOnlyTheLineTheUserEdited)
{
    Controller.PutFile("/usr/moravel/cfg/links.ini", "[a]  \nx=1\ny=2\n");
    TfrmFileEdit* window = Keep(OpenFileEditor("/usr/moravel/cfg/links.ini", {}));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "/usr/moravel/cfg/links.ini - Редактирование");
    EXPECT_NE(dynamic_cast<QsciLexerProperties*>(window->SynEdit->lexer()), nullptr);
    EXPECT_FALSE(window->SynEdit->isUndoAvailable()) << "undo never reaches past the load";
    // The line becomes x=10 followed by blanks. The blanks after [a] above were in the file
    // already and must survive, because that line is not edited.
    Type(*window, 1, 3, QStringLiteral("0 \t "));
    window->SynEdit->setCursorPosition(2, 0);
    // The trimming is done from the event loop and not during the caret move. Two passes also run
    // what the first one posts.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(ScintillaText(*window->SynEdit), "[a]  \nx=10\ny=2\n") << "trimmed once the caret left it";
    // The caret stays on this line, so the blanks are still there when Write starts. Write has to
    // trim the line itself, or they would reach the file.
    Type(*window, 2, 3, QStringLiteral("5  "));
    window->Write();
    EXPECT_EQ(Controller.FileBytes("/usr/moravel/cfg/links.ini"), "[a]  \nx=10\ny=25\n");
    EXPECT_FALSE(window->SynEdit->isModified());
}

TEST_F(FormFileEditTest, RefreshKeepsUnsavedEditsAndReloadsAnUnmodifiedText)
{
    Controller.PutFile("/etc/run.sh", "a\r\n");
    TfrmFileEdit* window = Keep(OpenFileEditor("/etc/run.sh", {}));
    ASSERT_NE(window, nullptr);
    Type(*window, 0, 1, QStringLiteral("b"));
    // The controller's copy changes behind the editor, so the text after the refresh shows which
    // of the two won.
    Controller.PutFile("/etc/run.sh", "changed\r\n");
    window->Refresh();
    EXPECT_EQ(ScintillaText(*window->SynEdit), "ab\r\n");
    // Clearing the flag alone makes the text count as saved, although it still differs from the
    // file; the next refresh then replaces it.
    window->SynEdit->setModified(false);
    window->Refresh();
    EXPECT_EQ(ScintillaText(*window->SynEdit), "changed\r\n");
    EXPECT_FALSE(window->SynEdit->isUndoAvailable());
}

TEST_F(FormFileEditTest, AWriteTheControllerRefusesShowsItsErrorAndKeepsTheTextUnsaved)
{
    const QString path = QStringLiteral("/usr/moravel/cfg/links.ini");
    Controller.PutFile(path, "x=1\r\n");
    TfrmFileEdit* window = Keep(OpenFileEditor(path, {}));
    ASSERT_NE(window, nullptr);
    Type(*window, 0, 3, QStringLiteral("2"));
    // Refusals without an exception: the file is not taken, or not put in
    // force.
    for (const FakeController::Op refused : {FakeController::Op::SendFile, FakeController::Op::Commit}) {
        SCOPED_TRACE(int(refused));
        // Boxes pile up over both passes, so each pass compares with its own starting count.
        const qsizetype boxes = Boxes.Boxes().size();
        // The refusal is used up by one call, which is why the Write after the loop succeeds with
        // no reset.
        Controller.RefuseNext(refused);
        window->Write();
        ASSERT_EQ(Boxes.Boxes().size(), boxes + 1);
        EXPECT_EQ(Boxes.Boxes().last().Text, "Не удалось выполнить запись файла");
        EXPECT_EQ(Boxes.Boxes().last().Icon(), MB_ICONERROR);
        EXPECT_TRUE(window->SynEdit->isModified());
        // Unsaved, the text outlives a refresh.
        window->Refresh();
        EXPECT_EQ(ScintillaText(*window->SynEdit), "x=12\r\n");
        // The stored bytes are compared only when the sending was refused. A refused commit comes
        // after the sending, so the old content is not promised there.
        if (refused == FakeController::Op::SendFile) {
            EXPECT_EQ(Controller.FileBytes(path), "x=1\r\n");
        }
    }
    window->Write();
    EXPECT_EQ(Controller.FileBytes(path), "x=12\r\n");
    EXPECT_FALSE(window->SynEdit->isModified());
}

TEST_F(FormFileEditTest, ANulFileShowsTheWarningBarAndAsksBeforeWriting)
{
    Controller.PutFile("/usr/moravel/cfg/a.dat", QByteArray("x\0y", 3));
    TfrmFileEdit* window = Keep(OpenFileEditor("/usr/moravel/cfg/a.dat", {}));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->pnlWarning->isHidden());
    EXPECT_EQ(window->pnlWarning->text(), TFileEditDocument::WarningText());
    // The NUL cannot be shown as it is and appears as the character 7F, so writing the text back
    // could alter the file. Hence the question before the write.
    EXPECT_EQ(ScintillaText(*window->SynEdit), "x\x7Fy");
    // Answering No leaves the stored bytes as they were, with the NUL in place.
    Boxes.AnswerNextBox(IDNO);
    window->Write();
    EXPECT_EQ(Boxes.Boxes().size(), 1);
    EXPECT_EQ(Controller.FileBytes("/usr/moravel/cfg/a.dat"), QByteArray("x\0y", 3));
}

TEST_F(FormFileEditTest, ANewFileStartsEmptyLoadsNothingAndIsWrittenOnlyByWrite)
{
    TfrmFileEdit* window = Keep(OpenNewFileEditor("/usr/moravel/userware/new.sh", {}));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "/usr/moravel/userware/new.sh - Редактирование");
    EXPECT_EQ(ScintillaText(*window->SynEdit), "");
    window->Refresh();
    // The count covers the opening and the refresh together, so neither asked the controller for
    // the file.
    EXPECT_EQ(Controller.CallCount(FakeController::Op::GetFile), 0) << "nothing to reload yet";
    Type(*window, 0, 0, QStringLiteral("echo 1"));
    window->Write();
    // The text is written as typed, with no line end added.
    EXPECT_EQ(Controller.FileBytes("/usr/moravel/userware/new.sh"), "echo 1");
}

TEST_F(FormFileEditTest, AFileThatCannotBeLoadedOpensNoWindow)
{
    EXPECT_EQ(OpenFileEditor("/tmp/none.txt", QStringLiteral("Файл")), nullptr);
    // The failure is reported by a single box that names both the title passed in and the path,
    // and the caller gets null.
    ASSERT_EQ(Boxes.Boxes().size(), 1);
    EXPECT_EQ(Boxes.Boxes()[0].Text, "Не удалось загрузить «Файл» (файл /tmp/none.txt).");
}

TEST_F(FormFileEditTest, TheMenuEnablesCopyAndCutWithASelectionAndItsKeysReachTheSearch)
{
    Controller.PutFile("/tmp/page.html", Encode1251(u"<p>один</p>\n"));
    TfrmFileEdit* window = Keep(OpenFileEditor("/tmp/page.html", {}));
    ASSERT_NE(window, nullptr);
    EXPECT_NE(dynamic_cast<QsciLexerHTML*>(window->SynEdit->lexer()), nullptr);
    // Emitted by hand in place of opening the menu. The item states are brought up to date on this
    // signal, so it is sent again after the selection changes.
    emit window->PopupMenu->aboutToShow();
    EXPECT_FALSE(window->mnuCopy->isEnabled());
    EXPECT_FALSE(window->mnuCut->isEnabled());
    window->SynEdit->selectAll();
    emit window->PopupMenu->aboutToShow();
    EXPECT_TRUE(window->mnuCopy->isEnabled());
    EXPECT_TRUE(window->mnuCut->isEnabled());
    EXPECT_EQ(window->mnuReplace->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));

    int beeps = 0;
    // Counts the beeps, which are the search's only sign here that it found nothing to do.
    window->Search().Beep = [&beeps] { ++beeps; };
    window->activateWindow();
    // Qt delivers a window's shortcuts only while that window is active, so F3 would be lost
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->SynEdit->setFocus();
    QTest::keyClick(window->SynEdit, Qt::Key_F3);
    EXPECT_EQ(beeps, 1) << "F3 before any search";
    // Set directly in place of the search dialog. The capitals still match the lower-case word, so
    // case is ignored for Cyrillic letters as well.
    window->Search().Settings().SearchText = QStringLiteral("ОДИН");
    // The selection made above covers the whole text, so the caret is put back to the start for F3
    // to search forward from there.
    window->SynEdit->setCursorPosition(0, 0);
    QTest::keyClick(window->SynEdit, Qt::Key_F3);
    EXPECT_EQ(window->SynEdit->selectedText(), "один");
    EXPECT_EQ(beeps, 1);
}

TEST(LogFileLexer, KeyWordsNumbersAndStringsOfALine)
{
    using S = TLogFileLexer;
    // One style per character of the line. A key word counts in either case but only as a whole
    // word, so TXD stays plain, as does the 9 in Ж_9, which belongs to a word. A word that starts
    // with a digit is a number to its end, as in 9a. A string includes its quotes and inner
    // blanks, and an unclosed one runs to the end of the line.
    const struct
    {
        QString line;
        QList<int> styles;
    } cases[] = {
        {"RX 12", {S::KeyWord, S::KeyWord, S::Default, S::Number, S::Number}},
        {"tx:\"a b\"", {S::KeyWord, S::KeyWord, S::Default, S::String, S::String, S::String, S::String, S::String}},
        {"TXD Ж_9", {S::Default, S::Default, S::Default, S::Default, S::Default, S::Default, S::Default}},
        {"9a \"x", {S::Number, S::Number, S::Default, S::String, S::String}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S::LineStyles(c.line), c.styles) << c.line.toStdString();
}
