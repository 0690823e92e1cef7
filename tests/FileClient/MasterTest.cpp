/*
 * Drives a coordinator without any controller: a test starts a command, reads the query datagram,
 * and delivers an answer built to match it or spoiled on purpose. The fixture's two callbacks
 * record successes and errors, and the tests compare those records with the last error, the busy
 * state and the block size. Since an answer takes its session and sequence from the query, the
 * command has to be started before its answer can be built.
 */
#include "Master.h"

#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace fs = std::filesystem;
using qvtest::Bytes;
using qvtest::Datagram;
using qvtest::Frame;
using Report = std::tuple<int, int, std::string>; // command code, error number, text

namespace {

constexpr uint8_t kStart = 0x02;
constexpr uint8_t kEnd = 0x04;

// A coordinator whose reports are recorded, answered with datagrams built
// here from the wire format.
class MasterTest : public ::testing::Test
{
protected:
    MasterTest()
        : master_(99993, [this](int code) { successes_.push_back(code); },
                  [this](int code, int number, const std::string& text) { errors_.emplace_back(code, number, text); })
    {
    }

    // The datagram that answers the current command's query, sent whole in
    // one datagram: the session of the query, the sequence behind its data.
    Datagram AnswerTo(const Bytes& frame)
    {
        // Asking for a frame while no command runs is itself reported as an error, so a test must
        // start its command before it calls this.
        const boost::asio::const_buffer query = master_.GetFrameToSend();
        const auto* p = static_cast<const uint8_t*>(query.data());
        Datagram answer;
        answer.session = static_cast<uint16_t>(p[0] | p[1] << 8);
        // Both numbers are stored lowest byte first. Of the query, 12 bytes are not data: a query
        // of 30 bytes with sequence 0 carries 18, and the answer must then bear sequence 18.
        answer.sequence = static_cast<uint32_t>(p[2] | p[3] << 8 | p[4] << 16 | p[5] << 24)
            + static_cast<uint32_t>(query.size() - 12);
        answer.flags = kStart | kEnd;
        answer.data = frame;
        return answer;
    }

    // Returns whether the datagram was accepted, which is not whether the command succeeded: an
    // answer with status 22 is accepted and still reported as an error.
    bool Deliver(const Bytes& datagram) { return master_.ProcessInputFrame(datagram.data(), datagram.size()); }

    // Built before the two vectors and destroyed after them, so its callbacks must not be called
    // from its constructor or destructor.
    qv::Master master_;
    std::vector<int> successes_;
    std::vector<Report> errors_;
};

// The answer's type is 0x80 plus the command code that the reports carry: 0x84 answers command 4
// and 0x8C command 12.
Frame StatusAnswer(uint8_t type, uint32_t status, const std::string& message = {})
{
    Frame frame;
    frame.type = type;
    frame.options = qvtest::StatusOptions(status, message);
    return frame;
}

// A listing's answer whose data is a zlib stream, cut by cut bytes.
Frame CompressedListing(std::size_t cut, bool corrupt = false)
{
    Frame frame = StatusAnswer(0x83, 0);
    frame.compression = 1;
    frame.data_section = true;
    Bytes packed = qvtest::ZlibCompress(Bytes(100, 'e'));
    // A cut of 3 stays within the four checksum bytes that close a zlib stream, so the content is
    // complete but the stream's end is missing.
    packed.resize(packed.size() - cut);
    if (corrupt)
        packed[0] = 0;
    frame.chunks = {packed};
    return frame;
}

// The reported number is a base plus the bare code, which last_error_code keeps. The base is 2000
// for the stream, so status 5 gives 2005 and -17 gives 1983, and 3000 for datagrams, so 101 gives
// 3101. An exception is reported as plain -1.
TEST_F(MasterTest, FailuresAreNumberedBySubsystemAndKeepTheirBareCode)
{
    const std::string local = (qvtest::WorkFolder() / "plugin-answer.bin").string();
    qvtest::WriteFile(qvtest::WorkFolder() / "plugin-request.bin", qvtest::ToBytes("q"));
    const std::function<bool(qv::Master&)> remove = [](qv::Master& m) { return m.DeleteFile("/f"); };
    const std::function<bool(qv::Master&)> list = [](qv::Master& m) { return m.GetDirList("/"); };
    const std::function<bool(qv::Master&)> plugin = [&](qv::Master& m) {
        return m.PluginQuery(2, 3, (qvtest::WorkFolder() / "plugin-request.bin").string(), local,
                             [](uint32_t) {});
    };
    Frame no_status = StatusAnswer(0x84, 0);
    // Two bytes hold no status. This must be told apart from a status of 0, or a broken answer
    // would pass for a success.
    no_status.options = {0, 0};
    Frame bad_crc = StatusAnswer(0x84, 0);
    bad_crc.crc = 1;
    // The status alone is good here, yet the plug-in query needs more in its options and raises an
    // exception.
    Frame plugin_without_stage = StatusAnswer(0x8D, 0);
    plugin_without_stage.data_section = true;

    const struct
    {
        const char* name;
        std::function<bool(qv::Master&)> start;
        std::function<Bytes(Datagram)> answer; // from the sound answer datagram of the frame
        Frame frame;
        Report report;
        int last_code;
    } cases[] = {
        {"status", remove, [](Datagram d) { return d.Encode(); }, StatusAnswer(0x84, 5, "Input/output error"),
         {4, 2005, "Input/output error"}, 5},
        {"CRC-32", remove, [](Datagram d) { return d.Encode(); }, bad_crc,
         {4, 1983, "Answer is broken (incorrect CRC)"}, -17},
        {"compressed data cut short", list, [](Datagram d) { return d.Encode(); }, CompressedListing(3),
         {3, 1982, "Answer is broken (compressed data ends too early)"}, -18},
        {"no status", remove, [](Datagram d) { return d.Encode(); }, no_status,
         {4, 1981, "Answer is broken (no status in its options)"}, -19},
        {"exception", list, [](Datagram d) { return d.Encode(); }, CompressedListing(0, true),
         {3, -1, "Caught exception: zlib error\n"}, -1},
        {"plug-in options", plugin, [](Datagram d) { return d.Encode(); }, plugin_without_stage,
         {13, -1, "Caught exception: Invalid options format.\n"}, -1},
        {"damaged datagram",
         remove,
         [](Datagram d) {
             // The bit is flipped after encoding, so the checksum no longer fits. The two cases
             // below change the datagram before encoding, which leaves the session or the version
             // as the only thing wrong.
             Bytes b = d.Encode();
             b[8] ^= 1;
             return b;
         },
         StatusAnswer(0x84, 0),
         {4, 3101, "frame are gamaged (invalig CRC or length)"},
         101},
        {"other session",
         remove,
         [](Datagram d) {
             ++d.session;
             return d.Encode();
         },
         StatusAnswer(0x84, 0),
         {4, 3104, "frame not in sequence"},
         104},
        {"version 1",
         remove,
         [](Datagram d) {
             d.version = 1;
             return d.Encode();
         },
         StatusAnswer(0x84, 0),
         {4, 3106, "invalid or unsupported protocol version"},
         106},
        {"ACK v0 to an answer request", remove, [](Datagram) { return Bytes{0, 0}; }, StatusAnswer(0x84, 0),
         {4, 3107, "V0 peer unsupported feature"}, 107},
    };
    // All cases share one coordinator, so each start also shows that the failure before it left
    // the coordinator ready for a new command.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors_.clear();
        ASSERT_TRUE(c.start(master_));
        // A datagram refused, or one whose data raised, is not accepted.
        const bool accepted = std::get<1>(c.report) >= 1000 && std::get<1>(c.report) < 3000;
        // 1983 and 2005 come from datagrams that were taken in and whose content then failed, so
        // true is expected; 3101 and -1 lie outside the range and expect false.
        EXPECT_EQ(Deliver(c.answer(AnswerTo(c.frame.Encode()))), accepted);
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_EQ(errors_[0], c.report);
        EXPECT_EQ(master_.last_error_code(), c.last_code);
        EXPECT_EQ(master_.last_error_text(), std::get<2>(c.report));
        EXPECT_FALSE(master_.busy());
    }
    EXPECT_TRUE(successes_.empty());
    // The plug-in case must not stand last in the table, since its rollback comes with the start
    // of a later command.
    EXPECT_FALSE(fs::exists(local)) << "the failed plug-in query was rolled back when the next command started";
}

TEST_F(MasterTest, SuccessResetsTheLastErrorAndLaterFailuresKeepTheCommandCode)
{
    EXPECT_EQ(master_.GetFrameToSend().size(), 0u);
    ASSERT_TRUE(master_.Ping());
    EXPECT_TRUE(master_.busy());
    Frame ping;
    ping.type = 0x81;
    EXPECT_TRUE(Deliver(AnswerTo(ping.Encode()).Encode()));
    EXPECT_EQ(successes_, std::vector<int>{1});
    EXPECT_EQ(master_.last_error_code(), 0);
    EXPECT_EQ(master_.last_error_text(), "OK");
    EXPECT_FALSE(master_.busy());

    EXPECT_EQ(master_.GetFrameToSend().size(), 0u);
    // The first entry dates from before any command and has code -1. The second came after the
    // ping had ended and still bears its code 1.
    EXPECT_EQ(errors_, (std::vector<Report>{{-1, 3105, "no currently rx/tx operations"},
                                            {1, 3105, "no currently rx/tx operations"}}));
}

TEST_F(MasterTest, StopForgetsTheCommandAndCallsNothing)
{
    ASSERT_TRUE(master_.DeleteFile("/f"));
    // Built while the command runs, because its query is needed; delivering it after Stop makes it
    // a late answer.
    const Bytes late = AnswerTo(StatusAnswer(0x84, 0).Encode()).Encode();
    master_.Stop();
    EXPECT_FALSE(master_.busy());
    EXPECT_TRUE(errors_.empty());
    EXPECT_FALSE(Deliver(late));
    // The code is -1 again, as Stop drops the command's code, whereas a command that ends normally
    // leaves its own.
    EXPECT_EQ(errors_, (std::vector<Report>{{-1, 3104, "frame not in sequence"}}));
    EXPECT_EQ(master_.last_error_code(), 104);

    // The second Stop clears the error left by the late answer, and does so without a further
    // report.
    master_.Stop();
    EXPECT_EQ(master_.last_error_code(), 0);
    EXPECT_EQ(master_.last_error_text(), "OK");
    EXPECT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(successes_.empty());
}

TEST_F(MasterTest, IoSizeChangesOnlyWhenTheControllerAgrees)
{
    ASSERT_TRUE(master_.SetIoSizeLimit(500));
    EXPECT_TRUE(Deliver(AnswerTo(StatusAnswer(0x8C, 0).Encode()).Encode()));
    EXPECT_EQ(master_.io_size(), 500u);
    ASSERT_TRUE(master_.SetIoSizeLimit(300));
    // The refusal is delivered and reported as an error, so successes_ ends with two entries for
    // three commands.
    EXPECT_TRUE(Deliver(AnswerTo(StatusAnswer(0x8C, 22, "Invalid argument").Encode()).Encode()));
    EXPECT_EQ(master_.io_size(), 500u);
    ASSERT_TRUE(master_.SetIoSizeLimit(200000));
    EXPECT_TRUE(Deliver(AnswerTo(StatusAnswer(0x8C, 0).Encode()).Encode()));
    EXPECT_EQ(master_.io_size(), 99993u) << "never above the limit given at construction";
    EXPECT_EQ(master_.io_size_limit(), 99993u);
    EXPECT_EQ(successes_, (std::vector<int>{12, 12}));
}

TEST_F(MasterTest, CommandsThatCannotStartChangeNothing)
{
    ASSERT_TRUE(master_.DeleteFile("/f"));
    // Taken before the attempts below. If one of them replaced the running command or its session,
    // this answer would no longer fit and no success with code 4 would follow.
    const Bytes answer = AnswerTo(StatusAnswer(0x84, 0).Encode()).Encode();
    const std::string missing = (qvtest::WorkFolder() / "missing").string();
    EXPECT_FALSE(master_.SendFile(missing, "/r"));
    EXPECT_FALSE(master_.MakeDir("/d"));
    EXPECT_FALSE(master_.CopyFile("/a", "/b"));
    EXPECT_FALSE(master_.MoveFile("/a", "/b"));
    EXPECT_FALSE(master_.PluginQuery(1, 3, missing, missing + ".answer", [](uint32_t) {}));
    EXPECT_TRUE(master_.busy());
    EXPECT_TRUE(Deliver(answer)) << "the running command's session goes on";
    EXPECT_EQ(successes_, std::vector<int>{4});
}

} // namespace
