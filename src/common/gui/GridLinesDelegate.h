#pragma once

#include <QStyledItemDelegate>

// Draws each cell as the styled delegate does and then its right and bottom
// edge in the style's grid colour: the grid lines of a tree list, which
// QTreeView lacks. Unlike an item style sheet it leaves the model's
// background and selection colours alone.
class TGridLinesDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
