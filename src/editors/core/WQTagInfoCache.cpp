#include "WQTagInfoCache.h"

#include "V730Config.h"
#include "V730TagList.h"
#include "WQTagInfoList.h"

#include <vector>

namespace {

struct TEntry
{
    // Only compared: the configuration may be gone. A configuration made
    // later at the same address has a signal list of another stamp.
    const TV730Config* Config = nullptr;
    quint64 Generation = 0;
    std::shared_ptr<const TWQTagInfoList> All;
};

// Enough for the configurations a session keeps open together (the main one,
// one being compared); the oldest goes first.
constexpr size_t kKeptConfigurations = 3;

std::vector<TEntry>& entries()
{
    static std::vector<TEntry> kept;
    return kept;
}

TEntry& entryOf(TV730Config& config)
{
    // Reconciled before the stamp is read: the reconciliation may change it.
    const quint64 generation = config.GetTagList()->Generation();
    std::vector<TEntry>& kept = entries();
    for (TEntry& entry : kept) {
        if (entry.Config == &config && entry.Generation == generation)
            return entry;
    }
    std::erase_if(kept, [&config](const TEntry& entry) { return entry.Config == &config; });
    if (kept.size() >= kKeptConfigurations)
        kept.erase(kept.begin());
    auto all = std::make_shared<TWQTagInfoList>();
    all->LoadFromConfig(config, false);
    // The load reads the descriptions' file on first use, which stamps it.
    kept.push_back({&config, config.GetTagListNoRefresh()->Generation(), std::move(all)});
    return kept.back();
}

// The switched-on signals, as a collected-only load makes them: the same
// records unticked, in the same order.
void copyCollected(TWQTagInfoList& list, const TWQTagInfoList& all)
{
    list.Assign(all, [](const TWQTagInfo& record) { return record.CheckState == kTagChecked; });
    for (int i = 0; i < list.Count(); ++i)
        list.GetItem(i)->CheckState = kTagUnchecked;
}

} // namespace

std::shared_ptr<const TWQTagInfoList> SharedTagInfo(TV730Config& config)
{
    return entryOf(config).All;
}

void LoadSharedTagInfo(TWQTagInfoList& list, TV730Config& config, bool collectedOnly)
{
    const TWQTagInfoList& all = *entryOf(config).All;
    if (collectedOnly)
        copyCollected(list, all);
    else
        list.Assign(all);
}

void ForgetSharedTagInfo()
{
    entries().clear();
}
