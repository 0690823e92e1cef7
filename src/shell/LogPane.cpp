/*
 * Implements a read-only text pane whose document is the one store of its log lines. A nested
 * adapter presents that document as numbered lines, and both the journal and the main log go
 * through it. Menu choices pass through ChooseItem, which either acts on the text or changes the
 * journal's state, then brings the check marks back in line. The first show picks a format by the
 * same path. The constructor publishes the journal in a global pointer, and the destructor
 * withdraws it.
 */
#include "LogPane.h"

#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "DialogService.h"
#include "V730Global.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

// The journal's view of the document: one block per line. An empty document
// still has one empty block, which counts as no line.
class TLogPane::TLines final : public IJournalLines
{
public:
    explicit TLines(TLogPane& pane) : m_pane(pane) {}

    int Count() const override
    {
        // A fresh pane has one empty block and gives 0; with "a" in it the count is 1, with "a"
        // and "b" it is 2. A lone empty line therefore also counts as 0.
        const QTextDocument* document = m_pane.document();
        return document->blockCount() == 1 && document->firstBlock().text().isEmpty() ? 0
                                                                                      : document->blockCount();
    }
    // An index past the end finds an invalid block, whose text is empty.
    QString Line(int index) const override { return m_pane.document()->findBlockByNumber(index).text(); }
    void SetLine(int index, const QString& text) override
    {
        // The selection stops before the block's separator, so the insert replaces the text alone.
        // The line count stays the same as long as the new text holds no line break.
        QTextCursor cursor(m_pane.document()->findBlockByNumber(index));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(text);
    }
    void Append(const QString& text) override { m_pane.appendPlainText(text); }
    void RemoveFirst() override
    {
        // With more than one block the selection reaches the start of the second, so the separator
        // goes too: "a", "b", "c" becomes "b", "c". The last block has no successor, so only its
        // text is removed and Count() drops to 0.
        QTextCursor cursor(m_pane.document());
        if (m_pane.document()->blockCount() > 1)
            cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        else
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    void EndUpdate() override { m_pane.verticalScrollBar()->setValue(m_pane.verticalScrollBar()->maximum()); }

private:
    TLogPane& m_pane;
};

// Each of these members takes a reference to the one before it. Initialization follows the
// declaration order in the header, so that order must be kept.
TLogPane::TLogPane(QWidget* parent)
    : QPlainTextEdit(parent)
    , m_lines(std::make_unique<TLines>(*this))
    , m_journal(std::make_unique<TV730Debug>(*m_lines))
    , m_menuState(std::make_unique<TPortJournalMenu>(*m_journal))
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    createMenu();
    PortJournal = m_journal.get();
}

TLogPane::~TLogPane()
{
    // Another pane may have installed its own journal since, and that pointer must survive this
    // pane.
    if (PortJournal == m_journal.get())
        PortJournal = nullptr;
}

void TLogPane::createMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("mnuDebug"));
    auto* group = new QActionGroup(m_menu);
    for (const TPortJournalMenu::TItem& item : TPortJournalMenu::Items()) {
        QAction* action = m_menu->addAction(item.Caption);
        action->setObjectName(item.Name);
        action->setVisible(item.Visible);
        if (!item.Shortcut.isEmpty()) {
            action->setShortcut(QKeySequence(item.Shortcut));
            // The shortcut works only while the pane has the focus, which needs the action added
            // to the pane as well as to the menu.
            action->setShortcutContext(Qt::WidgetShortcut);
            addAction(action);
        }
        if (item.Group) {
            action->setCheckable(true);
            // The group is exclusive, so checking one format unchecks the one before.
            group->addAction(action);
        }
        connect(action, &QAction::triggered, this, [this, name = item.Name] { ChooseItem(name); });
        m_actions[item.Name] = action;
    }
    syncChecks();
}

void TLogPane::syncChecks()
{
    // setChecked() does not emit triggered, so this cannot run ChooseItem again. A name without an
    // action makes at() throw.
    m_actions.at(m_menuState->Checked())->setChecked(true);
}

void TLogPane::ChooseItem(const QString& name)
{
    if (name == TPortJournalMenu::Clear) {
        // Main log and journal lines go together, since they share the document.
        clear();
    } else if (name == TPortJournalMenu::Save) {
        saveToFile();
    } else if (name == TPortJournalMenu::Copy) {
        copy();
    } else {
        const bool on = m_menuState->Choose(name);
        if (on && !isVisible())
            show();
        if (OnJournalButton)
            OnJournalButton(on);
    }
    syncChecks();
}

void TLogPane::SetPaneShown(bool shown)
{
    setVisible(shown);
    if (!shown) {
        m_menuState->PaneHidden();
        syncChecks();
    }
}

QStringList TLogPane::Lines() const
{
    QStringList lines;
    for (int i = 0; i < m_lines->Count(); ++i)
        lines.append(m_lines->Line(i));
    return lines;
}

void TLogPane::AddMainLine(const QString& line)
{
    m_lines->Append(line);
    // Journal lines count towards the limit too. It is a loop because one text with line breaks
    // adds several blocks: 199 lines plus a text of three make 202, and two are removed.
    while (m_lines->Count() > kMainLogLimit)
        m_lines->RemoveFirst();
    m_lines->EndUpdate();
}

void TLogPane::saveToFile()
{
    TFileDialogOptions options;
    options.Title = TPortJournalMenu::SaveTitle;
    options.Filter = TPortJournalMenu::SaveFilter;
    options.InitialFolder = ExeFolder();
    options.Open = false;
    QString fileName;
    if (!ExecuteFileDialog(this, options, fileName))
        return;
    // An empty string means the file was saved; otherwise it is the message to show.
    const QString failure = TPortJournalMenu::SaveLines(Lines(), fileName);
    if (!failure.isEmpty())
        MessageBoxText(window(), QStringLiteral("Ошибка"), failure, MB_OK | MB_ICONERROR);
}

void TLogPane::showEvent(QShowEvent* event)
{
    QPlainTextEdit::showEvent(event);
    // The journal runs from the start in its fullest format.
    if (!m_shownOnce) {
        // Set before ChooseItem, which can call show() itself, so a nested show event would not
        // choose the format a second time.
        m_shownOnce = true;
        ChooseItem(TPortJournalMenu::HexAscii);
    }
}

void TLogPane::contextMenuEvent(QContextMenuEvent* event)
{
    m_menu->exec(event->globalPos());
}
