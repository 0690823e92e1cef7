/*
 * Adds lines to a cell after the base delegate has painted it, so that no background covers them.
 */
#include "GridLinesDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

void TGridLinesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const QColor grid = QColor::fromRgba(uint(style->styleHint(QStyle::SH_Table_GridLineColor, &option, option.widget)));
    painter->save();
    painter->setPen(grid);
    // QRect corners lie inside the cell: at left 0 and width 100, the line is at x 99.
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}
