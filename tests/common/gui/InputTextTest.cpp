/*
 * Checks a box that asks for one line of text, and whether the caller's variable changes when it
 * closes. Most cases queue a script that receives the dialog and returns its result without user
 * input; the last one runs the real modal box with key presses. The script or driver must be set
 * up before the query, because the query returns only when the dialog is done.
 */
#include "InputText.h"

#include "DialogService.h"
#include "ModalDriver.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The cast to a reference throws std::bad_cast when another kind of dialog appears, so a script
// cannot go on with the wrong form.
TInputTextForm& InputForm(QDialog& dialog)
{
    return dynamic_cast<TInputTextForm&>(dialog);
}

// Types the text over the selection and ends the dialog with the result.
TScriptedDialogPresenter::TDialogScript Type(QString text, int result)
{
    // The captures are copies because the script runs after this function has returned.
    return [=](QDialog& dialog) {
        InputForm(dialog).Edit()->setText(text);
        return result;
    };
}

} // namespace

TEST(InputText, TheBoxShowsCaptionPromptAndTheValueSelected)
{
    TScriptedDialogPresenter dialogs;
    QStringList seen;
    dialogs.AnswerNextDialog([&](QDialog& dialog) {
        TInputTextForm& form = InputForm(dialog);
        seen << form.windowTitle() << form.PromptLabel()->text() << form.Edit()->text()
             << form.Edit()->selectedText() << QString::number(form.Edit()->maxLength());
        // The asterisk marks the default button, which makes it part of the compared text.
        for (const QPushButton* button : form.findChildren<QPushButton*>())
            seen << button->text() + (button->isDefault() ? "*" : "");
        return int(QDialog::Rejected);
    });
    QString value = QStringLiteral("Модем 1");
    EXPECT_FALSE(InputTextQuery(QStringLiteral("Новое имя"), QStringLiteral("Введите имя:"), value));
    EXPECT_EQ(value, "Модем 1");
    ASSERT_EQ(seen.size(), 7);
    EXPECT_EQ(seen.mid(0, 5), (QStringList{"Новое имя", "Введите имя:", "Модем 1", "Модем 1", "255"}));
    QStringList buttons = seen.mid(5);
    // Sorting keeps the check independent of the order in which the buttons were created.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"ОК*", "Отмена"}));
}

TEST(InputText, OnlyConfirmingStoresTheTypedText)
{
    const struct
    {
        int result;
        bool confirmed;
        QString value;
    } cases[] = {
        {QDialog::Accepted, true, "Модем 2"},
        {QDialog::Rejected, false, "Модем 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        TScriptedDialogPresenter dialogs;
        dialogs.AnswerNextDialog(Type(QStringLiteral("Модем 2"), c.result));
        QString value = QStringLiteral("Модем 1");
        EXPECT_EQ(InputTextQuery(QStringLiteral("Имя"), QStringLiteral("Имя:"), value), c.confirmed);
        EXPECT_EQ(value, c.value);

        QString started;
        // The starting text is recorded before the script types over it.
        dialogs.AnswerNextDialog([&](QDialog& dialog) {
            started = InputForm(dialog).Edit()->text();
            return Type(QStringLiteral("Модем 2"), c.result)(dialog);
        });
        value = QStringLiteral("Модем 1");
        // The box starts with the default text, not with the value. On refusal the value keeps its
        // own content rather than taking the default.
        EXPECT_EQ(InputTextDialog(QStringLiteral("Имя"), QStringLiteral("Имя:"), QStringLiteral("По умолчанию"), value),
                  c.confirmed);
        EXPECT_EQ(started, "По умолчанию");
        EXPECT_EQ(value, c.value);
    }
}

TEST(InputText, TheRealBoxTakesTypedTextAndEnter)
{
    TQtDialogPresenter qt;
    TScopedDialogPresenter install(qt);
    // The driver is registered first, since the query below blocks while the box is open.
    DriveNextModal([](QWidget& modal) {
        QLineEdit* edit = InputForm(static_cast<QDialog&>(modal)).Edit();
        QTest::keyClicks(edit, QStringLiteral("Modem 2"));  // replaces the selected value
        // Return confirms through the default button, the one marked with an asterisk in the first
        // test.
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QString value = QStringLiteral("Модем 1");
    EXPECT_TRUE(InputTextQuery(QStringLiteral("Имя"), QStringLiteral("Имя:"), value));
    EXPECT_EQ(value, "Modem 2");
}
