/*
 * Keeps a fixed table that assigns signals to numbered rows, and shows it through a Qt model. A
 * row holds a name and, when the tag list knows that name, its record; a name without a record is
 * kept, shown and stored again. Single-row changes go through place, which keeps the set of used
 * names in step with the rows. The model forwards edits to the map and then reports the cells as
 * changed, so callers that edit through it need no extra refresh.
 */
#include "SNMPMap.h"

#include "WQDataModule.h"
#include "WQTagInfoList.h"
#include "WQTagValues.h"

#include <QColor>

namespace {

QColor colour(TRGBColor rgb)
{
    return QColor(rgb.Red, rgb.Green, rgb.Blue);
}

} // namespace

// Each non-empty row name must have an entry in m_used, or the erase would get the end iterator.
// Erasing by iterator takes out one entry, not all equal ones. The old name goes before the new
// one is added, so placing the same name again leaves the balance unchanged.
void TSNMPMap::place(int row, TWQTagInfo* record, const QString& name)
{
    TRow& r = m_rows[size_t(row)];
    if (!r.Name.isEmpty())
        m_used.erase(m_used.find(r.Name));
    r.Record = record;
    r.Name = name;
    if (!name.isEmpty())
        m_used.insert(name);
}

void TSNMPMap::ClearAll()
{
    // Rows and used names are emptied together, as place relies on their agreement.
    for (TRow& row : m_rows)
        row = {};
    m_used.clear();
}

void TSNMPMap::Load(const QString& text)
{
    ClearAll();
    std::set<int> seen;
    // Turning "\r" into "\n" splits "\r\n" into a line and an empty one, which is then skipped for
    // having no number.
    for (const QString& line : QString(text).replace(u'\r', u'\n').split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        bool ok = false;
        const int key = (equals < 0 ? line : line.left(equals)).toInt(&ok);
        // The range is tested before the insert, so only usable keys count as seen. The first line
        // for a key wins even when its name is empty: after "5=", a later "5=A" is ignored.
        if (!ok || key < 1 || key > kRows || !seen.insert(key).second)
            continue;
        // Only the first "=" separates, so a name may contain more of them.
        const QString name = equals < 0 ? QString() : line.mid(equals + 1);
        if (name.isEmpty())
            continue;
        // Keys start at 1 and rows at 0: "5=A" fills row 4. The name is stored even if no record
        // is found for it.
        place(key - 1, m_tags.FindByName(name), name);
    }
}

void TSNMPMap::SetSignal(int row, TWQTagInfo* record)
{
    if (row >= 0 && row < kRows && record)
        place(row, record, record->FullName);
}

void TSNMPMap::Clear(int row)
{
    // An empty name makes place release the old one without adding another.
    if (row >= 0 && row < kRows)
        place(row, nullptr, QString());
}

QString TSNMPMap::StoreText() const
{
    QString text;
    // Empty rows are written too, as "7=" for example, so the text has a line for each row. The
    // name is filled in last, so a "%1" inside it is not taken for a placeholder.
    for (int i = 0; i < kRows; ++i)
        text += QStringLiteral("%1=%2\r\n").arg(i + 1).arg(m_rows[size_t(i)].Name);
    return text;
}

int TSNMPMap::Count() const
{
    // Counts names, so rows whose signal has no record are included.
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const TRow& row) { return !row.Name.isEmpty(); }));
}

QString TSNMPMap::DisplayText(int row) const
{
    // The row is not checked here; callers must pass one from 0 to kRows - 1.
    const TRow& r = m_rows[size_t(row)];
    if (!r.Record)
        return r.Name;
    return r.Record->DeviceCaption() + u'.' + TagInfoDescription(*r.Record);
}

bool TSNMPMap::UsedElsewhere(const TWQTagInfo& record, int row) const
{
    // Records are compared by address, and the one already in the given row yields false. With a
    // row outside the table, such as -1, only the used names decide.
    const TWQTagInfo* own = row >= 0 && row < kRows ? m_rows[size_t(row)].Record : nullptr;
    return &record != own && m_used.count(record.FullName) != 0;
}

TSNMPMapModel::TSNMPMapModel(TWQTagInfoList& tags, QObject* parent) : QAbstractItemModel(parent), m_map(tags)
{
}

void TSNMPMapModel::rowChanged(int row)
{
    // The whole row is reported because name, icon, id and type all follow from the record.
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void TSNMPMapModel::Load(const QString& text)
{
    m_map.Load(text);
    // The number of rows never changes, so reporting changed data is enough and no model reset is
    // needed.
    emit dataChanged(index(0, 0), index(TSNMPMap::kRows - 1, kColumnCount - 1));
}

void TSNMPMapModel::SetSignal(int row, TWQTagInfo* record)
{
    m_map.SetSignal(row, record);
    rowChanged(row);
}

void TSNMPMapModel::Clear(int row)
{
    m_map.Clear(row);
    rowChanged(row);
}

void TSNMPMapModel::ClearAll()
{
    m_map.ClearAll();
    emit dataChanged(index(0, 0), index(TSNMPMap::kRows - 1, kColumnCount - 1));
}

QModelIndex TSNMPMapModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    // Row and column identify a cell completely in this flat table, so no internal pointer is
    // stored.
    return createIndex(row, column);
}

QModelIndex TSNMPMapModel::parent(const QModelIndex&) const
{
    return {};
}

int TSNMPMapModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TSNMPMap::kRows;
}

int TSNMPMapModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TSNMPMapModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const TSNMPMap::TRow& row = m_map.Row(index.row());
    switch (index.column()) {
    case colReg:
        return role == Qt::DisplayRole ? QVariant(index.row() + 1) : QVariant();
    case colSignalName:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_map.DisplayText(index.row());
        if (role == Qt::DecorationRole && row.Record) {
            const int image = TagTypeImageIndex(row.Record->TypeIndex);
            // A negative image number means that the type has no icon.
            return image < 0 ? QVariant() : QVariant(dmWQ().TagIcon(image));
        }
        // A signal that is not among the collected ones: no data.
        if (role == Qt::BackgroundRole && !row.Name.isEmpty() && !row.Record)
            return colour(GetTagStateColor(3, {}));
        return {};
    case colSignalId:
        return role == Qt::DisplayRole && row.Record ? QVariant(row.Record->TagID) : QVariant();
    default:
        return role == Qt::DisplayRole && row.Record ? QVariant(row.Record->TypeIndex) : QVariant();
    }
}

Qt::ItemFlags TSNMPMapModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // ItemNeverHasChildren spares views from asking for children, which these rows cannot have.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == colSignalName)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TSNMPMapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case colReg:
        return QStringLiteral("Индекс");
    case colSignalName:
        return QStringLiteral("Сигнал");
    // The remaining columns have no caption.
    default:
        return {};
    }
}
