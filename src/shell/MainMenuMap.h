#pragma once

#include <QIcon>
#include <QString>

#include <vector>

// Availability bits of a bar item's tag.
namespace MenuTag {
constexpr int NotOnZRV = 1;        // refused on hardware class 2
constexpr int OnlyOnZRV = 2;       // refused on hardware classes 1 and 3
constexpr int ExtendedOnly = 4;    // shown only in extended mode
constexpr int MassUpdate = 8;      // carried by "Обновления"; no rule reads it
} // namespace MenuTag

// How a bar item behaves when clicked.
enum class TMenuItemKind
{
    Button,
    Check,     // keeps a down state that the click toggles
    DropDown,  // a button with the auto-query periods under it
};

// One bar item as the program starts with it.
struct TMenuItemDef
{
    QString Name;
    QString Caption;
    QString Shortcut;  // in QKeySequence's portable form; empty for none
    int Tag = 0;
    bool GroupStart = false;  // a separator stands before it
    TMenuItemKind Kind = TMenuItemKind::Button;
    bool Checked = false;
    bool Enabled = true;
    QIcon Icon;  // none for the program's own items; a plug-in tool's images
    // A menu item that the toolbar shows as well, at its end in a group of
    // its own.
    bool AlsoOnToolbar = false;
};

// A bar: the toolbar or one menu of the menu bar.
struct TMenuBarDef
{
    QString Caption;
    std::vector<TMenuItemDef> Items;
};

// One period of the auto-query drop-down.
struct TAutoQueryPeriod
{
    QString Caption;
    int IntervalMs = 0;
};

// The toolbar "Панель запросов".
const TMenuBarDef& ToolbarMap();
// The menus of the menu bar in display order.
const std::vector<TMenuBarDef>& MainMenuMap();
// The drop-down of "Автоопрос"; the first is down at start.
const std::vector<TAutoQueryPeriod>& AutoQueryPeriods();

// Captions of the four menus that auto-query disables.
namespace MenuCaption {
inline const QString Control = QStringLiteral("Управление");
inline const QString Tools = QStringLiteral("Инструменты");
inline const QString Registration = QStringLiteral("Регистрация");
inline const QString Settings = QStringLiteral("Настройки");
inline const QString Configuration = QStringLiteral("Конфигурация");
inline const QString View = QStringLiteral("Вид");
inline const QString Help = QStringLiteral("П&омощь");
} // namespace MenuCaption
