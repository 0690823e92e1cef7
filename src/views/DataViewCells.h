#pragma once

#include <QString>

#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class TWQTagInfoList;
struct TWQTagInfo;

// The current-data view's cells of a signal list, by the records' positions
// in the list as it was indexed. A view of every signal keeps a time, a
// value and a category for nearly each one and the other cells for a few:
// the time is kept as its stamp and shown when read, the category as its
// number, the values in one text together, the rest only where a cell holds
// a text.
class TDataViewCells
{
public:
    enum TKind
    {
        Time,
        Value,
        IecAddress,
        IecStatus,
        Switching,
        Changed,
        Category,
        kKinds
    };

    // Forgets every cell and takes the list's records at their positions.
    void Reset(const TWQTagInfoList& list);
    // -1 for a record the list did not hold then.
    int PositionOf(const TWQTagInfo& record) const;

    // Outside the positions or the kinds: no cell, nothing kept.
    QString Text(int position, TKind kind) const;
    // Any text; an empty one clears the cell.
    void SetText(int position, TKind kind, const QString& text);
    // The time cell as the text of a stamp in microseconds since 1970.
    void SetStamp(int position, qint64 micro);
    void SetCategory(int position, int category);

private:
    static constexpr qint64 kNoStamp = std::numeric_limits<qint64>::min();
    static constexpr qint32 kNoCategory = std::numeric_limits<qint32>::min();
    // The unused characters the values' text may hold beyond as many as the
    // used ones, so that a small list does not compact on every value.
    static constexpr size_t kSlack = 4096;

    bool holds(int position, TKind kind) const
    {
        return position >= 0 && size_t(position) < m_values.size() && kind >= 0 && kind < kKinds;
    }
    quint64 key(int position, TKind kind) const { return quint64(position) * kKinds + kind; }
    void setSparse(int position, TKind kind, const QString& text);

    // A value's characters in the shared text.
    struct TSpan
    {
        quint32 From = 0;
        quint32 Size = 0;
    };

    void setValue(int position, const QString& text);
    // Drops the characters no value holds any more.
    void compactValues();

    // The records by address, with their positions.
    std::vector<std::pair<const TWQTagInfo*, int>> m_index;
    std::vector<qint64> m_stamps;
    // The values' texts one after another: a string apiece cost more than
    // its text, and the strings of a refresh were left scattered among the
    // freed ones of the values file it read.
    std::u16string m_valueChars;
    std::vector<TSpan> m_values;
    size_t m_liveChars = 0;
    std::vector<qint32> m_categories;
    // The cells of the other kinds, and a time or category given as a text
    // no stamp or number stands for.
    std::unordered_map<quint64, QString> m_texts;
};
