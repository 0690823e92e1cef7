#pragma once

class QAbstractItemView;
class QHeaderView;

// Column widths fitted to their contents measure the caption and a bounded
// sample of rows, never every row: a grid of 50,000 signals would ask each
// row's delegate for its size and stall the window's opening, while the
// rows of a list are alike enough that the first ones tell the width.
constexpr int kColumnFitSampleRows = 64;

// Makes the header measure the sample only, for its sections in the
// ResizeToContents mode and every fit below.
void LimitColumnFitSample(QHeaderView& header);
// The column (every column) as wide as its caption and the sample need.
void FitColumnToContents(QAbstractItemView& view, int column);
void FitColumnsToContents(QAbstractItemView& view);
// What the column's caption and the sample of its cells need.
int ColumnContentsWidth(QAbstractItemView& view, int column);
// Every shown column at least as wide as its caption and the sample need;
// a width given to a column stays as its minimum. A stretched column takes
// what the others leave, and one the user sized by dragging keeps its size.
void WidenColumnsToContents(QAbstractItemView& view);
// The width the shown columns take, a stretched column taking what its
// caption and the sample need.
int SectionsWidth(QAbstractItemView& view);
// The width the view needs to show its shown columns whole: theirs, its
// frame and its scroll bar.
int ColumnsWidth(QAbstractItemView& view);
