#pragma once

#include <QObject>
#include <QString>

#include <map>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QToolBar;
class TMainMenuModel;

// The widgets of the command model: the toolbar, the menus of the menu bar
// and one action per item, kept in step with the model. Clicks go to the
// model, which filters and runs them.
class TMainMenuBar final : public QObject
{
public:
    TMainMenuBar(TMainMenuModel& model, QMainWindow& window);

    QToolBar* Toolbar() const { return m_toolbar; }
    QMenu* Menu(const QString& caption) const;
    QAction* Action(const QString& itemName) const;
    // The radio group of the auto-query periods.
    QActionGroup* PeriodGroup() const { return m_periods; }
    // True for the actions the model owns.
    bool Owns(const QAction* action) const;

    // The items the model added since: appended to their bars.
    void AddMissingItems();
    // Every action, menu and separator as the model has them now.
    void Sync();

private:
    QAction* makeAction(const QString& itemName);
    void addItems(const QString& bar);

    TMainMenuModel& m_model;
    QMainWindow& m_window;
    QToolBar* m_toolbar = nullptr;
    QActionGroup* m_periods = nullptr;
    std::map<QString, QMenu*> m_menus;
    std::map<QString, QAction*> m_actions;
    // The separator before each item that starts a group.
    std::map<QString, QAction*> m_separators;
};
