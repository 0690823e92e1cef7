/*
 * Lists the configuration's mail accounts with a check mark each and returns the references of the
 * checked ones as text. LoadAccounts copies descriptions and references into m_rows, and
 * afterwards the table works from that copy alone. The marks live only in these rows, so loading
 * again clears them.
 */
#include "AccountsChoiceModel.h"

#include "V730Config.h"
#include "V730TypedNodes.h"

TAccountsChoiceModel::TAccountsChoiceModel(TV730Config& config, QObject* parent)
    : QAbstractItemModel(parent), m_config(config)
{
}

void TAccountsChoiceModel::LoadAccounts()
{
    beginResetModel();
    m_rows.clear();
    try {
        // A null list is no error and leaves the table empty.
        if (TV730TypedDynList* accounts = m_config.GetAccounts()) {
            for (int i = 0; i < accounts->GetCount(); ++i) {
                TV730TypedDynListNode* account = accounts->GetItem(i);
                m_rows.push_back({false, account->Description(), account->GetBranch()});
            }
        }
    } catch (std::exception& error) {
        // The reset is closed before the reporter runs, so views are consistent again should it
        // show a window.
        endResetModel();
        if (m_errorReporter)
            m_errorReporter(QStringLiteral("Не удалось выполнить загрузку конфигурации."), error);
        return;
    }
    endResetModel();
}

void TAccountsChoiceModel::Refresh()
{
    // Reset comes first, so that LoadAccounts does not work from what was read before.
    m_config.Reset();
    LoadAccounts();
}

void TAccountsChoiceModel::SetAllChecked(bool checked)
{
    for (TRow& row : m_rows)
        row.Checked = checked;
    // Without rows the last index would be row -1, which is invalid.
    if (!m_rows.empty())
        emit dataChanged(index(0, colCheck), index(rowCount() - 1, colCheck), {Qt::CheckStateRole});
}

QString TAccountsChoiceModel::SelectedRefs() const
{
    QString text;
    // Lines follow the order of the accounts, not the order of ticking.
    for (const TRow& row : m_rows)
        if (row.Checked)
            text += row.Reference + QStringLiteral("\r\n");
    return text;
}

QModelIndex TAccountsChoiceModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex TAccountsChoiceModel::parent(const QModelIndex&) const
{
    return {};
}

int TAccountsChoiceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TAccountsChoiceModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TAccountsChoiceModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const TRow& row = m_rows[size_t(index.row())];
    // The check column has no text and the other no check state, so a view draws a box in one
    // column only.
    if (index.column() == colCheck)
        return role == Qt::CheckStateRole ? QVariant(row.Checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    return role == Qt::DisplayRole ? QVariant(row.Description) : QVariant();
}

bool TAccountsChoiceModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != colCheck || role != Qt::CheckStateRole)
        return false;
    // Only Qt::Checked, the value 2, ticks the row: a plain true converts to 1 and unticks it.
    m_rows[size_t(index.row())].Checked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TAccountsChoiceModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == colCheck)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant TAccountsChoiceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == colMailbox ? QStringLiteral("Учётная запись") : QString();
}
