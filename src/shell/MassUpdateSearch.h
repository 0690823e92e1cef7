#pragma once

#include "EditorSearch.h"

#include <QPoint>
#include <Qt>

class QsciScintilla;
class QWidget;

// The search keys of the mass-update script editor, as user commands.
enum : int
{
    kMassUpdateForgetSearch = 1001,  // Esc
    kMassUpdateFindNext = 1003,      // F3
    kMassUpdateFindPrevious = 1004,  // Shift+F3
    kMassUpdateFind = 1005,          // Ctrl+F
};

// The search state of the script editor and its commands: the remembered
// options, text and history, the dialog beside the caret, and the search
// again in either direction (a beep and a collapsed selection when nothing
// is found).
class TMassUpdateSearch
{
public:
    static constexpr int kDialogOffset = 16;

    TMassUpdateSearch(QsciScintilla& editor, QWidget& owner);

    TEditorSearch& Search() { return m_search; }
    // The user command of a key, or 0.
    static int CommandOfKey(int key, Qt::KeyboardModifiers modifiers);
    // Runs a user command; false for a number that is not a search command.
    bool ProcessUserCommand(int command);
    // ShowSearchDialog and SearchNext.
    void ShowSearchDialog();
    void SearchNext(bool backwards);
    // Where the dialog's top left corner goes: right of and below the
    // caret's screen position.
    QPoint DialogPosition() const;

private:
    QsciScintilla& m_editor;
    TEditorSearch m_search;
};
