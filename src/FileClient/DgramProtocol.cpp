/*
 * Carries a query to a peer and its answer back, one datagram at a time. StartSession opens the
 * exchange; GetNextFrame then cuts the query from down_ into datagrams and, once the last is made,
 * asks for the answer, which AcceptFrame hands to up_ until its end flag. pending_ holds the
 * datagram awaiting a reply: GetNextFrame returns the same bytes again until AcceptFrame takes a
 * valid reply and clears it. Both sides stay in step through session_id_ and sequence_, and
 * protocol errors go to the error handler, not out as exceptions.
 */
#include "DgramProtocol.h"

#include "LittleEndian.h"
#include "LogConfiguration.h"
#include "LogText.h"
#include "QvCrc.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cassert>
#include <sstream>
#include <stdexcept>

namespace qv::dgram_layer {

namespace {

// A version-0 peer acknowledges a query datagram with these two bytes, and is
// asked for its next answer datagram with them.
constexpr uint8_t kAckV0[2] = {0, 0};

void CheckIoSize(std::size_t n)
{
    if (n < kMinIoSize)
        throw std::invalid_argument("I/O size " + std::to_string(n) + " is below the smallest size "
                                    + std::to_string(kMinIoSize));
}

// The header fields of a datagram of at least kHeaderSize bytes.
void ReadHeader(const uint8_t* p, DgramProtocolFrame& frame)
{
    // Layout by offset: session 0, sequence 2, data size 6, CRC 8, flags 10, version 11.
    // FinishHeader writes the same offsets, so the two must change together.
    frame.session_id = wire::Get<uint16_t>(p);
    frame.sequence = wire::Get<uint32_t>(p + 2);
    frame.data_size = wire::Get<uint16_t>(p + 6);
    frame.crc16 = wire::Get<uint16_t>(p + 8);
    const uint8_t flags = p[10];
    // One bit tells the direction: a frame without the query flag is an answer.
    frame.query = (flags & kFlagQuery) != 0;
    frame.answer = !frame.query;
    frame.start = (flags & kFlagStart) != 0;
    frame.end = (flags & kFlagEnd) != 0;
    frame.next = (flags & kFlagNext) != 0;
    // The version sits in bits 3 to 6 of the byte: 0x08 gives (8 >> 3) & 0x0F = 1. The other bits
    // are ignored.
    frame.version = static_cast<uint8_t>((p[11] >> 3) & 0x0F);
}

std::string FlagsText(const DgramProtocolFrame& frame)
{
    std::string text = "V." + std::to_string(frame.version) + " ";
    text += frame.query ? "QUERY " : "ANSWER ";
    if (frame.start)
        text += "START ";
    if (frame.next)
        text += "NEXT ";
    if (frame.end)
        text += "END ";
    return text;
}

} // namespace

DgramProtocolFrame DgramProtocolFrame::Decode(const boost::asio::const_buffer& bytes)
{
    DgramProtocolFrame frame;
    frame.bytes = bytes;
    const auto* p = static_cast<const uint8_t*>(bytes.data());
    const std::size_t length = bytes.size();
    // A shorter datagram returns with only bytes and header_present set, as reading its fields
    // would run past its end.
    frame.header_present = length >= kHeaderSize;
    if (!frame.header_present)
        return frame;
    ReadHeader(p, frame);
    frame.data = boost::asio::const_buffer(p + kHeaderSize, length - kHeaderSize);
    // The size field must match the bytes that really arrived; a datagram cut short or with extra
    // bytes fails here and its CRC is not computed.
    frame.size_ok = frame.data_size == length - kHeaderSize;
    if (frame.size_ok) {
        static constexpr uint8_t kZeroCrcField[2] = {0, 0};
        // The sender computes the CRC while its own field is zero. Feeding bytes 0 to 7, two zero
        // bytes and then everything from byte 10 gives the same sum without changing the received
        // buffer.
        uint16_t crc = Crc16Arc(p, 8);
        crc = Crc16Arc(kZeroCrcField, 2, crc);
        frame.computed_crc = Crc16Arc(p + 10, length - 10, crc);
    }
    return frame;
}

namespace {

// Datagrams shorter than a header (an ACK v0) carry no bytes worth counting.
void CountBytes(uint32_t n, uint32_t& bytes, uint64_t& total, uint32_t& payload)
{
    // The guard also keeps the unsigned subtraction below from wrapping.
    if (n < kHeaderSize)
        return;
    bytes += n;
    total += n;
    payload += n - static_cast<uint32_t>(kHeaderSize);
}

} // namespace

void DgramProtocolStatistics::AddInputBytes(uint32_t n)
{
    CountBytes(n, input_bytes, input_bytes_total, input_payload);
}

void DgramProtocolStatistics::AddOutputBytes(uint32_t n)
{
    CountBytes(n, output_bytes, output_bytes_total, output_payload);
}

void DgramProtocolStatistics::Reset()
{
    // The two running totals are left alone, so they add up over sessions while the other counters
    // start again.
    input_frames = output_frames = 0;
    input_bytes = output_bytes = 0;
    input_payload = output_payload = 0;
}

DgramProtocol::DgramProtocol(DownStream& down, UpStream& up, std::size_t io_size_limit, ErrorHandler error_handler)
    : io_size_limit_(io_size_limit), io_size_(io_size_limit), down_(down), up_(up),
      error_handler_(std::move(error_handler)), logger_(LibraryLogger())
{
    CheckIoSize(io_size_limit);
    LOG4CPLUS_INFO(logger_, "DgramProtocol present.");
}

void DgramProtocol::StartSession()
{
    // A new id makes late datagrams of the previous session fail InSequence.
    ++session_id_;
    sequence_ = 0;
    peer_version_ = kVersionCurrent;
    pending_ = boost::asio::const_buffer();
    statistics_.Reset();
    state_ = State::Sending;
}

void DgramProtocol::Stop()
{
    // The id moves on here too, so replies still under way are refused after a stop. The
    // statistics stay readable until the next StartSession.
    ++session_id_;
    sequence_ = 0;
    peer_version_ = kVersionCurrent;
    pending_ = boost::asio::const_buffer();
    state_ = State::Idle;
}

void DgramProtocol::SetIoSize(std::size_t n)
{
    CheckIoSize(n);
    // The constructor has checked the limit itself, so the smaller of the two is still no less
    // than kMinIoSize.
    io_size_ = std::min(n, io_size_limit_);
}

boost::asio::const_buffer DgramProtocol::GetNextFrame()
{
    // An empty pending_ means that nothing awaits a reply and a new datagram may be made.
    // Otherwise the old one goes out again unchanged, and down_ is not read.
    if (pending_.size() == 0) {
        switch (state_) {
        case State::Idle:
            ReportError(kNoOperation);
            return {};
        case State::Sending:
            pending_ = GenerateDataDgram();
            break;
        case State::Receiving:
            pending_ = GenerateNextDgram();
            break;
        }
    }
    LogOutputFrame(pending_);
    statistics_.AddOutputFrames(1);
    // The buffer points into frame_ or kAckV0 and is not a copy, so its bytes hold only until the
    // next datagram is generated.
    return pending_;
}

boost::asio::const_buffer DgramProtocol::GenerateDataDgram()
{
    // The cap keeps the data within what a datagram may carry, however large the I/O size is.
    const std::size_t room = io_size_ > kMaxDatagramSize ? kMaxDataSize : io_size_ - kHeaderSize;
    // FinishHeader relies on these zeros: the CRC field must be zero while the sum is taken.
    std::fill_n(frame_.begin(), kHeaderSize, uint8_t{0});
    bool first = false;
    bool last = false;
    // The data goes straight behind the header space, so the header and CRC can be completed in
    // place.
    const std::size_t n = down_.Read(frame_.data() + kHeaderSize, room, first, last);
    assert(n <= room);
    const uint8_t flags = kFlagQuery | (first ? kFlagStart : 0) | (last ? kFlagEnd : 0);
    // The first datagram of a query announces the current version even to an
    // old peer, which may have been replaced since the last command.
    const boost::asio::const_buffer datagram = FinishHeader(flags, first ? kVersionCurrent : peer_version_, n);
    // Advanced only after the header is written: a datagram carries the offset of its first byte,
    // and its reply must carry the offset after its last. With 100 bytes sent at 0, the reply must
    // say 100.
    sequence_ += static_cast<uint32_t>(n);
    // Bytes are counted once, when the datagram is made, while GetNextFrame counts a frame for
    // each repeat as well.
    statistics_.AddOutputBytes(static_cast<uint32_t>(datagram.size()));
    // The state changes before the last query datagram is acknowledged. Its reply is therefore
    // handled as the first answer datagram, and the datagram is still repeated from pending_ until
    // then.
    if (last)
        state_ = State::Receiving;
    return datagram;
}

boost::asio::const_buffer DgramProtocol::GenerateNextDgram()
{
    if (peer_version_ == kVersionOld) {
        LOG4CPLUS_DEBUG(logger_, "Generated ACK v0");
        return boost::asio::const_buffer(kAckV0, sizeof kAckV0);
    }
    std::fill_n(frame_.begin(), kHeaderSize, uint8_t{0});
    // Carries no data; its sequence number tells the peer which offset of the answer is expected
    // next.
    return FinishHeader(kFlagQuery | kFlagNext, kVersionCurrent, 0);
}

boost::asio::const_buffer DgramProtocol::FinishHeader(uint8_t flags, uint8_t version, std::size_t data_size)
{
    uint8_t* p = frame_.data();
    wire::Put<uint16_t>(p, session_id_);
    wire::Put<uint32_t>(p + 2, sequence_);
    wire::Put<uint16_t>(p + 6, static_cast<uint16_t>(data_size));
    p[10] = flags;
    p[11] = static_cast<uint8_t>(version << 3);
    const std::size_t length = kHeaderSize + data_size;
    // Must come last, as the sum covers the finished header and the data.
    wire::Put<uint16_t>(p + 8, Crc16Arc(p, length));
    return boost::asio::const_buffer(p, length);
}

// True means that the frame was accepted and the pending datagram is settled; false means that an
// error was reported and pending_ is kept, so the next GetNextFrame repeats it.
bool DgramProtocol::AcceptFrame(const boost::asio::const_buffer& bytes)
{
    LOG4CPLUS_TRACE_METHOD(logger_, "DgramProtocol::AcceptFrame()");
    const auto* p = static_cast<const uint8_t*>(bytes.data());
    // Tested before decoding, because these two bytes are shorter than a header and would count as
    // a damaged frame.
    if (bytes.size() == sizeof kAckV0 && p[0] == 0 && p[1] == 0)
        return HandleAckV0();

    const DgramProtocolFrame frame = DgramProtocolFrame::Decode(bytes);
    // Logged before sequence_ moves, since the log compares the frame with the values expected
    // now.
    LogInputFrame(frame);
    if (!frame.Intact()) {
        ReportError(kFrameDamaged);
        return false;
    }
    if (frame.version == kVersionOld || frame.version == kVersionCurrent) {
        // Later query datagrams and the way of asking for the next answer follow this version.
        peer_version_ = frame.version;
    } else {
        ReportError(kUnsupportedVersion);
        return false;
    }
    if (!InSequence(frame)) {
        ReportError(kFrameNotInSequence);
        return false;
    }
    statistics_.AddInputBytes(static_cast<uint32_t>(bytes.size()));
    statistics_.AddInputFrames(1);

    switch (state_) {
    case State::Sending:
        // It acknowledges the pending query datagram; its data means nothing.
        pending_ = boost::asio::const_buffer();
        return true;
    case State::Receiving:
        pending_ = boost::asio::const_buffer();
        up_.AcceptData(frame.data, frame.start, frame.end);
        if (frame.end)
            state_ = State::Idle;
        // Moved on only after up_ has taken the data. An answer datagram at 100 with 50 bytes sets
        // 150, so a second copy of it no longer fits and is refused.
        sequence_ = frame.sequence + frame.data_size;
        return true;
    case State::Idle:
        break;
    }
    // A frame can be in sequence and still come too late: a closing datagram without data leaves
    // sequence_ as it was, so its duplicate gets this far.
    ReportError(kFrameNotInSequence);
    return false;
}

bool DgramProtocol::HandleAckV0()
{
    LOG4CPLUS_DEBUG(logger_, "Recieved ACK v.0");
    // The two bytes name no session or sequence, so the state is the only check. They are refused
    // once the last query datagram has been generated, because the state is Receiving by then.
    if (state_ != State::Sending) {
        ReportError(kV0Unsupported);
        return false;
    }
    peer_version_ = kVersionOld;
    pending_ = boost::asio::const_buffer();
    return true;
}

bool DgramProtocol::InSequence(const DgramProtocolFrame& frame) const
{
    return frame.session_id == session_id_ && frame.sequence == sequence_;
}

void DgramProtocol::ReportError(int code)
{
    error_handler_(code, ErrorText(code));
}

std::string DgramProtocol::ErrorText(int code)
{
    switch (code) {
    case 0:
        return "success";
    case kFrameDamaged:
        return "frame are gamaged (invalig CRC or length)";
    case kFrameTooBig:
        return "frame too big";
    case kFrameTooSmall:
        return "frame too small";
    case kFrameNotInSequence:
        return "frame not in sequence";
    case kNoOperation:
        return "no currently rx/tx operations";
    case kUnsupportedVersion:
        return "invalid or unsupported protocol version";
    case kV0Unsupported:
        return "V0 peer unsupported feature";
    default:
        return "unknown error";
    }
}

// The frame lines are made for every datagram: they are built only when
// their level is on, and straight into a string.
void DgramProtocol::LogOutputFrame(const boost::asio::const_buffer& bytes) const
{
    if (!logger_.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL))
        return;
    // Of the datagrams sent, only the version-0 acknowledgement is shorter than a header, and it
    // has no fields to read.
    if (bytes.size() < kHeaderSize) {
        LOG4CPLUS_DEBUG(logger_, "Output QV Frame (PC --> VX730), " << bytes.size() << "bytes:\n\tACK V.0");
        return;
    }
    DgramProtocolFrame frame;
    ReadHeader(static_cast<const uint8_t*>(bytes.data()), frame);
    LogText text;
    // The end offset is added in 64 bits so that it does not wrap: 4294967290 with 10 bytes shows
    // 4294967300.
    text << "Output QV Frame (PC --> VX730), " << bytes.size() << " bytes:\n\tSessionID: " << frame.session_id
         << "\n\tSequenceNumber: " << frame.sequence << "..." << (uint64_t{frame.sequence} + frame.data_size)
         << "\n\tCRC16: 0x" << Hex{frame.crc16} << "\n\tData Size: " << frame.data_size
         << "\n\tFlags: " << FlagsText(frame);
    LOG4CPLUS_DEBUG_STR(logger_, text.str());
}

void DgramProtocol::LogInputFrame(const DgramProtocolFrame& frame) const
{
    if (frame.Intact() && InSequence(frame)) {
        if (!logger_.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL))
            return;
        LogText text;
        text << "Input QV Frame (VX730 --> PC):\n    SessionID: " << frame.session_id
             << " OK\n    SequenceNumber: " << frame.sequence << "-" << (uint64_t{frame.sequence} + frame.data_size)
             << " OK\n    CRC16: 0x" << Hex{frame.crc16} << " OK\n    Data size: " << frame.data_size
             << " OK\n    Flags: " << FlagsText(frame);
        LOG4CPLUS_DEBUG_STR(logger_, text.str());
        return;
    }
    if (!logger_.isEnabledFor(log4cplus::WARN_LOG_LEVEL))
        return;
    // The bytes that arrived, not the size field, which may be wrong in a damaged frame.
    const std::size_t data_bytes = frame.data.size();
    // A mismatch shows both values, received then expected: 5 against 6 reads "5/6 ERR".
    const std::string session = frame.session_id == session_id_
        ? std::string(" OK")
        : "/" + std::to_string(session_id_) + " ERR";
    const std::string sequence = frame.sequence == sequence_
        ? std::string(" OK")
        : "/required " + std::to_string(sequence_) + " ERR";
    std::ostringstream crc;
    crc << std::hex << frame.crc16;
    if (frame.crc16 == frame.computed_crc)
        crc << " OK";
    else
        crc << "/0x" << frame.computed_crc << " ERR";
    LOG4CPLUS_WARN(logger_, "Incorrect QV Frame (" << frame.bytes.size() << ") bytes.\n    SessionID: "
                                << frame.session_id << session << "\n    SequenceNumber: " << frame.sequence
                                << "..." << (uint64_t{frame.sequence} + data_bytes) << sequence
                                << "\n    CRC16: 0x" << crc.str() << "\n    Data size: " << data_bytes
                                << (frame.header_present && frame.size_ok ? " OK" : " ERR")
                                << "\n    Flags: " << FlagsText(frame));
}

} // namespace qv::dgram_layer
