#pragma once

#include "PortJournalMenu.h"
#include "V730Debug.h"

#include <QPlainTextEdit>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QMenu;

// The main window's log pane: the main log's lines and the port traffic
// journal share it, each trimming by the pane's own line count, so neither
// works from a count the other has made stale. The user's selection is a
// cursor of the document and moves with the lines that go. Its popup menu is
// mnuDebug; the pane installs its journal as the program's PortJournal.
class TLogPane final : public QPlainTextEdit
{
public:
    static constexpr int kMainLogLimit = 200;

    explicit TLogPane(QWidget* parent = nullptr);
    ~TLogPane() override;

    // A line of the main log; the oldest lines go beyond 200.
    void AddMainLine(const QString& line);
    QStringList Lines() const;

    TV730Debug& Journal() { return *m_journal; }
    const TPortJournalMenu& JournalMenu() const { return *m_menuState; }
    QMenu* PopupMenu() const { return m_menu; }
    QAction* MenuAction(const QString& name) const { return m_actions.at(name); }
    // Runs an item of the popup menu as its click does.
    void ChooseItem(const QString& name);
    // "Панель ЛОГа": hiding the pane switches the journal off.
    void SetPaneShown(bool shown);
    // The journal's button goes down when a journal format is chosen (the
    // pane is shown then) and up for "Без журнала порта".
    std::function<void(bool down)> OnJournalButton;

protected:
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class TLines;
    void createMenu();
    void syncChecks();
    void saveToFile();

    std::unique_ptr<TLines> m_lines;
    std::unique_ptr<TV730Debug> m_journal;
    std::unique_ptr<TPortJournalMenu> m_menuState;
    QMenu* m_menu = nullptr;
    std::map<QString, QAction*> m_actions;
    bool m_shownOnce = false;
};
