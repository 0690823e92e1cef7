/*
 * Presents the routing table to Qt views as a table model. An edit arrives in setData, goes to a
 * setter of m_table and comes back as one of the table's events, which the constructor ties to the
 * model's own notifications; changes made directly through Table() thus reach the views as well.
 * The rows live in m_table alone, and the model keeps no copy of them.
 */
#include "SPODUSRouteTableModel.h"

TSPODUSRouteTableModel::TSPODUSRouteTableModel(TV730Config& config, QObject* parent)
    : QAbstractTableModel(parent), m_table(config)
{
    // Qt wants a begin call before the rows change and the matching end call after it, which is
    // the order in which the table fires these pairs.
    TSPODUSRouteTable::TEvents& events = m_table.Events();
    events.BeforeReset = [this] { beginResetModel(); };
    events.AfterReset = [this] { endResetModel(); };
    events.BeforeInsert = [this](int first, int last) { beginInsertRows({}, first, last); };
    events.AfterInsert = [this] { endInsertRows(); };
    events.BeforeRemove = [this](int row) { beginRemoveRows({}, row, row); };
    events.AfterRemove = [this] { endRemoveRows(); };
    // The whole row is reported, because choosing a device changes three columns at once.
    events.RowChanged = [this](int row) { emit dataChanged(index(row, 0), index(row, ColumnCount - 1)); };
}

bool TSPODUSRouteTableModel::isCell(const QModelIndex& index) const
{
    // An index kept from before a deletion may point past the last row; without this test Route
    // would throw from at().
    return index.isValid() && index.model() == this && index.row() < m_table.GetRouteCount() &&
           index.column() < ColumnCount;
}

TSPODUSRouteTableModel::~TSPODUSRouteTableModel()
{
    // The handlers hold this, so they are dropped before the model is taken apart.
    m_table.Events() = {};
}

int TSPODUSRouteTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a cell has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_table.GetRouteCount();
}

int TSPODUSRouteTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TSPODUSRouteTableModel::data(const QModelIndex& index, int role) const
{
    if (!isCell(index))
        return {};
    const TSPODUSRoute& route = m_table.Route(index.row());
    if (index.column() == colPermitted) {
        // This column answers for the check box only and gives no text to draw beside it.
        if (role == Qt::CheckStateRole)
            return route.Permitted ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case colNum:
        return route.Number;
    case colAssignedAddr:
        return route.HDLCAddr;
    case colMeterId:
        return route.MeterId;
    case colDevice:
        return route.Device;
    case colSMId:
        return route.SMId;
    case colDevId:
        return route.DevId;
    default:
        return {};
    }
}

QVariant TSPODUSRouteTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case colNum:
        return QStringLiteral("№");
    case colAssignedAddr:
        return QStringLiteral("HDLC адрес");
    case colPermitted:
        return QStringLiteral("Разрешён сбор");
    case colMeterId:
        return QStringLiteral("Идентификатор СПОДУС");
    case colDevice:
        return QStringLiteral("Имя устройства");
    case colSMId:
        return QStringLiteral("smid");
    case colDevId:
        return QStringLiteral("DevId");
    default:
        return {};
    }
}

Qt::ItemFlags TSPODUSRouteTableModel::flags(const QModelIndex& index) const
{
    if (!isCell(index))
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    switch (index.column()) {
    case colPermitted:
        return base | Qt::ItemIsUserCheckable;
    case colAssignedAddr:
    case colMeterId:
    case colDevice:
        return base | Qt::ItemIsEditable;
    // The number, smid and DevId cannot be typed in; the last two follow from the device chosen in
    // colDevice.
    default:
        return base;
    }
}

bool TSPODUSRouteTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isCell(index))
        return false;
    const int row = index.row();
    try {
        switch (index.column()) {
        case colPermitted:
            if (role != Qt::CheckStateRole)
                return false;
            // Qt::Checked is 2, so a value of 1, the partial state, does not grant the permission.
            m_table.SetPermitted(row, value.toInt() == Qt::Checked);
            return true;
        case colAssignedAddr:
            if (role != Qt::EditRole)
                return false;
            // A text outside the address range throws, which leaves the row as it was and leads to
            // the catch below.
            m_table.SetAddress(row, value.toString());
            return true;
        case colMeterId:
            if (role != Qt::EditRole)
                return false;
            m_table.SetMeterId(row, value.toString());
            return true;
        case colDevice:
            // An unknown description is refused by the return value, without an exception, so the
            // reporter is not called.
            return role == Qt::EditRole && m_table.ChooseDevice(row, value.toString());
        default:
            return false;
        }
    } catch (std::exception& error) {
        // The reporter is optional; with or without it, false tells the view that the edit was not
        // taken.
        if (m_errorReporter)
            m_errorReporter(error);
        return false;
    }
}
