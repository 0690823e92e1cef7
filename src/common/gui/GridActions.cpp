/*
 * Makes the action through the menu or as the grid's child, then adds it to the grid, because its
 * shortcut follows that widget's focus.
 */
#include "GridActions.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

QAction* AddGridAction(QWidget* grid, QMenu* menu, const char* name, const QString& caption,
                       const QKeySequence& shortcut)
{
    QAction* action = menu ? menu->addAction(caption) : new QAction(caption, grid);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    grid->addAction(action);
    return action;
}
