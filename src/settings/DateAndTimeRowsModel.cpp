/*
 * Serves a list of device, date and time texts to a view as a flat read-only table. SetRows
 * replaces the whole list, and the rows arrive already formatted, so data only picks a field by
 * column.
 */
#include "DateAndTimeRowsModel.h"

namespace {

constexpr int kColumns = 3;

} // namespace

TDateAndTimeRowsModel::TDateAndTimeRowsModel(QObject* parent) : QAbstractTableModel(parent)
{
}

void TDateAndTimeRowsModel::SetRows(const QList<TDateAndTimeView::TRow>& rows)
{
    // The list must change between the two reset calls, so that views drop their old indexes and
    // read the new row count.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int TDateAndTimeRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TDateAndTimeRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant TDateAndTimeRowsModel::data(const QModelIndex& index, int role) const
{
    // checkIndex also tests row and column against the current counts, so the list access below
    // stays in range and the default case can only be column 2.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::TextAlignmentRole)
        return int((index.column() == 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const TDateAndTimeView::TRow& row = m_rows[index.row()];
    switch (index.column()) {
    case 0: return row.Device;
    case 1: return row.Date;
    default: return row.Time;
    }
}

QVariant TDateAndTimeRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int((section == 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    static const char16_t* const captions[] = {u"Устройство", u"Дата", u"Время"};
    return QString::fromUtf16(captions[section]);
}
