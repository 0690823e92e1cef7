/*
 * Keeps the first columns of a tree at the left edge while the others scroll beneath them. The
 * base class lays out and paints everything as scrolled; this view then paints the fixed cells
 * again at their unscrolled place. Geometry and hit testing apply the same horizontal offset in
 * opposite directions, so mouse, editors and painting agree on where a fixed cell stands. All of
 * this is active only while the fixed columns leave enough room for the rest, and otherwise the
 * base behaviour applies.
 */
#include "FixedColumnsTreeView.h"

#include "BandedHeaderView.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>

TFixedColumnsTreeView::TFixedColumnsTreeView(QWidget* parent) : QTreeView(parent) {}

void TFixedColumnsTreeView::SetFixedColumns(int count)
{
    m_fixed = count;
    // Another kind of header is left as it is; the view still fixes its own cells.
    if (auto* banded = qobject_cast<TBandedHeaderView*>(header()))
        banded->SetFixedSections(count);
    viewport()->update();
}

void TFixedColumnsTreeView::SetTreeLines(bool on)
{
    m_treeLines = on;
    viewport()->update();
}

// With tree lines on, the base class draws the branches. Otherwise nodes without children get
// nothing, and the others get just their expand mark.
void TFixedColumnsTreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    if (m_treeLines) {
        QTreeView::drawBranches(painter, rect, index);
        return;
    }
    if (!model()->hasChildren(index))
        return;
    // Only the mark in the room next to the node; the style draws no line
    // without State_Item or State_Sibling.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int room = indentation();
    // The mark takes the last indentation step, next to the node's text. For a rect from 0 to 59
    // and an indentation of 20 the left edge is 59 - 20 + 1 = 40, so the mark covers 40 to 59. In
    // a right-to-left layout that step is at the left end.
    option.rect = isRightToLeft() ? QRect(rect.left(), rect.top(), room, rect.height())
                                  : QRect(rect.right() - room + 1, rect.top(), room, rect.height());
    option.state = QStyle::State_Children | (isExpanded(index) ? QStyle::State_Open : QStyle::State_None);
    if (isEnabled())
        option.state |= QStyle::State_Enabled;
    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, painter, this);
}

int TFixedColumnsTreeView::FixedWidth() const
{
    return TBandedHeaderView::FixedSectionsWidth(*header(), m_fixed);
}

// False at offset 0, where the base class already has the fixed cells in the right place.
bool TFixedColumnsTreeView::onFixedCells(const QPoint& point) const
{
    return fixing() && horizontalOffset() != 0 && point.x() < FixedWidth();
}

// Depends on the current viewport width, so narrowing the window can switch the fixing off and
// widening it can bring it back without a call to SetFixedColumns.
bool TFixedColumnsTreeView::fixing() const
{
    return m_fixed > 0 && FixedWidth() + TBandedHeaderView::kScrolledRoom <= viewport()->width();
}

QModelIndex TFixedColumnsTreeView::indexAt(const QPoint& point) const
{
    // A fixed cell shows the content as if nothing were scrolled.
    if (onFixedCells(point))
        return QTreeView::indexAt(point - QPoint(horizontalOffset(), 0));
    return QTreeView::indexAt(point);
}

// The base class gives the scrolled position, and adding the offset undoes it. A fixed cell at
// content position 30 with an offset of 50 comes back at -20 and is moved to 30.
QRect TFixedColumnsTreeView::visualRect(const QModelIndex& index) const
{
    const QRect rect = QTreeView::visualRect(index);
    return isFixed(index) ? rect.translated(horizontalOffset(), 0) : rect;
}

void TFixedColumnsTreeView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // Taken before the base class scrolls, because it may move the bar to reach a fixed cell at
    // its scrolled position.
    const int before = horizontalScrollBar()->value();
    QTreeView::scrollTo(index, hint);
    if (!fixing() || !index.isValid())
        return;
    if (isFixed(index)) {
        // Always in sight: only the rows scroll.
        horizontalScrollBar()->setValue(before);
        return;
    }
    // A scrolled cell must not stay hidden under the fixed ones.
    const int left = header()->sectionPosition(index.column()) - horizontalOffset();
    // With a section at 300, an offset of 250 and 120 pixels of fixed columns, the cell would
    // start at 50, under the fixed ones. The bar goes to 300 - 120 = 180, which puts the cell at
    // 120, right beside them.
    if (left < FixedWidth())
        horizontalScrollBar()->setValue(header()->sectionPosition(index.column()) - FixedWidth());
}

void TFixedColumnsTreeView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    if (fixing() && dx != 0) {
        // Scrolling moves the pixels of the fixed cells and their editors too.
        viewport()->update();
        updateEditorGeometries();
    }
}

void TFixedColumnsTreeView::mousePressEvent(QMouseEvent* event)
{
    // The expand mark of a fixed first column lies where the base class does
    // not look for it while the columns are scrolled.
    const QPoint at = event->position().toPoint();
    if (onFixedCells(at) && event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(at);
        const QRect cell = visualRect(index.siblingAtColumn(0));
        // The mark lies in the strip one indentation wide to the left of the first cell: with the
        // cell at 40 and an indentation of 20, x from 20 to 39 hits it.
        if (index.isValid() && model()->hasChildren(index.siblingAtColumn(0)) && at.x() < cell.left()
            && at.x() >= cell.left() - indentation()) {
            // Returning without the base class means this press only expands or collapses, and the
            // selection and current cell stay as they were.
            setExpanded(index.siblingAtColumn(0), !isExpanded(index.siblingAtColumn(0)));
            return;
        }
    }
    QTreeView::mousePressEvent(event);
}

int TFixedColumnsTreeView::depthOf(QModelIndex index) const
{
    int depth = 0;
    while ((index = index.parent()).isValid())
        ++depth;
    return depth;
}

// Paints one row's fixed part from back to front: background, selection, expand mark, cells, grid.
// The background comes first because it covers the scrolled cells that the base class painted
// there.
void TFixedColumnsTreeView::paintFixedRow(QPainter& painter, const QModelIndex& index, int fixedWidth) const
{
    const QRect first = visualRect(index.siblingAtColumn(0));
    const QRect row(0, first.top(), fixedWidth, first.height());
    // Asks about the whole row, so a row with just some of its cells selected is drawn here as
    // unselected.
    const bool selected = selectionModel() && selectionModel()->isRowSelected(index.row(), index.parent());
    painter.fillRect(row, palette().brush(QPalette::Base));
    if (selected) {
        // Covers only the indentation left of the first cell; the cells get their highlight from
        // the delegate through State_Selected.
        painter.fillRect(QRect(0, row.top(), first.left(), row.height()),
                         palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
    }
    // The expand mark in the last step of the indentation.
    if (model()->hasChildren(index.siblingAtColumn(0))) {
        QStyleOption branch;
        branch.initFrom(this);
        branch.rect = QRect(first.left() - indentation(), row.top(), indentation(), row.height());
        branch.state = QStyle::State_Item | QStyle::State_Children | QStyle::State_Enabled;
        if (isExpanded(index.siblingAtColumn(0)))
            branch.state |= QStyle::State_Open;
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, &painter, this);
    }
    for (int column = 0; column < m_fixed; ++column) {
        if (isColumnHidden(column))
            continue;
        const QModelIndex cell = index.siblingAtColumn(column);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(cell);
        if (selected)
            option.state |= QStyle::State_Selected;
        if (cell == currentIndex() && hasFocus())
            option.state |= QStyle::State_HasFocus;
        // initViewItemOption describes the view as a whole, so a disabled item has to lose the
        // enabled state here to be drawn greyed.
        if (!(model()->flags(cell) & Qt::ItemIsEnabled))
            option.state &= ~QStyle::State_Enabled;
        itemDelegateForIndex(cell)->paint(&painter, option, cell);
    }
    if (m_gridLines) {
        // The fixed cells stand where they are drawn, not where the header
        // has them scrolled.
        painter.save();
        painter.setPen(gridColor());
        for (int column = 0; column < m_fixed; ++column) {
            if (isColumnHidden(column))
                continue;
            const QRect cell = visualRect(index.siblingAtColumn(column));
            painter.drawLine(cell.right(), row.top(), cell.right(), row.bottom());
        }
        painter.drawLine(0, row.bottom(), fixedWidth - 1, row.bottom());
        painter.restore();
    }
}

void TFixedColumnsTreeView::SetGridLines(bool on)
{
    m_gridLines = on;
    viewport()->update();
}

QColor TFixedColumnsTreeView::gridColor() const
{
    // Styles take the colour from the option's palette; without one some
    // give none at all.
    QStyleOption option;
    option.initFrom(this);
    return QColor::fromRgba(uint(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
}

// Draws the right edge of each shown column whose edge falls in fromX up to but not including toX,
// then the row's bottom line. A column at 100 with a width of 50 has its edge at 149.
void TFixedColumnsTreeView::drawGrid(QPainter& painter, const QRect& row, int fromX, int toX) const
{
    painter.save();
    painter.setPen(gridColor());
    for (int visual = 0; visual < header()->count(); ++visual) {
        const int column = header()->logicalIndex(visual);
        if (isColumnHidden(column))
            continue;
        const int right = columnViewportPosition(column) + columnWidth(column) - 1;
        if (right >= fromX && right < toX)
            painter.drawLine(right, row.top(), right, row.bottom());
    }
    painter.drawLine(fromX, row.bottom(), toX - 1, row.bottom());
    painter.restore();
}

void TFixedColumnsTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QTreeView::drawRow(painter, option, index);
    // Drawn after the base class so that cell backgrounds do not cover the lines. These follow the
    // scrolled layout; paintFixedRow draws the fixed columns' own lines later.
    if (m_gridLines)
        drawGrid(*painter, option.rect, 0, viewport()->width());
}

void TFixedColumnsTreeView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    if (!fixing() || horizontalOffset() == 0 || !model())
        return;
    // The scrolled cells went under the fixed ones: draw these again where
    // they stand, row by row from the top.
    QPainter painter(viewport());
    const int fixedWidth = FixedWidth();
    // Keeps a delegate or style that draws beyond its rect from spilling onto the scrolled
    // columns.
    painter.setClipRect(QRect(0, 0, fixedWidth, viewport()->height()));
    // Starts at the top visible row and follows indexBelow, which steps through expanded children
    // and passes over collapsed ones. In an empty tree the first index is invalid and nothing is
    // drawn.
    for (QModelIndex index = indexAt(QPoint(0, 0)); index.isValid(); index = indexBelow(index)) {
        // Rows from here on lie below the viewport, so a long tree costs no more than the rows in
        // sight.
        if (visualRect(index.siblingAtColumn(0)).top() >= viewport()->height())
            break;
        paintFixedRow(painter, index, fixedWidth);
    }
    // A line where the scrolled cells pass under the fixed ones.
    painter.setClipping(false);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(fixedWidth - 1, 0, fixedWidth - 1, viewport()->height());
}
