#pragma once

#include <QString>

#include <exception>
#include <functional>

// When a child window of the main window may close. A window that reads the
// controller stays while a controller operation runs or while the auto-query
// runs at its one-second period; a window with unsaved edits of a local
// configuration asks first.

enum class TChildCloseStep
{
    Close,
    Refuse,
    Ask,  // "Записать сделанные изменения?"
};

enum class TCloseAnswer
{
    Yes,
    No,
    Cancel,
};

// Reads LocalConfigMode and the main window's operation and auto-query
// state.
TChildCloseStep DecideChildClose(bool readsController, bool unsavedChanges);

struct TChildCloseActions
{
    // Asks the question with the caption, Yes, No and Cancel.
    std::function<TCloseAnswer(const QString& caption, const QString& text)> Ask;
    // Writes the window's edits; true when they were saved.
    std::function<bool()> Write;
    // Shows a write that raised, with the context line.
    std::function<void(const std::exception& error, const QString& context)> ShowError;
};

// True when the window may close: on Yes only once the write saved (a write
// that raises is shown with "Не удалось записать изменения"), on No at once,
// on Cancel never.
bool MayCloseChildWindow(bool readsController, bool unsavedChanges, const TChildCloseActions& actions);
