/*
 * Builds the toolbar, menus and actions from the command model and copies the model's state onto
 * them. Control runs both ways: a triggered action calls the model, and Sync brings visibility,
 * enabling and check marks back from it. Actions are keyed by item name and menus by caption, so
 * both must be unique. The menus have to exist before items are added, because addItems looks its
 * container up among them.
 */
#include "MainMenuBar.h"

#include "MainMenuModel.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

TMainMenuBar::TMainMenuBar(TMainMenuModel& model, QMainWindow& window)
    : QObject(&window), m_model(model), m_window(window)
{
    const QStringList bars = m_model.Bars();
    m_toolbar = m_window.addToolBar(bars.first());
    m_toolbar->setObjectName(QStringLiteral("bmMainToolbar"));
    // The first bar is the toolbar created above, so menus start at index 1.
    for (qsizetype i = 1; i < bars.size(); ++i)
        m_menus[bars[i]] = m_window.menuBar()->addMenu(bars[i]);
    QMenu* settings = Menu(MenuCaption::Settings);
    // The model must have a Settings bar, as its menu is used here without a null check.
    connect(settings, &QMenu::aboutToShow, this, [this] { m_model.SetSettingsMenuOpen(true); });
    connect(settings, &QMenu::aboutToHide, this, [this] { m_model.SetSettingsMenuOpen(false); });
    AddMissingItems();
}

QMenu* TMainMenuBar::Menu(const QString& caption) const
{
    const auto found = m_menus.find(caption);
    return found != m_menus.end() ? found->second : nullptr;
}

QAction* TMainMenuBar::Action(const QString& itemName) const
{
    const auto found = m_actions.find(itemName);
    return found != m_actions.end() ? found->second : nullptr;
}

bool TMainMenuBar::Owns(const QAction* action) const
{
    // A matching name is not enough; the pointer must match too. The period actions are not in
    // m_actions and are recognised by their group.
    const auto found = m_actions.find(action->objectName());
    return (found != m_actions.end() && found->second == action) || action->actionGroup() == m_periods;
}

void TMainMenuBar::AddMissingItems()
{
    for (const QString& bar : m_model.Bars())
        addItems(bar);
    Sync();
}

void TMainMenuBar::addItems(const QString& bar)
{
    // addToolBar stored the bar's name as the window title, which is how the toolbar's own bar is
    // told from the menus.
    QWidget* container = bar == m_toolbar->windowTitle() ? static_cast<QWidget*>(m_toolbar) : Menu(bar);
    for (const QString& name : m_model.ItemNames(bar)) {
        // Items that already have an action are skipped, so repeated calls append only what is
        // new.
        if (m_actions.count(name) != 0)
            continue;
        if (m_model.Item(name).Def.GroupStart) {
            auto* separator = new QAction(container);
            separator->setSeparator(true);
            container->addAction(separator);
            // The separator is kept under its item's name so that Sync can hide both together.
            m_separators[name] = separator;
        }
        container->addAction(makeAction(name));
        if (m_model.Item(name).Def.AlsoOnToolbar && container != m_toolbar) {
            m_toolbar->addSeparator();
            // The same QAction sits in the menu and on the toolbar, so its check mark and enabled
            // state agree in both places.
            m_toolbar->addAction(Action(name));
        }
        if (m_model.Item(name).Def.Kind == TMenuItemKind::DropDown && container == m_toolbar) {
            // The tool button exists only once the action is on the toolbar. In this popup mode,
            // clicking the button triggers the action and the arrow beside it opens the menu.
            if (auto* button = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(Action(name))))
                button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
}

QAction* TMainMenuBar::makeAction(const QString& itemName)
{
    const TMenuItemDef& def = m_model.Item(itemName).Def;
    auto* action = new QAction(def.Caption, &m_window);
    action->setObjectName(itemName);
    action->setIcon(def.Icon);
    action->setShortcut(QKeySequence(def.Shortcut));
    action->setCheckable(def.Kind == TMenuItemKind::Check);
    if (def.Kind == TMenuItemKind::DropDown) {
        auto* periods = new QMenu(&m_window);
        // The group is exclusive by default, so one period is checked at a time. There is a single
        // m_periods, so the model can have only one drop-down item.
        m_periods = new QActionGroup(periods);
        const auto& list = AutoQueryPeriods();
        for (std::size_t i = 0; i < list.size(); ++i) {
            QAction* period = periods->addAction(list[i].Caption);
            period->setCheckable(true);
            m_periods->addAction(period);
            connect(period, &QAction::triggered, this, [this, i] { m_model.SetAutoQueryPeriodIndex(int(i)); });
        }
        action->setMenu(periods);
    }
    // Qt emits triggered for user activation but not for setChecked, so Sync can set check marks
    // without calling back into the model.
    connect(action, &QAction::triggered, this, [this, itemName] { m_model.Click(itemName); });
    m_actions[itemName] = action;
    return action;
}

void TMainMenuBar::Sync()
{
    for (const auto& [name, action] : m_actions) {
        const TMenuItemState& state = m_model.Item(name);
        action->setVisible(m_model.IsShown(name));
        action->setEnabled(m_model.IsEnabled(name));
        if (action->isCheckable())
            action->setChecked(state.Checked);
    }
    for (const auto& [name, separator] : m_separators)
        separator->setVisible(m_model.IsShown(name));
    for (const auto& [caption, menu] : m_menus) {
        menu->menuAction()->setVisible(m_model.IsBarShown(caption));
        menu->menuAction()->setEnabled(m_model.IsBarEnabled(caption));
    }
    // The index must lie within the period list; checking one action unchecks the others in the
    // group.
    if (m_periods != nullptr)
        m_periods->actions().at(m_model.AutoQueryPeriodIndex())->setChecked(true);
}
