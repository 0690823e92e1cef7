/*
 * Turns the host's commands into transactions and runs them, one at a time, through the stream and
 * datagram layers. Starting a command builds its transaction, binds it to output_ and input_ and
 * opens a datagram session; the host then moves the exchange along by fetching frames with
 * GetFrameToSend and handing received ones to ProcessInputFrame. Outcomes come back through
 * SetError, which the layers call, or through ReportException, and end in on_success_ or
 * on_error_. Those callbacks can run in the middle of a frame's delivery, so delivering_ and
 * session_start_deferred_ keep the old command and the next one apart.
 */
#include "Master.h"

#include "FileTransactions.h"
#include "PluginQuery.h"

#include <log4cplus/loggingmacros.h>

#include <stdexcept>
#include <utility>

namespace qv {

Master::Master(std::size_t io_size_limit, const on_success_type& on_success, const on_error_type& on_error)
    : logger_(LibraryLogger()), output_(true),
      input_([this](int code, const std::string& text) { SetError(kSubsystemInput, code, text); }),
      datagram_(output_, input_, io_size_limit,
                [this](int code, const std::string& text) { SetError(kSubsystemDatagram, code, text); }),
      on_success_(on_success), on_error_(on_error)
{
    LOG4CPLUS_INFO(logger_, "\n\n\n-- v2 -------- FEATURE TEST VERSION -- DON'T USE IN PRODUCTION ----------------");
    LOG4CPLUS_INFO(logger_, "QV Master object was created - " << std::hex << reinterpret_cast<std::uintptr_t>(this));
}

Master::~Master()
{
    FlushLibraryLog();
}

bool Master::Ping()
{
    return StartTransaction<tran::Ping>();
}

bool Master::GetDirList(const std::string& remote_path)
{
    return StartTransaction<tran::DirList>(
        remote_path, tran::DirList::CommitCallback([this](std::vector<XDirEntry>& entries) { SetDirList(entries); }));
}

bool Master::DeleteFile(const std::string& remote_path)
{
    return StartTransaction<tran::DeleteFile>(remote_path);
}

bool Master::CopyFile(const std::string& from, const std::string& to)
{
    return StartTransaction<tran::CopyFiles>(from, to);
}

bool Master::MoveFile(const std::string& from, const std::string& to)
{
    return StartTransaction<tran::MoveFiles>(from, to);
}

bool Master::RetrieveFile(const std::string& remote_path, const std::string& local_path)
{
    // The arguments change places here: DownloadFile takes the local path first.
    return StartTransaction<tran::DownloadFile>(local_path, remote_path);
}

bool Master::SendFile(const std::string& local_path, const std::string& remote_path)
{
    return StartTransaction<tran::SendFile>(local_path, remote_path);
}

bool Master::MakeDir(const std::string& remote_path)
{
    return StartTransaction<tran::MakeDir>(remote_path);
}

bool Master::SetIoSizeLimit(uint32_t limit)
{
    return StartTransaction<tran::ReconcileIoSizeLimit>(
        limit, tran::ReconcileIoSizeLimit::SizeAction([this, limit] { datagram_.SetIoSize(limit); }));
}

bool Master::PluginQuery(uint32_t plugin_id, uint32_t stage, const std::string& request_path,
                         const std::string& answer_path, const boost::function<void(uint32_t)>& stage_callback)
{
    return StartTransaction<tran::PluginQuery>(static_cast<int>(plugin_id), stage, request_path, answer_path,
                                               stage_callback);
}

template <class T, class... Args>
bool Master::StartTransaction(Args&&... args)
{
    boost::shared_ptr<Transaction> transaction;
    // Building comes before any binding, so a constructor that throws, as DownloadFile does for an
    // empty local path, leaves the running command bound. The host learns of it from the false
    // result; on_error_ is not called here.
    try {
        transaction = MakeTransaction<T>(std::forward<Args>(args)...);
    } catch (const std::exception& e) {
        LOG4CPLUS_WARN(logger_, "Command not started: " << e.what());
        FlushLibraryLog();
        return false;
    }
    try {
        Bind(transaction);
    } catch (const std::exception& e) {
        // The layers may hold part of the new command and none of the old
        // one: neither can go on.
        LOG4CPLUS_ERROR(logger_, "Command not started: " << e.what());
        Stop();
        return false;
    }
    return true;
}

void Master::Bind(const boost::shared_ptr<Transaction>& transaction)
{
    current_ = transaction;
    output_.SetTransaction(current_);
    input_.SetTransaction(current_);
    // The datagram layer settles the delivered datagram only after the
    // callbacks it caused have returned; a session opened before then would
    // be overwritten by it.
    if (delivery_active_)
        session_start_deferred_ = true;
    else
        datagram_.StartSession();
    busy_ = true;
}

void Master::Stop()
{
    output_.Reset();
    // Let go of the transaction here, not at the next command: a stopped
    // download would otherwise keep its temporary file until then.
    input_.SetTransaction(nullptr);
    datagram_.Stop();
    // A command bound and then stopped inside the same delivery must not get its session opened
    // once the frame is settled.
    session_start_deferred_ = false;
    last_error_code_ = 0;
    last_error_text_ = "OK";
    current_.reset();
    busy_ = false;
    FlushLibraryLog();
}

boost::asio::const_buffer Master::GetFrameToSend()
{
    try {
        return datagram_.GetNextFrame();
    } catch (const std::exception& e) {
        ReportException(e);
        return {};
    }
}

bool Master::ProcessInputFrame(const uint8_t* data, std::size_t length)
{
    // This reference keeps the transaction alive for the whole delivery, even when a callback
    // binds another command and so replaces current_.
    delivering_ = current_;
    delivery_active_ = true;
    bool accepted = false;
    try {
        accepted = datagram_.AcceptFrame(boost::asio::const_buffer(data, length));
    } catch (const std::exception& e) {
        ReportException(e);
    }
    delivery_active_ = false;
    delivering_.reset();
    if (std::exchange(session_start_deferred_, false))
        datagram_.StartSession();
    return accepted;
}

void Master::SetError(int subsystem, int code, const std::string& text)
{
    // Cleared before the callbacks run: a command started from one sets busy_ again, and clearing
    // it afterwards would make that command look idle.
    busy_ = false;
    if (subsystem == kSubsystemInput && code == 0) {
        const int command_code = ReportedCommandCode();
        if (command_code == kNoCommand)
            throw std::logic_error("Success reported without a command");
        last_error_code_ = 0;
        last_error_text_ = text;
        FlushLibraryLog();
        // Comes last because the callback may start or stop a command, and Stop rewrites the error
        // state set above.
        on_success_(command_code);
        return;
    }
    Fail(subsystem, code, text);
}

void Master::ReportException(const std::exception& e)
{
    busy_ = false;
    Fail(kSubsystemMaster, kExceptionCode, std::string("Caught exception: ") + e.what() + "\n");
}

void Master::Fail(int subsystem, int code, const std::string& text)
{
    last_error_code_ = code;
    last_error_text_ = text;
    LOG4CPLUS_ERROR(logger_, "Subsystem: " << subsystem << ", code " << code << ": " << text << "\n");
    FlushLibraryLog();
    // The host's code carries the subsystem in the thousands: subsystem 2 with code 7 would arrive
    // as 2007, while last_error_code_ keeps the bare 7. The two parts stay separable while codes
    // lie between 0 and 999.
    on_error_(ReportedCommandCode(), subsystem * 1000 + code, text);
}

int Master::ReportedCommandCode() const
{
    // During a delivery the report names the command the frame was delivered for, even if a
    // callback has already bound the next one.
    const boost::shared_ptr<Transaction>& transaction = delivery_active_ ? delivering_ : current_;
    return transaction ? transaction->GetCommandCode() : kNoCommand;
}

void Master::SetDirList(std::vector<XDirEntry>& entries)
{
    // Swapping avoids copying the list and hands the previous listing back in the caller's vector.
    dir_entries_.swap(entries);
}

} // namespace qv
