#pragma once

#include <QTreeView>

// A tree view whose first columns can stay at the left edge while the
// others scroll under them, as a grid's fixed band does. Painting, hit
// testing, editors and keyboard scrolling see the fixed cells where they
// stand; with no fixed columns it is a plain QTreeView.
class TFixedColumnsTreeView final : public QTreeView
{
    Q_OBJECT

public:
    explicit TFixedColumnsTreeView(QWidget* parent);

    // Columns 0..count-1 (they must be the first shown) stay in place; a
    // banded header set before or after follows.
    void SetFixedColumns(int count);
    int FixedColumns() const { return m_fixed; }
    // The width the fixed columns take.
    int FixedWidth() const;
    // Off: the branch area shows only the expand and collapse marks, in
    // every style, without the lines joining parents to children.
    void SetTreeLines(bool on);
    bool TreeLines() const { return m_treeLines; }

    // Grid lines: each cell's right and bottom edge in the style's grid
    // colour, whatever delegate paints the cell.
    void SetGridLines(bool on);
    bool GridLines() const { return m_gridLines; }

    QModelIndex indexAt(const QPoint& point) const override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    // Fixed columns stay only while they leave room for the others.
    bool fixing() const;
    bool isFixed(const QModelIndex& index) const { return index.isValid() && index.column() < m_fixed && fixing(); }
    // Whether the point lies on the fixed cells while others scroll.
    bool onFixedCells(const QPoint& point) const;
    void paintFixedRow(QPainter& painter, const QModelIndex& index, int fixedWidth) const;
    int depthOf(QModelIndex index) const;
    void drawGrid(QPainter& painter, const QRect& row, int fromX, int toX) const;
    QColor gridColor() const;

    int m_fixed = 0;
    bool m_gridLines = false;
    bool m_treeLines = true;
};
