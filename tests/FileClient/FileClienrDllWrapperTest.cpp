// The multi-stage plug-in driver and the host callbacks, through the C
// interface against the QV test slave.
#include "QvHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using qvhost::Bytes;
using qvhost::Event;
using qvhost::Failure;
using qvhost::Finished;
using qvhost::Host;
using qvhost::PluginAnswer;
using Events = std::vector<Event>;

namespace {

constexpr uint32_t kPlugin = 21;
const std::string kPluginError = "Plugin internal error";

class PluginDriverTest : public qvhost::HostTest
{
protected:
    // The request file must exist before a query starts. The body runs after all members are
    // built, so request_ already holds its path.
    PluginDriverTest() : slave_(root_) { qvhost::WriteFile(request_, Bytes{'r', 'e', 'q'}); }

    bool CallPlugin()
    {
        return qvmaster_v2_cmd_call_plugin(host_.master(), kPlugin, request_.c_str(), answer_.c_str(),
                                           Host::StageCallback(), host_.StageUser());
    }

    // Stage events carry the answer path, so expectations have to be made inside a test, where
    // answer_ is known.
    Event Stage(int stage) const { return {Event::Stage, stage, answer_}; }

    // The first query answered with an interim stage, its follow-up waiting.
    void RunToInterimAnswer()
    {
        // The first number of a script answer is the stage: 1 leads to another query, 0 is final,
        // and 7 stands for a plug-in failure in these tests.
        slave_.SetPluginScript(kPlugin, {PluginAnswer(1, Bytes{'1'}), PluginAnswer(0, Bytes{'2'})});
        ASSERT_TRUE(CallPlugin());
        // One exchange delivers just the interim stage. The master then counts as not busy
        // although the follow-up is still to come, and the later tests depart from this point.
        ASSERT_EQ(host_.Exchange(slave_, 1), Events{Stage(1)});
        ASSERT_FALSE(qv_master_v2_is_busy(host_.master()));
    }

    TQvSlave slave_;
    Host host_;
    const std::string request_ = (folder_ / "request.bin").string();
    const std::string answer_ = (folder_ / "answer.bin").string();
};

TEST_F(PluginDriverTest, StagesEndWithTheFinalAnswerOrAPluginFailure)
{
    const struct
    {
        const char* name;
        std::vector<TQvPluginStage> script;
        Events events;
        Bytes answer;
    } cases[] = {
        {"final at once", {PluginAnswer(0, Bytes{'a'})}, {Stage(0), Finished(13)}, Bytes{'a'}},
        {"interim, final", {PluginAnswer(1, Bytes{'a'}), PluginAnswer(0, Bytes{'b'})}, {Stage(1), Stage(0), Finished(13)}, Bytes{'a', 'b'}},
        {"empty interim answers",
         {PluginAnswer(1, {}), PluginAnswer(1, {}), PluginAnswer(0, Bytes{'c'})},
         {Stage(1), Stage(1), Stage(0), Finished(13)},
         Bytes{'c'}},
        // A failed plug-in still ends its query with the finished callback.
        {"plug-in failure",
         {PluginAnswer(1, Bytes{'a'}), PluginAnswer(7, Bytes{'b'})},
         {Stage(1), {Event::Error, 13, kPluginError}, {Event::Message, 51, kPluginError}, Finished(13)},
         Bytes{'a', 'b'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        slave_.SetPluginScript(kPlugin, c.script);
        // Old content in the answer file shows that a new query starts the file afresh, while the
        // stages of one query are joined: 'a' and then 'b' give both bytes.
        qvhost::WriteFile(answer_, Bytes{'o', 'l', 'd'});
        ASSERT_TRUE(CallPlugin());
        EXPECT_EQ(host_.Run(slave_), c.events);
        EXPECT_EQ(qvhost::ReadFile(answer_), c.answer);
        EXPECT_EQ(slave_.LastPluginRequest(kPlugin), (Bytes{'r', 'e', 'q'}));
        // A follow-up or a held back callback left over from the case would add its events to
        // those of this ping.
        ASSERT_TRUE(qv_master_v2_cmd_ping(host_.master()));
        EXPECT_EQ(host_.Run(slave_), Events{Finished(1)}) << "nothing of the query is left waiting";
    }
}

TEST_F(PluginDriverTest, FollowUpStartsAtTheNextDatagramRequest)
{
    RunToInterimAnswer();
    const unsigned queries = slave_.ProcessedQueries();
    EXPECT_EQ(host_.Run(slave_), (Events{Stage(0), Finished(13)}));
    // Exactly one more query reaches the slave, and its answer is appended to that of the first
    // stage.
    EXPECT_EQ(slave_.ProcessedQueries(), queries + 1);
    EXPECT_EQ(qvhost::ReadFile(answer_), (Bytes{'1', '2'}));
}

TEST_F(PluginDriverTest, FailedAnswerDeletesTheAnswerFileAndEndsTheQuery)
{
    slave_.SetPluginScript(kPlugin, {PluginAnswer(1, Bytes{'1'}), PluginAnswer(0, {}, 5, "Input/output error")});
    ASSERT_TRUE(CallPlugin());
    // The first stage succeeds and is reported before the second answer fails with status 5, which
    // the host sees as error 2005.
    Events expected{Stage(1)};
    for (const Event& e : Failure(13, 2005, "Input/output error"))
        expected.push_back(e);
    EXPECT_EQ(host_.Run(slave_), expected);
    // Unlike a plug-in failure, which keeps the bytes received so far, a failed answer removes the
    // file, along with the '1' of the first stage.
    EXPECT_FALSE(fs::exists(answer_));

    ASSERT_TRUE(qv_master_v2_cmd_ping(host_.master()));
    EXPECT_EQ(host_.Run(slave_), Events{Finished(1)}) << "its finished callback is no longer held back";
}

TEST_F(PluginDriverTest, StopDropsTheWaitingFollowUp)
{
    RunToInterimAnswer();
    const unsigned queries = slave_.ProcessedQueries();
    qv_master_v2_stop(host_.master());
    // With the follow-up dropped there is nothing to send, so the run ends in an error, and the
    // unchanged query count proves that the slave was not asked.
    EXPECT_EQ(host_.Run(slave_), Failure(-1, 3105, "no currently rx/tx operations"));
    EXPECT_EQ(slave_.ProcessedQueries(), queries);
    EXPECT_EQ(qvhost::ReadFile(answer_), Bytes{'1'}) << "a committed stage keeps its data";
}

TEST_F(PluginDriverTest, AnotherCommandDropsTheWaitingFollowUp)
{
    RunToInterimAnswer();
    ASSERT_TRUE(qv_master_v2_cmd_ping(host_.master()));
    // Only the ping reports; the dropped plug-in query gets no finished callback of its own.
    EXPECT_EQ(host_.Run(slave_), Events{Finished(1)});
    EXPECT_EQ(host_.Run(slave_), Failure(1, 3105, "no currently rx/tx operations")) << "no follow-up comes later";
}

TEST_F(PluginDriverTest, QueryThatCannotStartLeavesTheRunningOne)
{
    RunToInterimAnswer();
    const std::string missing = (folder_ / "missing.bin").string();
    // A missing request file and a null answer path are both turned down without disturbing the
    // waiting query, so it still ends with its two joined stages.
    EXPECT_FALSE(qvmaster_v2_cmd_call_plugin(host_.master(), kPlugin, missing.c_str(), answer_.c_str(),
                                             Host::StageCallback(), host_.StageUser()));
    EXPECT_FALSE(qvmaster_v2_cmd_call_plugin(host_.master(), kPlugin, request_.c_str(), nullptr,
                                             Host::StageCallback(), host_.StageUser()));
    EXPECT_EQ(host_.Run(slave_), (Events{Stage(0), Finished(13)}));
    EXPECT_EQ(qvhost::ReadFile(answer_), (Bytes{'1', '2'}));
}

TEST_F(PluginDriverTest, NullCallbacksAreSkipped)
{
    QvMaster* const m = qv_master_v2_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 99993);
    ASSERT_NE(m, nullptr);
    slave_.SetPluginScript(kPlugin, {PluginAnswer(1, Bytes{'a'}), PluginAnswer(7, Bytes{'b'})});
    ASSERT_TRUE(qvmaster_v2_cmd_call_plugin(m, kPlugin, request_.c_str(), answer_.c_str(), nullptr, nullptr));
    // The exchange is pumped by hand because this master is not the one in host_. The bound of 20
    // rounds keeps a query that never ends from hanging the test.
    for (int i = 0; i < 20; ++i) {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        if (qv_master_v2_get_frame_to_send(m, &data, &length) != 0)
            break;
        const std::optional<TQvBytes> reply = slave_.OnDatagram(data, length);
        ASSERT_TRUE(reply);
        qv_master_v2_process_input_frame(m, reply->data(), static_cast<uint32_t>(reply->size()));
    }
    EXPECT_EQ(qvhost::ReadFile(answer_), (Bytes{'a', 'b'}));
    EXPECT_EQ(qv_master_v2_get_last_error(m), 105) << "the run ended asking for a datagram after the last answer";
    qv_master_v2_done(m);
}

} // namespace
