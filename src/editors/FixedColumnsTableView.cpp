#include "FixedColumnsTableView.h"

#include "BandedHeaderView.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>

TFixedColumnsTableView::TFixedColumnsTableView(QWidget* parent) : QTableView(parent)
{
    // The bar counts pixels, as the fixed band does: by whole columns, the
    // handle of a grid a few pixels too wide jumped a column's share of its
    // track while the view moved by those pixels, and a scrolled cell's
    // pixel position set as the bar's value threw the view to its end.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void TFixedColumnsTableView::SetFixedColumns(int count)
{
    m_fixed = count;
    if (auto* banded = qobject_cast<TBandedHeaderView*>(horizontalHeader()))
        banded->SetFixedSections(count);
    viewport()->update();
}

int TFixedColumnsTableView::FixedWidth() const
{
    return TBandedHeaderView::FixedSectionsWidth(*horizontalHeader(), m_fixed);
}

bool TFixedColumnsTableView::onFixedCells(const QPoint& point) const
{
    return fixing() && horizontalOffset() != 0 && point.x() < FixedWidth();
}

bool TFixedColumnsTableView::fixing() const
{
    return m_fixed > 0 && FixedWidth() + TBandedHeaderView::kScrolledRoom <= viewport()->width();
}

QModelIndex TFixedColumnsTableView::indexAt(const QPoint& point) const
{
    // A fixed cell shows the content as if nothing were scrolled.
    if (onFixedCells(point))
        return QTableView::indexAt(point - QPoint(horizontalOffset(), 0));
    return QTableView::indexAt(point);
}

QRect TFixedColumnsTableView::visualRect(const QModelIndex& index) const
{
    const QRect rect = QTableView::visualRect(index);
    return isFixed(index) ? rect.translated(horizontalOffset(), 0) : rect;
}

void TFixedColumnsTableView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const int before = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (!fixing() || !index.isValid())
        return;
    if (isFixed(index)) {
        // Always in sight: only the rows scroll.
        horizontalScrollBar()->setValue(before);
        return;
    }
    // A scrolled cell must not stay hidden under the fixed ones.
    const int position = horizontalHeader()->sectionPosition(index.column());
    if (position - horizontalOffset() < FixedWidth())
        horizontalScrollBar()->setValue(position - FixedWidth());
}

void TFixedColumnsTableView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (fixing() && dx != 0) {
        // Scrolling moves the pixels of the fixed cells and their editors too.
        viewport()->update();
        updateEditorGeometries();
    }
}

void TFixedColumnsTableView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (!fixing() || horizontalOffset() == 0 || !model())
        return;
    // The scrolled cells went under the fixed ones: draw these again where
    // they stand.
    QPainter painter(viewport());
    const int fixedWidth = FixedWidth();
    painter.fillRect(QRect(0, 0, fixedWidth, viewport()->height()), palette().brush(QPalette::Base));
    // Styles take the grid colour from the option's palette.
    QStyleOption gridOption;
    gridOption.initFrom(this);
    const QColor grid = QColor::fromRgba(uint(style()->styleHint(QStyle::SH_Table_GridLineColor, &gridOption, this)));
    const int first = std::max(rowAt(0), 0);
    const int last = rowAt(viewport()->height() - 1) < 0 ? model()->rowCount() - 1 : rowAt(viewport()->height() - 1);
    for (int row = first; row <= last; ++row) {
        if (isRowHidden(row))
            continue;
        for (int column = 0; column < m_fixed; ++column) {
            if (isColumnHidden(column))
                continue;
            const QModelIndex cell = model()->index(row, column, rootIndex());
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            option.rect = visualRect(cell);
            if (selectionModel() && selectionModel()->isSelected(cell))
                option.state |= QStyle::State_Selected;
            if (cell == currentIndex() && hasFocus())
                option.state |= QStyle::State_HasFocus;
            itemDelegateForIndex(cell)->paint(&painter, option, cell);
            if (showGrid()) {
                painter.setPen(grid);
                painter.drawLine(option.rect.topRight(), option.rect.bottomRight());
                painter.drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
            }
        }
    }
    // A line where the scrolled cells pass under the fixed ones.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(fixedWidth - 1, 0, fixedWidth - 1, viewport()->height());
}
