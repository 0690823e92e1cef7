/*
 * Connects the command coordinator's events to the host's plain callbacks and drives plug-in
 * queries that take several exchanges. Results of ordinary commands pass straight through to the
 * host. While a plug-in query is pending, success reports of its exchanges are held back, and an
 * interim answer leaves an action that the next datagram request runs. The pending flag and that
 * action are shared by all paths, so whatever ends a plug-in query clears both or has no action
 * waiting.
 */
#include "FileClienrDllWrapper.h"

#include "PluginQuery.h"

#include <iostream>
#include <utility>

FileClienrDllWrapper::FileClienrDllWrapper(uint32_t io_size_limit, QvCommandCallback on_finished,
                                           QvTextCallback on_error, QvTextCallback on_message, void* user)
    : qv::Master(
          io_size_limit, [this](int command_code) { OnCommandSuccess(command_code); },
          [this](int command_code, int error_number, const std::string& text) {
              OnCommandError(command_code, error_number, text);
          }),
      on_finished_(on_finished), on_error_(on_error), on_message_(on_message), user_(user)
{
}

FileClienrDllWrapper::~FileClienrDllWrapper() = default;

boost::asio::const_buffer FileClienrDllWrapper::GetFrameToSend()
{
    // Has to come before the base call, so that the datagram handed out already belongs to the
    // follow-up query. The exchange empties the member before the action runs, so the action runs
    // once.
    if (plugin_pending_ && pending_action_) {
        std::cout << ">>>>>>> FileClienrDllWrapper::GetFrameToSend() <<<<<<<" << std::endl;
        std::exchange(pending_action_, nullptr)();
    }
    return qv::Master::GetFrameToSend();
}

bool FileClienrDllWrapper::StartCommand(const std::function<bool()>& starter)
{
    if (!starter())
        return false;
    // Reached only after a successful start; a refused command leaves a running plug-in query and
    // its waiting follow-up alone.
    EndPluginState();
    return true;
}

bool FileClienrDllWrapper::CallPlugin(uint32_t plugin_id, const std::string& request_path,
                                      const std::string& answer_path, QvPluginStageCallback stage_callback,
                                      void* plugin_user)
{
    // A query that cannot start leaves the running command, plug-in query or
    // not, as it was.
    if (!qv::Master::PluginQuery(plugin_id, qv::tran::PluginQuery::kFirstStage, request_path, answer_path,
                                 MakeStageHandler(answer_path, stage_callback, plugin_user)))
        return false;
    // Kept because follow-up queries run after this call has returned and need the same id and
    // paths.
    request_path_ = request_path;
    answer_path_ = answer_path;
    plugin_id_ = plugin_id;
    plugin_pending_ = true;
    pending_action_ = nullptr;
    return true;
}

void FileClienrDllWrapper::Stop()
{
    qv::Master::Stop();
    EndPluginState();
}

const qv::XDirEntry* FileClienrDllWrapper::NextDirEntry()
{
    // At the end the cursor stays put: with two entries the third call and later ones give null
    // until the list is rewound.
    if (dir_cursor_ >= dir_entries().size())
        return nullptr;
    return &dir_entries()[dir_cursor_++];
}

void FileClienrDllWrapper::OnCommandSuccess(int command_code)
{
    // Each exchange of a plug-in query succeeds as a command of its own. The flag is still set
    // after an interim answer, which keeps the host from seeing the query as finished too early.
    if (!plugin_pending_ && on_finished_)
        on_finished_(command_code, user_);
}

void FileClienrDllWrapper::OnCommandError(int command_code, int error_number, const std::string& text)
{
    // Cleared before the callbacks, so that a plug-in query started from inside one of them keeps
    // its state.
    EndPluginState();
    if (on_error_)
        on_error_(command_code, text.c_str(), user_);
    if (on_message_)
        on_message_(error_number, text.c_str(), user_);
}

boost::function<void(uint32_t)> FileClienrDllWrapper::MakeStageHandler(const std::string& answer_path,
                                                                        QvPluginStageCallback stage_callback,
                                                                        void* plugin_user)
{
    // The answer path is captured by value, since the handler outlives the caller's string.
    return [this, answer_path, stage_callback, plugin_user](uint32_t stage) {
        OnPluginStage(stage, answer_path, stage_callback, plugin_user);
    };
}

void FileClienrDllWrapper::OnPluginStage(uint32_t stage, const std::string& answer_path,
                                         QvPluginStageCallback stage_callback, void* plugin_user)
{
    using qv::tran::PluginQuery;
    switch (stage) {
    case PluginQuery::kFinalAnswer:
        // Cleared first, so that the success report of this last exchange reaches the host.
        plugin_pending_ = false;
        if (stage_callback)
            stage_callback(static_cast<int>(stage), answer_path.c_str(), plugin_user);
        return;
    case PluginQuery::kInterimAnswer:
        if (stage_callback)
            stage_callback(static_cast<int>(stage), answer_path.c_str(), plugin_user);
        // Started at the next datagram request: the datagram layer is still
        // settling the datagram that brought this answer. (A stage callback
        // that stopped the query or started another command has ended the
        // plug-in state: nothing follows then.)
        if (plugin_pending_) {
            pending_action_ = [this, stage_callback, plugin_user] {
                qv::Master::PluginQuery(plugin_id_, PluginQuery::kFollowUpStage, request_path_, answer_path_,
                                        MakeStageHandler(answer_path_, stage_callback, plugin_user));
            };
        }
        return;
    default:
        // Any other stage value counts as a failure inside the plug-in. No follow-up is queued,
        // and the success report is no longer held back.
        plugin_pending_ = false;
        if (on_error_)
            on_error_(kPluginQueryCode, kPluginErrorText, user_);
        if (on_message_)
            on_message_(kPluginErrorNumber, kPluginErrorText, user_);
        return;
    }
}

void FileClienrDllWrapper::EndPluginState()
{
    plugin_pending_ = false;
    pending_action_ = nullptr;
}
