/*
 * Answers plug-in queries from prepared scripts, each stored under its id with a position and the
 * latest first request. A script must be set before its id can be queried; a first query rewinds
 * the position, and each answered query advances it by one.
 */
#include "QvSlavePlugins.h"

#include <cerrno>

namespace {

constexpr uint32_t kFirstQuery = 3;
constexpr uint32_t kFollowUp = 1;

} // namespace

void TQvSlavePlugins::SetScript(uint32_t pluginId, std::vector<TQvPluginStage> stages)
{
    // Replacing a script also forgets its request, so follow-ups are refused until a new first
    // query.
    m_scripts[pluginId] = TScript {std::move(stages), 0, std::nullopt};
}

int TQvSlavePlugins::Query(uint32_t pluginId, uint32_t requestStage, const TQvBytes& request,
                           TQvPluginStage& answer)
{
    const auto found = m_scripts.find(pluginId);
    if (found == m_scripts.end())
        return ENOSYS;
    TScript& script = found->second;
    if (requestStage == kFirstQuery) {
        script.next = 0;
        script.request = request;
    } else if (requestStage != kFollowUp || !script.request) {
        return EINVAL;
    }
    if (script.next >= script.stages.size())
        return EINVAL;
    answer = script.stages[script.next++];
    return 0;
}

std::optional<TQvBytes> TQvSlavePlugins::LastRequest(uint32_t pluginId) const
{
    const auto found = m_scripts.find(pluginId);
    return found == m_scripts.end() ? std::nullopt : found->second.request;
}
