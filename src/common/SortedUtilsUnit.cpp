/*
 * Keeps one set of untyped pointers in several vectors, one per comparison function, so the same
 * items can be read and searched in several orders. Additions and removals go through all the
 * indexes, and much of the code relies on them holding the same items; index 0 supplies the count
 * and the order of disposal. Each index remembers where its last search stopped, while the last
 * key is shared by the whole list, so FindNext continues with the key of the latest Find,
 * whichever index that used. With auto-sort on, insertion keeps the order; with it off, items are
 * appended and Find sorts the index when it needs it.
 */
#include "SortedUtilsUnit.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace Internal {

TSortedListCore::TSortedListCore(TDisposer disposer, TCompare compare) : m_disposer(std::move(disposer))
{
    m_indexes.push_back(TIndex{{}, std::move(compare)});
}

TSortedListCore::~TSortedListCore()
{
    // Failures of the disposer are swallowed here even when m_passDisposeErrors is on, because an
    // exception must not leave a destructor.
    ClearItems(false);
    if (m_searchItem)
        Dispose(m_searchItem, false);
}

TSortedListCore::TIndex& TSortedListCore::GetIndex(int index)
{
    // The cast is sound because this overload runs on a non-const object; it keeps the range check
    // in one place.
    return const_cast<TIndex&>(std::as_const(*this).GetIndex(index));
}

const TSortedListCore::TIndex& TSortedListCore::GetIndex(int index) const
{
    if (index < 0 || index >= IndexCount())
        throw EIndexNotFound(QStringLiteral("Запрашиваемый индекс \"%1\" не найден !!!").arg(index));
    return m_indexes[static_cast<size_t>(index)];
}

void TSortedListCore::SetAutoSort(bool on)
{
    if (on) {
        // The indexes are sorted before the flag goes on, because insertion under auto-sort
        // bisects and needs sorted items. If a comparison throws during the switch, the list stays
        // in append mode.
        for (TIndex& index : m_indexes) {
            if (!index.sorted) {
                SortIndex(index);
                index.sorted = true;
            }
        }
    }
    m_autoSort = on;
}

void TSortedListCore::SetSearchItem(void* item)
{
    // Setting the same pointer again must not dispose it, since it stays in use as the search
    // item.
    if (m_searchItem && m_searchItem != item)
        Dispose(m_searchItem, true);
    m_searchItem = item;
}

void* TSortedListCore::GetItem(int position, int index) const
{
    // A negative position turns into a huge size_t, so at() rejects it as well.
    return GetIndex(index).items.at(static_cast<size_t>(position));
}

int TSortedListCore::AddIndex(TCompare compare)
{
    // The push may move all the TIndex objects, so a reference to one must be taken after it, as
    // the next line does.
    m_indexes.push_back(TIndex{{}, std::move(compare)});
    TIndex& added = m_indexes.back();
    added.items.reserve(m_indexes.front().items.size());
    for (void* item : m_indexes.front().items)
        InsertIntoIndex(added, item);
    return IndexCount() - 1;
}

void TSortedListCore::Add(void* item)
{
    // There is no check for duplicates. A pointer added twice takes two places in each index, and
    // Clear would hand it to the disposer twice, so a list with a disposer needs distinct
    // pointers.
    for (TIndex& index : m_indexes)
        InsertIntoIndex(index, item);
}

void TSortedListCore::AddOrdered(const std::vector<void*>& items)
{
    if (items.empty())
        return;
    for (size_t i = 0; i < m_indexes.size(); ++i) {
        TIndex& index = m_indexes[i];
        index.items.insert(index.items.end(), items.begin(), items.end());
        // Index 0 keeps its sorted flag as it was: ordered items after a sorted index leave it
        // sorted, and an index that was already unsorted still waits for its sort.
        if (i == 0)
            continue;
        index.sorted = false;
        if (m_autoSort) {
            SortIndex(index);
            index.sorted = true;
        }
    }
}

// The insertion point is the one the program has always used, so that equal
// items keep the order they have always had: a bisection that keeps the last
// position whose item the new one does not sort before, then a walk forward
// over the items it sorts after.
void TSortedListCore::InsertIntoIndex(TIndex& index, void* item)
{
    std::vector<void*>& items = index.items;
    // Append mode makes no comparison; the cleared flag makes the next Find on this index sort it.
    if (!m_autoSort) {
        items.push_back(item);
        index.sorted = false;
        return;
    }
    const int n = static_cast<int>(items.size());
    const auto compareAt = [&](int i) { return index.compare(item, items[static_cast<size_t>(i)]); };
    int hi = n - 1;
    int mid = n > 0 ? hi / 2 : 0;
    int lo = 0;
    // With 10, 20, 30, 40 and a new 25, mid goes 1, 2, 1 and stops at 20; the walk below then
    // steps to 2, before 30. The bisection never tests the last position, so the walk is also what
    // carries a new 50 past 40 to the end. For one item or none the walk alone decides.
    if (n >= 2) {
        for (;;) {
            if (compareAt(mid) < 0)
                hi = mid;
            else
                lo = mid;
            const int next = lo + (hi - lo) / 2;
            if (next == mid)
                break;
            mid = next;
        }
    }
    // An equal item stops the walk, so the new one lands in front of it: a third 20 put into 10,
    // 20, 20, 30 goes to position 2, between the two.
    while (mid < n && compareAt(mid) > 0)
        ++mid;
    items.insert(items.begin() + mid, item);
    index.sorted = true;
}

void TSortedListCore::EraseAt(TIndex& index, int position)
{
    index.items.erase(index.items.begin() + position);
    // Items behind the gap move down by one, so a found position of 5 becomes 4 when position 2 is
    // erased. Erasing the found item itself gives -1, which ends a FindNext walk. The order of the
    // rest is unchanged, so the sorted flag still holds.
    if (index.foundPosition > position)
        --index.foundPosition;
    else if (index.foundPosition == position)
        index.foundPosition = -1;
}

// The item leaves every index before the disposer runs, so that a disposer
// failure passed on to the caller never leaves a half-freed item in the list.
bool TSortedListCore::Remove(void* item, bool dispose)
{
    for (int i = IndexCount() - 1; i >= 0; --i) {
        TIndex& index = m_indexes[static_cast<size_t>(i)];
        // The search compares pointers, not keys, since different items may compare equal. It is
        // linear in each index; DeleteByPositions avoids that when the positions are known.
        const auto found = std::find(index.items.begin(), index.items.end(), item);
        // All indexes hold the same items, so a missing item is noticed in the first index tried,
        // before anything was erased.
        if (found == index.items.end())
            return false;
        EraseAt(index, static_cast<int>(found - index.items.begin()));
    }
    if (dispose)
        Dispose(item, true);
    return true;
}

void TSortedListCore::DeleteByPositions(const std::vector<int>& positions, bool dispose)
{
    const int indexCount = IndexCount();
    if (static_cast<int>(positions.size()) != indexCount)
        throw ESortedListInvalidArgs(QStringLiteral("Переданное число индексов на удаление - %1, ожидалось %2")
                                         .arg(positions.size())
                                         .arg(indexCount));
    const int count = GetCount();
    // This check also covers the empty list, where no position passes, so the reads below stay in
    // range.
    for (const int position : positions) {
        if (position < 0 || position >= count)
            throw ESortedListInvalidArgs(
                QStringLiteral("Один из переданных индексов выходит за границы списка (%1)").arg(position));
    }
    void* const item = m_indexes.front().items[static_cast<size_t>(positions.front())];
    for (int i = 0; i < indexCount; ++i) {
        if (m_indexes[static_cast<size_t>(i)].items[static_cast<size_t>(positions[static_cast<size_t>(i)])] != item)
            throw ESortedListInvalidArgs(QStringLiteral("Переданные на удаление индексы указывают на разные элементы"));
    }
    for (int i = indexCount - 1; i >= 0; --i)
        EraseAt(m_indexes[static_cast<size_t>(i)], positions[static_cast<size_t>(i)]);
    if (dispose)
        Dispose(item, true);
}

void* TSortedListCore::Find(const void* key, int index)
{
    TIndex& ix = GetIndex(index);
    const void* const k = key ? key : m_searchItem;
    if (!k)
        throw ESearchItemNotInit(QStringLiteral("Не удалось получить элемент поиска!"));
    // The key is stored even when the search then fails; FindNext still returns null in that case
    // because the found position is -1.
    m_lastKey = k;
    // Under auto-sort the indexes are kept in order as items arrive, so the flag matters only in
    // append mode.
    if (!m_autoSort && !ix.sorted) {
        SortIndex(ix);
        ix.sorted = true;
    }
    const std::vector<void*>& items = ix.items;
    const int n = static_cast<int>(items.size());
    const auto compareAt = [&](int i) { return ix.compare(k, items[static_cast<size_t>(i)]); };

    int found = -1;
    // Insertions and sorts do not adjust foundPosition, so the remembered place is only a hint and
    // its item is compared again before use.
    if (ix.foundPosition >= 0 && ix.foundPosition < n && compareAt(ix.foundPosition) == 0) {
        found = ix.foundPosition;
    } else {
        ix.foundPosition = -1;
        if (n == 0)
            return nullptr;
        // Both ends are compared before either is judged: a key outside the
        // range costs exactly two comparisons.
        const int againstFirst = compareAt(0);
        const int againstLast = compareAt(n - 1);
        if (againstFirst < 0 || againstLast > 0)
            return nullptr;
        int lo = 0;
        int hi = n - 1;
        // Both bounds stay inside the range as mid, not mid + 1, so a gap of one would never
        // shrink; the loop stops there and the scan below tests what is left. Looking for 40 in
        // 10, 20, 30, 40, lo goes 0, 1, 2, and the scan finds position 3.
        do {
            const int mid = lo + (hi - lo) / 2;
            const int c = compareAt(mid);
            if (c < 0)
                hi = mid;
            else if (c > 0)
                lo = mid;
            else
                found = mid;
        } while (found < 0 && hi - lo >= 2);
        for (int p = lo; found < 0 && p <= hi; ++p) {
            if (compareAt(p) == 0)
                found = p;
        }
        if (found < 0)
            return nullptr;
    }
    // The bisection may hit any of several equal items, and FindNext may have moved the remembered
    // place forward; stepping back gives the first in both cases. The cost grows with the number
    // of equal items before the hit.
    while (found > 0 && compareAt(found - 1) == 0)
        --found;
    ix.foundPosition = found;
    return items[static_cast<size_t>(found)];
}

void* TSortedListCore::FindNext(int index)
{
    TIndex& ix = GetIndex(index);
    // The key is null after Dispose has freed the item that served as key, so the walk ends
    // instead of reading freed memory.
    if (ix.foundPosition < 0 || !m_lastKey)
        return nullptr;
    const size_t next = static_cast<size_t>(ix.foundPosition) + 1;
    if (next < ix.items.size() && ix.compare(m_lastKey, ix.items[next]) == 0) {
        ix.foundPosition = static_cast<int>(next);
        return ix.items[next];
    }
    // Once the run of equal items ends, further calls keep returning null until the next Find
    // succeeds.
    ix.foundPosition = -1;
    return nullptr;
}

int TSortedListCore::GetFoundPosition(int index) const
{
    return GetIndex(index).foundPosition;
}

void TSortedListCore::Sort(bool force, int index)
{
    const auto sortOne = [force](TIndex& ix) {
        if (force || !ix.sorted) {
            SortIndex(ix);
            ix.sorted = true;
        }
    };
    // Only -1 means all indexes; other negative numbers reach GetIndex and raise EIndexNotFound.
    if (index == -1) {
        for (TIndex& ix : m_indexes)
            sortOne(ix);
    } else {
        sortOne(GetIndex(index));
    }
}

// Quicksort without recursion: pending ranges wait on an explicit stack, the
// pivot is the median of the first, middle and last items, and the larger part
// of each partition is deferred while the smaller is sorted at once, so the
// stack never grows beyond log2 of the count.
void TSortedListCore::SortIndex(TIndex& index)
{
    std::vector<void*>& a = index.items;
    const TCompare& compare = index.compare;
    if (a.size() < 2)
        return;
    const auto at = [&a](int i) -> void*& { return a[static_cast<size_t>(i)]; };
    std::vector<std::pair<int, int>> pending{{0, static_cast<int>(a.size()) - 1}};
    while (!pending.empty()) {
        auto [lo, hi] = pending.back();
        pending.pop_back();
        while (lo < hi) {
            // Two items are settled directly, because the median step below needs three.
            if (hi - lo == 1) {
                if (compare(at(lo), at(hi)) > 0)
                    std::swap(at(lo), at(hi));
                break;
            }
            // These three conditional swaps put the first, middle and last items in order, so a
            // range of three is finished after them.
            const int mid = lo + (hi - lo) / 2;
            if (compare(at(mid), at(lo)) < 0)
                std::swap(at(mid), at(lo));
            if (compare(at(hi), at(lo)) < 0)
                std::swap(at(hi), at(lo));
            if (compare(at(hi), at(mid)) < 0)
                std::swap(at(hi), at(mid));
            if (hi - lo == 2)
                break;
            // The median waits at hi - 1; the first item (not after it) and the
            // median itself stop the two scans, and the bounds keep a comparison
            // function that breaks its own rules from running off the range.
            std::swap(at(mid), at(hi - 1));
            void* const pivot = at(hi - 1);
            int i = lo;
            int j = hi - 1;
            // Both scans stop at items equal to the pivot. The extra swaps keep a run of equal
            // items splitting near the middle rather than into one long and one empty part.
            for (;;) {
                do
                    ++i;
                while (i < hi - 1 && compare(at(i), pivot) < 0);
                do
                    --j;
                while (j > lo && compare(at(j), pivot) > 0);
                if (i >= j)
                    break;
                std::swap(at(i), at(j));
            }
            // The pivot reaches its final place i: nothing before it sorts after it and nothing
            // behind it sorts before it, so neither part includes it.
            std::swap(at(i), at(hi - 1));
            // With lo 0, hi 9 and i 7, the left part 0 to 6 is larger and is deferred, and the
            // loop goes on with 8 to 9.
            if (i - lo > hi - i) {
                pending.emplace_back(lo, i - 1);
                lo = i + 1;
            } else {
                pending.emplace_back(i + 1, hi);
                hi = i - 1;
            }
        }
    }
}

void TSortedListCore::Dispose(void* item, bool mayThrow)
{
    if (!item || !m_disposer)
        return;
    // The key is forgotten before the disposer runs, because FindNext would otherwise pass a freed
    // item to the comparison.
    if (item == m_lastKey)
        m_lastKey = nullptr;
    try {
        m_disposer(item);
    } catch (...) {
        if (mayThrow && m_passDisposeErrors)
            throw;
    }
}

void TSortedListCore::Clear()
{
    ClearItems(true);
}

void TSortedListCore::ClearItems(bool mayThrow)
{
    // Unlike in Remove, the items are still in the indexes while the disposer runs.
    const std::vector<void*>& first = m_indexes.front().items;
    for (size_t k = 0; m_disposer && k < first.size(); ++k) {
        try {
            Dispose(first[k], mayThrow);
        } catch (...) {
            // The items tried so far, the failing one included, are gone for
            // good: keeping them would let the next Clear dispose them again.
            const std::unordered_set<void*> gone(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(k) + 1);
            // The other indexes hold the same pointers at other positions, so they are erased by
            // value. The set is a copy because erasing from index 0 changes the vector that first
            // refers to.
            for (TIndex& index : m_indexes) {
                std::erase_if(index.items, [&gone](void* item) { return gone.contains(item); });
                index.foundPosition = -1;
            }
            throw;
        }
    }
    for (TIndex& index : m_indexes) {
        index.items.clear();
        index.foundPosition = -1;
        index.sorted = false;
    }
}

} // namespace Internal
