#pragma once

#include <QTableView>

// A table view whose first columns can stay at the left edge while the
// others scroll under them, as a grid's fixed band does. Painting, hit
// testing, editors and keyboard scrolling see the fixed cells where they
// stand; with no fixed columns it is a plain QTableView.
class TFixedColumnsTableView final : public QTableView
{
    Q_OBJECT

public:
    explicit TFixedColumnsTableView(QWidget* parent);

    // Columns 0..count-1 (they must be the first shown) stay in place; a
    // banded header follows.
    void SetFixedColumns(int count);
    int FixedColumns() const { return m_fixed; }
    // The width the fixed columns take.
    int FixedWidth() const;

    QModelIndex indexAt(const QPoint& point) const override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Fixed columns stay only while they leave room for the others.
    bool fixing() const;
    bool isFixed(const QModelIndex& index) const { return index.isValid() && index.column() < m_fixed && fixing(); }
    bool onFixedCells(const QPoint& point) const;

    int m_fixed = 0;
};
