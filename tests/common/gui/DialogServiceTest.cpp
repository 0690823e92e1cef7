/*
 * Checks how message-box flags map to answers and captions, how the Qt presenter shows real boxes
 * and dialogs, and which installed presenter is in force. A request goes to the presenter that
 * CurrentDialogPresenter returns. A modal box blocks its caller, so a test first gives
 * DriveNextModal a callback that inspects and closes the box, and only then shows it. What the
 * callback saw comes back through variables captured by reference.
 */
#include "DialogService.h"

#include "ModalDriver.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// What a real box looked like while it was up.
struct TSeenBox
{
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    Qt::TextFormat Format = Qt::AutoText;
    QStringList Buttons;
    QString DefaultButton;
};

// Shows the request with the Qt presenter; while the box is up, records it and
// presses the button with that caption (an empty caption presses Esc).
int RunQtBox(const TMessageBoxRequest& request, const QString& press, TSeenBox& seen)
{
    TQtDialogPresenter qt;
    // Installed only for this call; the guard ends before the presenter it refers to.
    TScopedDialogPresenter install(qt);
    DriveNextModal([&](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        ASSERT_NE(box, nullptr);
        seen.Title = box->windowTitle();
        // Word joiners only steer where the lines break.
        seen.Text = box->text().remove(QChar(0x2060));
        seen.Icon = box->icon();
        seen.Format = box->textFormat();
        for (QAbstractButton* button : box->buttons())
            seen.Buttons.append(button->text());
        // A box may have no default button, in which case the caption stays empty.
        if (box->defaultButton())
            seen.DefaultButton = box->defaultButton()->text();
        // Esc leaves the choice to the box, so the returned answer is the one its flags assign to
        // cancelling.
        if (press.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        // The caption must match a button's text exactly, because the click is what closes the
        // box.
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == press)
                button->click();
        }
    });
    return CurrentDialogPresenter().MessageBox(request);
}

} // namespace

TEST(DialogService, ButtonSetsOfferTheirAnswersAndOneCancels)
{
    // The row with icon and default-button flags expects the same as plain MB_YESNO, so those bits
    // must be ignored. The value 6 is none of the named sets: it offers only OK, yet its cancel
    // answer is IDNO.
    const struct
    {
        int flags;
        QList<int> answers;
        int cancel;
    } cases[] = {
        {MB_OK, {IDOK}, IDOK},
        {MB_OKCANCEL, {IDOK, IDCANCEL}, IDCANCEL},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, IDABORT},
        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
        {MB_YESNO, {IDYES, IDNO}, IDNO},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO},
        {6, {IDOK}, IDNO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(ButtonSetAnswers(c.flags), c.answers);
        EXPECT_EQ(CancelAnswer(c.flags), c.cancel);
    }
    // Indexed by answer minus IDOK, so the captions must stay in the numeric order of the answers,
    // from index 0 for IDOK to index 6 for IDNO.
    const QStringList captions = {"ОК", "Отмена", "Прервать", "Повторить", "Пропустить", "Да", "Нет"};
    for (int answer = IDOK; answer <= IDNO; ++answer)
        EXPECT_EQ(StandardButtonCaption(answer), captions[answer - IDOK]);
}

TEST(DialogService, QtBoxShowsTheRequestAndAnswersByTheButtonPressed)
{
    // Esc gives the cancel answer of the set, which for a lone OK button is IDOK. The first button
    // is the default unless MB_DEFBUTTON2 moves it to the second, as from "Да" to "Нет".
    const struct
    {
        int flags;
        QString press;  // empty: Esc
        int answer;
        QStringList buttons;
        QString defaultButton;
        QMessageBox::Icon icon;
    } cases[] = {
        {MB_OK | MB_ICONERROR, "ОК", IDOK, {"ОК"}, "ОК", QMessageBox::Critical},
        {MB_OK, "", IDOK, {"ОК"}, "ОК", QMessageBox::NoIcon},
        {MB_OKCANCEL | MB_ICONWARNING, "", IDCANCEL, {"ОК", "Отмена"}, "ОК", QMessageBox::Warning},
        {MB_YESNO | MB_ICONQUESTION, "Да", IDYES, {"Да", "Нет"}, "Да", QMessageBox::Question},
        {MB_YESNO | MB_DEFBUTTON2, "", IDNO, {"Да", "Нет"}, "Нет", QMessageBox::NoIcon},
        {MB_YESNOCANCEL | MB_ICONINFORMATION, "Нет", IDNO, {"Да", "Нет", "Отмена"}, "Да",
         QMessageBox::Information},
        {MB_ABORTRETRYIGNORE, "Пропустить", IDIGNORE, {"Прервать", "Повторить", "Пропустить"}, "Прервать",
         QMessageBox::NoIcon},
        {MB_RETRYCANCEL | MB_ICONERROR | MB_DEFBUTTON2, "Повторить", IDRETRY, {"Повторить", "Отмена"}, "Отмена",
         QMessageBox::Critical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        TSeenBox seen;
        // The text mixes a CR LF break with markup. The box must turn the break into a single line
        // feed and show the tags literally, which the plain-text format ensures.
        const TMessageBoxRequest request{nullptr, QStringLiteral("Ошибка"),
                                         QStringLiteral("Первая строка\r\n<b>вторая</b>"), c.flags};
        EXPECT_EQ(RunQtBox(request, c.press, seen), c.answer);
        EXPECT_EQ(seen.Title, "Ошибка");
        EXPECT_EQ(seen.Text, "Первая строка\n<b>вторая</b>");
        EXPECT_EQ(seen.Format, Qt::PlainText);
        EXPECT_EQ(seen.Icon, c.icon);
        EXPECT_EQ(seen.DefaultButton, c.defaultButton);
        QStringList sortedSeen = seen.Buttons;
        QStringList sortedWanted = c.buttons;
        sortedSeen.sort();
        sortedWanted.sort();
        EXPECT_EQ(sortedSeen, sortedWanted);  // the platform's style orders the buttons
    }
}

// Where the box's label ends its lines: the text of each line as laid out
// at the label's width.
QStringList shownLines(const QLabel& label)
{
    // Repeats the layout outside the label, with the same text, font, width and word wrapping,
    // because QLabel does not tell where its lines end.
    QTextLayout layout(label.text(), label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    // createLine returns an invalid line once the text is used up, which ends the loop.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's start and length are read, since it decides how
        // much text the line takes.
        line.setLineWidth(label.contentsRect().width());
        // Start and length count the word joiners in the label's text, so the joiners are removed
        // only after the piece is cut out; removing them earlier would shift the positions.
        lines << label.text().mid(line.textStart(), line.textLength()).remove(QChar(0x2060));
    }
    layout.endLayout();
    return lines;
}

// A path in a long message stays on one line, as it fits in the box; a text
// that is no path still wraps.
TEST(DialogService, QtBoxKeepsAPathOnOneLine)
{
    const QString path = "/tmp/plcmdm_0.xml";
    const QString longPath = "/usr/moravel/cfg/devices/stations/substation-110kV/meters/archive/arh_20261218.xml";
    const struct
    {
        QString text;
        // The paths that must each appear unbroken within a single line.
        QStringList whole;
    } cases[] = {
        {"Не удалось выполнить загрузку конфигурации.\r\nОшибка разбора отчёта в строке 12, столбце 7 (файл "
             + path + ").",
         {path}},
        {"Не удалось прочитать файл " + longPath + ".", {longPath}},
        {"Файлы " + path + " и " + longPath + " не найдены.", {path, longPath}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TQtDialogPresenter qt;
        TScopedDialogPresenter install(qt);
        QStringList lines;
        DriveNextModal([&](QWidget& modal) {
            // Qt gives the message label this object name; searching by type alone could find the
            // icon's label instead.
            auto* label = modal.findChild<QLabel*>("qt_msgbox_label");
            ASSERT_NE(label, nullptr);
            lines = shownLines(*label);
            // Closes the box so that MessageBox returns; its answer does not matter here.
            static_cast<QMessageBox&>(modal).accept();
        });
        CurrentDialogPresenter().MessageBox({nullptr, "Ошибка", c.text, MB_OK | MB_ICONERROR});
        // If everything fitted on one line, the path check below would pass without proving
        // anything.
        EXPECT_GT(lines.size(), 1) << "the text is long enough to wrap";
        for (const QString& whole : c.whole) {
            bool found = false;
            for (const QString& line : lines)
                found = found || line.contains(whole);
            EXPECT_TRUE(found) << whole.toStdString() << " in " << lines.join(" | ").toStdString();
        }
    }
}

TEST(DialogService, QtPresenterRunsADialogModally)
{
    // Called directly, so it need not be installed as the current presenter.
    TQtDialogPresenter qt;
    QDialog dialog;
    DriveNextModal([](QWidget& modal) { static_cast<QDialog&>(modal).accept(); });
    EXPECT_EQ(qt.ExecDialog(dialog), QDialog::Accepted);
    // The same dialog runs again, so a result left over from the accepted run would show up as a
    // wrong answer.
    DriveNextModal([](QWidget& modal) { QTest::keyClick(&modal, Qt::Key_Escape); });
    EXPECT_EQ(qt.ExecDialog(dialog), QDialog::Rejected);
}

TEST(DialogService, TheLastInstalledPresenterServesUntilItsGuardEnds)
{
    // Presenters are compared by address, so the last check proves that the very same object is
    // back in force.
    IDialogPresenter* before = &CurrentDialogPresenter();
    {
        TScriptedDialogPresenter outer;
        EXPECT_EQ(&CurrentDialogPresenter(), &outer);
        {
            // A scripted presenter installs itself when constructed. The nested blocks end them in
            // reverse order, and each end must bring back the one before it, not the initial
            // presenter.
            TScriptedDialogPresenter inner;
            EXPECT_EQ(&CurrentDialogPresenter(), &inner);
        }
        EXPECT_EQ(&CurrentDialogPresenter(), &outer);
    }
    EXPECT_EQ(&CurrentDialogPresenter(), before);
}
