#pragma once

#include <functional>

// What a list of rows kept by a plain class tells the item model over it, so
// that views follow every reset, insertion, removal and change; each is
// optional. Lists with more to tell extend it.
struct TRowListEvents
{
    std::function<void()> BeforeReset;
    std::function<void()> AfterReset;
    std::function<void(int row)> BeforeInsert;
    std::function<void()> AfterInsert;
    std::function<void(int row)> BeforeRemove;
    std::function<void()> AfterRemove;
    std::function<void(int row)> RowChanged;
};
