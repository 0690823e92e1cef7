/*
 * Checks the access dialog and ShowAccessParamsDialog, which shows it and carries the outcome into
 * a TLinSecurity record. The scripted tests queue a function that plays the user and returns the
 * dialog's result; it must be queued before the dialog is shown. The last test uses the Qt
 * presenter with real key events. SetConfigUserNameHook is global state, so tests that replace it
 * do so through a scoped guard.
 */
#include "AccessPrm.h"

#include "DialogService.h"
#include "GlobalGuard.h"
#include "ModalDriver.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A cast to a reference throws std::bad_cast for any other dialog, so a wrong dialog cannot be
// mistaken for this one.
TAccessParamsDialog& AccessDialog(QDialog& dialog)
{
    return dynamic_cast<TAccessParamsDialog&>(dialog);
}

// Confirms the dialog with these fields, after recording what it started with.
TScriptedDialogPresenter::TDialogScript Confirm(QString password, QString login, QStringList* started = nullptr)
{
    // Captures by copy, because the script runs after this function has returned. Only the pointer
    // in started is copied, so the list behind it must live until the dialog has been shown.
    return [=](QDialog& dialog) {
        TAccessParamsDialog& access = AccessDialog(dialog);
        if (started)
            *started = {access.Password(), access.Login()};
        access.SetFields(password, login);
        return int(QDialog::Accepted);
    };
}

} // namespace

TEST(AccessPrm, TheFormHasItsTextsLimitsAndButtons)
{
    TAccessParamsDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Параметры доступа");
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels.append(label->text());
    // Sorted, so the check does not depend on the order in which the child widgets were created.
    labels.sort();
    EXPECT_EQ(labels, (QStringList{"Код оператора:", "Пароль"}));

    QStringList buttons;
    QString defaultButton;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        buttons.append(button->text());
        if (button->isDefault())
            defaultButton = button->text();
    }
    buttons.sort();
    // The trailing spaces belong to the captions and are compared exactly.
    EXPECT_EQ(buttons, (QStringList{"Ввод   ", "Отмена  "}));
    EXPECT_EQ(defaultButton, "Ввод   ");

    EXPECT_EQ(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.PasswordEdit()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                         dialog.PasswordEdit()),
              '*');
    // Types 19 characters, of which the field keeps the first 15.
    QTest::keyClicks(dialog.LoginEdit(), QStringLiteral("operator12345678901"));
    EXPECT_EQ(dialog.Login(), "operator1234567");
}

TEST(AccessPrm, ConfirmingFillsTheRecordAndTheConfigurationsUserName)
{
    QStringList userNames;
    TScopedGlobal<std::function<void(const QString&)>> hook(
        SetConfigUserNameHook, [&](const QString& login) { userNames.append(login); });
    TScriptedDialogPresenter dialogs;
    QStringList started;
    dialogs.AnswerNextDialog(Confirm(QStringLiteral("80637"), QStringLiteral("oper1"), &started));

    // The record takes the login first and the password second, while SetFields and the recorded
    // lists put the password first.
    TLinSecurity security{QStringLiteral("root"), QStringLiteral("secret"), false, false};
    ShowAccessParamsDialog(security);
    EXPECT_EQ(dialogs.DialogTitles(), QStringList{"Параметры доступа"});
    EXPECT_EQ(started, (QStringList{"secret", "root"}));
    EXPECT_EQ(security.Password, "80637");
    EXPECT_EQ(security.Login, "oper1");
    EXPECT_TRUE(security.Accepted);
    // The list also proves that the hook ran exactly once, with the confirmed login and not the
    // initial "root".
    EXPECT_EQ(userNames, QStringList{"oper1"});
}

TEST(AccessPrm, CancellingKeepsTheRecordUnaccepted)
{
    bool hookCalled = false;
    TScopedGlobal<std::function<void(const QString&)>> hook(SetConfigUserNameHook,
                                                            [&](const QString&) { hookCalled = true; });
    TScriptedDialogPresenter dialogs;
    // The fields are changed before the rejection, so an unchanged record proves that typed values
    // are dropped.
    dialogs.AnswerNextDialog([](QDialog& dialog) {
        AccessDialog(dialog).SetFields(QStringLiteral("typed"), QStringLiteral("typed"));
        return int(QDialog::Rejected);
    });
    // Accepted starts as true, so the check below shows that cancelling resets it.
    TLinSecurity security{QStringLiteral("root"), QStringLiteral("secret"), true, false};
    ShowAccessParamsDialog(security);
    EXPECT_FALSE(security.Accepted);
    EXPECT_EQ(security.Login, "root");
    EXPECT_EQ(security.Password, "secret");
    EXPECT_FALSE(hookCalled);
}

TEST(AccessPrm, KeepFieldsEmptyStartsEmptyOnceWhateverTheOutcome)
{
    TScriptedDialogPresenter dialogs;
    QStringList started;
    for (const int outcome : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        SCOPED_TRACE(outcome);
        // The last flag asks for empty fields although the record holds values.
        TLinSecurity security{QStringLiteral("root"), QStringLiteral("secret"), false, true};
        dialogs.AnswerNextDialog([&](QDialog& dialog) {
            started = {AccessDialog(dialog).Password(), AccessDialog(dialog).Login()};
            return outcome;
        });
        ShowAccessParamsDialog(security);
        EXPECT_EQ(started, (QStringList{"", ""}));
        // The flag works once: showing the dialog clears it even when the user cancels.
        EXPECT_FALSE(security.KeepFieldsEmpty);
        EXPECT_EQ(security.Accepted, outcome == QDialog::Accepted);

        // Copied now because the next confirmation overwrites the record. After the rejected round
        // it still holds "secret" and "root".
        const QStringList record{security.Password, security.Login};
        dialogs.AnswerNextDialog(Confirm(QStringLiteral("p"), QStringLiteral("l"), &started));
        ShowAccessParamsDialog(security);
        EXPECT_EQ(started, record) << "the next showing starts with the record's values";
    }
}

TEST(AccessPrm, WithoutAHookTheDialogOnlyFillsTheRecord)
{
    TScopedGlobal<std::function<void(const QString&)>> none(SetConfigUserNameHook, nullptr);
    TScriptedDialogPresenter dialogs;
    dialogs.AnswerNextDialog(Confirm(QStringLiteral("p"), QStringLiteral("oper")));
    TLinSecurity security;
    ShowAccessParamsDialog(security);
    EXPECT_TRUE(security.Accepted);
    EXPECT_EQ(security.Login, "oper");
}

TEST(AccessPrm, TheRealDialogIsTypedIntoAndConfirmedWithEnter)
{
    TQtDialogPresenter qt;
    // The guard is declared after the presenter, so it ends first and the presenter stays alive
    // while installed.
    TScopedDialogPresenter install(qt);
    QStringList focusAfterPassword;
    // Set up before the dialog is shown, as ShowAccessParamsDialog does not return until the
    // dialog closes.
    DriveNextModal([&](QWidget& modal) {
        TAccessParamsDialog& dialog = AccessDialog(static_cast<QDialog&>(modal));
        // Key focus is only meaningful in an active window, so the focus check below depends on
        // this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        dialog.PasswordEdit()->clear();
        QTest::keyClicks(dialog.PasswordEdit(), QStringLiteral("80637"));
        QTest::keyClick(dialog.PasswordEdit(), Qt::Key_Return);  // moves on, does not confirm
        focusAfterPassword.append(dialog.LoginEdit()->hasFocus() ? "login" : "elsewhere");
        focusAfterPassword.append(dialog.isVisible() ? "open" : "closed");
        dialog.LoginEdit()->clear();
        QTest::keyClicks(dialog.LoginEdit(), QStringLiteral("oper"));
        QTest::keyClick(dialog.LoginEdit(), Qt::Key_Return);
    });
    TLinSecurity security{QStringLiteral("root"), QString(), false, false};
    ShowAccessParamsDialog(security);
    EXPECT_EQ(focusAfterPassword, (QStringList{"login", "open"}));
    EXPECT_TRUE(security.Accepted);
    EXPECT_EQ(security.Password, "80637");
    EXPECT_EQ(security.Login, "oper");

    // The record is still accepted from the first showing, so this also checks that Esc clears an
    // earlier acceptance.
    DriveNextModal([](QWidget& modal) { QTest::keyClick(&modal, Qt::Key_Escape); });
    ShowAccessParamsDialog(security);
    EXPECT_FALSE(security.Accepted);
}
