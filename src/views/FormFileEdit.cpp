/*
 * Shows one text in a Scintilla editor and passes the edited text back to m_document, which
 * decides on read-only state, highlighter, line ends and the warning. The constructor only builds
 * the widgets; FormCreate then loads the text, and openWindow shows the window only if that
 * worked. Two fields steer the edit path: m_settingText marks changes made by the code, so that
 * they are not taken for typing, and m_editedLine holds the line whose trailing blanks are still
 * to go. Text leaves the window through EditorText, which trims that line first.
 */
#include "FormFileEdit.h"

#include "ChildWindows.h"
#include "LogFileLexer.h"
#include "ScintillaText.h"

#include <QAction>
#include <QScopedValueRollback>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qsciscintilla.h>

namespace {

QFont editorFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    return font;
}

TfrmFileEdit* openWindow(const QString& path, const QString& caption, int mode, TFileOrigin origin)
{
    // The unique_ptr deletes the window when loading fails; release hands it over only after it
    // has been shown.
    auto window = std::make_unique<TfrmFileEdit>(path, caption, mode, origin);
    if (!window->FormCreate())
        return nullptr;
    ShowChildWindow(*window);
    return window.release();
}

} // namespace

TfrmFileEdit::TfrmFileEdit(const QString& path, const QString& caption, int mode, TFileOrigin origin,
                           QWidget* parent)
    : QWidget(parent), m_document(path, caption, mode, origin)
{
    setObjectName(QStringLiteral("frmFileEdit"));
    resize(sizeHint());
    buildEditor();
    buildMenu();
    // The search needs the editor that buildEditor made. The menu may be built earlier because its
    // actions read m_search only when they are triggered, after construction.
    m_search = std::make_unique<TEditorSearch>(*SynEdit, *this);
    setWindowTitle(m_document.Title());
}

TfrmFileEdit::~TfrmFileEdit() = default;

void TfrmFileEdit::buildEditor()
{
    pnlWarning = new QLabel(TFileEditDocument::WarningText(), this);
    pnlWarning->setObjectName(QStringLiteral("pnlWarning"));
    pnlWarning->setWordWrap(true);
    pnlWarning->setAutoFillBackground(true);
    pnlWarning->setStyleSheet(QStringLiteral("QLabel { background: #ffff80; color: #c00000; padding: 4px; }"));
    pnlWarning->hide();

    SynEdit = new QsciScintilla(this);
    SynEdit->setObjectName(QStringLiteral("SynEdit"));
    SynEdit->setUtf8(true);
    SynEdit->setFont(editorFont());
    SynEdit->setAutoIndent(true);
    SynEdit->setTabIndents(true);
    SynEdit->setBackspaceUnindents(true);
    // The horizontal bar follows the longest line instead of a fixed width.
    SynEdit->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1UL);
    // Tracking widens the scroll range as longer lines are drawn but does not narrow it, hence the
    // start at 1 pixel.
    SynEdit->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1UL);
    for (int margin = 0; margin < SynEdit->margins(); ++margin)
        SynEdit->setMarginWidth(margin, 0);
    SynEdit->setReadOnly(m_document.ReadOnly());
    SynEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    // PopupMenu is still null here; the lambda reads it at the click, when buildMenu has run.
    connect(SynEdit, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu->popup(SynEdit->mapToGlobal(pos)); });
    connect(SynEdit, &QsciScintilla::textChanged, this, &TfrmFileEdit::textEdited);
    connect(SynEdit, &QsciScintilla::cursorPositionChanged, this, [this](int line, int) { caretMoved(line); });
    applyHighlighter();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlWarning);
    layout->addWidget(SynEdit, 1);
}

void TfrmFileEdit::applyHighlighter()
{
    QsciLexer* lexer = nullptr;
    switch (m_document.Highlighter()) {
    case TFileHighlighter::Ini:
        lexer = new QsciLexerProperties(SynEdit);
        break;
    case TFileHighlighter::Html:
        lexer = new QsciLexerHTML(SynEdit);
        break;
    case TFileHighlighter::Log:
        lexer = new TLogFileLexer(SynEdit);
        break;
    // Without a lexer the font set in buildEditor stays in force.
    case TFileHighlighter::None:
        return;
    }
    // A lexer draws with its own fonts: they keep the editor's face.
    const QFont font = editorFont();
    lexer->setDefaultFont(font);
    for (int style = 0; style <= QsciScintillaBase::STYLE_MAX; ++style) {
        // A style number the lexer does not use has an empty description. For the others, face and
        // size come from the editor font, and just bold and italic from the lexer's own default.
        if (lexer->description(style).isEmpty())
            continue;
        QFont styled = font;
        styled.setBold(lexer->defaultFont(style).bold());
        styled.setItalic(lexer->defaultFont(style).italic());
        lexer->setFont(styled, style);
    }
    SynEdit->setLexer(lexer);
}

void TfrmFileEdit::buildMenu()
{
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    const auto add = [this](const QString& name, const QString& caption, const QKeySequence& key,
                            const std::function<void()>& action) {
        QAction* item = PopupMenu->addAction(caption);
        item->setObjectName(name);
        // A shortcut of this context works while the focus is in a widget that holds the action or
        // in its children. The action is therefore added to the window as well, or the key would
        // do nothing in the editor while the menu is closed.
        if (!key.isEmpty()) {
            item->setShortcut(key);
            item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(item);
        }
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    mnuCopy = add(QStringLiteral("mnuCopy"), QStringLiteral("Копировать"), QKeySequence(Qt::CTRL | Qt::Key_C),
                  [this] { SynEdit->copy(); });
    mnuCut = add(QStringLiteral("mnuCut"), QStringLiteral("Вырезать"), QKeySequence(Qt::CTRL | Qt::Key_X),
                 [this] { SynEdit->cut(); });
    mnuPaste = add(QStringLiteral("mnuPaste"), QStringLiteral("Вставить"), QKeySequence(Qt::CTRL | Qt::Key_V),
                   [this] { SynEdit->paste(); });
    PopupMenu->addSeparator();
    mnuFind = add(QStringLiteral("mnuFind"), QStringLiteral("Найти"), QKeySequence(Qt::CTRL | Qt::Key_F),
                  [this] { m_search->ShowDialog(false); });
    mnuFindNext = add(QStringLiteral("mnuFindNext"), QStringLiteral("Найти следующее"), QKeySequence(Qt::Key_F3),
                      [this] { m_search->SearchAgain(false); });
    mnuFindPrevious = add(QStringLiteral("mnuFindPrevious"), QStringLiteral("Найти предыдущее"),
                          QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { m_search->SearchAgain(true); });
    mnuReplace = add(QStringLiteral("mnuReplace"), QStringLiteral("Заменить"), QKeySequence(Qt::CTRL | Qt::Key_R),
                     [this] { m_search->ShowDialog(true); });
    PopupMenu->addSeparator();
    mnuSaveAs = add(QStringLiteral("mnuSaveAs"), QStringLiteral("Сохранить..."), {}, [this] { mnuSaveAsClick(); });
    // The handler is empty because a checkable action flips its own mark; LoadFile reads the mark
    // when it places the view.
    mnuAutoScroll = add(QStringLiteral("mnuAutoScroll"), QStringLiteral("Автопрокрутка вниз"), {}, [] {});
    mnuAutoScroll->setCheckable(true);
    mnuAutoScroll->setChecked(true);
    // Disabling the three also stops their shortcuts, so Ctrl+R cannot open the replace dialog in
    // a viewer.
    if (m_document.ReadOnly()) {
        for (QAction* item : {mnuCut, mnuPaste, mnuReplace}) {
            item->setEnabled(false);
            item->setVisible(false);
        }
    }
    connect(PopupMenu, &QMenu::aboutToShow, this, &TfrmFileEdit::PopupMenuPopup);
}

void TfrmFileEdit::PopupMenuPopup()
{
    const bool selection = SynEdit->hasSelectedText();
    mnuCopy->setEnabled(selection);
    // ReadOnly is tested again here, since a selection alone would re-enable the item that
    // buildMenu disabled for a viewer.
    mnuCut->setEnabled(selection && !m_document.ReadOnly());
}

bool TfrmFileEdit::FormCreate()
{
    return LoadFile();
}

bool TfrmFileEdit::LoadFile()
{
    const bool fromFile = !m_document.IsNewFile();
    if (!m_document.LoadShowingErrors(this))
        return false;
    // Once true, the flag stays true. Loading a new file leaves it false, so Refresh passes over
    // that window until SaveFile has set it.
    m_hasFileText = m_hasFileText || fromFile;
    {
        // SetScintillaText makes the editor emit textChanged; the flag keeps textEdited from
        // recording a line for it, and is restored at the end of the block.
        const QScopedValueRollback<bool> setting(m_settingText, true);
        // Scintilla ignores text changes while read-only, so the state is lifted for the load and
        // then set again from the document.
        SynEdit->setReadOnly(false);
        SetScintillaText(*SynEdit, m_document.Text());
        SynEdit->setReadOnly(m_document.ReadOnly());
        // The mode decides which line end the Enter key inserts; it does not convert the text
        // already loaded.
        SynEdit->setEolMode(m_document.LFFlag() ? QsciScintilla::EolUnix : QsciScintilla::EolWindows);
        // Undo never reaches back past a load.
        SynEdit->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        SynEdit->setModified(false);
        // A line number noted before the load belongs to the old text; kept, it would get an
        // untouched line of the new text trimmed.
        m_editedLine = -1;
    }
    pnlWarning->setVisible(m_document.NonText());
    setWindowTitle(m_document.Caption());
    if (mnuAutoScroll->isChecked()) {
        SynEdit->ensureCursorVisible();
        // The last line has the index lines() - 1, so this value lies past the end; Scintilla
        // limits it to the last scroll position, which shows the end of the text.
        SynEdit->setFirstVisibleLine(SynEdit->lines());
    }
    return true;
}

QString TfrmFileEdit::EditorText()
{
    // The caret may still be on the edited line, so the trim cannot wait for caretMoved. The call
    // can therefore change the text in the editor.
    trimEditedLine();
    return ScintillaText(*SynEdit);
}

bool TfrmFileEdit::SaveFile()
{
    if (m_document.ReadOnly())
        return false;
    // A failed write leaves the modified mark set, so a later Refresh does not load over the
    // unsaved edits.
    if (!m_document.Write(EditorText(), this))
        return false;
    m_hasFileText = true;
    SynEdit->setModified(false);
    return true;
}

void TfrmFileEdit::Refresh()
{
    if (m_document.ReadOnly() || (m_hasFileText && !SynEdit->isModified()))
        LoadFile();
}

void TfrmFileEdit::Write()
{
    SaveFile();
}

void TfrmFileEdit::mnuSaveAsClick()
{
    // A copy does not count as a save: the modified mark and m_hasFileText stay as they were. It
    // works in a viewer too.
    m_document.SaveCopyWithDialog(EditorText(), this);
}

void TfrmFileEdit::textEdited()
{
    if (m_settingText || m_document.ReadOnly())
        return;
    int line = 0;
    int index = 0;
    SynEdit->getCursorPosition(&line, &index);
    // Just the latest line is remembered: after a paste of several lines it is the one with the
    // caret.
    m_editedLine = line;
}

void TfrmFileEdit::caretMoved(int line)
{
    // The editor tells of the caret while it updates its view, when the text
    // must not change: the line is trimmed right after.
    if (m_editedLine >= 0 && line != m_editedLine)
        QMetaObject::invokeMethod(this, &TfrmFileEdit::trimLeftLine, Qt::QueuedConnection);
}

void TfrmFileEdit::trimLeftLine()
{
    int line = 0;
    int index = 0;
    SynEdit->getCursorPosition(&line, &index);
    // The call was queued, so the caret may have come back to the line by now; it is then left
    // alone, because the user may still be typing there.
    if (line != m_editedLine)
        trimEditedLine();
}

void TfrmFileEdit::trimEditedLine()
{
    // Clearing the field first makes repeated queued calls harmless: the next one gets -1 and
    // returns. The line may also have vanished through a deletion, hence the upper bound.
    const int line = std::exchange(m_editedLine, -1);
    if (line < 0 || line >= SynEdit->lines())
        return;
    const long start = SynEdit->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = SynEdit->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    // Positions count bytes, and the line end position excludes the line break. With "ab" and two
    // blanks starting at 10, end is 14 and blanks stops at 12, so 12 to 14 is removed; a line of
    // blanks alone shrinks back to start.
    long blanks = end;
    while (blanks > start) {
        const long c = SynEdit->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, static_cast<unsigned long>(blanks - 1));
        if (c != ' ' && c != '\t')
            break;
        --blanks;
    }
    if (blanks == end)
        return;
    // The removal emits textChanged as well; without the flag it would be recorded as a new edit.
    const QScopedValueRollback<bool> setting(m_settingText, true);
    SynEdit->SendScintilla(QsciScintillaBase::SCI_SETTARGETSTART, static_cast<unsigned long>(blanks));
    SynEdit->SendScintilla(QsciScintillaBase::SCI_SETTARGETEND, static_cast<unsigned long>(end));
    SynEdit->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<uintptr_t>(0), "");
}

TfrmFileEdit* OpenFileEditor(const QString& path, const QString& caption, TFileOrigin origin)
{
    // Mode 0 carries neither the read-only nor the new-file flag.
    return openWindow(path, caption, 0, origin);
}

TfrmFileEdit* OpenFileViewer(const QString& path, const QString& caption, TFileOrigin origin)
{
    return openWindow(path, caption, kFileEditReadOnly, origin);
}

TfrmFileEdit* OpenNewFileEditor(const QString& path, const QString& caption, TFileOrigin origin)
{
    return openWindow(path, caption, kFileEditNewFile, origin);
}
