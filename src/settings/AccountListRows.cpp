/*
 * Keeps an ordered list of account references and shows it as a flat table that can be reordered
 * by dragging. Text comes in through Load, is changed by Add, Delete and Move, and leaves through
 * StoreText. The model wraps each change in a reset, so views drop their selection and old
 * indexes. A drag carries row numbers as text in a private MIME format, and the drop turns them
 * back into a set for Move.
 */
#include "AccountListRows.h"

#include <QMimeData>

namespace {

const QString kRowsMime = QStringLiteral("application/x-opervx730-account-rows");

} // namespace

void TAccountListRows::addRow(int idx, const QString& reference)
{
    TRow row;
    row.Idx = idx;
    row.Id = reference.trimmed();
    row.Description = m_describer ? m_describer(row.Id) : QString();
    // A reference without a description is shown as it is, so the cell is blank only when the
    // reference is.
    if (row.Description.isEmpty())
        row.Description = row.Id;
    m_rows.push_back(row);
}

void TAccountListRows::renumber()
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].Idx = int(i) + 1;
}

void TAccountListRows::Load(const QString& text)
{
    m_rows.clear();
    // Blank lines give no row but still count: A, an empty line and B are numbered 1 and 3.
    const QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            addRow(i + 1, lines[i]);
}

int TAccountListRows::Add(const QStringList& references)
{
    // Taken once before the loop, so a reference given twice in one call gives two rows.
    QStringList held;
    for (const TRow& row : m_rows)
        held << row.Id;
    int added = 0;
    for (const QString& reference : references) {
        if (reference.isEmpty() || held.contains(reference))
            continue;
        addRow(int(m_rows.size()) + 1, reference);
        ++added;
    }
    return added;
}

void TAccountListRows::Delete(const std::set<int>& rows)
{
    // The set holds zero-based positions, while Idx starts at 1; positions outside the list match
    // nothing.
    std::vector<TRow> kept;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (rows.count(int(i)) == 0)
            kept.push_back(m_rows[i]);
    m_rows = std::move(kept);
    renumber();
}

bool TAccountListRows::Move(const std::set<int>& rows, int target)
{
    if (rows.empty() || rows.count(target) != 0)
        return false;
    std::vector<TRow> moved;
    std::vector<TRow> rest;
    std::optional<size_t> insertAt;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // The target's place is counted among the rows that stay. With A B C D, rows 0 and 2 and
        // target 3, only B is in rest when D is reached, so A and C go in at 1: B A C D.
        if (int(i) == target)
            insertAt = rest.size();
        if (rows.count(int(i)) != 0)
            moved.push_back(m_rows[i]);
        else
            rest.push_back(m_rows[i]);
    }
    if (moved.empty())
        return false;
    // A target of -1 or past the last row is never met, which leaves insertAt empty and means the
    // end.
    const size_t at = insertAt.value_or(rest.size());
    rest.insert(rest.begin() + qsizetype(at), moved.begin(), moved.end());
    m_rows = std::move(rest);
    renumber();
    return true;
}

QString TAccountListRows::StoreText() const
{
    QString text;
    for (const TRow& row : m_rows)
        if (!row.Id.isEmpty())
            text += row.Id + QStringLiteral("\r\n");
    return text;
}

TAccountListModel::TAccountListModel(TAccountListRows::TDescriber describer, QObject* parent)
    : QAbstractItemModel(parent), m_rows(std::move(describer))
{
}

void TAccountListModel::Load(const QString& text)
{
    beginResetModel();
    m_rows.Load(text);
    endResetModel();
}

void TAccountListModel::Add(const QStringList& references)
{
    beginResetModel();
    m_rows.Add(references);
    endResetModel();
}

void TAccountListModel::Delete(const std::set<int>& rows)
{
    beginResetModel();
    m_rows.Delete(rows);
    endResetModel();
}

bool TAccountListModel::Move(const std::set<int>& rows, int target)
{
    beginResetModel();
    const bool moved = m_rows.Move(rows, target);
    endResetModel();
    return moved;
}

QModelIndex TAccountListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex TAccountListModel::parent(const QModelIndex&) const
{
    return {};
}

int TAccountListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.Rows().size());
}

int TAccountListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TAccountListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // Relies on index() having checked the row; an index kept from before a reset must not come
    // here.
    const TAccountListRows::TRow& row = m_rows.Rows()[size_t(index.row())];
    switch (index.column()) {
    case colIdx:
        return row.Idx;
    case colDescription:
        return row.Description;
    default:
        return row.Id;
    }
}

Qt::ItemFlags TAccountListModel::flags(const QModelIndex& index) const
{
    // The empty area below the rows takes drops too, which is one way to move rows to the end.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled;
}

QVariant TAccountListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == colIdx ? QStringLiteral("№") : QString();
}

QStringList TAccountListModel::mimeTypes() const
{
    return {kRowsMime};
}

QMimeData* TAccountListModel::mimeData(const QModelIndexList& indexes) const
{
    // The set folds the selected cells of a row into one number and sorts the rows: cells in rows
    // 4, 1 and 1 give "1,4".
    std::set<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid())
            rows.insert(index.row());
    QStringList numbers;
    for (int row : rows)
        numbers << QString::number(row);
    auto* data = new QMimeData;
    data->setData(kRowsMime, numbers.join(u',').toLatin1());
    return data;
}

bool TAccountListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int /*column*/,
                                     const QModelIndex& parent)
{
    if (!data || action != Qt::MoveAction || !data->hasFormat(kRowsMime))
        return false;
    std::set<int> rows;
    for (const QByteArray& number : data->data(kRowsMime).split(',')) {
        bool ok = false;
        const int value = number.toInt(&ok);
        // Numbers that do not parse or lie past the last row are dropped; an empty set makes Move
        // return false.
        if (ok && value >= 0 && value < rowCount())
            rows.insert(value);
    }
    const int target = parent.isValid() ? parent.row() : (row >= 0 && row < rowCount() ? row : -1);
    // The rows are moved here; the view removes nothing (no removeRows).
    return Move(rows, target);
}
