#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/function.hpp>
#include <log4cplus/logger.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::dgram_layer {

// Datagram wire format (all fields little-endian):
//   0-1 session id, 2-5 sequence number (stream position of the data),
//   6-7 data size, 8-9 CRC-16/ARC over the datagram with this field as 0,
//   10 flags, 11 version in bits 3-6, 12... data.
inline constexpr std::size_t kHeaderSize = 12;
// The data size field and the host's link carry at most 65,535 bytes a datagram.
inline constexpr std::size_t kMaxDatagramSize = 65535;
inline constexpr std::size_t kMaxDataSize = kMaxDatagramSize - kHeaderSize;
// A query datagram must carry at least one data byte, or a stream never ends.
inline constexpr std::size_t kMinIoSize = kHeaderSize + 1;

inline constexpr uint8_t kFlagQuery = 0x01;
inline constexpr uint8_t kFlagStart = 0x02;
inline constexpr uint8_t kFlagEnd = 0x04;
inline constexpr uint8_t kFlagNext = 0x08;

inline constexpr uint8_t kVersionCurrent = 2;
inline constexpr uint8_t kVersionOld = 0;

// The layer's error codes; ErrorText gives their texts.
enum ErrorCode : int {
    kFrameDamaged = 101,
    kFrameTooBig = 102,
    kFrameTooSmall = 103,
    kFrameNotInSequence = 104,
    kNoOperation = 105,
    kUnsupportedVersion = 106,
    kV0Unsupported = 107,
};

// The query stream of a command, cut into datagrams on demand.
class DownStream
{
public:
    // Writes at most capacity next bytes of the stream into buffer; first is
    // set when they begin the stream, last when the stream ends after them.
    virtual std::size_t Read(uint8_t* buffer, std::size_t capacity, bool& first, bool& last) = 0;
    virtual ~DownStream() = default;
};

// Receives the data of every accepted answer datagram, in order.
class UpStream
{
public:
    virtual bool AcceptData(const boost::asio::const_buffer& data, bool start, bool end) = 0;
    virtual ~UpStream() = default;
};

// One received datagram, decoded in place from the host's bytes.
struct DgramProtocolFrame
{
    static DgramProtocolFrame Decode(const boost::asio::const_buffer& bytes);

    // Long enough, size field in agreement and CRC correct.
    bool Intact() const { return header_present && size_ok && crc16 == computed_crc; }

    boost::asio::const_buffer bytes;
    boost::asio::const_buffer data;
    bool header_present = false;
    bool size_ok = false;
    uint8_t version = 0;
    uint16_t session_id = 0;
    uint32_t sequence = 0;
    uint16_t data_size = 0;
    uint16_t crc16 = 0;
    uint16_t computed_crc = 0xFFFF;
    bool query = false;
    bool answer = false;
    bool start = false;
    bool end = false;
    bool next = false;
};

class DgramProtocolStatistics
{
public:
    virtual ~DgramProtocolStatistics() = default;

    void AddInputFrames(uint32_t n) { input_frames += n; }
    void AddOutputFrames(uint32_t n) { output_frames += n; }
    void AddInputBytes(uint32_t n);
    void AddOutputBytes(uint32_t n);
    // Starts the per-command counters again; the totals run on.
    void Reset();

    uint32_t input_frames = 0;
    uint32_t output_frames = 0;
    uint32_t input_bytes = 0;
    uint32_t output_bytes = 0;
    uint32_t input_payload = 0;
    uint32_t output_payload = 0;
    uint64_t input_bytes_total = 0;
    uint64_t output_bytes_total = 0;
};

// The datagram layer: cuts the query stream into datagrams of the current
// I/O size, checks and orders the controller's datagrams and passes their data
// up. Stop-and-wait: the datagram handed out is handed out again until a valid
// answer to it arrives. Errors go to the handler as (code, ErrorText(code)).
class DgramProtocol
{
public:
    enum class State { Idle = 0, Sending = 1, Receiving = 2 };
    using ErrorHandler = boost::function<void(int, const std::string&)>;

    // Raises std::invalid_argument for an I/O size below kMinIoSize.
    DgramProtocol(DownStream& down, UpStream& up, std::size_t io_size_limit, ErrorHandler error_handler);
    DgramProtocol(const DgramProtocol&) = delete;
    DgramProtocol& operator=(const DgramProtocol&) = delete;

    void StartSession();
    void Stop();
    // The current size becomes the smaller of n and the limit; raises
    // std::invalid_argument for n below kMinIoSize.
    void SetIoSize(std::size_t n);

    // The datagram to send now; empty after an error. The bytes stay valid
    // until the next call.
    boost::asio::const_buffer GetNextFrame();
    bool AcceptFrame(const boost::asio::const_buffer& frame);

    static std::string ErrorText(int code);

    State state() const { return state_; }
    std::size_t io_size_limit() const { return io_size_limit_; }
    std::size_t io_size() const { return io_size_; }
    uint32_t sequence() const { return sequence_; }
    uint16_t session_id() const { return session_id_; }
    uint8_t peer_version() const { return peer_version_; }
    const DgramProtocolStatistics& statistics() const { return statistics_; }

    void LogOutputFrame(const boost::asio::const_buffer& frame) const;
    void LogInputFrame(const DgramProtocolFrame& frame) const;

private:
    boost::asio::const_buffer GenerateDataDgram();
    boost::asio::const_buffer GenerateNextDgram();
    boost::asio::const_buffer FinishHeader(uint8_t flags, uint8_t version, std::size_t data_size);
    bool HandleAckV0();
    void ReportError(int code);
    bool InSequence(const DgramProtocolFrame& frame) const;

    State state_ = State::Idle;
    std::size_t io_size_limit_;
    std::size_t io_size_;
    uint32_t sequence_ = 0;
    uint16_t session_id_ = 0;
    uint8_t peer_version_ = kVersionCurrent;
    DownStream& down_;
    UpStream& up_;
    std::array<uint8_t, kMaxDatagramSize> frame_{};
    boost::asio::const_buffer pending_;
    DgramProtocolStatistics statistics_;
    ErrorHandler error_handler_;
    log4cplus::Logger logger_;
};

} // namespace qv::dgram_layer
