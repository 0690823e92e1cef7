#pragma once

#include "Compression.h"
#include "DgramProtocol.h"
#include "SPTransactions.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <log4cplus/logger.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Reads the controller's answer frame (layout in FileProtocolOutput.h) from
// the data of the answer datagrams, wherever their boundaries fall: checks
// that it answers the bound transaction, hands it the options and the data
// (inflated when compressed), checks the CRC-32, commits or rolls back, and
// reports the result: 0 and "OK", or a code and a text.
//
// The parse is a state machine over the frame's elements: each state waits
// for a known number of bytes, and the element's completion moves it on.
class FileProtocolInput : public qv::dgram_layer::UpStream
{
public:
    using ResultHandler = boost::function<void(int, const std::string&)>;

    enum class State { Idle, WaitPrefix, WaitOptions, WaitChunkLength, WaitDataChunk, WaitSuffix };

    // Results of broken answers.
    static constexpr int kIncorrectCrc = -17;
    static constexpr int kTruncatedCompressedData = -18;
    static constexpr int kNoStatus = -19;

    explicit FileProtocolInput(const ResultHandler& result_handler);
    FileProtocolInput(const FileProtocolInput&) = delete;
    FileProtocolInput& operator=(const FileProtocolInput&) = delete;

    // Raises std::runtime_error without a bound transaction. A START datagram
    // begins a new frame whatever came before; bytes after the frame's end are
    // ignored.
    bool AcceptData(const boost::asio::const_buffer& data, bool start, bool end) override;
    ~FileProtocolInput() override;
    // Starts waiting for a new frame; commits and rolls back nothing.
    virtual void Reset();

    void SetTransaction(const boost::shared_ptr<qv::Transaction>& transaction);

    State state() const { return state_; }

private:
    struct Prefix
    {
        uint8_t type = 0;
        uint8_t compression = 0;
        uint32_t options_length = 0;
    };

    void Expect(std::size_t n);
    void Enter(State target);
    void Leave();
    void ElementComplete();

    void PrefixComplete();
    void OptionsComplete();
    void ChunkLengthComplete();
    void DataChunkComplete();
    void SuffixComplete();

    void FrameStart();
    void DeliverChunk(const uint8_t* bytes, std::size_t size);
    void InflateChunk(const uint8_t* bytes, std::size_t size);
    void EndFrame(bool commit, int code, const std::string& text);
    uint32_t Status() const;
    std::string Message() const;

    ResultHandler result_handler_;
    boost::shared_ptr<qv::Transaction> transaction_;
    State state_ = State::Idle;
    std::vector<uint8_t> collect_;
    std::size_t expected_ = 6;
    std::vector<uint8_t> options_;
    uint32_t crc_ = 0;
    bool copy_prefix_ = false;
    Prefix prefix_;
    bool data_section_ = false;
    std::unique_ptr<qv::compression::Inflater> inflater_;
    std::array<uint8_t, 65535> inflated_{};
    log4cplus::Logger logger_;
};
