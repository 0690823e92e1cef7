/*
 * Presents the schedule list to Qt views as a flat table and holds no rows of its own: a query
 * reads the list directly, and an edited description goes back into it as a rename. The
 * constructor hooks the model to the list's row events and the destructor lets go of them, so the
 * list must outlive the model.
 */
#include "TimePlanListModel.h"

#include <QFont>

TTimePlanListModel::TTimePlanListModel(TTimePlanList& list, QObject* parent)
    : TRowListModel(parent), m_list(list)
{
    ListenTo(m_list.Events());
}

TTimePlanListModel::~TTimePlanListModel()
{
    StopListening(m_list.Events());
}

int TTimePlanListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_list.RowCount();
}

int TTimePlanListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TTimePlanList::kColumnCount;
}

QVariant TTimePlanListModel::data(const QModelIndex& index, int role) const
{
    // Row() indexes the vector without a check, so stale or out-of-range indexes must be turned
    // away here first.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const TTimePlanList::TRow& row = m_list.Row(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case TTimePlanList::OrderColumn:
            // The view draws the place; a number held here would belong to
            // the row and move with it.
            return {};
        case TTimePlanList::DescriptionColumn:
            return row.Description;
        case TTimePlanList::IdColumn:
            return row.Id;
        case TTimePlanList::TypeColumn:
            // An editor gets the stored type code, while the cell shows the description looked up
            // for it.
            return role == Qt::EditRole ? row.Type : m_list.TypeItems().DescriptionOf(row.Type);
        default:
            return row.IsNew ? QStringLiteral("1") : QStringLiteral("0");
        }
    case Qt::FontRole: {
        QFont font;
        font.setBold(row.IsNew);
        return font;
    }
    default:
        return {};
    }
}

bool TTimePlanListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid) ||
        index.column() != TTimePlanList::DescriptionColumn)
        return false;
    // No dataChanged is emitted here; telling the views is left to the list's events.
    m_list.Rename(index.row(), value.toString());
    return true;
}

Qt::ItemFlags TTimePlanListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (index.column() == TTimePlanList::DescriptionColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TTimePlanListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Indexed by section, so the captions must keep the order of TColumn and number kColumnCount.
    static const char16_t* const captions[] = {u"№", u"Название", u"Файл расписания", u"Тип", u"Новый"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= TTimePlanList::kColumnCount)
        return {};
    return QString::fromUtf16(captions[section]);
}
