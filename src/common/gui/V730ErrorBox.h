#pragma once

#include "DialogService.h"

#include <QString>

#include <exception>

class QWidget;

// The message of any exception: the Russian text of the program's own
// exceptions (their what() is its UTF-8 form), what() of the others.
QString ExceptionMessage(const std::exception& error);

// The program-wide error box for a caught exception. The sender is the widget
// on whose behalf the box is shown, or null; the context describes the action
// that failed (may be empty); the buttons are a Windows button set (MB_OK,
// MB_YESNO, ...). Returns the answer (IDOK, IDYES, ...).
//
// A user's abort (EVX730AbortUserExcetion) shows nothing and returns the
// answer that cancels the question. An access-denied error, or a call without
// a context, shows the exception's message; otherwise the box shows the
// context alone, or in extended mode (ExclusiveMode) the context, an empty
// line and the bullet line with the message: the context then stays in the
// message of the exception (AddErrorContext), for a caller that raises it
// again.
int ShowV730Error(QWidget* sender, std::exception& error, const QString& context = {}, int buttons = MB_OK);
