#pragma once

#include "EditorSearch.h"
#include "FileEditDocument.h"
#include "Global.h"

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QsciScintilla;

// The text file editor: one PC or controller file, shown read-only or edited
// and written back, with search and replace. Its logic is the document's;
// the window shows the text, the warning bar and the menu. Refresh keeps
// unsaved edits (it reloads only an unmodified text; a viewer always
// reloads); Write writes the text back. Trailing blanks are trimmed from a
// line the user edited once the caret leaves it.
class TfrmFileEdit final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    TfrmFileEdit(const QString& path, const QString& caption, int mode, TFileOrigin origin,
                 QWidget* parent = nullptr);
    ~TfrmFileEdit() override;

    // Loads the file; false when it failed (the failure was shown) and the
    // window is to go.
    bool FormCreate();

    TFileEditDocument& Document() { return m_document; }
    TEditorSearch& Search() { return *m_search; }
    bool LoadFile();
    bool SaveFile();
    // The editor's text as it would be written, edited line trimmed.
    QString EditorText();

    // IChildFormCommands
    void Refresh() override;
    void Write() override;
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

    // The size at creation, also inside an MDI frame, which sizes itself by
    // the hint.
    QSize sizeHint() const override { return {640, 440}; }

    QsciScintilla* SynEdit = nullptr;
    QLabel* pnlWarning = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* mnuCopy = nullptr;
    QAction* mnuCut = nullptr;
    QAction* mnuPaste = nullptr;
    QAction* mnuFind = nullptr;
    QAction* mnuFindNext = nullptr;
    QAction* mnuFindPrevious = nullptr;
    QAction* mnuReplace = nullptr;
    QAction* mnuSaveAs = nullptr;
    QAction* mnuAutoScroll = nullptr;

private:
    void buildEditor();
    void buildMenu();
    void applyHighlighter();
    void PopupMenuPopup();
    void mnuSaveAsClick();
    void textEdited();
    void caretMoved(int line);
    void trimLeftLine();
    void trimEditedLine();

    TFileEditDocument m_document;
    std::unique_ptr<TEditorSearch> m_search;
    // Set once the text came from the file or went into it: a new file that
    // was never written has nothing to reload.
    bool m_hasFileText = false;
    bool m_settingText = false;
    int m_editedLine = -1;
};

// The entry routines: each opens a window owned by the main window, captioned
// by the caption or else the path, and returns it; null when the file could
// not be loaded (the failure was shown).
TfrmFileEdit* OpenFileEditor(const QString& path, const QString& caption,
                             TFileOrigin origin = TFileOrigin::Controller);
TfrmFileEdit* OpenFileViewer(const QString& path, const QString& caption,
                             TFileOrigin origin = TFileOrigin::Controller);
// Editable, starting with an empty text; the file is written only by Write.
TfrmFileEdit* OpenNewFileEditor(const QString& path, const QString& caption,
                                TFileOrigin origin = TFileOrigin::Controller);
