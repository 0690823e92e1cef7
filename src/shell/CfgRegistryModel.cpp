/*
 * Presents an owned tree of rows to Qt views as an item model. Each valid index carries a pointer
 * to its TRow; RowOf and IndexOf translate between the two, and a null parent row stands for the
 * top level. Rows sit in unique_ptr, so their addresses hold while lists grow or are sorted, until
 * RemoveRow or Clear frees them. Edits pass through OnCellEdited before a row changes. Sorting
 * reorders the stored rows themselves, so RowsInOrder follows it.
 */
#include "CfgRegistryModel.h"

#include <QLocale>

#include <algorithm>

namespace {

const QString kTypeTexts[] = {QStringLiteral("VX730"), QStringLiteral("ZRV"), QStringLiteral("VX730v2")};

bool isFileRow(int kind)
{
    return kind == kCfgRowFile || kind == kCfgRowCurrentFile;
}

} // namespace

TCfgRegistryModel::TCfgRegistryModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

TCfgRegistryModel::~TCfgRegistryModel() = default;

// Types run from 1 to 3 and the table from 0, so 2 reads kTypeTexts[1], "ZRV". Other values, such
// as the default 0, give an empty text.
QString TCfgRegistryModel::TypeText(int vxType)
{
    return vxType >= 1 && vxType <= 3 ? kTypeTexts[vxType - 1] : QString();
}

QString TCfgRegistryModel::DateText(const QDateTime& date)
{
    return date.isValid() ? QLocale::system().toString(date, QLocale::ShortFormat) : QString();
}

QString TCfgRegistryModel::CellText(const TRow& row, int column)
{
    switch (column) {
    case colName:
        return row.Name;
    case colSerialId:
        return row.SerialId;
    case colAccess:
        return row.Access;
    case colFile:
        return row.File;
    case colDate:
        return DateText(row.Date);
    case colGUID:
        return row.Id;
    case colControllersNodeType:
        return QString::number(row.Kind);
    case colSMType:
        return TypeText(row.VXType);
    default:
        return {};
    }
}

void TCfgRegistryModel::SetImages(std::vector<QIcon> rowImages, std::vector<QIcon> typeImages)
{
    m_rowImages = std::move(rowImages);
    m_typeImages = std::move(typeImages);
}

const std::vector<std::unique_ptr<TCfgRegistryModel::TRow>>& TCfgRegistryModel::childrenOf(const TRow* parent) const
{
    return parent ? parent->Children : m_top;
}

std::vector<std::unique_ptr<TCfgRegistryModel::TRow>>& TCfgRegistryModel::childrenOf(TRow* parent)
{
    return parent ? parent->Children : m_top;
}

// Rows store no position, since adding, removing and sorting would change it. It is found by
// scanning the siblings, so the cost grows with their number.
int TCfgRegistryModel::rowNumber(const TRow* row) const
{
    const auto& siblings = childrenOf(row->Parent);
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == row)
            return int(i);
    }
    return -1;
}

// Null for an invalid index or one of another model, whose pointer would not be a TRow. As a
// parent, that null means the top level.
TCfgRegistryModel::TRow* TCfgRegistryModel::RowOf(const QModelIndex& index) const
{
    return index.isValid() && index.model() == this ? static_cast<TRow*>(index.internalPointer()) : nullptr;
}

QModelIndex TCfgRegistryModel::IndexOf(const TRow* row, int column) const
{
    if (!row)
        return {};
    const int number = rowNumber(row);
    return number < 0 ? QModelIndex() : createIndex(number, column, const_cast<TRow*>(row));
}

// Only column 0 has children, by Qt's convention, so a parent in another column yields nothing,
// here as in rowCount.
QModelIndex TCfgRegistryModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0 || (parent.isValid() && parent.column() != 0))
        return {};
    const auto& rows = childrenOf(RowOf(parent));
    if (row >= int(rows.size()))
        return {};
    return createIndex(row, column, rows[std::size_t(row)].get());
}

// IndexOf defaults to column 0, the only column that index accepts for a parent.
QModelIndex TCfgRegistryModel::parent(const QModelIndex& child) const
{
    const TRow* row = RowOf(child);
    return row && row->Parent ? IndexOf(row->Parent) : QModelIndex();
}

int TCfgRegistryModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(childrenOf(RowOf(parent)).size());
}

int TCfgRegistryModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant TCfgRegistryModel::data(const QModelIndex& index, int role) const
{
    const TRow* row = RowOf(index);
    if (!row)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return CellText(*row, column);
    case Qt::EditRole:
        // The type is edited as its number, so the editor gets 2 where the cell shows "ZRV".
        return column == colSMType ? QVariant(row->VXType) : QVariant(CellText(*row, column));
    case Qt::DecorationRole: {
        const int image = data(index, ImageRole).toInt();
        const auto& images = column == colSMType ? m_typeImages : m_rowImages;
        // toInt turns an empty variant into 0, which is also a real picture number. Without the
        // validity check, cells that have no picture would show the first one.
        if (data(index, ImageRole).isValid() && image >= 0 && image < int(images.size()))
            return images[std::size_t(image)];
        return {};
    }
    case ImageRole:
        if (column == colName)
            return row->Kind;
        if (column == colSMType && row->VXType >= 1 && row->VXType <= 3)
            return row->VXType - 1;
        return {};
    case KindRole:
        return row->Kind;
    case IdRole:
        return row->Id;
    case SortRole:
        if (column == colDate)
            return row->Date;
        return CellText(*row, column);
    default:
        return {};
    }
}

Qt::ItemFlags TCfgRegistryModel::flags(const QModelIndex& index) const
{
    const TRow* row = RowOf(index);
    if (!row)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_choiceMode || isFileRow(row->Kind))
        return flags;
    const int column = index.column();
    const bool editable = row->Kind == kCfgRowFolder
                              ? column == colName
                              : column == colName || column == colSerialId || column == colFile || column == colSMType;
    return editable ? flags | Qt::ItemIsEditable : flags;
}

bool TCfgRegistryModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TRow* row = RowOf(index);
    if (!row || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // An editor closed without a change stores nothing.
    if (index.column() == colSMType ? value.toString() == QString::number(row->VXType)
                                    : value.toString() == CellText(*row, index.column()))
        return true;
    // The handler stores the value first; on false the row keeps its old value and no signal goes
    // out. Without a handler the row changes directly.
    if (OnCellEdited && !OnCellEdited(*row, index.column(), value))
        return false;
    switch (index.column()) {
    case colName:
        row->Name = value.toString();
        break;
    case colSerialId:
        row->SerialId = value.toString();
        break;
    case colFile:
        row->File = value.toString();
        break;
    case colSMType: {
        bool ok = false;
        const int type = value.toInt(&ok);
        row->VXType = ok ? type : 0;
        break;
    }
    default:
        break;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant TCfgRegistryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case colName:
        return m_choiceMode ? QStringLiteral("Конфигурация") : QStringLiteral("Контроллер");
    case colSerialId:
        return QStringLiteral("Серийный №");
    case colAccess:
        return QStringLiteral("Доступ");
    case colFile:
        return QStringLiteral("Конфигурация");
    case colDate:
        return QStringLiteral("Дата изменения");
    case colControllersCfgNum:
        return QStringLiteral("Номер конфигурации (автоинкремент)");
    case colIdx:
        return QStringLiteral("Idx");
    case colSMType:
        return QStringLiteral("Тип контроллера");
    default:
        return QString();
    }
}

// The reset invalidates persistent indexes, so none is left with a pointer to a freed row.
void TCfgRegistryModel::Clear()
{
    beginResetModel();
    m_top.clear();
    endResetModel();
}

// Takes ownership and appends. beginInsertRows must run before the list changes, with the number
// the row will get: 3 siblings give 3. The parent must already be in the model, or IndexOf would
// give an invalid index and announce the row at the top level.
TCfgRegistryModel::TRow* TCfgRegistryModel::AddRow(TRow* parent, std::unique_ptr<TRow> row)
{
    auto& siblings = childrenOf(parent);
    const int number = int(siblings.size());
    beginInsertRows(IndexOf(parent), number, number);
    row->Parent = parent;
    TRow* added = row.get();
    siblings.push_back(std::move(row));
    endInsertRows();
    return added;
}

void TCfgRegistryModel::RemoveRow(const QModelIndex& index)
{
    const TRow* row = RowOf(index);
    if (!row)
        return;
    // The position is taken while the row exists; erase destroys it with its whole subtree, so
    // pointers to those rows must not be used afterwards.
    auto& siblings = childrenOf(row->Parent);
    const int number = rowNumber(row);
    beginRemoveRows(index.parent(), number, number);
    siblings.erase(siblings.begin() + number);
    endRemoveRows();
}

void TCfgRegistryModel::RowChanged(TRow* row)
{
    emit dataChanged(IndexOf(row, 0), IndexOf(row, ColumnCount - 1));
}

// Depth first, each row before its children: folder A holding B and C, followed by D, gives A, B,
// C, D. The lambda sits in a std::function so that it can call itself.
std::vector<TCfgRegistryModel::TRow*> TCfgRegistryModel::RowsInOrder() const
{
    std::vector<TRow*> rows;
    const std::function<void(const std::vector<std::unique_ptr<TRow>>&)> walk = [&](const auto& level) {
        for (const auto& row : level) {
            rows.push_back(row.get());
            walk(row->Children);
        }
    };
    walk(m_top);
    return rows;
}

void TCfgRegistryModel::sortChildren(std::vector<std::unique_ptr<TRow>>& rows, int column, Qt::SortOrder order)
{
    const auto before = [column](const std::unique_ptr<TRow>& a, const std::unique_ptr<TRow>& b) {
        if (column == colDate)
            return a->Date < b->Date;
        return QString::compare(CellText(*a, column), CellText(*b, column), Qt::CaseInsensitive) < 0;
    };
    // Descending order swaps the arguments instead of reversing the result, so equal rows keep
    // their relative order both ways.
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), before);
    else
        std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return before(b, a); });
    for (auto& row : rows)
        sortChildren(row->Children, column, order);
}

void TCfgRegistryModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    // Persistent indexes hold row numbers, which the sort changes. Each is noted as row pointer
    // and column, then rebuilt by IndexOf: a focused row that moves from 4 to 0 stays focused. The
    // two index lists must match item by item.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<TRow*, int>> rows;
    for (const QModelIndex& index : before)
        rows.emplace_back(RowOf(index), index.column());
    sortChildren(m_top, column, order);
    QModelIndexList after;
    for (const auto& [row, col] : rows)
        after.append(IndexOf(row, col));
    changePersistentIndexList(before, after);
    m_sortColumn = column;
    m_sortOrder = order;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
