#pragma once

#include <QString>

class QWidget;

// The one-line message boxes of the program, all shown through the dialog
// service (DialogService.h), whose flag and answer numbers they use.

// The message box over the owner window (none: over the application).
int MessageBoxText(QWidget* owner, const QString& caption, const QString& text, int flags);
// An error box over the application, captioned with the application's name.
void ShowErrorMessage(const QString& text);
// A Yes/No question over the application, captioned with the application's
// name; true for Yes.
bool AskYesNo(const QString& text);
// An information box over the active window, captioned "Информация".
void ShowInfoMessage(const QString& text);
