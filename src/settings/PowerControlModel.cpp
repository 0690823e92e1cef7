/*
 * Presents the load control's rows to a Qt view as a read-only table. The control's callbacks are
 * wired to the model's reset and data-changed signals, so a load or a refresh reaches the view
 * without further calls. Cell texts come straight from the control's rows, and the colour and
 * weight of the state column are derived from words in its text.
 */
#include "PowerControlModel.h"

#include <QBrush>
#include <QFont>

TPowerControlModel::TPowerControlModel(TV730Config& config, QObject* parent)
    : QAbstractTableModel(parent), m_control(config)
{
    TPowerControl::TEvents& events = m_control.Events();
    events.BeforeReset = [this] { beginResetModel(); };
    events.AfterReset = [this] { endResetModel(); };
    // One signal spans the whole row, because a refresh can change the state and event cells
    // together.
    events.RowChanged = [this](int row) { emit dataChanged(index(row, 0), index(row, ColumnCount - 1)); };
}

TPowerControlModel::~TPowerControlModel()
{
    // The control member outlives this destructor's body, so its callbacks are dropped first and
    // cannot reach a model that is being torn down.
    m_control.Events() = {};
}

int TPowerControlModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gets 0; otherwise a view could see the rows
    // nested under each cell.
    return parent.isValid() ? 0 : m_control.RowCount();
}

int TPowerControlModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TPowerControlModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against the current count because an index kept from before a reload may
    // point past the end.
    if (!index.isValid() || index.model() != this || index.row() >= m_control.RowCount())
        return {};
    const TPowerRow& row = m_control.Row(index.row());
    if (index.column() == colState) {
        if (role == Qt::ForegroundRole) {
            // Searching inside the text rather than comparing it lets ">>> Выкл" and a plain
            // "Выкл" share a colour. Neither word contains the other.
            if (row.State.contains(QStringLiteral("Выкл")))
                return QBrush(Qt::red);
            if (row.State.contains(QStringLiteral("Вкл")))
                return QBrush(Qt::darkGreen);
            return {};
        }
        if (role == Qt::FontRole && row.State.contains(QStringLiteral(">>>"))) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case colOrder:
        return row.Number;
    case colDescription:
        return row.Description;
    case colDateTime:
        return row.StateTime;
    case colState:
        return row.State;
    case colDateTimeEV:
        return row.EventTime;
    case colStateEV:
        return row.Event;
    case colId:
        return row.Id;
    default:
        return {};
    }
}

QVariant TPowerControlModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole && section == colOrder)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case colOrder:
        return QStringLiteral("№");
    case colDescription:
        return QStringLiteral("Имя");
    // Both time columns share a caption; the state or event column to the right of each tells them
    // apart.
    case colDateTime:
    case colDateTimeEV:
        return QStringLiteral("Время фиксации");
    case colState:
        return QStringLiteral("Состояние устройства");
    case colStateEV:
        return QStringLiteral("Управление");
    case colId:
        return QStringLiteral("ID");
    default:
        return {};
    }
}
