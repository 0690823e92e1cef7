/*
 * Sends every box through MessageBoxText to the current dialog presenter; the captions come from
 * one program-wide title or are fixed here.
 */
#include "MessageBoxes.h"

#include "DialogService.h"

#include <QApplication>

namespace {

QString ProgramTitle;

} // namespace

QString ApplicationTitle()
{
    return ProgramTitle.isEmpty() ? QGuiApplication::applicationDisplayName() : ProgramTitle;
}

void SetApplicationTitle(const QString& title)
{
    // An empty title brings back the application's display name.
    ProgramTitle = title;
}

int MessageBoxText(QWidget* owner, const QString& caption, const QString& text, int flags)
{
    return CurrentDialogPresenter().MessageBox({owner, caption, text, flags});
}

void ShowErrorMessage(const QString& text)
{
    MessageBoxText(nullptr, ApplicationTitle(), text, MB_OK | MB_ICONERROR);
}

bool AskYesNo(const QString& text)
{
    // Any answer other than IDYES, such as a closed box, counts as no.
    return MessageBoxText(nullptr, ApplicationTitle(), text, MB_YESNO | MB_ICONQUESTION)
           == IDYES;
}

void ShowInfoMessage(const QString& text)
{
    MessageBoxText(QApplication::activeWindow(), QStringLiteral("Информация"), text, MB_OK | MB_ICONINFORMATION);
}
