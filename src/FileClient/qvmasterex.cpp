/*
 * Offers the C++ client to hosts as plain C functions. A QvMaster handle is a FileClienrDllWrapper
 * pointer under another type: it is made by qv_master_v2_init, ends with qv_master_v2_done, and is
 * turned back by Wrapper. Work on the object runs through Call or Start, which turn null handles
 * and exceptions into fallback results. A host starts a command, then alternates between fetching
 * a frame to send and passing in the one received until the command has ended.
 */
#include "qvmasterex.h"

#include "FileClienrDllWrapper.h"
#include "LogConfiguration.h"

#include <type_traits>

namespace {

// The value hosts are told to stay above; the datagram layer itself accepts
// sizes down to qv::dgram_layer::kMinIoSize.
constexpr uint32_t kAdvisedMinIoSizeLimit = 43;
constexpr int kNullHandleError = 42;
constexpr const char* kNullHandleText = "File Client Object is NILL!";

// The handle must come from qv_master_v2_init and must not have gone to qv_master_v2_done; the
// callers can recognize only a null one.
FileClienrDllWrapper* Wrapper(QvMaster* master)
{
    return reinterpret_cast<FileClienrDllWrapper*>(master);
}

// Runs body on the handle's object; a NULL handle and any exception give
// fallback, so nothing crosses the C boundary.
template <class Body, class Result = std::invoke_result_t<Body, FileClienrDllWrapper&>>
Result Call(QvMaster* master, Result fallback, Body body) noexcept
{
    if (!master)
        return fallback;
    try {
        return body(*Wrapper(master));
    } catch (...) {
        return fallback;
    }
}

// The form for functions without a result: with no fallback to return, a null handle or an
// exception simply ends the call.
template <class Body>
void Call(QvMaster* master, Body body) noexcept
{
    if (!master)
        return;
    try {
        body(*Wrapper(master));
    } catch (...) {
        // Nothing to report through a function without a result.
    }
}

// Starts a command other than the plug-in query.
template <class Starter>
bool Start(QvMaster* master, Starter starter) noexcept
{
    return Call(master, false, [&](FileClienrDllWrapper& wrapper) {
        // The inner lambda holds starter and wrapper by reference, so StartCommand has to call it
        // before returning.
        return wrapper.StartCommand([&] { return starter(wrapper); });
    });
}

// Makes output parameters optional: a host passes null for what it does not need. T is deduced
// from both arguments, so the value's type must match the output's exactly.
template <class T>
void Put(T* out, T value)
{
    if (out)
        *out = value;
}

} // namespace

extern "C" {

QvMaster* qv_master_v2_init(QvCommandCallback /*on_command_start*/, QvCommandCallback /*on_command_send_end*/,
                            QvCommandCallback on_command_finished, QvTextCallback on_command_error,
                            QvTextCallback on_module_message, void* user, uint32_t size)
{
    try {
        return reinterpret_cast<QvMaster*>(
            new FileClienrDllWrapper(size, on_command_finished, on_command_error, on_module_message, user));
    } catch (...) {
        // Any failure during construction, running out of memory included, becomes a null handle,
        // which the other functions accept.
        return nullptr;
    }
}

bool qv_master_v2_set_log_folder(const char* folder)
{
    try {
        // Needs no handle, so a host can set the folder before qv_master_v2_init. The null test
        // comes first and keeps a null pointer from SetLogFolder.
        return folder != nullptr && qv::SetLogFolder(folder);
    } catch (...) {
        return false;
    }
}

// The handle is dead afterwards, and so are texts and frames obtained through it. It must not be
// called from a callback, because reports run inside a call on this same object.
void qv_master_v2_done(QvMaster* master)
{
    Call(master, [](FileClienrDllWrapper& wrapper) { delete &wrapper; });
}

int qv_master_v2_version(void)
{
    return 2;
}

int qv_master_v2_get_frame_to_send(QvMaster* master, const uint8_t** data, uint32_t* length)
{
    // Cleared before anything can fail, so that each -1 result comes with a null pointer and
    // length 0, even for a null handle. The types are spelled out because nullptr and 0 would not
    // deduce to the outputs' types.
    Put<const uint8_t*>(data, nullptr);
    Put<uint32_t>(length, 0);
    return Call(master, -1, [&](FileClienrDllWrapper& wrapper) {
        const boost::asio::const_buffer frame = wrapper.GetFrameToSend();
        // Having nothing to send and having just failed look the same here. A failure has already
        // been reported through the error callback by the time -1 is returned.
        if (frame.size() == 0)
            return -1;
        // The bytes stay the object's own: the host sends or copies them before its next call and
        // does not free them.
        Put(data, static_cast<const uint8_t*>(frame.data()));
        Put(length, static_cast<uint32_t>(frame.size()));
        return 0;
    });
}

bool qv_master_v2_process_input_frame(QvMaster* master, const uint8_t* data, uint32_t length)
{
    return Call(master, false, [&](FileClienrDllWrapper& wrapper) {
        // Null data is passed on with length 0, whatever length the host gave, so no byte is read
        // through it.
        return wrapper.ProcessInputFrame(data, data ? length : 0);
    });
}

bool qv_master_v2_is_busy(QvMaster* master)
{
    return Call(master, false, [](FileClienrDllWrapper& wrapper) { return wrapper.busy(); });
}

// Not the plain opposite of qv_master_v2_is_busy: for a null handle both give false.
bool qv_master_v2_is_ready(QvMaster* master)
{
    return Call(master, false, [](FileClienrDllWrapper& wrapper) { return !wrapper.busy(); });
}

void qv_master_v2_stop(QvMaster* master)
{
    Call(master, [](FileClienrDllWrapper& wrapper) { wrapper.Stop(); });
}

int qv_master_v2_get_last_error(QvMaster* master)
{
    return Call(master, kNullHandleError, [](FileClienrDllWrapper& wrapper) { return wrapper.last_error_code(); });
}

// The pointer leads into the object's own string, so the host must copy the text before a later
// call changes the last error or ends the object. For a null handle it is a constant text.
const char* qv_master_v2_get_last_error_msg(QvMaster* master)
{
    return Call(master, kNullHandleText,
                [](FileClienrDllWrapper& wrapper) { return wrapper.last_error_text().c_str(); });
}

// With a null handle the outputs keep their old values, unlike those of
// qv_master_v2_get_frame_to_send, so a host should set them beforehand.
void qv_master_v2_get_counters(QvMaster* master, uint64_t* bytes_in_total, uint64_t* bytes_out_total,
                               uint32_t* frames_in, uint32_t* frames_out, uint32_t* bytes_in, uint32_t* bytes_out,
                               uint32_t* payload_in, uint32_t* payload_out)
{
    Call(master, [&](FileClienrDllWrapper& wrapper) {
        const auto& statistics = wrapper.statistics();
        Put(bytes_in_total, statistics.input_bytes_total);
        Put(bytes_out_total, statistics.output_bytes_total);
        Put(frames_in, statistics.input_frames);
        Put(frames_out, statistics.output_frames);
        Put(bytes_in, statistics.input_bytes);
        Put(bytes_out, statistics.output_bytes);
        Put(payload_in, statistics.input_payload);
        Put(payload_out, statistics.output_payload);
    });
}

uint32_t qv_master_v2_get_min_io_size_limit(void)
{
    return kAdvisedMinIoSizeLimit;
}

uint32_t qv_master_v2_get_max_io_size_limit(QvMaster* master)
{
    // The typed zero sets the result type of Call; a plain 0 would make it int and pass the size
    // through a signed value.
    return Call(master, uint32_t{0},
                [](FileClienrDllWrapper& wrapper) { return static_cast<uint32_t>(wrapper.io_size_limit()); });
}

uint32_t qv_master_v2_get_io_size(QvMaster* master)
{
    return Call(master, uint32_t{0},
                [](FileClienrDllWrapper& wrapper) { return static_cast<uint32_t>(wrapper.io_size()); });
}

const char* qv_master_v2_get_cwd(QvMaster* master)
{
    return master ? "" : nullptr;
}

bool qv_master_v2_is_compression_enabled(QvMaster* master)
{
    return Call(master, false, [](FileClienrDllWrapper& wrapper) { return wrapper.compression(); });
}

// Returns the previous setting, not success: false means that compression was off before, or that
// the handle is null.
bool qv_master_v2_set_compression_enabled(QvMaster* master, bool enabled)
{
    return Call(master, false, [enabled](FileClienrDllWrapper& wrapper) { return wrapper.SetCompression(enabled); });
}

bool qv_master_v2_cmd_ping(QvMaster* master)
{
    return Start(master, [](FileClienrDllWrapper& wrapper) { return wrapper.Ping(); });
}

bool qv_master_v2_cmd_send_file_part(QvMaster* master, const char* local_path, const char* remote_path, uint64_t,
                                     uint64_t)
{
    // Tested here because the paths become std::string further on, and building one from a null
    // pointer is undefined. The other commands with paths do the same.
    if (!local_path || !remote_path)
        return false;
    return Start(master, [&](FileClienrDllWrapper& wrapper) { return wrapper.SendFile(local_path, remote_path); });
}

// The remote path comes first here, the reverse of qv_master_v2_cmd_send_file_part: source before
// destination in both.
bool qv_master_v2_cmd_retr_file_part(QvMaster* master, const char* remote_path, const char* local_path, uint64_t,
                                     uint64_t)
{
    if (!remote_path || !local_path)
        return false;
    return Start(master, [&](FileClienrDllWrapper& wrapper) { return wrapper.RetrieveFile(remote_path, local_path); });
}

bool qv_master_v2_cmd_get_dir_list(QvMaster* master, const char* remote_path)
{
    if (!remote_path)
        return false;
    return Start(master, [&](FileClienrDllWrapper& wrapper) { return wrapper.GetDirList(remote_path); });
}

void qv_master_v2_rewind_dir_list(QvMaster* master)
{
    Call(master, [](FileClienrDllWrapper& wrapper) { wrapper.RewindDirList(); });
}

// Hands out one entry per call, so a host loops until false and uses qv_master_v2_rewind_dir_list
// to start over. On false the outputs are left as they were.
bool qv_master_v2_get_dir_list_item(QvMaster* master, const char** name, uint32_t* mode, uint32_t* uid, uint32_t* gid,
                                    uint64_t* time, uint64_t* size)
{
    return Call(master, false, [&](FileClienrDllWrapper& wrapper) {
        const qv::XDirEntry* entry = wrapper.NextDirEntry();
        if (!entry)
            return false;
        // Points into the entry itself, so the name lasts only as long as the listing that holds
        // it.
        Put(name, entry->name.c_str());
        Put(mode, entry->mode);
        Put(uid, entry->uid);
        Put(gid, entry->gid);
        Put(time, entry->time);
        Put(size, entry->size);
        return true;
    });
}

bool qv_master_v2_cmd_mk_dir(QvMaster* master, const char* remote_path)
{
    if (!remote_path)
        return false;
    return Start(master, [&](FileClienrDllWrapper& wrapper) { return wrapper.MakeDir(remote_path); });
}

bool qv_master_v2_cmd_delete_file(QvMaster* master, const char* remote_path)
{
    if (!remote_path)
        return false;
    return Start(master, [&](FileClienrDllWrapper& wrapper) { return wrapper.DeleteFile(remote_path); });
}

bool qv_master_v2_cmd_copy_file(QvMaster* master, const char* from, const char* to)
{
    if (!from || !to)
        return false;
    return Start(master, [&](FileClienrDllWrapper& wrapper) { return wrapper.CopyFile(from, to); });
}

bool qv_master_v2_cmd_move_file(QvMaster* master, const char* from, const char* to)
{
    if (!from || !to)
        return false;
    return Start(master, [&](FileClienrDllWrapper& wrapper) { return wrapper.MoveFile(from, to); });
}

// True means only that the proposal has started. The limit changes once the controller's answer is
// committed, and one below kMinIoSize is refused at the start.
bool qv_master_v2_cmd_set_io_size_limit(QvMaster* master, uint32_t limit)
{
    return Start(master, [limit](FileClienrDllWrapper& wrapper) { return wrapper.SetIoSizeLimit(limit); });
}

bool qvmaster_v2_cmd_call_plugin(QvMaster* master, uint32_t plugin_id, const char* request_path,
                                 const char* answer_path, QvPluginStageCallback stage_callback, void* plugin_user)
{
    if (!request_path || !answer_path)
        return false;
    // Goes to CallPlugin instead of through Start. The host names no stage, so choosing between
    // first query and follow-up is left to the wrapper; plugin_user travels along with the stage
    // callback.
    return Call(master, false, [&](FileClienrDllWrapper& wrapper) {
        return wrapper.CallPlugin(plugin_id, request_path, answer_path, stage_callback, plugin_user);
    });
}

}
