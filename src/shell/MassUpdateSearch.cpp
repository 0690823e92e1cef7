/*
 * Turns keys of the script editor into search actions on one TEditorSearch. CommandOfKey maps a
 * key to a command number, and ProcessUserCommand runs it against the remembered text, which
 * decides whether F3 searches at once or opens the dialog first. The dialog gets its place from
 * DialogPosition through a hook set in the constructor.
 */
#include "MassUpdateSearch.h"

#include <QDialog>
#include <Qsci/qsciscintilla.h>

TMassUpdateSearch::TMassUpdateSearch(QsciScintilla& editor, QWidget& owner) : m_editor(editor), m_search(editor, owner)
{
    // The hook keeps this object's address, so the object must stay where it is while m_search may
    // call it.
    m_search.PlaceDialog = [this](QDialog& dialog) { dialog.move(DialogPosition()); };
}

int TMassUpdateSearch::CommandOfKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag is dropped because the modifiers are compared exactly below; Ctrl+F3, for
    // one, still gives 0.
    modifiers &= ~Qt::KeypadModifier;
    if (key == Qt::Key_F3 && modifiers == Qt::NoModifier)
        return kMassUpdateFindNext;
    if (key == Qt::Key_F3 && modifiers == Qt::ShiftModifier)
        return kMassUpdateFindPrevious;
    if (key == Qt::Key_F && modifiers == Qt::ControlModifier)
        return kMassUpdateFind;
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier)
        return kMassUpdateForgetSearch;
    return 0;
}

bool TMassUpdateSearch::ProcessUserCommand(int command)
{
    TTextSearchSettings& settings = m_search.Settings();
    switch (command) {
    case kMassUpdateForgetSearch:
        settings.SearchText.clear();
        return true;
    case kMassUpdateFindNext:
    case kMassUpdateFindPrevious:
        if (settings.SearchText.isEmpty())
            ShowSearchDialog();
        else
            SearchNext(command == kMassUpdateFindPrevious);
        return true;
    case kMassUpdateFind:
        ShowSearchDialog();
        return true;
    default:
        return false;
    }
}

void TMassUpdateSearch::ShowSearchDialog()
{
    m_search.ShowDialog(false);
}

void TMassUpdateSearch::SearchNext(bool backwards)
{
    m_search.SearchAgain(backwards);
}

QPoint TMassUpdateSearch::DialogPosition() const
{
    const long position = m_editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const int x = int(m_editor.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position));
    const int y = int(m_editor.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position));
    // Scintilla answers in viewport pixels, hence the mapping; a caret at screen point (100, 40)
    // gives (116, 56).
    return m_editor.viewport()->mapToGlobal(QPoint(x, y)) + QPoint(kDialogOffset, kDialogOffset);
}
