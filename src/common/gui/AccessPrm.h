#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;

// The controller login that the main window holds.
struct TLinSecurity
{
    QString Login;  // the operator code
    QString Password;
    bool Accepted = false;         // the user confirmed the dialog
    bool KeepFieldsEmpty = false;  // the next showing starts with empty fields
};

// Gives the current configuration its user name when a login is accepted.
// common_gui does not know the model, so the model layer (or the main
// window) installs it at start; while none is installed the dialog only
// fills the record.
extern std::function<void(const QString& login)> SetConfigUserNameHook;

// The modal dialog "Параметры доступа" for the record. The fields start with
// the record's password and login unless KeepFieldsEmpty is set; the flag is
// cleared by every showing. Confirming stores the typed password and login,
// sets Accepted and hands the login to SetConfigUserNameHook; cancelling
// clears Accepted and keeps the texts.
void ShowAccessParamsDialog(TLinSecurity& security);

// The form of ShowAccessParamsDialog: the password (masked with "*"), the
// operator code (at most 15 characters), "Ввод   " (default) and "Отмена  "
// (Esc). Enter in the password field moves to the operator code.
class TAccessParamsDialog final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kLoginMaxLength = 15;

    explicit TAccessParamsDialog(QWidget* owner = nullptr);

    QString Password() const;
    QString Login() const;
    void SetFields(const QString& password, const QString& login);

    QLineEdit* PasswordEdit() const { return m_password; }
    QLineEdit* LoginEdit() const { return m_login; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_password;
    QLineEdit* m_login;
};
