/*
 * Serves the views from a tree of rows that the model owns; each index carries the pointer of its
 * row, and a row's parent pointer leads back up. The whole content is replaced between
 * BeginRebuild and EndRebuild, inside one model reset. Outside a rebuild, the setters change
 * single cells and notify the views through cellChanged. A tick by the user goes to the toggle
 * handler instead of changing the cell here.
 */
#include "RIMTopologyListModel.h"

#include "RIMTopologyImages.h"

#include <algorithm>

TRIMListModel::TRIMListModel(const QStringList& captions, QObject* parent)
    : QAbstractItemModel(parent), m_captions(captions)
{
}

void TRIMListModel::SetEditableCheckColumn(int column, TToggle toggle)
{
    m_editableCheckColumn = column;
    m_toggle = std::move(toggle);
}

void TRIMListModel::BeginRebuild()
{
    Q_ASSERT(!m_rebuilding);
    m_rebuilding = true;
    // The reset is announced before the rows are freed, because the indexes that views hold point
    // straight at them.
    beginResetModel();
    m_rows.clear();
}

// Allowed only during a rebuild, as no insert signals are sent. Short rows are padded with empty
// cells up to the number of captions, and the picture goes to column 0. The returned pointer
// survives further appends, since the vectors hold owning pointers and not the rows themselves.
TRIMListModel::TRow* TRIMListModel::Append(TRow* parent, const QStringList& cells, int image)
{
    Q_ASSERT(m_rebuilding);
    auto row = std::make_unique<TRow>();
    row->Cells = cells;
    while (row->Cells.size() < m_captions.size())
        row->Cells.append(QString());
    row->Images.assign(static_cast<size_t>(m_captions.size()), -1);
    if (!row->Images.empty())
        row->Images[0] = image;
    row->Parent = parent;
    auto& siblings = parent ? parent->Children : m_rows;
    siblings.push_back(std::move(row));
    return siblings.back().get();
}

void TRIMListModel::EndRebuild()
{
    Q_ASSERT(m_rebuilding);
    m_rebuilding = false;
    endResetModel();
}

void TRIMListModel::Clear()
{
    BeginRebuild();
    EndRebuild();
}

void TRIMListModel::SetCell(TRow& row, int column, const QString& text)
{
    if (column < 0 || column >= row.Cells.size() || row.Cells[column] == text)
        return;
    row.Cells[column] = text;
    // Both roles are named because a check column shows its text as a check state.
    cellChanged(row, column, {Qt::DisplayRole, Qt::CheckStateRole});
}

void TRIMListModel::SetImage(TRow& row, int column, int image)
{
    if (column < 0 || column >= static_cast<int>(row.Images.size()) || row.Images[column] == image)
        return;
    row.Images[column] = image;
    cellChanged(row, column, {Qt::DecorationRole, ImageRole});
}

void TRIMListModel::SetPreview(TRow& row, const QString& preview)
{
    if (row.Preview == preview)
        return;
    row.Preview = preview;
    cellChanged(row, 0, {PreviewRole, Qt::ToolTipRole});
}

// Only the top rows are ordered; children move along with their parent. A column out of range
// counts as -1 for every row, so nothing moves.
void TRIMListModel::SortByImage(int column)
{
    const auto imageOf = [column](const std::unique_ptr<TRow>& row) {
        return column >= 0 && column < static_cast<int>(row->Images.size()) ? row->Images[column] : -1;
    };
    const auto byImage = [&](const std::unique_ptr<TRow>& a, const std::unique_ptr<TRow>& b) {
        return imageOf(a) < imageOf(b);
    };
    if (std::is_sorted(m_rows.begin(), m_rows.end(), byImage))
        return;
    // Within a reset the views read everything again at the end, so no layout signals are needed.
    if (m_rebuilding) {
        std::stable_sort(m_rows.begin(), m_rows.end(), byImage);
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Sorting keeps the row objects but changes their positions, so each persistent index is
    // remembered as row and column and built anew afterwards. With pictures 2, 0, 2 the rows A, B,
    // C become B, A, C, and an index on A moves from position 0 to 1. Without this, selections
    // would end up on the wrong rows.
    std::vector<std::pair<TRow*, int>> held;
    held.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before)
        held.emplace_back(RowOf(index), index.column());
    std::stable_sort(m_rows.begin(), m_rows.end(), byImage);
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto& [row, column] : held)
        after.append(IndexOf(row, column));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

TRIMListModel::TRow* TRIMListModel::Top(int position) const
{
    return position >= 0 && position < TopCount() ? m_rows[static_cast<size_t>(position)].get() : nullptr;
}

// Walks depth first with a stack. Rows are pushed in reverse so that the first one is popped
// first: A with children a1 and a2, followed by B, gives A, a1, a2, B.
std::vector<TRIMListModel::TRow*> TRIMListModel::AllRows() const
{
    std::vector<TRow*> rows;
    std::vector<TRow*> stack;
    for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        TRow* row = stack.back();
        stack.pop_back();
        rows.push_back(row);
        for (auto it = row->Children.rbegin(); it != row->Children.rend(); ++it)
            stack.push_back(it->get());
    }
    return rows;
}

TRIMListModel::TRow* TRIMListModel::RowOf(const QModelIndex& index) const
{
    // Null also stands for the invisible root, which siblingsOf turns into the top rows. An index
    // of another model is refused because its pointer would not be a TRow.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TRow*>(index.internalPointer());
}

QModelIndex TRIMListModel::IndexOf(const TRow* row, int column) const
{
    if (row == nullptr || column < 0 || column >= columnCount())
        return {};
    const int position = positionOf(row);
    return position < 0 ? QModelIndex() : createIndex(position, column, const_cast<TRow*>(row));
}

const std::vector<std::unique_ptr<TRIMListModel::TRow>>& TRIMListModel::siblingsOf(const TRow* parent) const
{
    return parent ? parent->Children : m_rows;
}

// A linear search, since rows do not store their position; sorting therefore has nothing to
// update.
int TRIMListModel::positionOf(const TRow* row) const
{
    const auto& siblings = siblingsOf(row->Parent);
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == row)
            return static_cast<int>(i);
    }
    return -1;
}

void TRIMListModel::cellChanged(TRow& row, int column, const QList<int>& roles)
{
    // Signals for single cells have no place inside a reset, and EndRebuild makes the views read
    // everything anyway.
    if (m_rebuilding)
        return;
    const QModelIndex index = IndexOf(&row, column);
    emit dataChanged(index, index, roles);
}

QModelIndex TRIMListModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 has children, the usual Qt convention; rowCount applies the same rule.
    if (column < 0 || column >= columnCount() || (parent.isValid() && parent.column() != 0))
        return {};
    const auto& siblings = siblingsOf(RowOf(parent));
    if (row < 0 || row >= static_cast<int>(siblings.size()))
        return {};
    return createIndex(row, column, siblings[static_cast<size_t>(row)].get());
}

QModelIndex TRIMListModel::parent(const QModelIndex& child) const
{
    const TRow* row = RowOf(child);
    // A top row has no parent, so IndexOf returns the invalid index that Qt takes as the root.
    return row ? IndexOf(row->Parent, 0) : QModelIndex();
}

int TRIMListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(siblingsOf(RowOf(parent)).size());
}

int TRIMListModel::columnCount(const QModelIndex&) const
{
    return static_cast<int>(m_captions.size());
}

QVariant TRIMListModel::data(const QModelIndex& index, int role) const
{
    const TRow* row = RowOf(index);
    if (row == nullptr)
        return {};
    const int column = index.column();
    const bool check = m_checkColumns.contains(column);
    switch (role) {
    case Qt::DisplayRole:
        // Check columns give no display text, or the "1" or "0" would appear beside the box.
        // EditRole still returns it.
        return check ? QVariant() : QVariant(row->Cell(column));
    case Qt::EditRole:
        return row->Cell(column);
    case Qt::CheckStateRole:
        if (!check)
            return {};
        // Only the exact text "1" is checked; an empty cell or any other text shows as unchecked.
        return row->Cell(column) == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        return column < static_cast<int>(row->Images.size()) && row->Images[column] >= 0
                   ? QVariant(RIMTopologyIcon(row->Images[column]))
                   : QVariant();
    case ImageRole:
        return column < static_cast<int>(row->Images.size()) ? row->Images[column] : -1;
    case PreviewRole:
        return row->Preview;
    case Qt::ToolTipRole:
        return row->Preview.isEmpty() || !m_previewShown ? QVariant() : QVariant(row->Preview);
    case Qt::BackgroundRole:
        if (m_background) {
            // An invalid colour means that the row keeps the view's normal background.
            const QColor colour = m_background(*row);
            if (colour.isValid())
                return colour;
        }
        return {};
    default:
        return {};
    }
}

bool TRIMListModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    TRow* row = RowOf(index);
    if (row == nullptr || role != Qt::CheckStateRole || index.column() != m_editableCheckColumn || !m_toggle)
        return false;
    // The new value is ignored and the handler decides what happens. True therefore means that the
    // click was passed on, not that the cell changed; a change is announced when the handler calls
    // SetCell.
    m_toggle(*row, index.column());
    return true;
}

Qt::ItemFlags TRIMListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Every check column gets this flag, also those that are not editable; setData turns down
    // clicks on the latter.
    if (m_checkColumns.contains(index.column()))
        result |= Qt::ItemIsUserCheckable;
    return result;
}

QVariant TRIMListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    return m_captions[section];
}
