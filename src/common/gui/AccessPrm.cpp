/*
 * Asks for a password and operator code in a modal dialog and carries them back into the caller's
 * record. The record may fill the fields before the dialog runs, and only a confirmed dialog
 * changes its texts and passes the login on to the hook.
 */
#include "AccessPrm.h"

#include "DialogService.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

std::function<void(const QString& login)> SetConfigUserNameHook;

void ShowAccessParamsDialog(TLinSecurity& security)
{
    // Cleared before anything is shown, so an acceptance from an earlier showing does not survive
    // a cancel.
    security.Accepted = false;
    TAccessParamsDialog dialog(MainFormWindow);
    if (!security.KeepFieldsEmpty)
        dialog.SetFields(security.Password, security.Login);
    const int result = CurrentDialogPresenter().ExecDialog(dialog);
    security.KeepFieldsEmpty = false;
    if (result != QDialog::Accepted)
        return;
    security.Password = dialog.Password();
    security.Login = dialog.Login();
    security.Accepted = true;
    // Calling an empty std::function throws, hence the test.
    if (SetConfigUserNameHook)
        SetConfigUserNameHook(security.Login);
}

// The two edits start without a parent; the layout installed on the dialog below adopts them, so
// they are deleted with it.
TAccessParamsDialog::TAccessParamsDialog(QWidget* owner)
    : QDialog(owner), m_password(new QLineEdit), m_login(new QLineEdit)
{
    setWindowTitle(QStringLiteral("Параметры доступа"));

    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'
    m_password->installEventFilter(this);
    // The limit also cuts text set by the program: a 20-character login passed to SetFields shows
    // its first 15 characters.
    m_login->setMaxLength(kLoginMaxLength);

    auto* buttons = new QDialogButtonBox;
    QPushButton* enter = buttons->addButton(QStringLiteral("Ввод   "), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена  "), QDialogButtonBox::RejectRole);
    enter->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Пароль"), m_password);
    fields->addRow(QStringLiteral("Код оператора:"), m_login);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}

QString TAccessParamsDialog::Password() const
{
    return m_password->text();
}

QString TAccessParamsDialog::Login() const
{
    return m_login->text();
}

void TAccessParamsDialog::SetFields(const QString& password, const QString& login)
{
    m_password->setText(password);
    m_login->setText(login);
}

bool TAccessParamsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_password && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Returning true swallows the key; passed on, it would reach the default button and
            // confirm the dialog before the operator code is typed.
            m_login->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
