#pragma once

#include <functional>
#include <utility>
#include <vector>

// A list of pointers that hands every item it lets go of to a disposer:
// deleting or removing an item, clearing the list and destroying it all go
// through the disposer, which may free the item or give back what it took.
// An item leaves the list before its disposer runs, so a disposer may look at
// (and change) the list.
template <class T>
class TDisposableList
{
public:
    using TDisposer = std::function<void(T* item)>;

    explicit TDisposableList(TDisposer disposer) : m_disposer(std::move(disposer)) {}
    ~TDisposableList() { Clear(); }

    TDisposableList(const TDisposableList&) = delete;
    TDisposableList& operator=(const TDisposableList&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    T* Item(int index) const { return m_items.at(static_cast<size_t>(index)); }
    // -1 when the item is not in the list.
    int IndexOf(const T* item) const
    {
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i] == item)
                return static_cast<int>(i);
        }
        return -1;
    }

    void Add(T* item) { m_items.push_back(item); }

    void Delete(int index)
    {
        T* item = Item(index);
        m_items.erase(m_items.begin() + index);
        m_disposer(item);
    }

    // False when the item is not in the list (nothing is disposed then).
    bool Remove(const T* item)
    {
        const int index = IndexOf(item);
        if (index < 0)
            return false;
        Delete(index);
        return true;
    }

    // Disposes the items in list order.
    void Clear()
    {
        std::vector<T*> items;
        items.swap(m_items);
        for (T* item : items)
            m_disposer(item);
    }

private:
    TDisposer m_disposer;
    std::vector<T*> m_items;
};
