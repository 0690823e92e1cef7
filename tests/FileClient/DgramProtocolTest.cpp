/*
 * Drives the datagram layer by hand between a fake query source and a fake answer sink, with no
 * network or timer. A test makes a layer, starts a session, takes datagrams from GetNextFrame and
 * feeds replies to AcceptFrame, which must fit the current session and sequence. The layer moves
 * from Sending to Receiving when the last query datagram is built, and to Idle when an answer with
 * the END flag arrives. Errors are gathered as code and text pairs, and log output is compared as
 * text.
 */
#include "DgramProtocol.h"

#include "QvTestSupport.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

using qv::dgram_layer::DgramProtocol;
using qv::dgram_layer::DownStream;
using qv::dgram_layer::UpStream;
using qvtest::Bytes;
using qvtest::Datagram;
using State = DgramProtocol::State;

namespace {

// An answer is marked by the absence of bit 0x01, which query datagrams carry; START and END are
// added to either kind.
constexpr uint8_t kAnswer = 0x00;
constexpr uint8_t kStart = 0x02;
constexpr uint8_t kEnd = 0x04;

// Serves a fixed query stream the way the stream output does.
class FakeDownStream : public DownStream
{
public:
    std::size_t Read(uint8_t* buffer, std::size_t capacity, bool& first, bool& last) override
    {
        ++reads;
        // With an empty stream both first and last come out true on the same call, which gives a
        // single datagram with START and END.
        first = position == 0;
        const std::size_t n = std::min(capacity, stream.size() - position);
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(position), n, buffer);
        position += n;
        last = position == stream.size();
        return n;
    }

    Bytes stream;
    std::size_t position = 0;
    int reads = 0;
};

class FakeUpStream : public UpStream
{
public:
    struct Delivery
    {
        Bytes data;
        bool start;
        bool end;
    };

    bool AcceptData(const boost::asio::const_buffer& data, bool start, bool end) override
    {
        const auto* p = static_cast<const uint8_t*>(data.data());
        // The bytes are copied because a const_buffer does not own its memory, and the frame
        // passed to Accept is often a temporary.
        deliveries.push_back({Bytes(p, p + data.size()), start, end});
        return true;
    }

    std::vector<Delivery> deliveries;
};

Bytes ToBytes(const boost::asio::const_buffer& buffer)
{
    const auto* p = static_cast<const uint8_t*>(buffer.data());
    return Bytes(p, p + buffer.size());
}

class DgramProtocolTest : public ::testing::Test
{
public:
    DgramProtocol& Make(std::size_t io_size, Bytes query)
    {
        // The fakes are refilled in place and a new layer replaces the old one, so references from
        // an earlier Make call end here. Deliveries and errors are kept; a test that loops over
        // cases clears them itself if it needs to.
        down_.stream = std::move(query);
        down_.position = 0;
        down_.reads = 0;
        layer_ = std::make_unique<DgramProtocol>(down_, up_, io_size, [this](int code, const std::string& text) {
            errors_.emplace_back(code, text);
        });
        return *layer_;
    }

    // The datagram is copied out, so that it can still be compared after the layer has built
    // another one.
    Bytes Next() { return ToBytes(layer_->GetNextFrame()); }
    bool Accept(const Bytes& bytes) { return layer_->AcceptFrame(boost::asio::const_buffer(bytes.data(), bytes.size())); }

    // A datagram of the controller in the current session.
    Bytes Answer(uint32_t sequence, uint8_t flags, Bytes data = {}, uint8_t version = 2) const
    {
        // The session id is read at the time of the call, so an answer built before Stop or
        // StartSession belongs to the old session.
        return Datagram{layer_->session_id(), sequence, flags, version, std::move(data)}.Encode();
    }

    // Acknowledges every query datagram until the last one has been built.
    std::vector<Bytes> SendWholeQuery()
    {
        std::vector<Bytes> sent;
        while (layer_->state() == State::Sending) {
            sent.push_back(Next());
            // Building the last datagram already turns the state to Receiving, so that one gets no
            // acknowledgement here; its reply is the first answer data.
            if (layer_->state() == State::Sending) {
                EXPECT_TRUE(Accept(Answer(layer_->sequence(), kAnswer)));
            }
        }
        return sent;
    }

    FakeDownStream down_;
    FakeUpStream up_;
    std::vector<std::pair<int, std::string>> errors_;
    // Declared last and so destroyed first, while the fakes and the error list that the layer
    // refers to still exist.
    std::unique_ptr<DgramProtocol> layer_;
};

TEST_F(DgramProtocolTest, QueryDatagramHasExactWireBytes)
{
    auto& layer = Make(1000, qvtest::ToBytes("ABC"));
    layer.StartSession();

    // Fields are stored low byte first: session 1, sequence 0, data size 3, CRC 0xB545, flags 0x07
    // for QUERY, START and END, then 0x10 for version 2.
    EXPECT_EQ(Next(), (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x45, 0xB5, 0x07, 0x10, 'A', 'B', 'C'}));
    EXPECT_EQ(layer.state(), State::Receiving) << "the last query datagram turns the layer to receiving at once";
    // The sequence counts data bytes, so three bytes sent from 0 make 3 the number expected next.
    EXPECT_EQ(layer.sequence(), 3u);
}

TEST_F(DgramProtocolTest, PendingDatagramIsRepeatedUntilAnswered)
{
    // A size of 20 leaves 8 data bytes after the 12-byte header, so the 20-byte stream needs
    // datagrams of 8, 8 and 4 bytes.
    auto& layer = Make(20, qvtest::IncompressibleBytes(20));
    layer.StartSession();

    const Bytes first = Next();
    EXPECT_EQ(Next(), first);
    EXPECT_EQ(down_.reads, 1) << "a repeat must not pull new stream bytes";
    EXPECT_EQ(layer.statistics().output_frames, 2u);
    EXPECT_EQ(layer.statistics().output_bytes, 20u) << "a repeat is not new output";

    // An acknowledgement carries the sequence after the pending data, here 0 + 8; accepting it
    // releases the pending datagram.
    ASSERT_TRUE(Accept(Answer(8, kAnswer)));
    const Bytes second = Next();
    EXPECT_NE(second, first);
    // Flags 0x01 alone mark a middle piece, with neither START nor END.
    EXPECT_EQ((Datagram{1, 8, 0x01, 2, Bytes(down_.stream.begin() + 8, down_.stream.begin() + 16)}.Encode()), second);
}

TEST_F(DgramProtocolTest, QueryIsCutIntoDatagramsNeverLongerThanTheCurrentSize)
{
    struct Case
    {
        std::size_t io_size;
        std::size_t stream_size;
        std::size_t largest;
    };
    // The data room is the size less 12, with the whole datagram held to 65535 bytes. So 65523
    // stream bytes just fill one datagram, and 65524 spill one byte into a second.
    const Case cases[] = {
        {13, 5, 13},          // one data byte a datagram
        {43, 100, 43},        // 31 data bytes a datagram
        {99993, 200000, 65535}, // capped at the 16-bit data size
        {65535, 65523, 65535},
        {65536, 65524, 65535},
        {1000, 0, 12},        // an empty stream still sends one datagram
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("io size " + std::to_string(c.io_size) + ", stream " + std::to_string(c.stream_size));
        auto& layer = Make(c.io_size, qvtest::IncompressibleBytes(c.stream_size));
        layer.StartSession();
        const std::vector<Bytes> sent = SendWholeQuery();

        Bytes joined;
        std::size_t largest = 0;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            const Bytes& d = sent[i];
            // The header bytes are read by index below, so a shorter datagram has to end the test
            // here.
            ASSERT_GE(d.size(), 12u);
            largest = std::max(largest, d.size());
            EXPECT_EQ(d[10] & kStart, i == 0 ? kStart : 0);
            EXPECT_EQ(d[10] & kEnd, i + 1 == sent.size() ? kEnd : 0);
            EXPECT_EQ(d[10] & 0x01, 0x01);
            // The top byte is widened to unsigned first, because shifting a promoted int by 24
            // could reach its sign bit.
            const uint32_t sequence = d[2] | d[3] << 8 | d[4] << 16 | static_cast<uint32_t>(d[5]) << 24;
            // Each sequence number is the stream offset of the datagram's first data byte: with 31
            // data bytes a piece they run 0, 31, 62, 93.
            EXPECT_EQ(sequence, joined.size());
            joined.insert(joined.end(), d.begin() + 12, d.end());
        }
        EXPECT_EQ(largest, c.largest);
        EXPECT_EQ(joined, down_.stream);
        EXPECT_EQ(layer.state(), State::Receiving);
        EXPECT_TRUE(errors_.empty());
    }
}

TEST_F(DgramProtocolTest, IoSizeStaysWithinLimitAndAboveTheSmallest)
{
    auto& layer = Make(99993, {});
    EXPECT_EQ(layer.io_size_limit(), 99993u);
    // The size given at construction is the lasting limit: a larger request is cut to 99993
    // without an error.
    layer.SetIoSize(100000);
    EXPECT_EQ(layer.io_size(), 99993u);
    layer.SetIoSize(512);
    EXPECT_EQ(layer.io_size(), 512u);
    layer.SetIoSize(13);
    EXPECT_EQ(layer.io_size(), 13u);
    // 12 bytes would hold a header and no data, so the query could not advance; the refused call
    // leaves the old size in force.
    EXPECT_THROW(layer.SetIoSize(12), std::invalid_argument);
    EXPECT_EQ(layer.io_size(), 13u);

    FakeDownStream down;
    FakeUpStream up;
    EXPECT_THROW(DgramProtocol(down, up, 12, {}), std::invalid_argument);
    EXPECT_NO_THROW(DgramProtocol(down, up, 13, {}));
}

TEST_F(DgramProtocolTest, AnswerDataGoesUpAndNextDatagramCarriesTheFollowingSequence)
{
    auto& layer = Make(600, qvtest::IncompressibleBytes(500));
    layer.StartSession();
    SendWholeQuery();
    // The 500 query bytes fit one datagram of 512, so the answer's numbering continues at 500.
    ASSERT_EQ(layer.sequence(), 500u);

    const Bytes data = qvtest::IncompressibleBytes(100, 7);
    ASSERT_TRUE(Accept(Answer(500, kStart, data)));
    ASSERT_EQ(up_.deliveries.size(), 1u);
    EXPECT_EQ(up_.deliveries[0].data, data);
    EXPECT_TRUE(up_.deliveries[0].start);
    EXPECT_FALSE(up_.deliveries[0].end);
    EXPECT_EQ(layer.sequence(), 600u);

    const Bytes next = Next();
    // The sequence 600 is 0x0258, stored as 58 02. The datagram has no data, and flags 0x09 are
    // QUERY plus the bit that asks for the next part.
    EXPECT_EQ(next, (Bytes{0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x00, 0x00, 0x61, 0x94, 0x09, 0x10}));
    EXPECT_EQ(Next(), next) << "an unanswered NEXT is repeated";
    EXPECT_EQ(layer.statistics().output_bytes, 512u) << "NEXT datagrams are not counted as output bytes";

    // The END flag closes the exchange, so the following GetNextFrame has nothing to repeat and
    // reports 105 with an empty buffer.
    ASSERT_TRUE(Accept(Answer(600, kEnd, qvtest::ToBytes("tail"))));
    EXPECT_TRUE(up_.deliveries.back().end);
    EXPECT_EQ(layer.state(), State::Idle);

    EXPECT_TRUE(Next().empty());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], std::make_pair(105, std::string("no currently rx/tx operations")));
}

TEST_F(DgramProtocolTest, VersionZeroPeerGetsAckV0)
{
    // One data byte a datagram makes four query datagrams. The first three are released by an ACK
    // v0, and the fourth carries END.
    auto& layer = Make(13, qvtest::ToBytes("ABCD"));
    layer.StartSession();

    EXPECT_EQ(Next()[11], 0x10);
    // Two zero bytes form the whole ACK v0. It names no session or sequence, so it is taken as the
    // reply to whatever datagram is pending.
    ASSERT_TRUE(Accept({0x00, 0x00}));
    EXPECT_EQ(layer.peer_version(), 0);
    EXPECT_EQ(layer.statistics().input_frames, 0u) << "an ACK v0 is not counted";
    const Bytes second = Next();
    EXPECT_EQ(second[11], 0x00) << "later query datagrams speak version 0";
    EXPECT_EQ(second[2], 1) << "the ACK v0 moved the exchange on";
    ASSERT_TRUE(Accept({0x00, 0x00}));
    Next();
    ASSERT_TRUE(Accept({0x00, 0x00}));
    EXPECT_EQ(Next()[10] & kEnd, kEnd);
    ASSERT_EQ(layer.state(), State::Receiving);

    // Even for a version-0 peer the answer data comes with the full header, and its sequence
    // follows the four query bytes.
    ASSERT_TRUE(Accept(Answer(4, kStart, qvtest::ToBytes("xy"), 0)));
    {
        qvtest::LogCapture log;
        EXPECT_EQ(Next(), (Bytes{0x00, 0x00})) << "a version-0 peer is asked for more with an ACK v0";
        EXPECT_TRUE(log.Contains(log4cplus::DEBUG_LOG_LEVEL, "Generated ACK v0"));
        EXPECT_TRUE(log.Contains(log4cplus::DEBUG_LOG_LEVEL, "Output QV Frame (PC --> VX730), 2bytes:\n\tACK V.0"));
    }

    // The version learned from the peer lasts for one command, so a version-0 peer has to show
    // itself again in the next one.
    layer.StartSession();
    EXPECT_EQ(layer.peer_version(), 2) << "every command starts by assuming version 2";
    EXPECT_TRUE(errors_.empty());
}

TEST_F(DgramProtocolTest, AckV0IsRefusedOutsideSending)
{
    auto& layer = Make(100, qvtest::ToBytes("ABC"));
    EXPECT_FALSE(Accept({0x00, 0x00})) << "idle";
    // Three bytes fit one datagram, so building it leaves Sending at once and the second ACK v0
    // meets the Receiving state.
    layer.StartSession();
    const Bytes query = Next();
    ASSERT_EQ(layer.state(), State::Receiving);
    EXPECT_FALSE(Accept({0x00, 0x00})) << "receiving";

    const std::pair<int, std::string> refused{107, "V0 peer unsupported feature"};
    EXPECT_EQ(errors_, (std::vector<std::pair<int, std::string>>{refused, refused}));
    EXPECT_EQ(layer.peer_version(), 2);
    EXPECT_EQ(Next(), query) << "the refused ACK leaves the pending datagram";
}

TEST_F(DgramProtocolTest, RejectedDatagramsReportTheirErrorAndLeaveThePendingDatagram)
{
    struct Case
    {
        const char* name;
        std::function<Bytes(const DgramProtocolTest&)> frame;
        int code;
    };
    // Each row spoils one thing in an otherwise fitting reply to a layer that expects session 1
    // and sequence 8.
    const Case cases[] = {
        {"two bytes that are not an ACK v0", [](const DgramProtocolTest&) { return Bytes{0x00, 0x01}; }, 101},
        {"shorter than a header", [](const DgramProtocolTest&) { return Bytes(11, 0); }, 101},
        {"size field disagrees with the length",
         [](const DgramProtocolTest& t) {
             Bytes d = t.Answer(8, kAnswer, qvtest::ToBytes("xy"));
             // The size field still says two data bytes while one is left.
             d.pop_back();
             return d;
         },
         101},
        {"CRC wrong",
         [](const DgramProtocolTest& t) {
             Bytes d = t.Answer(8, kAnswer);
             d[8] ^= 0x01;
             return d;
         },
         101},
        {"version 1", [](const DgramProtocolTest& t) { return t.Answer(8, kAnswer, {}, 1); }, 106},
        {"version 3", [](const DgramProtocolTest& t) { return t.Answer(8, kAnswer, {}, 3); }, 106},
        {"another session",
         [](const DgramProtocolTest&) { return Datagram{7, 8, kAnswer, 2, {}}.Encode(); }, 104},
        {"sequence behind", [](const DgramProtocolTest& t) { return t.Answer(7, kAnswer); }, 104},
        {"sequence ahead", [](const DgramProtocolTest& t) { return t.Answer(9, kAnswer); }, 104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Of 12 stream bytes the first datagram takes 8, so the layer stays in Sending with a
        // pending datagram to compare afterwards.
        auto& layer = Make(8 + 12, qvtest::IncompressibleBytes(12));
        layer.StartSession();
        const Bytes pending = Next();
        ASSERT_EQ(layer.sequence(), 8u);
        // Make keeps the errors of earlier cases, and the check below wants exactly one.
        errors_.clear();

        qvtest::LogCapture log;
        EXPECT_FALSE(Accept(c.frame(*this)));
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_EQ(errors_[0].first, c.code);
        EXPECT_EQ(errors_[0].second, DgramProtocol::ErrorText(c.code));
        EXPECT_EQ(layer.state(), State::Sending);
        EXPECT_EQ(layer.statistics().input_frames, 0u);
        EXPECT_EQ(Next(), pending);
        // Rows with 101 and 104 leave this warning in the log; the version rows with 106 do not.
        const bool warned = std::any_of(log.events().begin(), log.events().end(), [](const auto& e) {
            return e.level == log4cplus::WARN_LOG_LEVEL && e.message.rfind("Incorrect QV Frame (", 0) == 0;
        });
        EXPECT_EQ(warned, c.code != 106) << "only a datagram failing the wire checks is dumped as incorrect";
    }
}

TEST_F(DgramProtocolTest, DatagramWhileIdleIsOutOfSequence)
{
    auto& layer = Make(100, {});
    EXPECT_TRUE(Next().empty());
    EXPECT_EQ(layer.statistics().output_frames, 0u) << "no datagram, nothing counted";
    // Answer stamps the layer's own session id, yet the datagram is refused because no exchange is
    // running. Its 104 follows the 105 of the call above.
    EXPECT_FALSE(Accept(Answer(0, kAnswer)));
    EXPECT_EQ(errors_, (std::vector<std::pair<int, std::string>>{{105, "no currently rx/tx operations"},
                                                                 {104, "frame not in sequence"}}));
}

TEST_F(DgramProtocolTest, HeaderOnlyDatagramIsValid)
{
    auto& layer = Make(13, qvtest::ToBytes("AB"));
    layer.StartSession();
    Next();
    // No data means a size field of 0, and sequence 1 acknowledges the single byte sent so far.
    const Bytes bare = Answer(1, kAnswer);
    ASSERT_EQ(bare.size(), 12u);
    EXPECT_TRUE(Accept(bare));
    EXPECT_EQ(layer.statistics().input_payload, 0u);
    EXPECT_EQ(layer.statistics().input_bytes, 12u);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(DgramProtocolTest, SessionIdAdvancesPerCommandAndWraps)
{
    auto& layer = Make(100, qvtest::ToBytes("A"));
    layer.StartSession();
    const Bytes first = Next();
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(first[1], 0);
    EXPECT_EQ(first[10] & kStart, kStart);

    layer.Stop();
    // Stop takes a new session id as well, so the next command's id differs from the stopped one
    // by more than one step.
    EXPECT_EQ(layer.session_id(), 2);
    EXPECT_EQ(layer.state(), State::Idle);
    // Each start adds one to the 16-bit id; the start after 65535 gives 0, which is a valid
    // session like the others.
    while (layer.session_id() != 65535)
        layer.StartSession();
    layer.StartSession();
    EXPECT_EQ(layer.session_id(), 0);
    EXPECT_EQ(layer.sequence(), 0u);
}

TEST_F(DgramProtocolTest, StopEndsTheExchangeAndRefusesItsLateDatagrams)
{
    auto& layer = Make(20, qvtest::IncompressibleBytes(20));
    layer.StartSession();
    Next();
    // Stop moves the id on, so the old one is saved first to build a late reply that would have
    // fitted before.
    const uint16_t stopped = layer.session_id();
    layer.Stop();
    EXPECT_EQ(layer.statistics().output_frames, 1u) << "Stop keeps the counters";

    EXPECT_FALSE(Accept(Datagram{stopped, 8, kAnswer, 2, {}}.Encode()));
    EXPECT_TRUE(Next().empty());
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_EQ(errors_[0].first, 104);
    EXPECT_EQ(errors_[1].first, 105);
}

TEST_F(DgramProtocolTest, StatisticsCountOneCommandAndTotalsRunOn)
{
    auto& layer = Make(20, qvtest::IncompressibleBytes(10));
    layer.StartSession();
    Next();                                          // 20 bytes, 8 data
    Next();                                          // the same again
    ASSERT_TRUE(Accept(Answer(8, kAnswer)));         // 12 bytes
    Next();                                          // 14 bytes, 2 data, END
    ASSERT_TRUE(Accept(Answer(10, kStart, Bytes(5)))); // 17 bytes
    Next();                                          // NEXT, not counted in bytes
    ASSERT_TRUE(Accept(Answer(15, kEnd, Bytes(3))));   // 15 bytes

    // The reference stays bound to the layer's live counters. Frames are two sends of the first
    // datagram, one of the second and one NEXT. Bytes are 20 + 14 = 34 out and 12 + 17 + 15 = 44
    // in; payload is the same less 12 for each datagram counted.
    const auto& s = layer.statistics();
    EXPECT_EQ(s.output_frames, 4u);
    EXPECT_EQ(s.output_bytes, 34u);
    EXPECT_EQ(s.output_payload, 10u);
    EXPECT_EQ(s.input_frames, 3u);
    EXPECT_EQ(s.input_bytes, 44u);
    EXPECT_EQ(s.input_payload, 8u);

    down_.position = 0;
    // A new command clears its own counters, while the totals run on across sessions.
    layer.StartSession();
    EXPECT_EQ(s.output_frames, 0u);
    EXPECT_EQ(s.input_bytes, 0u);
    EXPECT_EQ(s.input_payload, 0u);
    EXPECT_EQ(s.output_bytes_total, 34u);
    EXPECT_EQ(s.input_bytes_total, 44u);
}

TEST(DgramProtocolStatistics, DatagramsShorterThanAHeaderAreNotCounted)
{
    qv::dgram_layer::DgramProtocolStatistics s;
    // Lengths under 12 are ignored in the totals too, which keeps the payload, length less 12,
    // from going below zero. A 40-byte datagram gives 28.
    s.AddInputBytes(11);
    s.AddOutputBytes(2);
    EXPECT_EQ(s.input_bytes, 0u);
    EXPECT_EQ(s.output_bytes_total, 0u);
    s.AddInputBytes(12);
    s.AddOutputBytes(40);
    EXPECT_EQ(s.input_payload, 0u);
    EXPECT_EQ(s.output_payload, 28u);
    s.AddInputFrames(3);
    // Reset clears the counters of the command and leaves the totals at 12 and 40.
    s.Reset();
    EXPECT_EQ(s.input_frames, 0u);
    EXPECT_EQ(s.output_bytes, 0u);
    EXPECT_EQ(s.input_bytes_total, 12u);
    EXPECT_EQ(s.output_bytes_total, 40u);
}

TEST_F(DgramProtocolTest, ErrorWithoutHandlerRaisesBadFunctionCall)
{
    FakeDownStream down;
    FakeUpStream up;
    DgramProtocol layer(down, up, 100, {});
    // The constructor accepts an empty handler; it is called first when an error is reported, here
    // the 105 of an idle layer, and an empty boost::function throws on a call.
    EXPECT_THROW(layer.GetNextFrame(), boost::bad_function_call);
}

TEST(DgramProtocolErrorText, EveryCodeHasItsText)
{
    // Texts are compared letter for letter. The codes 100 and -1 stand for values outside the
    // table, which share one fallback text.
    const std::pair<int, const char*> rows[] = {
        {0, "success"},
        {101, "frame are gamaged (invalig CRC or length)"},
        {102, "frame too big"},
        {103, "frame too small"},
        {104, "frame not in sequence"},
        {105, "no currently rx/tx operations"},
        {106, "invalid or unsupported protocol version"},
        {107, "V0 peer unsupported feature"},
        {100, "unknown error"},
        {-1, "unknown error"},
    };
    for (const auto& [code, text] : rows)
        EXPECT_EQ(DgramProtocol::ErrorText(code), text) << code;
}

TEST_F(DgramProtocolTest, DumpsEveryDatagramInItsLogLayout)
{
    // The CRC field of a datagram as the dumps print it.
    const auto crc_text = [](const Bytes& d) {
        char hex[8];
        // The CRC is put together low byte first and printed without leading zeros, as the dumps
        // do, so the expected text fits any CRC value.
        std::snprintf(hex, sizeof hex, "%x", d[8] | d[9] << 8);
        return std::string(hex);
    };
    // The capture has to exist before Make, because the "present" line is logged while the layer
    // is being set up.
    qvtest::LogCapture log;
    auto& layer = Make(1000, qvtest::ToBytes("ABC"));
    layer.StartSession();
    Next();
    // Session 9 is wrong while sequence 3 fits, so one field reads ERR, as found/expected, and the
    // others OK.
    const Bytes stranger = Datagram{9, 3, kStart, 2, {}}.Encode();
    Accept(stranger);
    // Two data bytes from sequence 3 give the range 3-5, whose end is the sequence expected next.
    const Bytes answer = Answer(3, kStart | kEnd, qvtest::ToBytes("ok"));
    Accept(answer);

    EXPECT_TRUE(log.Contains(log4cplus::INFO_LOG_LEVEL, "DgramProtocol present."));
    EXPECT_TRUE(log.Contains(log4cplus::DEBUG_LOG_LEVEL,
                             "Output QV Frame (PC --> VX730), 15 bytes:\n\tSessionID: 1\n\tSequenceNumber: 0...3\n"
                             "\tCRC16: 0xb545\n\tData Size: 3\n\tFlags: V.2 QUERY START END "));
    EXPECT_TRUE(log.Contains(log4cplus::WARN_LOG_LEVEL,
                             "Incorrect QV Frame (12) bytes.\n    SessionID: 9/1 ERR\n    SequenceNumber: 3...3 OK\n"
                             "    CRC16: 0x" + crc_text(stranger) + " OK\n    Data size: 0 OK\n"
                             "    Flags: V.2 ANSWER START "));
    EXPECT_TRUE(log.Contains(log4cplus::DEBUG_LOG_LEVEL,
                             "Input QV Frame (VX730 --> PC):\n    SessionID: 1 OK\n    SequenceNumber: 3-5 OK\n"
                             "    CRC16: 0x" + crc_text(answer) + " OK\n    Data size: 2 OK\n"
                             "    Flags: V.2 ANSWER START END "));
    EXPECT_TRUE(log.Contains(log4cplus::TRACE_LOG_LEVEL, "ENTER: DgramProtocol::AcceptFrame()"));
    EXPECT_TRUE(log.Contains(log4cplus::TRACE_LOG_LEVEL, "EXIT:  DgramProtocol::AcceptFrame()"));
}

TEST_F(DgramProtocolTest, DumpOfADamagedDatagramShowsWhatFailed)
{
    auto& layer = Make(1000, qvtest::ToBytes("ABC"));
    layer.StartSession();
    Next();
    // The layer expects 3 after sending "ABC", so sequence 4 is wrong as well and the dump has to
    // mark two fields.
    Bytes damaged = Answer(4, kAnswer, qvtest::ToBytes("xyz"));
    damaged[8] ^= 0xFF;
    // Inverting the low byte again gives back the right CRC; the dump prints the received value
    // first and the computed one after the slash.
    const uint16_t good = static_cast<uint16_t>((damaged[8] ^ 0xFF) | damaged[9] << 8);
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "Incorrect QV Frame (15) bytes.\n    SessionID: 1 OK\n    SequenceNumber: 4...7/required 3 ERR\n"
                  "    CRC16: 0x%x/0x%x ERR\n    Data size: 3 OK\n    Flags: V.2 ANSWER ",
                  damaged[8] | damaged[9] << 8, good);
    qvtest::LogCapture log;
    Accept(damaged);
    EXPECT_TRUE(log.Contains(log4cplus::WARN_LOG_LEVEL, expected));
}

} // namespace
