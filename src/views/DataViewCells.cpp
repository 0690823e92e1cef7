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
    std::sort(m_index.begin(), m_index.end());
    m_stamps.assign(count, kNoStamp);
    m_values.assign(count, QString());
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
    if (kind == Value)
        return m_values[size_t(position)];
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
        m_values[size_t(position)] = text;
        return;
    }
    if (kind == Time)
        m_stamps[size_t(position)] = kNoStamp;
    if (kind == Category) {
        bool ok = false;
        const int number = text.toInt(&ok);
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
