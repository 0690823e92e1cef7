/*
 * Supplies what the commands share: which codes carry data, how options are encoded, and the
 * single step from open to committed or rolled back. The small commands are built on it: their
 * constructors write the options once, and the end of the answer leads through Commit to DoCommit.
 */
#include "SPTransactions.h"

#include "DgramProtocol.h"
#include "LittleEndian.h"

#include <iostream>
#include <stdexcept>

namespace qv {

namespace {

template <typename T>
void WriteOption(std::streambuf& out, T value)
{
    uint8_t bytes[sizeof(T)];
    wire::Put<T>(bytes, value);
    out.sputn(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

} // namespace

// Expects the code without kAnswerFlag, as does AnswerHasDataSection: 0x0D matches, 0x8D does not.
bool QueryHasDataSection(uint8_t command_code)
{
    return command_code == FP_CMD_SEND_FILE || command_code == FP_CMD_UNASSIGNED_10
        || command_code == FP_CMD_PLUGIN_QUERY;
}

bool AnswerHasDataSection(uint8_t command_code)
{
    return command_code == FP_CMD_DIR_LIST || command_code == FP_CMD_DOWNLOAD_FILE
        || command_code == FP_CMD_UNASSIGNED_10 || command_code == FP_CMD_PLUGIN_QUERY;
}

void WriteOptionU32(std::streambuf& out, uint32_t value)
{
    WriteOption(out, value);
}

void WriteOptionU64(std::streambuf& out, uint64_t value)
{
    WriteOption(out, value);
}

// "ab" becomes 02 00 61 62 00. The length is tested before the first write, so a refused text
// leaves no partial option behind.
void WriteOptionString(std::streambuf& out, const std::string& text)
{
    if (text.size() > kMaxOptionStringSize)
        throw std::length_error("Options string of " + std::to_string(text.size()) + " bytes is longer than "
                                + std::to_string(kMaxOptionStringSize));
    WriteOption(out, static_cast<uint16_t>(text.size()));
    out.sputn(text.data(), static_cast<std::streamsize>(text.size()));
    out.sputc('\0');
}

void Transaction::Commit()
{
    if (state_ != kOpen)
        return;
    // If DoCommit throws, the transaction stays committed and no rollback follows.
    state_ = kCommitted;
    DoCommit();
}

void Transaction::Rollback()
{
    if (state_ != kOpen)
        return;
    state_ = kRolledBack;
    DoRollback();
}

namespace tran {

DeleteFile::DeleteFile(const std::string& remote_path)
{
    WriteOptionString(options(), remote_path);
}

ReconcileIoSizeLimit::ReconcileIoSizeLimit(uint32_t limit, SizeAction action) : action_(std::move(action))
{
    if (limit < dgram_layer::kMinIoSize)
        throw std::runtime_error("I/O size limit " + std::to_string(limit) + " is below the smallest size "
                                 + std::to_string(dgram_layer::kMinIoSize));
    std::cout << "ReconcileIoSizeLimit::ReconcileIoSizeLimit(" << limit << ")" << std::endl;
    WriteOptionU32(options(), limit);
}

void ReconcileIoSizeLimit::AcceptOptions(const boost::asio::const_buffer&)
{
    std::cout << "ReconcileIoSizeLimit::AcceptOptions()" << std::endl;
}

void ReconcileIoSizeLimit::AcceptData(const boost::asio::const_buffer&)
{
    std::cout << "ReconcileIoSizeLimit::AcceptData()" << std::endl;
}

// Runs only on commit, so a refused proposal changes no size. The limit is not kept here; the
// action has to bring it along.
void ReconcileIoSizeLimit::DoCommit()
{
    action_();
}

// The NotImplemented base throws first, so this body is never reached; the same holds for the two
// constructors below.
CopyFiles::CopyFiles(const std::string&, const std::string&) {}

MoveFiles::MoveFiles(const std::string&, const std::string&) {}

MakeDir::MakeDir(const std::string&) {}

} // namespace tran

} // namespace qv
