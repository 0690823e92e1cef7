#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>

namespace qv {

// Command codes: the type byte of a query frame. The answer carries the code
// with kAnswerFlag set.
enum FP_cmd_code_t : uint8_t {
    FP_CMD_PING = 0x01,
    FP_CMD_DIR_LIST = 0x03,
    FP_CMD_DELETE_FILE = 0x04,
    FP_CMD_COPY_FILES = 0x05,
    FP_CMD_MOVE_FILES = 0x06,
    FP_CMD_DOWNLOAD_FILE = 0x07,
    FP_CMD_SEND_FILE = 0x08,
    FP_CMD_MAKE_DIR = 0x09,
    // Carries data both ways on the wire; no transaction of this library sends it.
    FP_CMD_UNASSIGNED_10 = 0x0A,
    FP_CMD_RECONCILE_IO_SIZE_LIMIT = 0x0C,
    FP_CMD_PLUGIN_QUERY = 0x0D,
};
inline constexpr uint8_t kAnswerFlag = 0x80;

// Which frames carry a data section (chunks ended by a zero length) between
// their options and their suffix: queries of these codes always, even with no
// data; answers of these codes when their status is 0.
bool QueryHasDataSection(uint8_t command_code);
bool AnswerHasDataSection(uint8_t command_code);

// Option encodings, little-endian. An options string is its length (u16), its
// bytes and a zero byte the length does not count; a text longer than 65,535
// bytes is refused (std::length_error), since a cut length would name another
// remote path.
inline constexpr std::size_t kMaxOptionStringSize = 65535;
void WriteOptionU32(std::streambuf& out, uint32_t value);
void WriteOptionU64(std::streambuf& out, uint64_t value);
void WriteOptionString(std::streambuf& out, const std::string& text);

// One command: writes the options of its query and offers its data, takes the
// options and data of the answer, and ends committed or rolled back.
class Transaction
{
public:
    enum StateValue : int { kRolledBack = 0, kCommitted = 1, kOpen = 2 };

    virtual ~Transaction() = default;
    virtual uint8_t GetCommandCode() const = 0;
    virtual uint8_t GetAnswerCode() const = 0;
    // The answer's options, whole (the status first).
    virtual void AcceptOptions(const boost::asio::const_buffer& options) = 0;
    // One delivery of answer data: a chunk, or one inflate step's output.
    virtual void AcceptData(const boost::asio::const_buffer& data) = 0;
    virtual std::istream& GetOptionsStream() = 0;
    virtual std::istream& GetDataStream() = 0;
    virtual void DoCommit() = 0;
    virtual void DoRollback() = 0;

    int state() const { return state_; }
    // Each acts only on an open transaction, marking it before the call, so
    // that at most one of DoCommit and DoRollback ever runs.
    void Commit();
    void Rollback();

protected:
    Transaction() = default;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    int state_ = kOpen;
};

// A transaction of code N with its options buffer, which its constructor
// fills once. Without data of its own its data stream is empty, and the
// answer operations do nothing until a command needs them.
template <FP_cmd_code_t N>
class BasicTransaction : public Transaction
{
public:
    uint8_t GetCommandCode() const override { return N; }
    uint8_t GetAnswerCode() const override { return N | kAnswerFlag; }
    std::istream& GetOptionsStream() override { return options_stream_; }
    std::istream& GetDataStream() override { return no_data_; }
    void AcceptOptions(const boost::asio::const_buffer&) override {}
    void AcceptData(const boost::asio::const_buffer&) override {}
    void DoCommit() override {}
    void DoRollback() override {}

protected:
    BasicTransaction() : options_stream_(&options_) {}
    std::streambuf& options() { return options_; }

private:
    // Seekable, so that the stream output can measure the options.
    std::stringbuf options_{std::ios::in | std::ios::out};
    std::istream options_stream_;
    std::istringstream no_data_;
};

namespace detail {

// Rolls back a transaction that is let go of while still open: a command
// replaced by another, stopped, or dropped with the library object.
template <class T>
class AutoRollback final : public T
{
public:
    template <class... Args>
    explicit AutoRollback(Args&&... args) : T(std::forward<Args>(args)...)
    {
    }

    ~AutoRollback() override
    {
        try {
            this->Rollback();
        } catch (...) {
            // A destructor must not throw; the rollbacks clean up without raising.
        }
    }
};

} // namespace detail

// Every transaction is made through here, so none escapes its rollback guard.
template <class T, class... Args>
boost::shared_ptr<Transaction> MakeTransaction(Args&&... args)
{
    return boost::make_shared<detail::AutoRollback<T>>(std::forward<Args>(args)...);
}

namespace tran {

class Ping : public BasicTransaction<FP_CMD_PING>
{
};

class DeleteFile : public BasicTransaction<FP_CMD_DELETE_FILE>
{
public:
    explicit DeleteFile(const std::string& remote_path);
};

// Proposes a datagram size limit; a committed answer applies it through the
// size action (the answer carries no value of its own).
class ReconcileIoSizeLimit : public BasicTransaction<FP_CMD_RECONCILE_IO_SIZE_LIMIT>
{
public:
    using SizeAction = boost::function<void()>;

    // Refuses a limit below the datagram layer's smallest I/O size.
    ReconcileIoSizeLimit(uint32_t limit, SizeAction action);
    void AcceptOptions(const boost::asio::const_buffer& options) override;
    void AcceptData(const boost::asio::const_buffer& data) override;
    void DoCommit() override;

private:
    SizeAction action_;
};

// Commands of the protocol that this library does not carry out: making one
// raises a runtime error, so its command never starts.
template <FP_cmd_code_t N>
class NotImplemented : public BasicTransaction<N>
{
protected:
    NotImplemented() { throw std::runtime_error("Transaction with ID=" + std::to_string(N) + " not implemented yet."); }
};

class CopyFiles : public NotImplemented<FP_CMD_COPY_FILES>
{
public:
    CopyFiles(const std::string& from, const std::string& to);
};

class MoveFiles : public NotImplemented<FP_CMD_MOVE_FILES>
{
public:
    MoveFiles(const std::string& from, const std::string& to);
};

class MakeDir : public NotImplemented<FP_CMD_MAKE_DIR>
{
public:
    explicit MakeDir(const std::string& remote_path);
};

} // namespace tran

} // namespace qv
