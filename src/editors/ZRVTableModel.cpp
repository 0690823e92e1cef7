/*
 * Feeds a Qt table view from a TZRVTablesEditor: rows, texts and layout are read from the editor
 * on request and not copied, so the editor must outlive the model.
 */
#include "ZRVTableModel.h"

#include "ZRVTablesEditor.h"

TZRVTableModel::TZRVTableModel(const TZRVTablesEditor& editor, QObject* parent)
    : QAbstractTableModel(parent), m_editor(editor)
{
}

void TZRVTableModel::Reload()
{
    // The rows have already changed in the editor, so the empty reset only makes the views drop
    // their indexes and ask again.
    beginResetModel();
    endResetModel();
}

int TZRVTableModel::rowCount(const QModelIndex& parent) const
{
    // A cell has no children: only the invalid root index has rows, as Qt expects of a flat table.
    return parent.isValid() ? 0 : m_editor.RowCount();
}

int TZRVTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_editor.Layout().Columns.size());
}

QVariant TZRVTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_editor.DisplayText(index.row(), index.column());
    case Qt::EditRole:
        return m_editor.Field(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (m_editor.Layout().Columns.at(index.column()).Kind == TZRVFieldKind::Integer)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant TZRVTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_editor.Layout().Columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_editor.Layout().Columns.at(section).Caption;
}
