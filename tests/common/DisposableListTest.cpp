/*
 * Checks that a disposable list hands each item to its disposer exactly once, whether the item
 * leaves by index, by pointer, by clearing or with the list itself. The disposers log the item's
 * name before deleting it, so the logs show both order and number.
 */
#include "DisposableList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TItem
{
    std::string Name;
};

// A list whose disposer records what it disposed and how many items the list
// still held at that moment, then frees the item.
struct TRecordingList
{
    // Both logs are declared before List and so are destroyed after it, because the list's
    // destructor still runs the disposer, which writes to them. The disposer captures this, so the
    // struct must not be copied or moved.
    std::vector<std::string> Disposed;
    std::vector<int> CountsSeen;
    TDisposableList<TItem> List{[this](TItem* item) {
        Disposed.push_back(item->Name);
        CountsSeen.push_back(List.Count());
        delete item;
    }};

    TItem* Add(const std::string& name)
    {
        auto* item = new TItem{name};
        List.Add(item);
        return item;
    }
};

} // namespace

TEST(TDisposableList, EveryWayOutGoesThroughTheDisposer)
{
    TRecordingList r;
    r.Add("a");
    TItem* b = r.Add("b");
    r.Add("c");
    r.Add("d");
    EXPECT_TRUE(r.Disposed.empty());
    EXPECT_EQ(r.List.IndexOf(b), 1);

    // Four items are held, so the disposer sees 3 left here and 2 after the Remove below.
    r.List.Delete(0);
    EXPECT_EQ(r.Disposed, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(r.List.Remove(b));
    EXPECT_EQ(r.Disposed, (std::vector<std::string>{"a", "b"}));
    // The item has left the list before its disposer runs.
    EXPECT_EQ(r.CountsSeen, (std::vector<int>{3, 2}));
    EXPECT_EQ(r.List.Count(), 2);
    EXPECT_EQ(r.List.Item(0)->Name, "c");

    r.List.Clear();
    EXPECT_EQ(r.Disposed, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(r.List.Count(), 0);
    EXPECT_EQ(r.CountsSeen.back(), 0);
}

TEST(TDisposableList, RemovingAnAbsentItemDisposesNothing)
{
    TRecordingList r;
    r.Add("a");
    // Lives on the stack, so disposing of it would be an invalid delete.
    TItem stranger{"x"};
    EXPECT_FALSE(r.List.Remove(&stranger));
    EXPECT_EQ(r.List.IndexOf(&stranger), -1);
    EXPECT_TRUE(r.Disposed.empty());
    EXPECT_EQ(r.List.Count(), 1);
}

TEST(TDisposableList, DestroyingTheListDisposesWhatItHolds)
{
    // Outlives the inner block, so it can be read after the list is gone.
    std::vector<std::string> disposed;
    {
        TDisposableList<TItem> list([&](TItem* item) {
            disposed.push_back(item->Name);
            delete item;
        });
        list.Add(new TItem{"a"});
        list.Add(new TItem{"b"});
    }
    EXPECT_EQ(disposed, (std::vector<std::string>{"a", "b"}));
}
