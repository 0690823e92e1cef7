#include "ColumnFit.h"

#include <QHeaderView>
#include <QTableView>
#include <QTreeView>

namespace {

// The header that holds the view's columns; null for a view without one.
QHeaderView* columnHeader(QAbstractItemView& view)
{
    if (auto* tree = qobject_cast<QTreeView*>(&view))
        return tree->header();
    if (auto* table = qobject_cast<QTableView*>(&view))
        return table->horizontalHeader();
    return nullptr;
}

} // namespace

void LimitColumnFitSample(QHeaderView& header)
{
    header.setResizeContentsPrecision(kColumnFitSampleRows);
}

void FitColumnToContents(QAbstractItemView& view, int column)
{
    QHeaderView* header = columnHeader(view);
    if (!header)
        return;
    LimitColumnFitSample(*header);
    if (auto* tree = qobject_cast<QTreeView*>(&view))
        tree->resizeColumnToContents(column);
    else if (auto* table = qobject_cast<QTableView*>(&view))
        table->resizeColumnToContents(column);
}

void FitColumnsToContents(QAbstractItemView& view)
{
    QHeaderView* header = columnHeader(view);
    if (!header)
        return;
    LimitColumnFitSample(*header);
    // Hidden columns keep their widths, as the views' own fit leaves them.
    header->resizeSections(QHeaderView::ResizeToContents);
}
