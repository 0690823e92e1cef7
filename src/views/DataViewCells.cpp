/*
 * Stores the texts of a signal table's cells by position, with a storage chosen per column: times
 * as stamps, categories as numbers, values as spans of one shared character buffer, and other
 * texts in a hash map. Reset comes first, since it sizes the arrays that the bounds check relies
 * on and indexes the records for PositionOf. A time or category lives either in its array or in
 * the map, and the setters empty one when they fill the other.
 */
#include "DataViewCells.h"

#include "DateUtils.h"
#include "WQTagInfoList.h"

#include <algorithm>

void TDataViewCells::Reset(const TWQTagInfoList& list)
{
    const size_t count = size_t(list.Count());
    m_index.clear();
    m_index.reserve(count);
    for (int i = 0; i < list.Count(); ++i)
        m_index.emplace_back(list.GetItem(i), i);
    // Ordered by record address, as the binary search in PositionOf needs. The addresses are
    // compared there but not followed.
    std::sort(m_index.begin(), m_index.end());
    m_stamps.assign(count, kNoStamp);
    m_values.assign(count, TSpan());
    m_valueChars.clear();
    m_liveChars = 0;
    m_categories.assign(count, kNoCategory);
    m_texts.clear();
}

int TDataViewCells::PositionOf(const TWQTagInfo& record) const
{
    const auto found = std::lower_bound(m_index.begin(), m_index.end(), &record,
                                        [](const auto& entry, const TWQTagInfo* key) { return entry.first < key; });
    return found != m_index.end() && found->first == &record ? found->second : -1;
}

QString TDataViewCells::Text(int position, TKind kind) const
{
    if (!holds(position, kind))
        return {};
    if (kind == Value) {
        const TSpan span = m_values[size_t(position)];
        return span.Size == 0 ? QString()
                              : QString(reinterpret_cast<const QChar*>(m_valueChars.data() + span.From),
                                        qsizetype(span.Size));
    }
    if (kind == Time && m_stamps[size_t(position)] != kNoStamp)
        return UnixMicroToTextMicro(m_stamps[size_t(position)]);
    if (kind == Category && m_categories[size_t(position)] != kNoCategory)
        return QString::number(m_categories[size_t(position)]);
    if (m_texts.empty())
        return {};
    const auto found = m_texts.find(key(position, kind));
    return found != m_texts.end() ? found->second : QString();
}

void TDataViewCells::SetText(int position, TKind kind, const QString& text)
{
    if (!holds(position, kind))
        return;
    if (kind == Value) {
        setValue(position, text);
        return;
    }
    if (kind == Time)
        m_stamps[size_t(position)] = kNoStamp;
    if (kind == Category) {
        bool ok = false;
        const int number = text.toInt(&ok);
        // Only a text that the number writes back exactly is kept as a number: "7" is, while "07"
        // or "+7" would read back changed and so stays a text.
        if (ok && number != kNoCategory && QString::number(number) == text) {
            SetCategory(position, number);
            return;
        }
        m_categories[size_t(position)] = kNoCategory;
    }
    setSparse(position, kind, text);
}

void TDataViewCells::SetStamp(int position, qint64 micro)
{
    if (!holds(position, Time))
        return;
    setSparse(position, Time, QString());
    m_stamps[size_t(position)] = micro;
}

void TDataViewCells::SetCategory(int position, int category)
{
    if (!holds(position, Category))
        return;
    setSparse(position, Category, QString());
    m_categories[size_t(position)] = category;
}

void TDataViewCells::setSparse(int position, TKind kind, const QString& text)
{
    if (text.isEmpty())
        m_texts.erase(key(position, kind));
    else
        m_texts[key(position, kind)] = text;
}

void TDataViewCells::setValue(int position, const QString& text)
{
    TSpan& span = m_values[size_t(position)];
    m_liveChars -= span.Size;
    const size_t size = size_t(text.size());
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.utf16());
    if (size <= span.Size) {
        // A value as long as the last one, as a live one mostly is, takes
        // its place.
        std::copy(chars, chars + size, m_valueChars.begin() + span.From);
    } else {
        // Emptied first, so that a compaction does not carry the old text along. The limit keeps
        // the buffer within twice the live characters plus the slack: with 1000 other live
        // characters and a new text of 10, compaction runs once the buffer holds more than 6106.
        span.Size = 0;
        if (m_valueChars.size() + size > 2 * (m_liveChars + size) + kSlack)
            compactValues();
        span.From = quint32(m_valueChars.size());
        m_valueChars.append(chars, size);
    }
    span.Size = quint32(size);
    m_liveChars += size;
}

void TDataViewCells::compactValues()
{
    std::u16string chars;
    chars.reserve(m_liveChars);
    for (TSpan& span : m_values) {
        // The new offset is noted before the append, which still needs the old one in span.From.
        // The sizes do not change, so m_liveChars stays right.
        const quint32 from = quint32(chars.size());
        chars.append(m_valueChars, span.From, span.Size);
        span.From = from;
    }
    m_valueChars = std::move(chars);
}
