/*
 * Sends console commands to the controller through the root, and keeps a reset count for each root
 * in one map that NoteConfigReset raises and ConfigResetCount reads.
 */
#include "V730ConfigServices.h"

#include "V730Config.h"
#include "V730Info.h"

#include <unordered_map>

namespace {

// By root; the GUI thread is the model's only thread.
std::unordered_map<const TV730Config*, quint64>& resetCounts()
{
    static std::unordered_map<const TV730Config*, quint64> counts;
    return counts;
}

} // namespace

bool WriteConsoleCommand(TV730Config& config, const QString& command)
{
    return config.WriteRemoteFile(config.GetInfo()->GetCommand() + QStringLiteral("console_file.txt"),
                                  command + QStringLiteral("\r\nEND;"));
}

quint64 ConfigResetCount(const TV730Config& config)
{
    const auto found = resetCounts().find(&config);
    return found == resetCounts().end() ? 0 : found->second;
}

void NoteConfigReset(const TV730Config& config)
{
    // A missing entry starts at 0, so the first reset gives 1.
    ++resetCounts()[&config];
}
