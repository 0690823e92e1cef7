#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

// The in-memory dataset under a tag set grid: typed fields, records and a
// cursor with the browse, edit and insert states of a database dataset. A
// record changes only in edit or insert state; moving the cursor posts the
// pending change, as a grid's dataset does when the user leaves a row.
class TTagSetDataSet
{
public:
    enum class TFieldKind { Text, Float, Boolean };
    // A record's values, one per field in field order.
    using TRecord = std::vector<QVariant>;
    enum class TState { Browse, Edit, Insert };

    struct TField
    {
        QString Name;
        TFieldKind Kind = TFieldKind::Text;
    };

    // The views follow the records through these; any may be unset.
    struct TEvents
    {
        std::function<void()> BeginReset, EndReset;
        std::function<void(int row)> BeginInsert, EndInsert, BeginRemove, EndRemove;
        std::function<void(int row, int field)> ValueChanged;
        std::function<void(int row)> CurrentChanged;
        // The records changed places: newRowOf[old row] is where each went.
        // Views that do not follow it get a reset instead.
        std::function<void()> BeginReorder;
        std::function<void(const std::vector<int>& newRowOf)> EndReorder;
    };

    // Text fields hold up to this many characters.
    static constexpr int kTextSize = 1024;

    TEvents& Events() { return m_events; }

    // Adding a field drops every record: the record layout changes.
    void AddField(const QString& name, TFieldKind kind);
    const std::vector<TField>& Fields() const { return m_fields; }
    // -1 for a name the dataset lacks (names compare without case).
    int FieldIndex(const QString& name) const;

    int RecordCount() const { return int(m_records.size()); }
    bool IsEmpty() const { return m_records.empty(); }
    // The current record; -1 when empty.
    int RecNo() const { return m_current; }
    TState State() const { return m_state; }
    bool Eof() const { return m_eof; }

    // Cursor moves post a pending change first.
    void First();
    void Last();
    void Next();
    void MoveTo(int row);

    // A new record after the last one, current and in insert state.
    void Append();
    // Whole records after the last one, each value taken as SetValue takes
    // it; a record of another size is cut or padded with empty values. The
    // views are reset once, the cursor (posting a pending change first) goes
    // to the last record and nothing is posted: a load fills thousands of
    // rows at once.
    void AppendRecords(std::vector<TRecord> records);
    // A new record before the current one, current and in insert state.
    void Insert();
    void Edit();
    void Post();
    // Drops the pending change; an inserted record goes again.
    void Cancel();
    // Removes the current record (posting nothing pending first); the next
    // one, or the new last one, becomes current.
    void Delete();
    void DeleteAll();

    // Values of the current record. Setting needs edit or insert state; a
    // text is cut to the text size, a number or boolean field takes the
    // value as its kind.
    QVariant Value(int field) const { return Value(m_current, field); }
    QVariant Value(int row, int field) const;
    void SetValue(int field, const QVariant& value);

    // Reorders the records (stably) by the comparison; the current record
    // stays current. Nothing is announced when the order stays.
    void Sort(const std::function<bool(int a, int b)>& less);
    // Called after a pending change was posted (the owner keeps its order).
    void SetAfterPost(std::function<void()> afterPost) { m_afterPost = std::move(afterPost); }

private:
    void setCurrent(int row);
    static QVariant converted(TFieldKind kind, const QVariant& value);
    // The value is what converted would make of it (the cheap case of a load).
    static bool fitsAsIs(TFieldKind kind, const QVariant& value);

    TEvents m_events;
    std::function<void()> m_afterPost;
    std::vector<TField> m_fields;
    // FieldIndex by the spelling asked; emptied when a field is added.
    mutable QHash<QString, int> m_fieldIndexes;
    std::vector<TRecord> m_records;
    int m_current = -1;
    bool m_eof = true;
    TState m_state = TState::Browse;
    // The record as it was before an edit, for Cancel.
    TRecord m_saved;
};
