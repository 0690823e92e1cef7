/*
 * Shows the editor's rows as a flat Qt table and passes typed cells back to it. No cell is cached
 * here: data asks the editor for text and changed state on each call, and setData hands the text
 * to SetCell. Insertions and removals come the other way, as editor events that close Qt's row
 * operation and then announce the numbers as changed.
 */
#include "ProcessListModel.h"

#include "V730ErrorBox.h"

#include <QFont>

namespace {

// The row is compared with the current count, so an index kept from before a removal is refused
// instead of reaching the editor.
bool valid(const QModelIndex& index)
{
    return index.isValid() && !index.parent().isValid() && index.row() < index.model()->rowCount()
           && index.column() < index.model()->columnCount();
}

// The cast is unchecked, so callers run valid first; column 0 gives Order and column 3 gives
// Source.
TProcessColumn columnAt(int section)
{
    return TProcessColumn(section);
}

} // namespace

TProcessListModel::TProcessListModel(TProcessListEditor& editor, QObject* parent)
    : TRowListModel(parent), m_editor(editor)
{
    TProcessListEditor::TEvents& events = editor.Events();
    ListenTo(events);
    // Assigned after ListenTo, so this handler is the one in force. The row operation ends first:
    // views must know the new row before its cells are reported.
    events.AfterInsert = [this] {
        endInsertRows();
        // Every "№" below the new row moved on.
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
    };
    events.AfterRemove = [this] {
        endRemoveRows();
        // With no rows left, rowCount() - 1 would be -1 and give no valid index.
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
    };
}

TProcessListModel::~TProcessListModel()
{
    // The handlers capture this, so the editor must not keep them once the model is gone.
    StopListening(m_editor.Events());
}

int TProcessListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_editor.RowCount();
}

int TProcessListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kProcessColumnCount;
}

QVariant TProcessListModel::data(const QModelIndex& index, int role) const
{
    if (!valid(index))
        return {};
    const TProcessColumn column = columnAt(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_editor.Cell(index.row(), column);
    case Qt::TextAlignmentRole:
        if (column == TProcessColumn::Order || column == TProcessColumn::Source)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
        if (m_editor.Changed(index.row())) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

bool TProcessListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!valid(index) || role != Qt::EditRole || !m_editor.CanEdit(columnAt(index.column())))
        return false;
    // Qt's views call this method and are not built to let exceptions through, so a refused value
    // ends in a box and false.
    try {
        m_editor.SetCell(index.row(), columnAt(index.column()), value.toString());
    } catch (std::exception& error) {
        ShowV730Error(nullptr, error);
        return false;
    }
    return true;
}

Qt::ItemFlags TProcessListModel::flags(const QModelIndex& index) const
{
    if (!valid(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editor.CanEdit(columnAt(index.column())))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TProcessListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kProcessColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QString captions[kProcessColumnCount] = {
        QStringLiteral("№"),
        QStringLiteral("Программа"),
        QStringLiteral("Параметры командной строки"),
        QStringLiteral("Тип процесса"),
    };
    return captions[section];
}
