#pragma once

#include "QvSlaveBytes.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One answer of a scripted plug-in. stage: 0 final, 1 interim (the master
// asks again), anything else a plug-in failure. A non-zero status answers
// without data, as every failed answer does.
struct TQvPluginStage
{
    uint32_t stage = 0;
    TQvBytes data;
    uint32_t status = 0;
    std::string message;
};

// The controller's plug-ins, played by scripts: each plug-in id answers its
// queries with the stages of its script in order. A first query (request
// stage 3) starts the script over and keeps its request bytes; a follow-up
// (request stage 1) takes the next stage.
class TQvSlavePlugins
{
public:
    void SetScript(uint32_t pluginId, std::vector<TQvPluginStage> stages);

    // 0 and the stage to answer with, or an errno value for the answer status:
    // ENOSYS for a plug-in without a script, EINVAL for a request stage other
    // than 3 and 1, a follow-up without a first query, or a script that has
    // run out.
    int Query(uint32_t pluginId, uint32_t requestStage, const TQvBytes& request, TQvPluginStage& answer);

    // The request bytes of the plug-in's last first query.
    std::optional<TQvBytes> LastRequest(uint32_t pluginId) const;

private:
    struct TScript
    {
        std::vector<TQvPluginStage> stages;
        size_t next = 0;
        std::optional<TQvBytes> request;
    };

    std::map<uint32_t, TScript> m_scripts;
};
