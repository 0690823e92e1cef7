/*
 * Checks a list that holds the same item pointers in several sort orders at once, and the tables
 * keyed by integer, string and three-part item key. Small lists with known contents fix single
 * behaviours first: order among equals, the found position, comparison counts, failures and
 * disposal. A random driver then applies mixed operations to one list and compares it with a
 * simple model of its own. Lists made with an empty disposer only point at items the test owns,
 * while those given a disposer free what they still hold.
 */
#include "SortedUtilsUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

namespace {

struct TItem
{
    int key = 0;
    int id = 0;
};

using TList = TSortedList<TItem>;

// Index order and look-up use the same function: the first argument is the sought key or the item
// on the left, and a result of 0 means equal. The id takes no part, so items with one key are
// equal to the list and the tests tell them apart by id.
int byKey(const TItem* key, const TItem* item)
{
    return CompareOrdered(key->key, item->key);
}
int byKeyDescending(const TItem* key, const TItem* item)
{
    return CompareOrdered(item->key, key->key);
}
// Coarser than the key itself: keys 4 to 7 all give 1 and are equal here, though byKey keeps them
// apart. An index with this order therefore has long runs of equal items.
int byKeyQuarter(const TItem* key, const TItem* item)
{
    return CompareOrdered(key->key / 4, item->key / 4);
}

// Items of a test, owned by it; the list under test only points at them.
class TItems
{
public:
    TItem* Make(int key)
    {
        // The id is the number of items made before, so it records creation order from 0. Holding
        // the items through unique_ptr keeps their addresses valid when the vector grows, which
        // the list's raw pointers need.
        m_items.push_back(std::make_unique<TItem>(TItem{key, static_cast<int>(m_items.size())}));
        return m_items.back().get();
    }

private:
    std::vector<std::unique_ptr<TItem>> m_items;
};

std::vector<int> keysOf(const TList& list, int index = 0)
{
    std::vector<int> keys;
    for (int i = 0; i < list.GetCount(); ++i)
        keys.push_back(list.GetItem(i, index)->key);
    return keys;
}

std::vector<int> idsOf(const TList& list, int index = 0)
{
    std::vector<int> ids;
    for (int i = 0; i < list.GetCount(); ++i)
        ids.push_back(list.GetItem(i, index)->id);
    return ids;
}

// Catches only the type E, so an exception of another type leaves the helper and fails the test
// instead of being compared by its text. When nothing is thrown, the returned marker differs from
// the real messages and the comparison fails.
template <class E, class F>
std::string messageOf(F&& action)
{
    try {
        action();
    } catch (const E& e) {
        return e.Message().toStdString();
    }
    return "<no exception>";
}

} // namespace

TEST(SortedList, FindGivesTheFirstEqualItemAndFindNextTheRest)
{
    TItems items;
    TList list({}, byKey);
    for (int key : {3, 2, 1, 2, 2})
        list.Add(items.Make(key));
    ASSERT_EQ(keysOf(list), (std::vector<int>{1, 2, 2, 2, 3}));

    TItem key{2, -1};
    // The sorted keys are 1, 2, 2, 2, 3, so the look-up has to land on position 1, the first of
    // the run, and not on whichever 2 a bisection meets. FindNext then steps through 2 and 3,
    // meets the key 3 at position 4 and drops the found position.
    EXPECT_EQ(list.Find(&key), list.GetItem(1));
    EXPECT_EQ(list.GetFoundPosition(), 1);
    EXPECT_EQ(list.FindNext(), list.GetItem(2));
    EXPECT_EQ(list.FindNext(), list.GetItem(3));
    EXPECT_EQ(list.FindNext(), nullptr);
    EXPECT_EQ(list.GetFoundPosition(), -1);
    EXPECT_EQ(list.FindNext(), nullptr) << "no found position, no next";

    TItem missing{4, -1};
    EXPECT_EQ(list.FindFirst(&missing), nullptr);
    EXPECT_EQ(list.GetFoundPosition(), -1);
}

TEST(SortedList, FindWithoutKeyUsesTheSearchItem)
{
    TItems items;
    TList list({}, byKey);
    for (int key : {5, 7, 9})
        list.Add(items.Make(key));
    TItem search{7, -1};
    list.SetSearchItem(&search);
    EXPECT_EQ(list.Find(nullptr)->key, 7);
    // The search item is read at the time of the look-up, so changing its key in place changes
    // what the next Find looks for.
    search.key = 8;
    EXPECT_EQ(list.Find(nullptr), nullptr);
    // Takes the local search item out of the list before it goes out of scope.
    list.SetSearchItem(nullptr);
}

TEST(SortedList, LookUpCostsAsFewComparisonsAsPromised)
{
    int comparisons = 0;
    TItems items;
    // The comparison counts its own calls, so the cost of a look-up can be measured. Adding items
    // compares as well, which is why the counter is reset before each measured look-up.
    TList list({}, [&comparisons](const TItem* k, const TItem* i) {
        ++comparisons;
        return byKey(k, i);
    });
    TItem key{1, -1};
    EXPECT_EQ(list.Find(&key), nullptr);
    EXPECT_EQ(comparisons, 0) << "an empty index is not compared";

    for (int k : {10, 20, 30, 40, 50, 60, 70})
        list.Add(items.Make(k));
    const struct
    {
        int key;
        // A key beyond either end of the seven items has to be rejected after two comparisons,
        // fewer than the three a full bisection of seven items can take.
        int comparisons;
    } outside[] = {{5, 2}, {75, 2}};
    for (const auto& c : outside) {
        comparisons = 0;
        key.key = c.key;
        EXPECT_EQ(list.Find(&key), nullptr) << c.key;
        EXPECT_EQ(comparisons, c.comparisons) << c.key;
    }

    key.key = 10;
    // This first look-up is not measured; it only sets the found position to 0 for the same key,
    // which the next one can then confirm with a single comparison.
    ASSERT_NE(list.Find(&key), nullptr);
    comparisons = 0;
    EXPECT_EQ(list.Find(&key)->key, 10);
    EXPECT_EQ(comparisons, 1) << "the cached hit at position 0 needs no backward walk";
}

TEST(SortedList, EqualItemsGoWhereTheInsertionSearchStops)
{
    // One or two equal items: the new one goes first. Three: the bisection
    // stops at the middle one and the new item goes before it.
    TItems items;
    TList list({}, byKey);
    for (int i = 0; i < 4; ++i)
        list.Add(items.Make(7));
    // The ids grow as 0; then 1, 0; then 2, 1, 0. The fourth item meets the middle one, id 1, and
    // goes before it, giving 2, 3, 1, 0. The order among equals is thus fixed by the search and is
    // not the order of insertion.
    EXPECT_EQ(idsOf(list), (std::vector<int>{2, 3, 1, 0}));

    TItems more;
    TList mixed({}, byKey);
    for (int key : {1, 5, 9, 5})
        mixed.Add(more.Make(key));
    EXPECT_EQ(idsOf(mixed), (std::vector<int>{0, 3, 1, 2}));
}

TEST(SortedList, FailuresCarryTheirTextsAndChangeNothing)
{
    TItems items;
    TList list({}, byKey);
    list.Add(items.Make(1));
    list.Add(items.Make(2));
    // A second list with opposite orders is needed because a mismatch between indexes can't arise
    // with one: position 0 is key 1 in the ascending index and key 2 in the descending one.
    TList twoIndexes({}, byKey);
    twoIndexes.AddIndex(byKeyDescending);
    twoIndexes.Add(items.Make(1));
    twoIndexes.Add(items.Make(2));

    EXPECT_EQ(messageOf<EIndexNotFound>([&] { list.GetItem(0, 1); }), "Запрашиваемый индекс \"1\" не найден !!!");
    EXPECT_EQ(messageOf<EIndexNotFound>([&] { list.Find(items.Make(1), -2); }),
              "Запрашиваемый индекс \"-2\" не найден !!!");
    EXPECT_EQ(messageOf<EIndexNotFound>([&] { list.Sort(true, 3); }), "Запрашиваемый индекс \"3\" не найден !!!");
    EXPECT_EQ(messageOf<ESearchItemNotInit>([&] { list.Find(nullptr); }), "Не удалось получить элемент поиска!");
    EXPECT_EQ(messageOf<ESortedListInvalidArgs>([&] { list.DeleteByPositions({0, 0}, false); }),
              "Переданное число индексов на удаление - 2, ожидалось 1");
    EXPECT_EQ(messageOf<ESortedListInvalidArgs>([&] { list.DeleteByPositions({2}, false); }),
              "Один из переданных индексов выходит за границы списка (2)");
    EXPECT_EQ(messageOf<ESortedListInvalidArgs>([&] { twoIndexes.DeleteByPositions({0, -1}, false); }),
              "Один из переданных индексов выходит за границы списка (-1)");
    EXPECT_EQ(messageOf<ESortedListInvalidArgs>([&] { twoIndexes.DeleteByPositions({0, 0}, false); }),
              "Переданные на удаление индексы указывают на разные элементы");
    EXPECT_THROW(list.GetItem(2), std::out_of_range);

    // The refused calls above have to leave both lists as they were, so arguments must be checked
    // before anything is removed.
    EXPECT_EQ(keysOf(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(keysOf(twoIndexes, 1), (std::vector<int>{2, 1}));
    try {
        list.GetItem(0, 7);
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Запрашиваемый индекс \"7\" не найден !!!") << "what() is the UTF-8 message";
    }
}

TEST(SortedList, WithoutAutoSortItemsKeepTheirOrderUntilSorted)
{
    TItems items;
    TList list({}, byKey);
    const int second = list.AddIndex(byKeyDescending);
    list.SetAutoSort(false);
    for (int key : {3, 1, 2})
        list.Add(items.Make(key));
    // With automatic sorting off, new items are appended to each index, so both show the order of
    // insertion whatever their comparison.
    EXPECT_EQ(keysOf(list, 0), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(keysOf(list, second), (std::vector<int>{3, 1, 2}));

    TItem key{2, -1};
    EXPECT_EQ(list.Find(&key)->key, 2);
    EXPECT_EQ(keysOf(list, 0), (std::vector<int>{1, 2, 3})) << "a look-up sorts its own index";
    EXPECT_EQ(keysOf(list, second), (std::vector<int>{3, 1, 2})) << "and only that one";

    list.Add(items.Make(0));
    // The earlier look-up left this index sorted, but that doesn't last: the new 0 is appended
    // after 3 rather than inserted at the front.
    EXPECT_EQ(keysOf(list, 0), (std::vector<int>{1, 2, 3, 0}));
    list.Sort(false, second);
    EXPECT_EQ(keysOf(list, second), (std::vector<int>{3, 2, 1, 0}));
    list.SetAutoSort(true);
    // Turning automatic sorting on sorts what is already there, and the next Add can rely on it: 5
    // goes straight to the front of the descending index.
    EXPECT_EQ(keysOf(list, 0), (std::vector<int>{0, 1, 2, 3}));
    list.Add(items.Make(5));
    EXPECT_EQ(keysOf(list, second), (std::vector<int>{5, 3, 2, 1, 0}));
}

TEST(SortedList, AddIndexTakesTheCurrentItems)
{
    TItems items;
    TList list({}, byKey);
    for (int key : {4, 9, 1, 6})
        list.Add(items.Make(key));
    EXPECT_EQ(list.AddIndex(byKeyDescending), 1);
    EXPECT_EQ(list.IndexCount(), 2);
    EXPECT_EQ(keysOf(list, 1), (std::vector<int>{9, 6, 4, 1}));
    TItem key{6, -1};
    EXPECT_EQ(list.Find(&key, 1), list.GetItem(1, 1));
    // Each index has its own found position. The look-up for 6 stops at position 1 of 9, 6, 4, 1
    // and leaves the other index without one.
    EXPECT_EQ(list.GetFoundPosition(1), 1);
    EXPECT_EQ(list.GetFoundPosition(0), -1);
}

TEST(SortedList, RemovalKeepsTheFoundPositionOnItsItem)
{
    TItems items;
    TList list({}, byKey);
    for (int key : {1, 2, 2, 2, 3})
        list.Add(items.Make(key));
    TItem* outsider = items.Make(2);
    // Removal goes by the pointer, not by the key: an item equal to three in the list but not
    // itself in it is refused.
    EXPECT_FALSE(list.Remove(outsider, false));
    EXPECT_EQ(list.GetCount(), 5);

    TItem key{2, -1};
    TItem* first = list.Find(&key);
    TItem* second = list.FindNext();
    // The found position now stands on the second of the equal items. Removing the two items
    // before it moves the position from 2 to 1 and then to 0, so it stays on the same item and
    // FindNext goes on from there.
    ASSERT_EQ(list.GetFoundPosition(), 2);
    EXPECT_TRUE(list.Remove(list.GetItem(0), false));
    EXPECT_EQ(list.GetFoundPosition(), 1) << "an item before it went";
    EXPECT_TRUE(list.Remove(first, false));
    EXPECT_EQ(list.GetFoundPosition(), 0);
    EXPECT_EQ(list.GetItem(0), second);
    EXPECT_EQ(list.FindNext(), list.GetItem(1));

    list.DeleteByPositions({list.GetFoundPosition()}, false);
    EXPECT_EQ(list.GetFoundPosition(), -1) << "the found item itself went";
    EXPECT_EQ(list.FindNext(), nullptr);
    EXPECT_EQ(keysOf(list), (std::vector<int>{2, 3}));
}

namespace {

// Disposer that records what it frees and can be told to fail on one key.
struct TDisposals
{
    std::vector<int> keys;
    int failOnKey = -1;

    TList::TDisposer Disposer()
    {
        // The lambda keeps a pointer to this object, so the object has to outlive the list; the
        // tests declare it outside the list's block. The key is recorded before the delete, and a
        // failing call still frees the item, so a simulated failure does not leak.
        return [this](TItem* item) {
            keys.push_back(item->key);
            const bool fail = item->key == failOnKey;
            delete item;
            if (fail)
                throw std::runtime_error("disposer failed");
        };
    }
};

} // namespace

TEST(SortedList, AnOwningListDisposesWhatLeavesIt)
{
    TDisposals disposed;
    {
        TList list(disposed.Disposer(), byKey);
        list.AddIndex(byKeyDescending);
        for (int key : {1, 2, 3, 4})
            list.Add(new TItem{key, 0});
        list.SetSearchItem(new TItem{100, 0});
        TItem* two = list.GetItem(1);
        EXPECT_TRUE(list.Remove(two, false));
        EXPECT_TRUE(disposed.keys.empty());
        // Removed without disposal, the item belongs to the caller again, who has to free it.
        delete two;
        EXPECT_TRUE(list.Remove(list.GetItem(0), true));
        EXPECT_EQ(disposed.keys, (std::vector<int>{1}));
        // One item is named by its position in each index. With 3 and 4 left, position 1 ascending
        // and position 0 descending are both the 4.
        list.DeleteByPositions({1, 0}, true);
        EXPECT_EQ(disposed.keys, (std::vector<int>{1, 4}));
        EXPECT_EQ(list.GetCount(), 1);
        list.Add(new TItem{5, 0});
    }
    EXPECT_EQ(disposed.keys, (std::vector<int>{1, 4, 3, 5, 100})) << "items in index order, then the search item";
}

TEST(SortedList, DisposerFailuresAreSwallowedUnlessAskedFor)
{
    TDisposals disposed;
    disposed.failOnKey = 2;
    {
        TList list(disposed.Disposer(), byKey);
        for (int key : {1, 2, 3})
            list.Add(new TItem{key, 0});
        // By default a failure on the 2 does not stop the loop: the 3 is still disposed and the
        // list ends empty.
        EXPECT_NO_THROW(list.Clear());
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(disposed.keys, (std::vector<int>{1, 2, 3}));
    }

    disposed.keys.clear();
    {
        TList list(disposed.Disposer(), byKey);
        list.AddIndex(byKeyDescending);
        list.SetPassDisposeErrors(true);
        for (int key : {1, 2, 3, 4})
            list.Add(new TItem{key, 0});
        // With errors passed on, Clear stops at the first failure. 1 and 2 have been tried and are
        // gone from both indexes, while 3 and 4 are still owned by the list.
        EXPECT_THROW(list.Clear(), std::runtime_error);
        EXPECT_EQ(keysOf(list, 0), (std::vector<int>{3, 4})) << "tried items leave, the rest stay";
        EXPECT_EQ(keysOf(list, 1), (std::vector<int>{4, 3}));

        list.Add(new TItem{2, 0});
        EXPECT_THROW(list.Remove(list.GetItem(0), true), std::runtime_error);
        EXPECT_EQ(keysOf(list, 0), (std::vector<int>{3, 4})) << "a failing disposal still removes the item";
        EXPECT_EQ(keysOf(list, 1), (std::vector<int>{4, 3}));
        // Puts the failing key back so that the destructor meets it too. An exception leaving a
        // destructor would normally end the program, so passing errors on cannot apply there.
        list.Add(new TItem{2, 0});
    }
    EXPECT_EQ(disposed.keys, (std::vector<int>{1, 2, 2, 2, 3, 4})) << "the destructor swallows the failure";
}

TEST(SortedList, SortOrdersEveryShapeOfInput)
{
    std::mt19937 random(730);
    const int n = 5000;
    // Ascending, descending, all equal, rising then falling, and random with only 50 distinct
    // values. The first four are known hard cases for simple quicksorts. The fixed seed repeats
    // the same random shape on every run.
    std::vector<std::vector<int>> shapes(5);
    for (int i = 0; i < n; ++i) {
        shapes[0].push_back(i);
        shapes[1].push_back(n - i);
        shapes[2].push_back(7);
        shapes[3].push_back(i < n / 2 ? i : n - i);
        shapes[4].push_back(static_cast<int>(random() % 50));
    }
    for (size_t s = 0; s < shapes.size(); ++s) {
        TItems items;
        TList list({}, byKey);
        // Items are appended as they come, so the single Sort below has to do all the ordering.
        list.SetAutoSort(false);
        for (int key : shapes[s])
            list.Add(items.Make(key));
        list.Sort(true);
        std::vector<int> expected = shapes[s];
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keysOf(list), expected) << "shape " << s;
    }
}

namespace {

// Drives one list with random operations and checks it against a reference
// set of live items after each one.
class TRandomRun
{
public:
    explicit TRandomRun(unsigned seed)
        : m_random(seed), m_list([this](TItem* item) { dispose(item); }, byKey)
    {
        // Entry i is the comparison of index i in the list, beginning with the one given to its
        // constructor. The model uses it to judge order and equality by itself.
        m_compares = {byKey};
        addIndex(byKeyDescending);
        // The list takes over the search item and frees it through the same disposer. Its negative
        // id keeps it out of the record of disposed items.
        m_list.SetSearchItem(new TItem{0, -1});
    }

    void Run(int steps)
    {
        // Stops at the first failure, because once list and model disagree the later steps would
        // only add noise.
        for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            // The third index arrives halfway, so it has to take over a list that is already
            // filled and may be unsorted.
            if (step == steps / 2)
                addIndex(byKeyQuarter);
            // Out of 100 draws 35 add and 20 remove, so the list tends to grow, while the rest
            // look up, switch automatic sorting or sort.
            const unsigned op = pick(100);
            if (op < 35)
                add();
            else if (op < 48)
                remove();
            else if (op < 55)
                deleteByPositions();
            else if (op < 70)
                find();
            else if (op < 85)
                findNext();
            else if (op < 92)
                findAll();
            else if (op < 96)
                toggleAutoSort();
            else
                sort();
            checkContents();
        }
    }

private:
    // What the model knows of the search on one index. While valid is false, FindNext has no
    // predicted result and is not called. With valid true and found null, the search has ended or
    // its item was removed, and FindNext has to give null.
    struct TSession
    {
        bool valid = false;
        const TItem* found = nullptr;
    };

    // The remainder is taken directly instead of through a standard distribution, whose results
    // differ between libraries, so a seed replays the same steps. n must not be 0.
    unsigned pick(unsigned n) { return static_cast<unsigned>(m_random() % n); }
    // Only 24 different keys, so the growing list soon holds many equal items.
    int randomKey() { return static_cast<int>(pick(24)); }
    int randomIndex() { return static_cast<int>(pick(static_cast<unsigned>(m_compares.size()))); }

    void dispose(TItem* item)
    {
        if (item->id >= 0)
            m_disposed.insert(item->id);
        delete item;
    }

    void addIndex(TList::TCompare compare)
    {
        // The list numbers its indexes in the order they are added, so the new number has to equal
        // the count of comparisons known so far.
        EXPECT_EQ(m_list.AddIndex(compare), static_cast<int>(m_compares.size()));
        m_compares.push_back(compare);
        m_sessions.assign(m_compares.size(), {});
    }

    void invalidateSessions() { m_sessions.assign(m_compares.size(), {}); }

    TItem* randomLiveItem()
    {
        if (m_live.empty())
            return nullptr;
        auto it = m_live.begin();
        std::advance(it, pick(static_cast<unsigned>(m_live.size())));
        return it->second;
    }

    int positionIn(const TItem* item, int index) const
    {
        for (int p = 0; p < m_list.GetCount(); ++p) {
            if (m_list.GetItem(p, index) == item)
                return p;
        }
        return -1;
    }

    // Removal ends a search only when it takes the found item. Searches standing on other items
    // stay valid, which checks that the list moves their positions along.
    void forget(const TItem* item)
    {
        for (TSession& s : m_sessions) {
            if (s.found == item)
                s.found = nullptr;
        }
    }

    void add()
    {
        auto* item = new TItem{randomKey(), m_nextId++};
        m_list.Add(item);
        m_live[item->id] = item;
        invalidateSessions();
    }

    void remove()
    {
        if (pick(10) == 0) {
            // The stranger lives on the stack, so Remove has to refuse it before disposal, even
            // though disposal is asked for and equal items may be in the list.
            TItem stranger{randomKey(), -2};
            EXPECT_FALSE(m_list.Remove(&stranger, true));
            return;
        }
        TItem* item = randomLiveItem();
        if (!item)
            return;
        const bool dispose = pick(2) == 0;
        // The id is copied first because a disposed item can no longer be read.
        const int id = item->id;
        EXPECT_TRUE(m_list.Remove(item, dispose));
        forget(item);
        m_live.erase(id);
        if (dispose) {
            EXPECT_TRUE(m_disposed.contains(id));
        } else {
            delete item;
        }
    }

    void deleteByPositions()
    {
        TItem* item = randomLiveItem();
        if (!item)
            return;
        std::vector<int> positions;
        // The same item can sit at a different place in each index, so its position is looked up
        // index by index, in the order DeleteByPositions expects.
        for (int i = 0; i < static_cast<int>(m_compares.size()); ++i)
            positions.push_back(positionIn(item, i));
        const int id = item->id;
        m_list.DeleteByPositions(positions, true);
        forget(item);
        m_live.erase(id);
        EXPECT_TRUE(m_disposed.contains(id));
    }

    // The first item of the index, in the index's own order, equal to the key.
    int firstEqual(const TItem& key, int index) const
    {
        for (int p = 0; p < m_list.GetCount(); ++p) {
            if (m_compares[static_cast<size_t>(index)](&key, m_list.GetItem(p, index)) == 0)
                return p;
        }
        return -1;
    }

    // A look-up with a fresh key object, or through the search item.
    TItem* lookUp(int index)
    {
        const int key = randomKey();
        // One look-up in four goes through the search item, whose key is rewritten in place, so
        // the same object stands for a new key each time.
        if (pick(4) == 0) {
            m_list.SearchItem()->key = key;
            m_lastKey = m_list.SearchItem();
            return m_list.Find(nullptr, index);
        }
        // The key objects are kept until the run ends, because later FindNext steps still compare
        // with the last one through m_lastKey.
        m_keys.push_back(std::make_unique<TItem>(TItem{key, -3}));
        m_lastKey = m_keys.back().get();
        return m_list.Find(m_lastKey, index);
    }

    void find()
    {
        const int index = randomIndex();
        const TItem* found = lookUp(index);
        // Worked out after the look-up, because with automatic sorting off the look-up sorts the
        // index first and positions taken earlier would be stale.
        const int expected = firstEqual(*m_lastKey, index);
        EXPECT_EQ(m_list.GetFoundPosition(index), expected);
        EXPECT_EQ(found, expected < 0 ? nullptr : m_list.GetItem(expected, index));
        m_sessions[static_cast<size_t>(index)] = {true, found};
    }

    void findNext()
    {
        const int index = randomIndex();
        TSession& session = m_sessions[static_cast<size_t>(index)];
        if (!session.valid)
            return;
        const TItem* expected = nullptr;
        if (session.found) {
            const int next = positionIn(session.found, index) + 1;
            // The next result is the direct neighbour, and only if it equals m_lastKey. That key
            // belongs to the latest look-up on whichever index, so a search on another index in
            // between changes what counts as equal here.
            if (next < m_list.GetCount()
                && m_compares[static_cast<size_t>(index)](m_lastKey, m_list.GetItem(next, index)) == 0)
                expected = m_list.GetItem(next, index);
        }
        const TItem* got = m_list.FindNext(index);
        EXPECT_EQ(got, expected);
        session.found = got;
    }

    void findAll()
    {
        const int index = randomIndex();
        // A multiset, so an item visited twice shows up as a difference instead of merging into
        // one entry.
        std::multiset<int> visited;
        for (const TItem* item = lookUp(index); item; item = m_list.FindNext(index))
            visited.insert(item->id);
        std::multiset<int> expected;
        for (const auto& [id, item] : m_live) {
            if (m_compares[static_cast<size_t>(index)](m_lastKey, item) == 0)
                expected.insert(id);
        }
        EXPECT_EQ(visited, expected);
        m_sessions[static_cast<size_t>(index)] = {true, nullptr};
    }

    void toggleAutoSort()
    {
        m_list.SetAutoSort(!m_list.AutoSort());
        invalidateSessions();
    }

    void sort()
    {
        const int index = pick(3) == 0 ? -1 : randomIndex();
        // One call in three sorts all indexes through -1. The flag is drawn at random too, as the
        // result has to be sorted with either value.
        m_list.Sort(pick(2) == 0, index);
        for (int i = 0; i < static_cast<int>(m_compares.size()); ++i) {
            if (index == -1 || index == i) {
                EXPECT_TRUE(sortedIndex(i)) << i;
            }
        }
        invalidateSessions();
    }

    bool sortedIndex(int index) const
    {
        for (int p = 1; p < m_list.GetCount(); ++p) {
            // Comparing neighbours is enough for the whole order, and equal ones are allowed.
            // Lists of no or one item never enter the loop and count as sorted.
            if (m_compares[static_cast<size_t>(index)](m_list.GetItem(p - 1, index), m_list.GetItem(p, index)) > 0)
                return false;
        }
        return true;
    }

    void checkContents()
    {
        ASSERT_EQ(m_list.GetCount(), static_cast<int>(m_live.size()));
        std::set<int> expected;
        for (const auto& [id, item] : m_live)
            expected.insert(id);
        for (int i = 0; i < static_cast<int>(m_compares.size()); ++i) {
            // The ids go into a set after the counts have matched, so an item held twice in one
            // index leaves the set too small and the comparison fails.
            std::set<int> held;
            for (int p = 0; p < m_list.GetCount(); ++p)
                held.insert(m_list.GetItem(p, i)->id);
            EXPECT_EQ(held, expected) << "index " << i;
            if (m_list.AutoSort()) {
                EXPECT_TRUE(sortedIndex(i)) << "index " << i;
            }
        }
    }

    std::mt19937 m_random;
    std::vector<TList::TCompare> m_compares;
    std::vector<TSession> m_sessions;
    std::map<int, TItem*> m_live;
    std::set<int> m_disposed;
    std::vector<std::unique_ptr<TItem>> m_keys;
    const TItem* m_lastKey = nullptr;
    int m_nextId = 0;
    // Declared last, so it is destroyed first: its disposer writes to m_disposed, which has to be
    // alive still.
    TList m_list;
};

} // namespace

TEST(SortedList, RandomOperationsAgreeWithAReferenceSet)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TRandomRun run(seed);
        run.Run(1500);
        if (HasFailure())
            break;
    }
}

// ---- Hash tables ----------------------------------------------------------

namespace {

// Reports its own destruction to the log, which shows who freed it and when. Values on the stack
// get no log and must never be left in a table that disposes.
struct TValue
{
    explicit TValue(int n, std::vector<int>* freed = nullptr) : number(n), freedLog(freed) {}
    ~TValue()
    {
        if (freedLog)
            freedLog->push_back(number);
    }
    int number;
    std::vector<int>* freedLog;
};

} // namespace

TEST(HashTables, EmptyTablesGiveNothing)
{
    TIntegerHashTable<TValue> integers(true);
    TStringHashTable<TValue> strings;
    TItemHashTable<TValue> items;
    EXPECT_EQ(integers.Get(1), nullptr);
    EXPECT_EQ(strings.Get("a"), nullptr);
    EXPECT_FALSE(strings.Exists("a"));
    EXPECT_EQ(items.Get(1, nullptr, 2), nullptr);
    EXPECT_EQ(integers.GetCount() + strings.GetCount() + items.GetCount(), 0);
}

TEST(HashTables, StringKeysIgnoreCaseInEveryAlphabet)
{
    std::vector<int> freed;
    {
        TStringHashTable<TValue> table{THashItemDisposer()};
        table.Put("Abc", new TValue(1, &freed));
        table.Put("Ёлка", new TValue(2, &freed));
        table.Put("Щит", new TValue(3, &freed));
        EXPECT_EQ(table.Get("ABC")->number, 1);
        EXPECT_TRUE(table.Exists("abc"));
        EXPECT_EQ(table.Get("ёЛКА")->number, 2);
        EXPECT_TRUE(table.Exists("щИТ"));
        EXPECT_FALSE(table.Exists("Abcd"));
        EXPECT_EQ(table.KeyAt(0), "Abc");
        EXPECT_EQ(table.ValueAt(0)->number, 1);

        table.Remove("aBc");
        EXPECT_EQ(freed, (std::vector<int>{1})) << "remove disposes the value";
        EXPECT_FALSE(table.Exists("abc"));
        table.Remove("abc");
        EXPECT_EQ(table.GetCount(), 2);

        TValue replaced(9);
        auto* old = table.Get("ЩИТ");
        table.Put("щит", &replaced);
        EXPECT_EQ(table.GetCount(), 2);
        EXPECT_EQ(table.Get("Щит"), &replaced);
        EXPECT_EQ(freed, (std::vector<int>{1})) << "a replaced value is not disposed";
        // Puts the heap value back before the table is destroyed. Otherwise the disposer would
        // delete the stack value, and the old one, which the replacement did not free, would leak.
        table.Put("щит", old);
    }
    // Only the first entry has a known place, as it was logged by Remove. The rest follow the
    // table's internal order and are sorted before comparing.
    std::sort(freed.begin() + 1, freed.end());
    EXPECT_EQ(freed, (std::vector<int>{1, 2, 3})) << "the table frees what it holds";
}

TEST(HashTables, IntegerKeysCoverTheWholeRange)
{
    TValue a(1), b(2), c(3);
    TIntegerHashTable<TValue> table(true);
    table.Put(2147483647, &a);
    table.Put(0, &b);
    // The smallest int is written as a difference because 2147483648 does not fit an int literal.
    // With both ends of the range present, a comparison by subtraction would overflow and break
    // the order checked below.
    table.Put(-2147483647 - 1, &c);
    EXPECT_EQ(table.KeyAt(0), -2147483647 - 1);
    EXPECT_EQ(table.KeyAt(1), 0);
    EXPECT_EQ(table.KeyAt(2), 2147483647);
    EXPECT_EQ(table.Get(2147483647), &a);
    EXPECT_EQ(table.Get(-2147483647 - 1), &c);

    table.Put(0, &a);
    EXPECT_EQ(table.GetCount(), 3);
    EXPECT_EQ(table.Get(0), &a);
}

TEST(HashTables, IntegerKeysMayRepeatInValueOrder)
{
    std::vector<int> freed;
    {
        // With false, a second Put of a key adds a pair instead of replacing the value. The
        // comparison orders the pairs within a key, so of 30, 10 and 20 under key 5, Get returns
        // 10.
        TIntegerHashTable<TValue> table(
            false, [](const TValue* x, const TValue* y) { return CompareOrdered(x->number, y->number); },
            THashItemDisposer());
        table.Put(5, new TValue(30, &freed));
        table.Put(5, new TValue(10, &freed));
        table.Put(4, new TValue(99, &freed));
        table.Put(5, new TValue(20, &freed));
        EXPECT_EQ(table.GetCount(), 4);
        EXPECT_EQ(table.Get(5)->number, 10) << "the first pair of the key in value order";
    }
    std::sort(freed.begin(), freed.end());
    EXPECT_EQ(freed, (std::vector<int>{10, 20, 30, 99}));

    TValue first(1), second(2);
    TIntegerHashTable<TValue> unordered(false);
    unordered.Put(5, &first);
    unordered.Put(5, &second);
    EXPECT_EQ(unordered.GetCount(), 2);
    const TValue* got = unordered.Get(5);
    // Without a value comparison nothing orders the two pairs, so either is accepted.
    EXPECT_TRUE(got == &first || got == &second);
}

TEST(HashTables, ItemKeysUseAllThreeParts)
{
    // Only the addresses of these two ints matter, as the pointer part of the key.
    int anchors[2] = {};
    TValue v1(1), v2(2), v3(3), v4(4);
    TItemHashTable<TValue> table;
    table.Put(1, &anchors[0], 1, &v1);
    table.Put(1, &anchors[1], 1, &v2);
    table.Put(1, &anchors[0], 2, &v3);
    table.Put(2, &anchors[0], 1, &v4);
    EXPECT_EQ(table.GetCount(), 4);
    EXPECT_EQ(table.Get(1, &anchors[0], 1), &v1);
    EXPECT_EQ(table.Get(1, &anchors[1], 1), &v2);
    EXPECT_EQ(table.Get(1, &anchors[0], 2), &v3);
    EXPECT_EQ(table.Get(2, &anchors[0], 1), &v4);
    // Each part of this key occurs in the table, but not in this combination, so a match on only
    // some of the parts would wrongly find a value.
    EXPECT_EQ(table.Get(2, &anchors[1], 1), nullptr);
    table.Put(1, &anchors[1], 1, &v4);
    EXPECT_EQ(table.GetCount(), 4);
    EXPECT_EQ(table.Get(1, &anchors[1], 1), &v4);
}
