#pragma once

#include <QString>

class QWidget;

// The one-line message boxes of the program, all shown through the dialog
// service (DialogService.h), whose flag and answer numbers they use.

// The program's name in the captions of the boxes over the application: the
// application's display name until the program sets its own. The program
// sets this and not the display name, which the window system would append
// to every window title, though the main window's title names the program
// already.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// The message box over the owner window (none: over the application).
int MessageBoxText(QWidget* owner, const QString& caption, const QString& text, int flags);
// An error box over the application, captioned with ApplicationTitle.
void ShowErrorMessage(const QString& text);
// A Yes/No question over the application, captioned with ApplicationTitle;
// true for Yes.
bool AskYesNo(const QString& text);
// An information box over the active window, captioned "Информация".
void ShowInfoMessage(const QString& text);
