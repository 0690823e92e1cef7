/*
 * Arranges and closes the child windows of an MDI area, going by creation order for tiling and by
 * activation history for closing.
 */
#include "MdiWindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>

void TileMdiChildren(QMdiArea& area, Qt::Orientation orientation)
{
    QList<QMdiSubWindow*> children;
    // Creation order does not change with activation, so tiling again keeps the windows in the
    // same sequence.
    for (QMdiSubWindow* child : area.subWindowList(QMdiArea::CreationOrder)) {
        if (child->isVisible() && !child->isMinimized())
            children << child;
    }
    if (children.isEmpty())
        return;
    const QRect room = area.viewport()->rect();
    const int count = int(children.size());
    const int extent = orientation == Qt::Vertical ? room.height() : room.width();
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow* child = children[i];
        // A maximized child has to return to its normal state before it can take its tile's
        // geometry.
        if (child->isMaximized())
            child->showNormal();
        // Both edges come from the same formula, so neighbours meet without gaps despite rounding:
        // 100 pixels for 3 children give the edges 0, 33, 66 and 100.
        const int from = extent * i / count;
        const int to = extent * (i + 1) / count;
        if (orientation == Qt::Vertical)
            child->setGeometry(room.left(), room.top() + from, room.width(), to - from);
        else
            child->setGeometry(room.left() + from, room.top(), to - from, room.height());
    }
}

void CloseAllMdiChildren(QMdiArea& area)
{
    // Activation history runs from the least recent child to the active one;
    // the others close from the most recent down, as they are stacked.
    const QList<QMdiSubWindow*> children = area.subWindowList(QMdiArea::ActivationHistoryOrder);
    if (children.isEmpty())
        return;
    QMdiSubWindow* active = area.currentSubWindow() != nullptr ? area.currentSubWindow() : children.last();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (*child != active)
            (*child)->close();
    }
    active->close();
}
