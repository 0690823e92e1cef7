#pragma once

#include "MainMenuMap.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

using TMenuCommand = std::function<void()>;

// Runs a command so that nothing it raises crosses Qt's frames: a silent
// abort shows nothing, the program's errors and any other exception are shown
// as the application shows an uncaught one.
void RunMenuCommand(QWidget* owner, const TMenuCommand& command);

// One bar item while the program runs.
struct TMenuItemState
{
    TMenuItemDef Def;
    QString Bar;  // the caption of the toolbar or menu that holds it
    TMenuCommand Handler;
    bool Enabled = true;
    bool Checked = false;
};

// The main window's commands without their widgets: the toolbar and the menus
// of the map with each item's state and handler, the filter that refuses
// commands the selected controller's hardware class lacks, extended mode, and
// the menus that auto-query takes away. The bar layer draws it and passes
// clicks in; whatever changes is announced through the change event.
//
// An item without a handler belongs to a feature not yet in the program: it
// stays in its place, shown disabled, and a click on it says so instead of
// doing nothing. A check item always works: its down state is its function.
class TMainMenuModel
{
public:
    using THardwareClassReader = std::function<int()>;
    using TChangeEvent = std::function<void()>;

    static constexpr const char* kExclusiveToggle = "mnuExclusiveOn";
    // Follows its own state alone: it is what a running operation leaves.
    static constexpr const char* kStopCommand = "mnuStop";

    TMainMenuModel();
    TMainMenuModel(const TMainMenuModel&) = delete;
    TMainMenuModel& operator=(const TMainMenuModel&) = delete;

    // The owner of the boxes the commands show.
    void SetOwner(QWidget* owner) { m_owner = owner; }
    // Reads the hardware class of the selected controller; by default the
    // descriptor of CurrentConfig, which may download it first.
    void SetHardwareClassReader(THardwareClassReader reader) { m_hardwareClass = std::move(reader); }
    void SetOnChanged(TChangeEvent onChanged) { m_onChanged = std::move(onChanged); }

    // The toolbar's caption, then the menus' in display order.
    QStringList Bars() const;
    // The names of a bar's items in display order.
    QStringList ItemNames(const QString& bar) const;
    // Null for a name not in the bars.
    const TMenuItemState* Find(const QString& name) const;
    // The item of a name that must be there.
    const TMenuItemState& Item(const QString& name) const;

    // Gives the item its handler (a null one takes it away).
    void Bind(const QString& name, TMenuCommand handler);
    // Appends an item of a later feature to the end of a bar.
    void AddItem(const QString& bar, const TMenuItemDef& def, TMenuCommand handler);
    void SetEnabled(const QString& name, bool enabled);
    void SetChecked(const QString& name, bool checked);

    bool IsAvailable(const TMenuItemState& item) const;
    // Enabled by its own state, available, and not taken away by a running
    // operation.
    bool IsEnabled(const QString& name) const;
    bool IsShown(const QString& name) const;
    // A menu is shown exactly when one of its items is.
    bool IsBarShown(const QString& bar) const;
    bool IsBarEnabled(const QString& bar) const;

    // The click: the command filter, then the item's own action, all inside
    // RunMenuCommand.
    void Click(const QString& name);
    // Names the filter refused, sorted; a name leaves when the same command
    // is allowed again.
    const QStringList& DisabledCommands() const { return m_disabledCommands; }

    // An operation takes every command but "Стоп" away and gives them back;
    // each item then has the state it had before (local mode, the modem
    // line), since this gate lies over the items' own states.
    void SetCommandsEnabled(bool enabled);
    // Hides or shows the items of tag bit 4 by ExclusiveMode as it is now.
    void ApplyExtendedMode();
    // The toggle of extended mode is hidden while its menu is open, so that
    // it works through its shortcut alone.
    void SetSettingsMenuOpen(bool open);
    // Auto-query takes away the menus "Управление", "Настройки", "Вид" and
    // "П&омощь" while it runs.
    void SetAutoQueryMenusEnabled(bool enabled);

    int AutoQueryPeriodIndex() const { return m_periodIndex; }
    void SetAutoQueryPeriodIndex(int index);
    int AutoQueryIntervalMs() const;

private:
    struct TBar
    {
        QString Caption;
        std::vector<std::unique_ptr<TMenuItemState>> Items;
    };

    void addBar(const TMenuBarDef& def);
    TMenuItemState& item(const QString& name);
    const TBar* findBar(const QString& caption) const;
    // False when the selected controller's class refuses the item; the
    // refusal is shown.
    bool passesFilter(const TMenuItemState& item);
    void changed() const;

    std::vector<TBar> m_bars;
    QWidget* m_owner = nullptr;
    THardwareClassReader m_hardwareClass;
    TChangeEvent m_onChanged;
    QStringList m_disabledCommands;
    bool m_extended = false;
    bool m_settingsMenuOpen = false;
    bool m_autoQueryMenusEnabled = true;
    bool m_commandsEnabled = true;
    int m_periodIndex = 0;
};
