#pragma once

#include "Master.h"
#include "qvmasterex.h"

#include <cstdint>
#include <functional>
#include <string>

// The object behind a qvmasterex handle: the command coordinator with the
// host's callbacks, the reading cursor over the last listing and the driver
// of multi-stage plug-in queries.
//
// A plug-in query runs as a first query (stage 3, the request file's bytes),
// then, for each interim answer (stage 1), a follow-up query (stage 1, no
// data) that starts at the host's next datagram request, until the final
// answer (stage 0). Every answer goes to the host's stage callback; only the
// final one, or a plug-in failure, ends with the finished callback. Between
// the first query and its final answer the plug-in state is pending; Stop, a
// failure report and the start of any other command end it, so that a
// follow-up left waiting can never replace a later command.
class FileClienrDllWrapper : public qv::Master
{
public:
    static constexpr int kPluginQueryCode = qv::FP_CMD_PLUGIN_QUERY;
    static constexpr int kPluginErrorNumber = 51;
    static constexpr const char* kPluginErrorText = "Plugin internal error";

    // Raises what qv::Master raises; any callback may be null. (The host's
    // command start and send end callbacks are not taken: no event of the
    // library calls them.)
    FileClienrDllWrapper(uint32_t io_size_limit, QvCommandCallback on_finished, QvTextCallback on_error,
                         QvTextCallback on_message, void* user);
    ~FileClienrDllWrapper() override;

    // Starts a waiting follow-up of the plug-in query first.
    boost::asio::const_buffer GetFrameToSend() override;

    // Runs a starter of qv::Master for any command but the plug-in query; a
    // started command ends the plug-in state.
    bool StartCommand(const std::function<bool()>& starter);
    bool CallPlugin(uint32_t plugin_id, const std::string& request_path, const std::string& answer_path,
                    QvPluginStageCallback stage_callback, void* plugin_user);
    // qv::Master::Stop, and the end of the plug-in state.
    void Stop();

    void RewindDirList() { dir_cursor_ = 0; }
    // The entry at the cursor, which moves on; null at the end of the list.
    const qv::XDirEntry* NextDirEntry();

    bool plugin_pending() const { return plugin_pending_; }

private:
    void OnCommandSuccess(int command_code);
    void OnCommandError(int command_code, int error_number, const std::string& text);
    boost::function<void(uint32_t)> MakeStageHandler(const std::string& answer_path,
                                                     QvPluginStageCallback stage_callback, void* plugin_user);
    void OnPluginStage(uint32_t stage, const std::string& answer_path, QvPluginStageCallback stage_callback,
                       void* plugin_user);
    void EndPluginState();

    QvCommandCallback on_finished_;
    QvTextCallback on_error_;
    QvTextCallback on_message_;
    void* user_;
    uint32_t dir_cursor_ = 0;
    std::string answer_path_;
    std::string request_path_;
    bool plugin_pending_ = false;
    uint32_t plugin_id_ = 0;
    std::function<void()> pending_action_;
};
