#pragma once

#include "GlobalGuard.h"

#include <QList>
#include <QString>

class QDialog;
class QWidget;

// Every modal box and dialog of the program runs through the presenter of
// this service, so that tests can install a presenter that records what was
// shown and answers from a script, without a modal loop waiting for a user.

// Button sets, icons and answers in the numbering of the Windows message box:
// callers pass the flags and compare the answer against these numbers.
constexpr int MB_OK = 0x0;
constexpr int MB_OKCANCEL = 0x1;
constexpr int MB_ABORTRETRYIGNORE = 0x2;
constexpr int MB_YESNOCANCEL = 0x3;
constexpr int MB_YESNO = 0x4;
constexpr int MB_RETRYCANCEL = 0x5;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONINFORMATION = 0x40;
constexpr int MB_DEFBUTTON2 = 0x100;
constexpr int MB_DEFBUTTON3 = 0x200;
constexpr int MB_BUTTONSETMASK = 0x0F;
constexpr int MB_ICONMASK = 0xF0;
constexpr int MB_DEFMASK = 0xF00;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The answers a button set offers, in the order its buttons stand; an unknown
// set offers OK alone.
QList<int> ButtonSetAnswers(int flags);
// The answer that cancels the question of a button set: OK for OK alone,
// Cancel where there is one, Abort for Abort/Retry/Ignore, otherwise No.
int CancelAnswer(int flags);
// The Russian label of the button of an answer; every box of the program
// labels its standard buttons with these.
QString StandardButtonCaption(int answer);

// One message box: the owner window (none: over the application), caption,
// text (CR LF between lines, shown as plain text) and the Windows flags.
struct TMessageBoxRequest
{
    QWidget* Owner = nullptr;
    QString Caption;
    QString Text;
    int Flags = MB_OK;

    int Buttons() const { return Flags & MB_BUTTONSETMASK; }
    int Icon() const { return Flags & MB_ICONMASK; }
};

class IDialogPresenter
{
public:
    virtual ~IDialogPresenter() = default;

    // Shows the box modally and returns the answer of the button pressed.
    virtual int MessageBox(const TMessageBoxRequest& request) = 0;
    // Runs the dialog modally; QDialog::Accepted or QDialog::Rejected.
    virtual int ExecDialog(QDialog& dialog) = 0;
};

// The presenter of the running program: Qt message boxes with the buttons
// labelled by StandardButtonCaption, and QDialog::exec.
class TQtDialogPresenter final : public IDialogPresenter
{
public:
    int MessageBox(const TMessageBoxRequest& request) override;
    int ExecDialog(QDialog& dialog) override;
};

// The presenter in use: the one installed last, or a TQtDialogPresenter.
IDialogPresenter& CurrentDialogPresenter();

// Installs a presenter for the guard's lifetime (tests).
class TScopedDialogPresenter
{
public:
    explicit TScopedDialogPresenter(IDialogPresenter& presenter);

private:
    TScopedGlobal<IDialogPresenter*> m_guard;
};

// The main window's widget, owner of the wait window and of the program's own
// dialogs; null until the main window sets it.
extern QWidget* MainFormWindow;
