/*
 * Presents a tag set table to Qt's views and writes what the user enters back into it. The
 * constructor ties the dataset's events to the model's notices, so a change made through the table
 * reaches the views without a call to this class. A read goes from the column to its field and
 * takes the dataset's value; a write moves the dataset's cursor to the cell's row, sets the value
 * and posts it. The table must outlive the model, whose destructor still reaches into the dataset.
 */
#include "TagSetModel.h"

#include "FloatFormat.h"
#include "TagSetTable.h"

namespace {

bool valid(const QModelIndex& index)
{
    // QModelIndex::isValid does not check the upper bounds, and an index made before rows were
    // removed can lie past the end.
    return index.isValid() && index.row() < index.model()->rowCount() && index.column() < index.model()->columnCount();
}

} // namespace

TTagSetModel::TTagSetModel(TTagSetTable& table, QObject* parent) : QAbstractTableModel(parent), m_table(table)
{
    // A dataset has one set of events, so a second model over the same table would take them from
    // the first.
    TTagSetDataSet::TEvents& events = table.GetDataSet().Events();
    events.BeginReset = [this] { beginResetModel(); };
    events.EndReset = [this] { endResetModel(); };
    events.BeginInsert = [this](int row) { beginInsertRows({}, row, row); };
    events.EndInsert = [this](int) { endInsertRows(); };
    events.BeginRemove = [this](int row) { beginRemoveRows({}, row, row); };
    events.EndRemove = [this](int) { endRemoveRows(); };
    events.BeginReorder = [this] { emit layoutAboutToBeChanged(); };
    events.EndReorder = [this](const std::vector<int>& newRowOf) {
        // Views keep their selection and current cell as persistent indexes, which have to be
        // moved by hand between the two layout signals. With newRowOf 2, 0, 1 an index on row 0
        // moves to row 2. The two lists must match entry for entry.
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        for (const QModelIndex& old : before)
            after << index(newRowOf[size_t(old.row())], old.column());
        changePersistentIndexList(before, after);
        emit layoutChanged();
    };
    events.ValueChanged = [this](int row, int field) {
        // A field without a column has nothing to repaint.
        const int column = m_table.ColumnOfField(field);
        if (column >= 0)
            emit dataChanged(index(row, column), index(row, column));
    };
}

TTagSetModel::~TTagSetModel()
{
    // The callbacks hold this model's pointer, and the dataset would go on calling them after the
    // model is gone.
    m_table.GetDataSet().Events() = {};
}

void TTagSetModel::ColumnsChanged()
{
    // The table adds the field to the dataset before it lists the column, so the reset that comes
    // from the dataset ends with the old column count. This one makes the views read the new
    // count.
    beginResetModel();
    endResetModel();
}

int TTagSetModel::rowCount(const QModelIndex& parent) const
{
    // A cell has no children, so a valid parent gives 0, as Qt expects of a flat table.
    return parent.isValid() ? 0 : m_table.GetDataSet().RecordCount();
}

int TTagSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_table.Columns().size());
}

QVariant TTagSetModel::data(const QModelIndex& index, int role) const
{
    if (!valid(index))
        return {};
    const TTagSetColumn& column = m_table.Columns()[size_t(index.column())];
    const TTagSetDataSet& data = m_table.GetDataSet();
    const QVariant value = data.Value(index.row(), data.FieldIndex(column.FieldName));
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        // The tip shows a text the column's width cuts.
        if (column.Kind == TTagSetColumn::TKind::Check)
            return {};
        if (column.Kind == TTagSetColumn::TKind::Float)
            return value.isValid() ? FloatToStrGeneral(value.toDouble()) : QString();
        // The substitute text is for display only; an editor opens with the field's real, empty
        // text and cannot store the substitute.
        if (role == Qt::DisplayRole && value.toString().isEmpty() && m_table.OnEmptyCellText)
            return m_table.OnEmptyCellText(index.row(), index.column());
        return value.toString();
    case Qt::CheckStateRole:
        if (column.Kind != TTagSetColumn::TKind::Check)
            return {};
        // An unset mark is the third, greyed state.
        if (!value.isValid())
            return Qt::PartiallyChecked;
        return value.toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        return int(column.Alignment | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool TTagSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!valid(index))
        return false;
    const TTagSetColumn& column = m_table.Columns()[size_t(index.column())];
    TTagSetDataSet& data = m_table.GetDataSet();
    // Turned down before the cursor moves, as a move would post the pending change of another row.
    if (column.Kind == TTagSetColumn::TKind::Tag && (!m_table.OnTagTyped || role != Qt::EditRole))
        return false;
    // MoveTo posts even when the row stays the same, so it is called only for another row; a
    // record in insert state remains open for this value.
    if (data.RecNo() != index.row())
        data.MoveTo(index.row());
    if (column.Kind == TTagSetColumn::TKind::Tag) {
        // No value is written here for a tag cell. The handler gets the text and decides, and the
        // posting closes whatever it changed.
        if (!m_table.OnTagTyped(value.toString()))
            return false;
        data.Post();
        return true;
    }
    if (column.Kind == TTagSetColumn::TKind::Check) {
        if (role != Qt::CheckStateRole)
            return false;
        // Only the full check mark counts as true; the greyed state is stored as false.
        m_table.SetFieldBool(column.FieldName, value.toInt() == Qt::Checked);
    } else if (role == Qt::EditRole) {
        QString text = value.toString().trimmed();
        if (column.Kind == TTagSetColumn::TKind::Float) {
            bool ok = false;
            // A comma is taken as the decimal point, so "1,5" gives 1.5. An empty text clears the
            // field, and one that is no number is refused before the record is touched.
            const double number = QString(text).replace(u',', u'.').toDouble(&ok);
            if (!text.isEmpty() && !ok)
                return false;
            data.Edit();
            data.SetValue(data.FieldIndex(column.FieldName), text.isEmpty() ? QVariant() : QVariant(number));
        } else {
            if (m_table.OnTextTyped && !m_table.OnTextTyped(column.FieldName, value.toString()))
                return false;
            // Goes through the table, not the dataset, because SetFieldText also updates the code
            // field that belongs to a pick column.
            m_table.SetFieldText(column.FieldName, value.toString());
        }
    } else {
        return false;
    }
    // The posting may sort the records, after which the index can stand for another one.
    data.Post();
    return true;
}

Qt::ItemFlags TTagSetModel::flags(const QModelIndex& index) const
{
    if (!valid(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (m_table.Columns()[size_t(index.column())].Kind) {
    case TTagSetColumn::TKind::Check:
        // Not editable, so a click toggles the mark without opening an editor.
        return flags | Qt::ItemIsUserCheckable;
    case TTagSetColumn::TKind::Tag:
        // Chosen through the column's buttons; typed only where the host
        // takes typed signals.
        return m_table.OnTagTyped ? flags | Qt::ItemIsEditable : flags;
    default:
        return flags | Qt::ItemIsEditable;
    }
}

QVariant TTagSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= columnCount())
        return {};
    const TTagSetColumn& column = m_table.Columns()[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        return column.Caption;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case BandRole:
        // A band number out of range gives an empty caption.
        return column.Band >= 0 && column.Band < m_table.Bands().size() ? m_table.Bands()[column.Band] : QString();
    case BandIndexRole:
        return column.Band;
    case PickItemsRole:
        return column.Items;
    default:
        return {};
    }
}
