/*
 * Carries out one stage of a plug-in query. The constructor opens the files and writes the query's
 * options, AcceptOptions picks the answer stage out of the reply, AcceptData appends the answer's
 * bytes to the answer file, and DoCommit hands the stage to the callback. The answer file is open
 * only while something is done to it, so several objects, one per stage, can build up the same
 * file in turn. A rollback at whichever stage deletes it.
 */
#include "PluginQuery.h"

#include "FileErrorText.h"
#include "LittleEndian.h"
#include "LogConfiguration.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace qv::tran {

namespace {

// Answer options: status (u32), message length (u16), the message, its zero
// byte; then plug-in id and answer stage (u32 each).
constexpr std::size_t kShortestOptions = 7;
// Status (4) plus message length (2). The shortest options add just the zero byte of an empty
// message, hence 7.
constexpr std::size_t kMessageOffset = 6;
constexpr std::size_t kStageFieldsSize = 8;

std::runtime_error InvalidOptions()
{
    return std::runtime_error("Invalid options format.");
}

} // namespace

PluginQuery::PluginQuery(int plugin_id, uint32_t stage, const std::string& request_path,
                         const std::string& answer_path, const StageCallback& stage_callback)
    : logger_(LibraryLogger()), plugin_id_(plugin_id), stage_(stage), request_path_(request_path),
      answer_path_(answer_path), stage_callback_(stage_callback)
{
    LOG4CPLUS_INFO(logger_, "PluginQuery::PluginQuery(id=" << plugin_id_ << ", stage=" << stage_
                                                           << ", answer=" << answer_path_ << ")");
    // A follow-up opens neither file: its data stream yields no bytes, and the answer file keeps
    // what earlier stages wrote.
    if (stage_ == kFirstStage) {
        // Cleared so that a number left by an earlier call is not taken for the cause of this
        // failure.
        errno = 0;
        request_file_.open(request_path_, std::ios::in | std::ios::binary);
        if (!request_file_.is_open())
            throw std::runtime_error("Can't open file " + request_path_ + ": " + FileErrorText(request_file_));
        errno = 0;
        // Opened second, so a missing request file leaves an existing answer file untouched. A
        // throw from this constructor leaves no finished object, so no rollback runs.
        answer_file_.open(answer_path_, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!answer_file_.is_open())
            throw std::runtime_error("Can't open file " + answer_path_ + ": " + FileErrorText(answer_file_));
        // Opening was needed only to create or empty the file; AcceptData reopens it to append.
        answer_file_.close();
    }
    WriteOptionU32(options(), static_cast<uint32_t>(plugin_id_));
    WriteOptionU32(options(), stage_);
}

void PluginQuery::AcceptOptions(const boost::asio::const_buffer& options)
{
    const auto* p = static_cast<const uint8_t*>(options.data());
    const std::size_t size = options.size();
    LOG4CPLUS_DEBUG(logger_, "PluginQuery::AcceptOptions(" << size << " bytes)");
    if (size < kShortestOptions)
        throw InvalidOptions();

    const uint32_t status = wire::Get<uint32_t>(p);
    const std::size_t message_length = wire::Get<uint16_t>(p + 4);
    // The message as far as the options hold it, for the log.
    const std::size_t shown = std::min(message_length, size - kMessageOffset);
    const std::string message(p + kMessageOffset, p + kMessageOffset + shown);
    // With the message "OK" this is 7 + 2 = 9, so the stage fields need options of at least 17
    // bytes.
    const std::size_t after_message = kShortestOptions + message_length;

    // The first test keeps the unsigned subtraction from wrapping around when the message length
    // exceeds the options.
    if (after_message <= size && size - after_message >= kStageFieldsSize) {
        const uint32_t answer_plugin_id = wire::Get<uint32_t>(p + after_message);
        answer_stage_ = wire::Get<uint32_t>(p + after_message + 4);
        LOG4CPLUS_DEBUG(logger_, "options: { status: " << status << ", msg: \"" << message << "\", plugin_id: "
                                                       << answer_plugin_id << ", stage: " << answer_stage_ << " }");
        return;
    }
    if (status != 0) {
        // The answer has failed anyway: roll back now, and the stream input
        // reports the status at the end of the frame.
        Rollback();
        // The transaction is no longer open, so a later Commit does nothing and the stage callback
        // is not called.
        return;
    }
    LOG4CPLUS_DEBUG(logger_, "options: { status: " << status << ", msg: \"" << message
                                                   << "\", plugin_id: UNKNOWN, stage: UNKNOWN }");
    throw InvalidOptions();
}

void PluginQuery::AcceptData(const boost::asio::const_buffer& data)
{
    errno = 0;
    answer_file_.open(answer_path_, std::ios::out | std::ios::binary | std::ios::app);
    if (!answer_file_.is_open())
        throw std::runtime_error("Can't open file " + answer_path_ + ": " + FileErrorText(answer_file_));
    answer_file_.write(static_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // Pushes buffered bytes out now, so that a full disk shows in the test below.
    answer_file_.flush();
    if (!answer_file_) {
        // Taken before close and clear, which can change errno and the stream's state.
        const std::string reason = FileErrorText(answer_file_);
        answer_file_.close();
        answer_file_.clear();
        throw std::runtime_error("Error while append data to " + answer_path_ + ": " + reason);
    }
    answer_file_.close();
}

void PluginQuery::DoCommit()
{
    LOG4CPLUS_TRACE_METHOD(logger_, "PluginQuery::DoCommit()");
    // Closed before the callback, which may then read the answer file or start the next stage on
    // it.
    CloseFiles();
    stage_callback_(answer_stage_);
}

void PluginQuery::DoRollback()
{
    LOG4CPLUS_TRACE_METHOD(logger_, "PluginQuery::DoRollback()");
    // Closed first, since Windows does not delete a file that is still open.
    CloseFiles();
    if (!answer_path_.empty())
        std::remove(answer_path_.c_str());
}

void PluginQuery::CloseFiles()
{
    // Closing a file stream that is not open would set its failbit.
    if (request_file_.is_open())
        request_file_.close();
    if (answer_file_.is_open())
        answer_file_.close();
}

} // namespace qv::tran
