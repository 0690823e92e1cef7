/*
 * Parses an answer that arrives in pieces of any size and feeds it to the bound transaction.
 * AcceptData gathers bytes until the current element is whole, then the completion method for the
 * state handles it and chooses the next state and byte count. The usual path is prefix, options,
 * pairs of chunk length and chunk data, and suffix. A running CRC is updated with each element in
 * wire order up to the suffix. Data reaches the transaction before that CRC can be checked, so the
 * commit or rollback in EndFrame decides whether it counts.
 */
#include "FileProtocolInput.h"

#include "FileProtocolOutput.h"
#include "LittleEndian.h"
#include "LogConfiguration.h"
#include "QvCrc.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <stdexcept>

using qv::stream_protocol::kMaxChunkSize;
using qv::stream_protocol::kPrefixSize;
using qv::stream_protocol::kSuffixSize;

namespace {

// This answer has neither options nor data: its suffix follows the prefix directly.
constexpr uint8_t kPingAnswer = qv::FP_CMD_PING | qv::kAnswerFlag;
constexpr std::size_t kChunkLengthSize = 2;
// The answer status: a u32, then the message as an options string.
constexpr std::size_t kStatusSize = 4;
// The two bytes between the status and the text are not read here.
constexpr std::size_t kMessageOffset = 6;
constexpr int kZlibWindowBits = 15;

} // namespace

FileProtocolInput::FileProtocolInput(const ResultHandler& result_handler)
    : result_handler_(result_handler), logger_(qv::LibraryLogger())
{
    // Reserves room ahead to spare reallocations while elements are collected.
    collect_.reserve(kPrefixSize + kMaxChunkSize + kSuffixSize);
    Enter(State::Idle);
    LOG4CPLUS_INFO(logger_, "FileProtocolInput present.");
}

FileProtocolInput::~FileProtocolInput() = default;

void FileProtocolInput::SetTransaction(const boost::shared_ptr<qv::Transaction>& transaction)
{
    // Drops a half-read frame of the previous command and leaves the parser waiting for a prefix.
    Reset();
    transaction_ = transaction;
}

void FileProtocolInput::Reset()
{
    // Leave would run FrameStart here, on prefix fields that have not been received yet.
    if (state_ == State::WaitPrefix) {
        // Starting over inside the prefix leaves the state without its exit.
        crc_ = qv::kCrc32Start;
        Expect(kPrefixSize);
        copy_prefix_ = true;
        return;
    }
    Leave();
    Enter(State::WaitPrefix);
}

bool FileProtocolInput::AcceptData(const boost::asio::const_buffer& data, bool start, bool)
{
    LOG4CPLUS_TRACE_METHOD(logger_, "FileProtocolInput::AcceptData()");
    if (!transaction_)
        throw std::runtime_error("Called FileProtocolInput::AcceptData() without transaction");
    if (start)
        Reset();
    const auto* p = static_cast<const uint8_t*>(data.data());
    std::size_t remaining = data.size();
    // Takes what the element still lacks or what the datagram still has, whichever is less. With a
    // 6-byte prefix split 4 and 2, the first call leaves expected_ at 2 and the second completes
    // it. Each waiting state asks for at least one byte, so every pass makes progress.
    while (remaining > 0 && state_ != State::Idle) {
        const std::size_t n = std::min(expected_, remaining);
        collect_.insert(collect_.end(), p, p + n);
        expected_ -= n;
        p += n;
        remaining -= n;
        if (expected_ == 0) {
            // The fields must be decoded before ElementComplete, because leaving the prefix state
            // already uses the compression byte to set up the inflater.
            if (copy_prefix_) {
                prefix_.type = collect_[0];
                prefix_.compression = collect_[1];
                prefix_.options_length = qv::wire::Get<uint32_t>(collect_.data() + 2);
            }
            ElementComplete();
        }
    }
    return true;
}

void FileProtocolInput::Expect(std::size_t n)
{
    // Throws away the bytes collected so far. An element that must stay behind the previous one is
    // requested by adding to expected_ instead, which is 0 once an element is complete.
    collect_.clear();
    expected_ = n;
}

void FileProtocolInput::Enter(State target)
{
    state_ = target;
    switch (target) {
    case State::Idle:
        break;
    case State::WaitPrefix:
        crc_ = qv::kCrc32Start;
        Expect(kPrefixSize);
        copy_prefix_ = true;
        break;
    case State::WaitOptions:
        // Collected behind the prefix; the length counts modulo 65,536.
        expected_ += prefix_.options_length & 0xFFFF;
        break;
    case State::WaitSuffix:
        Expect(kSuffixSize);
        break;
    // The byte count for these two states is set by the caller before it enters them.
    case State::WaitChunkLength:
    case State::WaitDataChunk:
        break;
    }
}

void FileProtocolInput::Leave()
{
    // Only the idle and prefix states have work on exit. Enter alone does not run it, so
    // completion methods call Leave first.
    switch (state_) {
    case State::Idle:
        crc_ = qv::kCrc32Start;
        break;
    case State::WaitPrefix:
        copy_prefix_ = false;
        FrameStart();
        LOG4CPLUS_DEBUG(logger_, "prefix: { type: 0x" << std::hex << unsigned{prefix_.type} << std::dec
                                                      << ", compression: " << (prefix_.compression ? "zlib" : "none")
                                                      << ", Options Length: " << prefix_.options_length << " }");
        break;
    case State::WaitOptions:
    case State::WaitChunkLength:
    case State::WaitDataChunk:
    case State::WaitSuffix:
        break;
    }
}

void FileProtocolInput::ElementComplete()
{
    switch (state_) {
    case State::Idle:
        return;
    case State::WaitPrefix:
        return PrefixComplete();
    case State::WaitOptions:
        return OptionsComplete();
    case State::WaitChunkLength:
        return ChunkLengthComplete();
    case State::WaitDataChunk:
        return DataChunkComplete();
    case State::WaitSuffix:
        return SuffixComplete();
    }
}

void FileProtocolInput::PrefixComplete()
{
    Leave();
    if (prefix_.type != transaction_->GetAnswerCode()) {
        // Not this command's answer: the transaction stays open and nothing is
        // reported; the datagram layer ends the exchange at the frame's END.
        LOG4CPLUS_ERROR(logger_, "Unknown File Protocol Answer Code");
        return Enter(State::Idle);
    }
    // Done before choosing the next state, since the sender's CRC begins with the prefix for a
    // ping as well.
    crc_ = qv::Crc32Update(crc_, collect_.data(), kPrefixSize);
    if (prefix_.type == kPingAnswer)
        return Enter(State::WaitSuffix);
    // Uses the same low 16 bits as the collecting step: a length of 0x10002 counts as 2 and is
    // refused. Past this check the options hold a full status, and the parser never waits for zero
    // bytes.
    if ((prefix_.options_length & 0xFFFF) < kStatusSize)
        return EndFrame(false, kNoStatus, "Answer is broken (no status in its options)");
    Enter(State::WaitOptions);
}

void FileProtocolInput::OptionsComplete()
{
    Leave();
    const uint8_t* options = collect_.data() + kPrefixSize;
    const std::size_t size = collect_.size() - kPrefixSize;
    crc_ = qv::Crc32Update(crc_, options, size);
    // Copied because collect_ is cleared for the next element, while the status and message are
    // needed again at the suffix.
    options_.assign(options, options + size);
    transaction_->AcceptOptions(boost::asio::const_buffer(options, size));
    LOG4CPLUS_DEBUG(logger_, "Answer status: { cmd: 0x" << std::hex << unsigned{prefix_.type} << std::dec
                                                        << ", status: " << Status() << ", message: \"" << Message()
                                                        << "\" }");
    // An answer with a failure status has no data section, even for a command that normally
    // returns data, so its suffix comes next.
    if (Status() == 0 && qv::AnswerHasDataSection(transaction_->GetCommandCode())) {
        data_section_ = true;
        Expect(kChunkLengthSize);
        return Enter(State::WaitChunkLength);
    }
    Enter(State::WaitSuffix);
}

void FileProtocolInput::ChunkLengthComplete()
{
    Leave();
    crc_ = qv::Crc32Update(crc_, collect_.data(), kChunkLengthSize);
    const uint16_t length = qv::wire::Get<uint16_t>(collect_.data());
    // A zero length ends the data section. It is part of the CRC like any other length.
    if (length == 0)
        return Enter(State::WaitSuffix);
    // Collected behind its length.
    expected_ += length;
    Enter(State::WaitDataChunk);
}

void FileProtocolInput::DataChunkComplete()
{
    Leave();
    const uint8_t* bytes = collect_.data() + kChunkLengthSize;
    const std::size_t size = collect_.size() - kChunkLengthSize;
    // The CRC covers the bytes as they were sent, so it is taken before any inflating.
    crc_ = qv::Crc32Update(crc_, bytes, size);
    DeliverChunk(bytes, size);
    Expect(kChunkLengthSize);
    Enter(State::WaitChunkLength);
}

void FileProtocolInput::SuffixComplete()
{
    Leave();
    const uint64_t data_length = qv::wire::Get<uint64_t>(collect_.data());
    const uint32_t received = qv::wire::Get<uint32_t>(collect_.data() + 8);
    // The running value gets its final XOR here; the suffix itself is not part of the CRC.
    const uint32_t computed = crc_ ^ qv::kCrc32Start;
    LOG4CPLUS_DEBUG(logger_, "suffix: { Data length: " << data_length << ", CRC32: 0x" << std::hex << computed
                                                       << "/0x" << received << std::dec
                                                       << (computed == received ? " OK }" : " ERR }"));
    // The CRC comes first, because after a mismatch the status and message cannot be relied on
    // either. The data length is only logged.
    if (computed != received)
        EndFrame(false, kIncorrectCrc, "Answer is broken (incorrect CRC)");
    else if (prefix_.type == kPingAnswer)
        EndFrame(true, 0, "OK");
    else if (data_section_ && inflater_ && inflater_->total_in() != 0 && !inflater_->stream_end())
        // Committing would keep truncated data. (No compressed byte at all is
        // no data, as with an uncompressed answer without chunks.)
        EndFrame(false, kTruncatedCompressedData, "Answer is broken (compressed data ends too early)");
    else if (Status() != 0)
        EndFrame(false, static_cast<int32_t>(Status()), Message());
    else
        EndFrame(true, 0, "OK");
    LOG4CPLUS_DEBUG(logger_, "******************* ANSWER FRAME END *********************\n");
}

void FileProtocolInput::FrameStart()
{
    // Clears what the previous frame left. A ping never fills the options, and an old status must
    // not show through.
    data_section_ = false;
    options_.clear();
    // A fresh inflater for each frame, as zlib's stream state must not carry over. Its presence is
    // what DeliverChunk goes by.
    if (prefix_.compression == 1)
        inflater_ = std::make_unique<qv::compression::Inflater>(kZlibWindowBits);
    else
        inflater_.reset();
    LOG4CPLUS_DEBUG(logger_, "****************** ANSWER FRAME START ********************");
}

void FileProtocolInput::DeliverChunk(const uint8_t* bytes, std::size_t size)
{
    if (inflater_)
        InflateChunk(bytes, size);
    else
        transaction_->AcceptData(boost::asio::const_buffer(bytes, size));
}

// Each inflate step's output goes to the transaction as it comes, at most
// 65,535 bytes at a time. The steps go on while the chunk has bytes left or
// the output came back full (zlib may hold more), and stop at the end of the
// stream or at a step that moves nothing; bytes after the stream's end are
// not delivered.
void FileProtocolInput::InflateChunk(const uint8_t* bytes, std::size_t size)
{
    const uint8_t* in = bytes;
    const uint8_t* const in_end = bytes + size;
    uint8_t* const out_begin = inflated_.data();
    uint8_t* const out_end = out_begin + inflated_.size();
    while (!inflater_->stream_end()) {
        const uint8_t* const in_before = in;
        uint8_t* out = out_begin;
        inflater_->Filter(in, in_end, out, out_end);
        // Filter advances both pointers, so the distance from the start is the output of this
        // step; it may be 0.
        transaction_->AcceptData(boost::asio::const_buffer(out_begin, static_cast<std::size_t>(out - out_begin)));
        const bool moved = in != in_before || out != out_begin;
        // If a chunk inflates to 70,000 bytes and the first step fills all 65,535, the loop goes
        // on even with no input left, and the next step brings the other 4,465.
        if (!moved || (in == in_end && out != out_end))
            break;
    }
}

void FileProtocolInput::EndFrame(bool commit, int code, const std::string& text)
{
    // The transaction is settled before the result is reported, so the handler finds its effects
    // in place.
    if (commit)
        transaction_->Commit();
    else
        transaction_->Rollback();
    // Idle before the report, so that a handler may bind the next command.
    Enter(State::Idle);
    result_handler_(code, text);
}

uint32_t FileProtocolInput::Status() const
{
    // Fewer than four bytes, as with a ping, read as status 0.
    return options_.size() < kStatusSize ? 0 : qv::wire::Get<uint32_t>(options_.data());
}

std::string FileProtocolInput::Message() const
{
    // Options of up to six bytes hold no text. Otherwise the message runs to its first zero byte,
    // or to the end of the options if there is none.
    if (options_.size() <= kMessageOffset)
        return {};
    const auto first = options_.begin() + kMessageOffset;
    return std::string(first, std::find(first, options_.end(), uint8_t{0}));
}
