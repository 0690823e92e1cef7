// The plug-in query window opened offscreen: templates by function, sending
// into the three editors, and the save loop of the answer.

#include "FormFilePlugin.h"

#include "EditorSearch.h"
#include "dlgConfirmReplace.h"
#include "dlgReplaceText.h"
#include "ScintillaText.h"
#include "ScriptedDialogPresenter.h"
#include "TypedListFixture.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QTabWidget>

#include <functional>
#include <optional>

namespace {

// Plays the controller's plug-in call. Each request is recorded as "function:text", then the hook
// runs, and then the call either throws or answers with two lines.
class FormFilePluginTest : public TypedListFixture
{
protected:
    FormFilePluginTest()
    {
        controller.SetPluginHandler([this](const QString& request, int function) {
            // Recorded before the hook and the throw, so a call that fails is counted in requests
            // too.
            requests << QString::number(function) + ":" + request;
            if (duringRequest)
                duringRequest();
            if (fail)
                throw EVX730Excetion("нет связи");
            // The answer has no line break at its end, so it is exactly two lines. The caret and
            // saved file checks rely on that.
            return QStringLiteral("<a>1</a>\r\n<a>2</a>");
        });
    }

    TScriptedDialogPresenter boxes;
    QStringList requests;
    bool fail = false;
    // Runs while the controller "works" on a request.
    std::function<void()> duringRequest;
};

TEST_F(FormFilePluginTest, TemplatesFollowTheFunctionAndTheRequestGoesOutAsWritten)
{
    TfrmFilePlugin window(config);
    window.show();
    EXPECT_EQ(window.ComboBoxPlugin()->currentText(), "0 - Выборка из архивов");
    ASSERT_NE(window.RequestMenu(), nullptr);
    EXPECT_EQ(window.RequestMenu()->objectName(), "mnuReqTemplate");
    EXPECT_FALSE(window.RequestMenu()->actions().first()->isEnabled()) << "the title";

    // Choosing another function replaces the template menu, so the menu is fetched again and not
    // kept from before.
    window.ComboBoxPlugin()->setCurrentIndex(1);
    ASSERT_NE(window.RequestMenu(), nullptr);
    EXPECT_EQ(window.RequestMenu()->objectName(), "mnuReqRelay");
    // The two actions build one request between them: the section, the parameter and its two
    // values, and the ttl line. Each line ends with CRLF, and the exact text is compared again
    // after sending.
    window.Action("N16")->trigger();
    window.Action("TTL1")->trigger();
    const QString request = ScintillaText(*window.SynEditReq());
    EXPECT_EQ(request, "[/req/object/tags/1]\r\nparam=dev$1\\relay\\CMD\r\nvalue0=101\r\nvalue1=99\r\nttl=300\r\n");
    // The typed text matches no function with templates, so there is no menu. Its leading number
    // is still used: the request below goes out as "12:" and the text.
    window.ComboBoxPlugin()->setEditText("12 - test");
    EXPECT_EQ(window.RequestMenu(), nullptr);

    // The page is set before sending, so that the check below tells where SendRequest leaves the
    // tabs.
    window.RzPageControl1()->setCurrentIndex(0);
    EXPECT_TRUE(window.SendRequest());
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0], "12:" + request);
    EXPECT_EQ(ScintillaText(*window.txtFile()), "<a>1</a>\r\n<a>2</a>");
    EXPECT_EQ(window.RzPageControl1()->currentWidget(), window.txtFile());
    // Six CRLF breaks separate seven lines, the last of which has no break of its own.
    EXPECT_EQ(ScintillaText(*window.SynEditStat()).count("\r\n"), 6) << "seven lines";

    // Refresh and Write send again; "abc" sends nothing.
    window.Refresh();
    EXPECT_EQ(requests.size(), 2);
    window.ComboBoxPlugin()->setEditText("abc");
    // With no number to send to, the request count stays at 2. The message becomes the whole text
    // of the statistics editor, and no box is raised for it.
    window.Write();
    EXPECT_EQ(requests.size(), 2);
    EXPECT_EQ(ScintillaText(*window.SynEditStat()), "Ошибка - не праивльно введен номер функции = \"abc\"");
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}

TEST_F(FormFilePluginTest, AFailedCallIsShownAndTheStatisticsComeForward)
{
    TfrmFilePlugin window(config);
    // The handler reads the flag at each call, so it can be set after the window is built.
    fail = true;
    EXPECT_FALSE(window.SendRequest());
    ASSERT_EQ(boxes.Boxes().size(), 1);
    // The box carries the window's own message, not the text of the exception thrown by the
    // handler.
    EXPECT_EQ(boxes.Boxes()[0].Text, "Не удалось получить ответ");
    EXPECT_EQ(window.RzPageControl1()->currentWidget(), window.SynEditStat());
    EXPECT_TRUE(ScintillaText(*window.txtFile()).isEmpty());
}

TEST_F(FormFilePluginTest, TheWindowStaysOpenWhileItsRequestRuns)
{
    // Both outcomes are tried, because the hold on the window has to be released after an
    // exception as well as after an answer.
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "a failing call" : "an answered call");
        TfrmFilePlugin window(config);
        window.show();
        fail = failing;
        // Empty until the hook runs, so a hook that was never called is told apart from a close
        // that was refused.
        std::optional<bool> closedDuringRequest;
        // Closing is attempted from inside the request, at the moment the window still waits for
        // the controller.
        duringRequest = [&] { closedDuringRequest = window.close(); };
        EXPECT_EQ(window.SendRequest(), !failing);
        ASSERT_TRUE(closedDuringRequest.has_value());
        EXPECT_FALSE(*closedDuringRequest);
        EXPECT_TRUE(window.isVisible());
        // The hook refers to locals of this pass, while duringRequest belongs to the fixture and
        // outlives them, so it is cleared before they go.
        duringRequest = nullptr;
        // Once the answer (or the failure) is in, nothing holds it.
        EXPECT_TRUE(window.close());
    }
}

TEST_F(FormFilePluginTest, SavingOffersTheDialogAgainUntilTheFileIsWritten)
{
    TfrmFilePlugin window(config);
    window.SendRequest();
    // The folder "missing" is not created, so a file can't be opened for writing there and the
    // first save fails.
    const QString refused = home.Path() + "missing/answer.txt";
    const QString good = home.Path() + "answer.txt";
    // Queues the two dialogs in the order they will be shown. The path is captured by value,
    // because the handlers run only after this loop has ended.
    for (const QString& path : {refused, good}) {
        boxes.AnswerNextDialog([path](QDialog& dialog) {
            TScriptedDialogPresenter::TypeFileNames(dynamic_cast<QFileDialog&>(dialog), {path});
            return QDialog::Accepted;
        });
    }
    // One trigger uses up both dialogs: the refused path raises the first box and brings the
    // dialog back, and the good path ends with the second box.
    window.Action("N3")->trigger();
    ASSERT_EQ(boxes.Boxes().size(), 2);
    EXPECT_TRUE(boxes.Boxes()[0].Text.startsWith("Сохраните файл под другим именем или в другом месте,"))
        << boxes.Boxes()[0].Text.toStdString();
    EXPECT_TRUE(boxes.Boxes()[0].Text.contains("Сообщение Windows об ошибке:"));
    EXPECT_EQ(boxes.Boxes()[1].Text, "Файл успешно сохранене на диске.\r\n\r\n\"" + good + "\"");
    QFile file(good);
    // Opened without the text flag, so CRLF is not translated and the bytes are compared exactly
    // as saved.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("<a>1</a>\r\n<a>2</a>"));
}

} // namespace

namespace {

TEST_F(FormFilePluginTest, TheAnswerScrollsToItsEndWhenAskedAndIsSearched)
{
    TfrmFilePlugin window(config);
    window.show();
    // Switched on before the request, so that the option is in force when the answer arrives.
    window.Action("N2")->trigger();
    EXPECT_TRUE(window.Action("N2")->isChecked());
    window.SendRequest();
    int line = -1;
    int index = -1;
    window.txtFile()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1) << "the caret at the answer's end";

    window.txtFile()->setCursorPosition(0, 0);
    // The text is put straight into the settings, so "find next" has something to look for without
    // a dialog to ask for it.
    window.Search().Settings().SearchText = QStringLiteral("<a>");
    window.Action("mnuFindNext")->trigger();
    window.Action("mnuFindNext")->trigger();
    int fromLine = -1;
    int fromIndex = -1;
    int toLine = -1;
    int toIndex = -1;
    window.txtFile()->getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
    EXPECT_EQ(fromLine, 1) << "the second occurrence";
    EXPECT_EQ(window.txtFile()->selectedText(), "<a>");
    // Emitted by hand to have the menu set its items as it would before popping up. The found text
    // is still selected, so there is something to copy.
    emit window.mnuFileEditor()->aboutToShow();
    EXPECT_TRUE(window.Action("mnuCopy")->isEnabled());
}

} // namespace

namespace {

TEST_F(FormFilePluginTest, TheAnswerIsReplacedFromItsMenuAfterTheQuestion)
{
    TfrmFilePlugin window(config);
    window.show();
    window.SendRequest();
    window.txtFile()->setCursorPosition(0, 0);
    boxes.AnswerNextDialog([](QDialog& dialog) {
        auto& replace = dynamic_cast<TTextReplaceDialog&>(dialog);
        EXPECT_EQ(dialog.windowTitle(), "Замена");
        replace.SetSearchText("<a>");
        replace.SetReplaceText("<b>");
        // The click closes the dialog and sets its result, which the handler then returns, so the
        // button's own code is exercised too.
        replace.btnOK->click();
        return dialog.result();
    });
    // Each occurrence is asked about: the first replaced, then the rest
    // cancelled.
    QStringList questions;
    // These answers queue up behind the replace dialog: the first occurrence is confirmed, and the
    // second is cancelled.
    for (const bool replace : {true, false}) {
        boxes.AnswerNextDialog([&questions, replace](QDialog& dialog) {
            auto& confirm = dynamic_cast<TConfirmReplaceDialog&>(dialog);
            questions << confirm.lblConfirmation->text();
            (replace ? confirm.btnReplace : confirm.btnCancel)->click();
            return confirm.result();
        });
    }
    window.Action("mnuReplace")->trigger();
    EXPECT_EQ(questions, QStringList({"Заменить на <b>?", "Заменить на <b>?"}));
    EXPECT_EQ(ScintillaText(*window.txtFile()), "<b>1</a>\r\n<a>2</a>");
    EXPECT_EQ(window.Search().Settings().ReplaceText, "<b>") << "the window keeps its settings";
}

} // namespace
