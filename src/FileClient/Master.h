#pragma once

#include "DgramProtocol.h"
#include "DirList.h"
#include "FileProtocolInput.h"
#include "FileProtocolOutput.h"
#include "LogConfiguration.h"
#include "SPTransactions.h"

#include <boost/asio/buffer.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <log4cplus/logger.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace qv {

// Called with the command code when a command ends well.
using on_success_type = boost::function<void(int)>;
// Called with the command code (-1 without a current command), the error
// number and its text when a command fails.
using on_error_type = boost::function<void(int, int, const std::string&)>;

// Runs one command at a time against one controller: owns the stream output,
// the stream input and the datagram layer, starts commands, hands out the
// datagram to send and takes in each one received. It does no input or output
// of its own. Every report runs on the caller's thread, inside the call that
// caused it: the answer's last datagram, or the datagram request that failed.
//
// Error numbers: subsystem x 1000 + code, the bare code being what the last
// error keeps.
//   -1          0, -1   "Caught exception: " + the exception's text + "\n"
//   1981        2, -19  "Answer is broken (no status in its options)"
//   1982        2, -18  "Answer is broken (compressed data ends too early)"
//   1983        2, -17  "Answer is broken (incorrect CRC)"
//   2000+status 2, st.  the answer's message (status not 0)
//   3101..3107  3, 101..107  the datagram layer's texts; 3105 for a datagram
//               asked for while no command is exchanging any
class Master
{
public:
    enum Subsystem : int { kSubsystemMaster = 0, kSubsystemInput = 2, kSubsystemDatagram = 3 };
    static constexpr int kExceptionCode = -1;
    static constexpr int kNoCommand = -1;

    // io_size_limit: the largest datagram in bytes, header included (no
    // datagram exceeds 65,535 bytes whatever the limit); raises
    // std::invalid_argument below the datagram layer's smallest size. Both
    // callbacks must be set.
    Master(std::size_t io_size_limit, const on_success_type& on_success, const on_error_type& on_error);
    virtual ~Master();
    Master(const Master&) = delete;
    Master& operator=(const Master&) = delete;

    // Command starters: true when the command started. A command that cannot
    // start (a file that cannot be opened, a command not implemented) returns
    // false and changes nothing; a started one replaces the running command,
    // which is rolled back and reports nothing.
    bool Ping();
    bool GetDirList(const std::string& remote_path);
    bool DeleteFile(const std::string& remote_path);
    bool CopyFile(const std::string& from, const std::string& to);
    bool MoveFile(const std::string& from, const std::string& to);
    bool RetrieveFile(const std::string& remote_path, const std::string& local_path);
    bool SendFile(const std::string& local_path, const std::string& remote_path);
    bool MakeDir(const std::string& remote_path);
    bool SetIoSizeLimit(uint32_t limit);
    bool PluginQuery(uint32_t plugin_id, uint32_t stage, const std::string& request_path,
                     const std::string& answer_path, const boost::function<void(uint32_t)>& stage_callback);

    // Abandons the current command without a report: its datagrams are
    // refused from now on and an open transaction is rolled back at once.
    void Stop();

    // The datagram to send now, valid until the next call; empty when there
    // is none, after the failure has been reported.
    virtual boost::asio::const_buffer GetFrameToSend();
    // One datagram from the controller; true when it was accepted.
    bool ProcessInputFrame(const uint8_t* data, std::size_t length);

    // The end-of-command report of a subsystem: code 0 of the stream input is
    // success, anything else a failure.
    void SetError(int subsystem, int code, const std::string& text);
    // Takes the entries of a listing that ended well.
    void SetDirList(std::vector<XDirEntry>& entries);

    bool busy() const { return busy_; }
    int last_error_code() const { return last_error_code_; }
    const std::string& last_error_text() const { return last_error_text_; }
    const std::vector<XDirEntry>& dir_entries() const { return dir_entries_; }
    std::size_t io_size_limit() const { return datagram_.io_size_limit(); }
    std::size_t io_size() const { return datagram_.io_size(); }
    const dgram_layer::DgramProtocolStatistics& statistics() const { return datagram_.statistics(); }
    bool compression() const { return output_.compression(); }
    // For the commands started from now on; returns the previous setting.
    bool SetCompression(bool on) { return output_.SetCompression(on); }

private:
    template <class T, class... Args>
    bool StartTransaction(Args&&... args);
    void Bind(const boost::shared_ptr<Transaction>& transaction);
    void ReportException(const std::exception& e);
    void Fail(int subsystem, int code, const std::string& text);
    int ReportedCommandCode() const;

    LogConfiguration log_configuration_;
    log4cplus::Logger logger_;
    stream_protocol::Output output_;
    FileProtocolInput input_;
    dgram_layer::DgramProtocol datagram_;
    on_success_type on_success_;
    on_error_type on_error_;
    bool busy_ = false;
    int last_error_code_ = 0;
    std::string last_error_text_ = "OK";
    boost::shared_ptr<Transaction> current_;
    std::vector<XDirEntry> dir_entries_;
    // While a received datagram is being delivered: the command it answers.
    // Its report names that command even when a callback has started the
    // next one meanwhile, and it lives until the delivery has returned.
    boost::shared_ptr<Transaction> delivering_;
    bool delivery_active_ = false;
    // A command started by a callback during a delivery opens its datagram
    // session once the datagram layer has finished with the delivered one.
    bool session_start_deferred_ = false;
};

} // namespace qv
