/*
 * Checks how list properties turn stored text into rows and back, first through the plain text
 * functions and then through the dialogs that Edit opens. The fixture sets up a model, a fake
 * controller with files and a presenter that runs queued scripts in place of a user. A dialog test
 * sets the property's text, queues a script, calls Edit and compares what was stored. The chooser
 * is also driven directly, without a property.
 */
#include "FakeController.h"
#include "FormDateTimeListProperty.h"
#include "FormFileListProperty.h"
#include "FormMemoProperty.h"
#include "FormSelectProgram.h"
#include "FrameFilePanel.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "PropertyEditors.h"
#include "PropertyListTexts.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "V730BlobProperties.h"
#include "V730Exception.h"
#include "V730ModelHost.h"
#include "V730ModelInit.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QAction>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

TEST(PropertyListTexts, DatesAreReadFromTheRightAndNeverBecomeTheZeroDate)
{
    // The last three parts between dots are read as day, month and year, so archive.5.6.2024 gives
    // 5 June 2024 and the word in front is ignored. Too few parts, a part that is no number or a
    // day the month lacks gives a null date.
    const struct
    {
        const char* Line;
        QDate Date;
    } cases[] = {
        {"1.2.2023", QDate(2023, 2, 1)},
        {" 01.02.2023 ", QDate(2023, 2, 1)},
        {"archive.5.6.2024", QDate(2024, 6, 5)},
        {"31.02.2023", QDate()},
        {"x.2.2023", QDate()},
        {"2023", QDate()},
        {"", QDate()},
        {"30.12.1899x", QDate()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(ReadListDate(c.Line), c.Date);
    }
    EXPECT_EQ(ListDateText(QDate()), "");
    // Blank cells are dropped and the rest are padded to two digits, so four cells give two lines.
    EXPECT_EQ(DateListTextOfCells({"1.2.2023", "", " ", "05.06.2024"}), "01.02.2023\r\n05.06.2024");
    try {
        DateListTextOfCells({"01.02.2023", "32.13.2023"});
        ADD_FAILURE() << "no error";
    } catch (const EVX730Excetion& error) {
        EXPECT_EQ(error.Message(), "'32.13.2023' - недопустимая дата");
    }
    EXPECT_EQ(ListTextOfRows({"/a", "", "  ", "/b"}), "/a\r\n/b");
    // The final line break ends the last row and doesn't start an empty one.
    EXPECT_EQ(ListRowsOfText("/a\r\n/b\r\n"), (QStringList{"/a", "/b"}));
}

class PropertyDialogsTest : public ::testing::Test
{
protected:
    // Registered in the constructor, so the editors are in place before a test body calls Edit.
    PropertyDialogsTest() { RegisterPropertyEditors(); }

    // The dialog type has to be spelled out at the call, since it can't be deduced from a lambda.
    // If another dialog opens, the failure is recorded and that dialog is rejected, and the script
    // never runs on the wrong type. The script is captured by copy because it runs later.
    template <class TDialog>
    void answerNext(std::function<int(TDialog& dialog)> script)
    {
        boxes.AnswerNextDialog([script](QDialog& dialog) {
            auto* typed = dynamic_cast<TDialog*>(&dialog);
            EXPECT_NE(typed, nullptr);
            return typed ? script(*typed) : int(QDialog::Rejected);
        });
    }

    TScopedV730Model v730model;
    TScopedModelHost host;
    FakeController controller;
    // Points at the controller, which is therefore declared first and destroyed later.
    TScopedGlobal<IMainFormProtocol*> protocol{MainFormProtocol, &controller};
    TScopedGlobal<bool> mode{ExclusiveMode, false};
    TScriptedDialogPresenter boxes;
    TV730PropertyList list;
};

TEST_F(PropertyDialogsTest, MemoStoresOnOkOnlyAndCtrlZShowsTheTextItWasGiven)
{
    auto* memo = list.AddNew<TV730MemoProperty>(nullptr, QStringLiteral("note"), QString(), QStringLiteral("1|Заметка"), QString());
    memo->SetInitialText("first\r\nsecond");
    answerNext<TfrmMemoProperty>([](TfrmMemoProperty& dialog) {
        // The sort prefix before the bar is not part of the title.
        EXPECT_EQ(dialog.windowTitle(), "Заметка");
        EXPECT_EQ(dialog.txtText()->toPlainText(), "first\nsecond");
        dialog.txtText()->setPlainText("typed");
        // setPlainText clears the widget's own undo history, so the text that comes back is
        // restored by the dialog and not by Qt's undo.
        QTest::keyClick(dialog.txtText(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(dialog.txtText()->toPlainText(), "first\nsecond");
        dialog.txtText()->setPlainText("changed\nlines");
        return int(QDialog::Rejected);
    });
    memo->Edit(nullptr);
    EXPECT_EQ(memo->Text(), "first\r\nsecond");

    answerNext<TfrmMemoProperty>([](TfrmMemoProperty& dialog) {
        dialog.txtText()->setPlainText("changed\nlines");
        dialog.pnlBottomClickOk();
        return dialog.result();
    });
    memo->Edit(nullptr);
    // The dialog works with bare line feeds; CR LF is put back when the text is stored.
    EXPECT_EQ(memo->Text(), "changed\r\nlines");

    // A read-only property opens read-only and is never stored.
    memo->SetReadOnly(true);
    answerNext<TfrmMemoProperty>([](TfrmMemoProperty& dialog) {
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        EXPECT_TRUE(dialog.txtText()->isReadOnly());
        dialog.pnlBottomClickOk();
        return int(QDialog::Accepted);
    });
    memo->Edit(nullptr);
    EXPECT_EQ(memo->Text(), "changed\r\nlines");
}

TEST_F(PropertyDialogsTest, MailListShowsOneAddressALineAndComesBackUnchanged)
{
    auto* mail = list.AddNew<TV730MailListProperty>(nullptr, QStringLiteral("mail"), QString(), QStringLiteral("Адреса"), QString());
    // The separator stands between addresses in the stored text, while the dialog shows line
    // breaks in its place. On OK the lines are joined with it again, with none added at the end.
    mail->SetSeparator(";");
    mail->SetInitialText("a@x.ru;b@y.ru");
    answerNext<TfrmMemoProperty>([](TfrmMemoProperty& dialog) {
        EXPECT_EQ(dialog.txtText()->toPlainText(), "a@x.ru\nb@y.ru");
        EXPECT_TRUE(dialog.LabelInfo()->isHidden());
        dialog.pnlBottomClickOk();
        return dialog.result();
    });
    mail->Edit(nullptr);
    EXPECT_EQ(mail->Text(), "a@x.ru;b@y.ru");
}

TEST_F(PropertyDialogsTest, FileListDropsEmptyRowsAndUndoReloads)
{
    auto* files = list.AddNew<TV730FileListProperty>(nullptr, QStringLiteral("files"), QString(), QStringLiteral("Файлы"), QString());
    files->SetInitialText("/usr/a\r\n/usr/b");
    answerNext<TfrmFileListProperty>([](TfrmFileListProperty& dialog) {
        // Watches the row model through every change the script makes. In Warning mode a broken
        // model rule is logged and doesn't fail the test.
        QAbstractItemModelTester tester(dialog.Rows(), QAbstractItemModelTester::FailureReportingMode::Warning);
        EXPECT_EQ(dialog.windowTitle(), "Файлы");
        EXPECT_EQ(dialog.CellTexts(), (QStringList{"/usr/a", "/usr/b"}));
        EXPECT_EQ(dialog.Rows()->headerData(0, Qt::Horizontal).toString(), "Путь к файлу");
        EXPECT_EQ(dialog.Action("mnuAdd")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Insert));
        // Deleting works on the current row, so one has to be chosen first.
        dialog.Grid()->setCurrentIndex(dialog.Rows()->index(0, 0));
        dialog.mnuDeleteClick();
        EXPECT_EQ(dialog.CellTexts(), QStringList{"/usr/b"});
        dialog.mnuUndoClick();
        EXPECT_EQ(dialog.CellTexts(), (QStringList{"/usr/a", "/usr/b"}));
        // Makes four rows with an empty one in third place; OK stores three lines without a gap.
        dialog.Rows()->appendRow(new QStandardItem(""));
        dialog.Rows()->appendRow(new QStandardItem("/usr/c"));
        dialog.pnlBottomClickOk();
        return dialog.result();
    });
    files->Edit(nullptr);
    EXPECT_EQ(files->Text(), "/usr/a\r\n/usr/b\r\n/usr/c");
}

TEST_F(PropertyDialogsTest, DateListReadsStoredLinesAndRefusesACellThatIsNoDate)
{
    auto* dates = list.AddNew<TV730DateTimeListProperty>(nullptr, QStringLiteral("days"), QString(), QStringLiteral("Архивы"), QString());
    // Of these four lines the blank one gives no row, while the unreadable one keeps its place as
    // an empty row, so the dialog starts with three. On OK empty rows are dropped, and the
    // unreadable line is then gone from the stored text.
    dates->SetInitialText("1.2.2023\r\nbroken\r\n\r\n15.03.2024");
    answerNext<TfrmDateTimeListProperty>([this](TfrmDateTimeListProperty& dialog) {
        // The unreadable line is an empty row, not a date of its own.
        EXPECT_EQ(dialog.CellTexts(), (QStringList{"01.02.2023", "", "15.03.2024"}));
        // The dialog has to be on screen, because the calendar opened by adding a row is checked
        // for being visible.
        dialog.show();
        dialog.mnuAddClick();
        EXPECT_EQ(dialog.Rows()->rowCount(), 4);
        auto* editor = dialog.Grid()->findChild<QDateEdit*>();
        EXPECT_NE(editor, nullptr);
        EXPECT_TRUE(editor && editor->calendarWidget()->isVisible());
        // The calendar sits in a popup window of its own, so this closes the popup and not the
        // dialog.
        if (editor)
            editor->calendarWidget()->window()->close();
        // Written straight to the model, because a date editor can't hold day 32 of month 13. OK
        // must then refuse the cell, leave the result at 0 and name the bad text in a box.
        dialog.Rows()->item(3)->setText("32.13.2023");
        dialog.pnlBottomClickOk();
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes().value(0).Text, "'32.13.2023' - недопустимая дата");
        dialog.Rows()->item(3)->setText("");
        dialog.pnlBottomClickOk();
        return dialog.result();
    });
    dates->Edit(nullptr);
    EXPECT_EQ(dates->Text(), "01.02.2023\r\n15.03.2024");
}

TEST_F(PropertyDialogsTest, ChooserSelectsFilesOpensFoldersAndFallsBackToTheRoot)
{
    controller.PutFile("/usr/moravel/bin/prog1", "1");
    controller.PutFile("/usr/moravel/bin/prog2", "2");
    TfrmSelectProgram chooser;
    chooser.show();
    EXPECT_EQ(chooser.windowTitle(), "Выбор программы");
    // The spaces around the path are trimmed before the file is looked up.
    chooser.SelectPath(" /usr/moravel/bin/prog2 ");
    EXPECT_EQ(chooser.GetSelectedPath(), "/usr/moravel/bin/prog2");
    EXPECT_EQ(chooser.GetSelectedPaths(), "/usr/moravel/bin/prog2");
    EXPECT_TRUE(chooser.OkButton()->isEnabled());

    // A path ending in a slash opens the folder and selects nothing, so there is no path to return
    // and OK is disabled.
    chooser.SelectPath("/usr/moravel/bin/");
    EXPECT_EQ(chooser.GetSelectedPath(), "");
    EXPECT_FALSE(chooser.OkButton()->isEnabled());

    chooser.SetMultiSelect(true);
    chooser.Files()->ActiveView()->selectAll();
    EXPECT_EQ(chooser.GetSelectedPaths(), "/usr/moravel/bin/prog1\r\n/usr/moravel/bin/prog2");

    chooser.SelectPath("/no/such/file");
    // This is the first box of the whole test, so it also shows that the earlier selections raised
    // none.
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(chooser.Files()->CurrentPath(), "/");
    EXPECT_EQ(chooser.GetSelectedPath(), "");
}

TEST_F(PropertyDialogsTest, FileListAddTakesTheChosenFiles)
{
    controller.PutFile("/usr/moravel/a.sh", "1");
    controller.PutFile("/usr/moravel/b.sh", "2");
    auto* files = list.AddNew<TV730FileListProperty>(nullptr, QStringLiteral("files"), QString(), QStringLiteral("Файлы"), QString());
    answerNext<TfrmFileListProperty>([this](TfrmFileListProperty& dialog) {
        boxes.AnswerNextDialog([](QDialog& chooser) {
            auto& select = dynamic_cast<TfrmSelectProgram&>(chooser);
            // No folder is chosen here, so the test relies on the chooser starting in the folder
            // that holds both files and allowing more than one to be selected.
            select.Files()->ActiveView()->selectAll();
            return int(QDialog::Accepted);
        });
        dialog.mnuAddClick();
        dialog.pnlBottomClickOk();
        return dialog.result();
    });
    files->Edit(nullptr);
    EXPECT_EQ(files->Text(), "/usr/moravel/a.sh\r\n/usr/moravel/b.sh");
}

} // namespace
