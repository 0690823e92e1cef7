/*
 * Presents the rows held by a TGPRSState to Qt views as a flat table. The model keeps no copy:
 * rowCount and data read the state's rows directly, so they have to be rebuilt through this
 * class's Refresh, which wraps the change in a model reset. Calling Refresh on State() would
 * change the rows without telling the views.
 */
#include "GPRSStateModel.h"

#include "WQTagValues.h"

#include <QColor>

TGPRSStateModel::TGPRSStateModel(TV730Config& config, QObject* parent) : QAbstractItemModel(parent), m_state(config)
{
}

void TGPRSStateModel::Refresh()
{
    beginResetModel();
    try {
        m_state.Refresh();
    } catch (...) {
        // A reset once begun must be ended on failure too, or the views would stay in the middle
        // of it; the exception then goes on to the caller.
        endResetModel();
        throw;
    }
    endResetModel();
}

QModelIndex TGPRSStateModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex TGPRSStateModel::parent(const QModelIndex&) const
{
    return {};
}

int TGPRSStateModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_state.Rows().size());
}

int TGPRSStateModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TGPRSStateModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // The row number is not checked again, so the index must come from index() after the latest
    // reset.
    const TGPRSState::TRow& row = m_state.Rows()[size_t(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case colTag:
            return TGPRSState::DisplayName(row.Name);
        case colTime:
            return row.Time;
        case colValue:
            return row.Value;
        default:
            // The hidden column gives the state as its bare number.
            return row.State;
        }
    }
    // State 0 gives no colour, which leaves the view's own background.
    if (index.column() == colValue && (role == Qt::BackgroundRole || role == StateColourRole) && row.State != 0) {
        const TRGBColor colour = GetTagStateColor(row.State, {});
        return QColor(colour.Red, colour.Green, colour.Blue);
    }
    return {};
}

Qt::ItemFlags TGPRSStateModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

QVariant TGPRSStateModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case colTag:
        return QStringLiteral("Параметр");
    case colTime:
        return QStringLiteral("Время");
    case colValue:
        return QStringLiteral("Значение");
    default:
        return {};
    }
}
