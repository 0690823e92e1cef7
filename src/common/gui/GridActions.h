#pragma once

#include <QKeySequence>
#include <QString>

class QAction;
class QMenu;
class QWidget;

// A named command of a grid: an item of the grid's menu (or, without a menu,
// of the grid's own action list, for a grid whose context menu is its
// actions) whose shortcut works while the focus is inside the grid, so the
// same keys of two grids in one window do not clash.
QAction* AddGridAction(QWidget* grid, QMenu* menu, const char* name, const QString& caption,
                       const QKeySequence& shortcut);
