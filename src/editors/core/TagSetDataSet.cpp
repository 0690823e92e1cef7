/*
 * Holds the records of a grid in a vector, with a cursor, an end flag and a browse, edit or insert
 * state, and reports changes through callbacks. Each change of the record count stands between a
 * Begin and an End call, which lets a view model pair them with its own notices. Cursor moves go
 * through setCurrent, which posts a pending change before it moves. Post runs the owner's hook,
 * and as that may call Sort, a row number taken before a posting can name another record after it.
 */
#include "TagSetDataSet.h"

#include <algorithm>
#include <numeric>

namespace {

void call(const std::function<void()>& fn)
{
    if (fn)
        fn();
}

void call(const std::function<void(int)>& fn, int row)
{
    if (fn)
        fn(row);
}

} // namespace

void TTagSetDataSet::AddField(const QString& name, TFieldKind kind)
{
    call(m_events.BeginReset);
    m_records.clear();
    m_current = -1;
    m_eof = true;
    m_state = TState::Browse;
    m_fields.push_back({name, kind});
    // The kept answers include -1 for names that were not found, and the new field may be one of
    // them.
    m_fieldIndexes.clear();
    call(m_events.EndReset);
}

int TTagSetDataSet::FieldIndex(const QString& name) const
{
    // The editors ask by the same few spellings for every cell of every row.
    const auto known = m_fieldIndexes.constFind(name);
    if (known != m_fieldIndexes.cend())
        return *known;
    // Of two fields whose names differ only in case, the first one added is found.
    int index = -1;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].Name.compare(name, Qt::CaseInsensitive) == 0) {
            index = int(i);
            break;
        }
    }
    // The limit keeps the hash from growing without end; a spelling beyond it is searched for each
    // time.
    if (m_fieldIndexes.size() < 256)
        m_fieldIndexes.insert(name, index);
    return index;
}

void TTagSetDataSet::setCurrent(int row)
{
    if (m_state != TState::Browse)
        Post();
    // Taken after the posting, whose hook may have changed the records.
    const int last = RecordCount() - 1;
    m_eof = row > last;
    // Next on the last of 3 records asks for row 3: the end flag is set and the cursor stays on
    // row 2. With no records the bounds are both -1, so First gives -1 and sets the flag.
    m_current = std::clamp(row, std::min(0, last), last);
    call(m_events.CurrentChanged, m_current);
}

void TTagSetDataSet::First()
{
    setCurrent(0);
}

void TTagSetDataSet::Last()
{
    setCurrent(RecordCount() - 1);
}

void TTagSetDataSet::Next()
{
    setCurrent(m_current + 1);
}

void TTagSetDataSet::MoveTo(int row)
{
    setCurrent(row);
}

void TTagSetDataSet::Append()
{
    // Posts a pending change before the new row's number is taken.
    setCurrent(RecordCount() - 1);
    const int row = RecordCount();
    call(m_events.BeginInsert, row);
    m_records.emplace_back(m_fields.size());
    call(m_events.EndInsert, row);
    m_current = row;
    m_eof = false;
    m_state = TState::Insert;
    call(m_events.CurrentChanged, m_current);
}

void TTagSetDataSet::AppendRecords(std::vector<TRecord> records)
{
    if (records.empty())
        return;
    if (m_state != TState::Browse)
        Post();
    call(m_events.BeginReset);
    m_records.reserve(m_records.size() + records.size());
    for (TRecord& record : records) {
        // Brings the record to one value per field, which the loop below and later reads by field
        // index rely on.
        record.resize(m_fields.size());
        for (size_t field = 0; field < record.size(); ++field) {
            QVariant& value = record[field];
            if (!fitsAsIs(m_fields[field].Kind, value))
                value = converted(m_fields[field].Kind, value);
        }
        m_records.push_back(std::move(record));
    }
    m_current = RecordCount() - 1;
    m_eof = false;
    call(m_events.EndReset);
    call(m_events.CurrentChanged, m_current);
}

void TTagSetDataSet::Insert()
{
    if (m_state != TState::Browse)
        Post();
    // Read after the posting, which may have sorted the records and moved the cursor with its own.
    // With no records the cursor is -1 and the new record goes to row 0.
    const int row = std::max(m_current, 0);
    call(m_events.BeginInsert, row);
    m_records.insert(m_records.begin() + row, TRecord(m_fields.size()));
    call(m_events.EndInsert, row);
    m_current = row;
    m_eof = false;
    m_state = TState::Insert;
    call(m_events.CurrentChanged, m_current);
}

void TTagSetDataSet::Edit()
{
    // A second Edit does nothing, so m_saved keeps the values from before the first change. An
    // inserted record stays in insert state, where Cancel removes it.
    if (m_state != TState::Browse || m_current < 0)
        return;
    m_saved = m_records[size_t(m_current)];
    m_state = TState::Edit;
}

void TTagSetDataSet::Post()
{
    const bool pending = m_state != TState::Browse;
    // The state goes back to browse before the hook runs: Sort posts when it finds another state,
    // so a hook that sorts would otherwise call Post again without end.
    m_state = TState::Browse;
    m_saved.clear();
    if (pending && m_afterPost)
        m_afterPost();
}

void TTagSetDataSet::Cancel()
{
    if (m_state == TState::Insert) {
        m_state = TState::Browse;
        // The cursor is still on the inserted record, as a move away would have posted it.
        Delete();
        return;
    }
    if (m_state == TState::Edit) {
        m_records[size_t(m_current)] = m_saved;
        m_state = TState::Browse;
        // Which fields were changed is not recorded, so every field is announced.
        for (size_t field = 0; field < m_fields.size(); ++field) {
            if (m_events.ValueChanged)
                m_events.ValueChanged(m_current, int(field));
        }
    }
}

void TTagSetDataSet::Delete()
{
    if (m_current < 0)
        return;
    m_state = TState::Browse;
    const int row = m_current;
    call(m_events.BeginRemove, row);
    m_records.erase(m_records.begin() + row);
    call(m_events.EndRemove, row);
    // With row 2 of 5 removed, the old row 3 now stands at 2 and becomes current. Removing the
    // last record steps back by one, and removing the only one gives -1.
    m_current = std::min(row, RecordCount() - 1);
    m_eof = m_records.empty();
    call(m_events.CurrentChanged, m_current);
}

void TTagSetDataSet::DeleteAll()
{
    call(m_events.BeginReset);
    m_records.clear();
    m_current = -1;
    m_eof = true;
    m_state = TState::Browse;
    call(m_events.EndReset);
}

QVariant TTagSetDataSet::Value(int row, int field) const
{
    // An index out of range reads as an empty value, so callers may pass on the -1 of FieldIndex
    // or of an empty dataset unchecked.
    if (row < 0 || row >= RecordCount() || field < 0 || field >= int(m_fields.size()))
        return {};
    return m_records[size_t(row)][size_t(field)];
}

// Gives the value as the field's kind stores it. A text that is no number becomes an empty value
// in a float field, not 0.
QVariant TTagSetDataSet::converted(TFieldKind kind, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (kind) {
    case TFieldKind::Text:
        return value.toString().left(kTextSize);
    case TFieldKind::Float: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    case TFieldKind::Boolean:
        return value.toBool();
    }
    return {};
}

bool TTagSetDataSet::fitsAsIs(TFieldKind kind, const QVariant& value)
{
    // Looks at the type without converting, and at a string in place. Types not named here, an int
    // for instance, go through converted.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return true;
    case QMetaType::QString:
        return kind == TFieldKind::Text && static_cast<const QString*>(value.constData())->size() <= kTextSize;
    case QMetaType::Double:
        return kind == TFieldKind::Float;
    case QMetaType::Bool:
        return kind == TFieldKind::Boolean;
    default:
        return false;
    }
}

void TTagSetDataSet::SetValue(int field, const QVariant& value)
{
    Q_ASSERT(m_state != TState::Browse);
    if (m_state == TState::Browse || m_current < 0 || field < 0 || field >= int(m_fields.size()))
        return;
    m_records[size_t(m_current)][size_t(field)] = converted(m_fields[size_t(field)].Kind, value);
    if (m_events.ValueChanged)
        m_events.ValueChanged(m_current, field);
}

void TTagSetDataSet::Sort(const std::function<bool(int a, int b)>& less)
{
    if (m_state != TState::Browse)
        Post();
    // order[i] is the old number of the record that goes to place i. The comparison reads records
    // by their old numbers, so none may move until the order is complete.
    std::vector<int> order(m_records.size());
    std::iota(order.begin(), order.end(), 0);
    // Records already in order (a loaded map, mostly) stay where they are.
    if (std::is_sorted(order.begin(), order.end(), less))
        return;
    std::stable_sort(order.begin(), order.end(), less);
    if (std::is_sorted(order.begin(), order.end()))
        return;
    // Both callbacks are needed for a reorder; with one of them missing the views get a reset, so
    // that a begun notice is always ended.
    const bool reorder = m_events.BeginReorder && m_events.EndReorder;
    call(reorder ? m_events.BeginReorder : m_events.BeginReset);
    std::vector<TRecord> sorted;
    sorted.reserve(order.size());
    // The inverse of order. Records C, A, B sort to A, B, C with order 1, 2, 0 and newRowOf 2, 0,
    // 1: C went from row 0 to row 2.
    std::vector<int> newRowOf(order.size());
    int current = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(m_records[size_t(order[i])]));
        newRowOf[size_t(order[i])] = int(i);
        if (order[i] == m_current)
            current = int(i);
    }
    m_records = std::move(sorted);
    m_current = current;
    if (reorder)
        m_events.EndReorder(newRowOf);
    else
        call(m_events.EndReset);
}
