#pragma once

#include <memory>

class TV730Config;
class TWQTagInfoList;

// The records of a configuration's signals, described once for each state
// of its signal list (TV730TagList::Generation) and shared by every window
// that shows them: describing 50,000 signals costs more than opening any
// window. A shared list is never changed; a window shows, ticks and edits a
// copy of it (LoadSharedTagInfo), which costs no parse and no sort.

// The configuration's records as TWQTagInfoList::LoadFromConfig(config,
// false) makes them (the signal list is reconciled first); the same list
// while the signals stay as they were, a fresh one after they change. Only
// this full list is kept: the switched-on records are copied from it.
std::shared_ptr<const TWQTagInfoList> SharedTagInfo(TV730Config& config);

// Fills the list with copies of the shared records, in display order,
// linked to no tree node; the switched-on ones are copied from the full
// list, unticked.
void LoadSharedTagInfo(TWQTagInfoList& list, TV730Config& config, bool collectedOnly);

// Lets every kept list go (lists that windows still hold live on with them).
void ForgetSharedTagInfo();
