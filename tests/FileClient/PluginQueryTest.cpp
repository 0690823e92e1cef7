/*
 * Exercises one plug-in query as a transaction on real files. The fixture's Make builds a query
 * whose callback records the stages. The tests then read its options and data streams, feed it
 * answer data and answer options, and either commit it or let it go while open. What counts as the
 * result is the content or absence of the answer file and the stages recorded. Options have to be
 * accepted before Commit, because the stage handed to the callback comes from them.
 */
#include "PluginQuery.h"

#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>

namespace fs = std::filesystem;
using qv::tran::PluginQuery;
using qvtest::Bytes;

namespace {

class PluginQueryTest : public ::testing::Test
{
protected:
    PluginQueryTest()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = qvtest::WorkFolder() / (std::string(info->test_suite_name()) + "." + info->name());
        fs::create_directories(folder_);
        qvtest::WriteFile(request_, qvtest::ToBytes("request"));
    }

    boost::shared_ptr<qv::Transaction> Make(uint32_t stage)
    {
        // 5 is the plug-in id that the tests expect at the head of the options stream. The
        // callback captures the fixture, so a query must not be committed after its fixture is
        // gone.
        return qv::MakeTransaction<PluginQuery>(5, stage, request_.string(), answer_.string(),
                                                PluginQuery::StageCallback([this](uint32_t s) { stages_.push_back(s); }));
    }

    fs::path folder_;
    fs::path request_ = folder_ / "request.bin";
    fs::path answer_ = folder_ / "answer.bin";
    std::vector<uint32_t> stages_;
};

Bytes Drain(std::istream& in)
{
    // Stream buffer iterators skip no whitespace, so the bytes come back exactly as sent.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Answer options: the status, the message, then the given tail.
Bytes AnswerOptions(uint32_t status, const std::string& message, const Bytes& tail)
{
    // StatusOptions ends with a zero byte and the tail starts right behind it: status 0, "ok" and
    // kIdFiveStageOne give 9 + 8 = 17 bytes.
    Bytes options = qvtest::StatusOptions(status, message);
    options.insert(options.end(), tail.begin(), tail.end());
    return options;
}

// Turns the outcome into one string, so a table row can expect success and failure in the same
// way.
std::string Error(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// Two little-endian u32 values: the id 5, then the stage 1.
const Bytes kIdFiveStageOne = {5, 0, 0, 0, 1, 0, 0, 0};

TEST_F(PluginQueryTest, AnswerOptionsGiveTheStageOrFailTheAnswer)
{
    Bytes overlong = qvtest::StatusOptions(0, "ok");
    // Offset 4 is the low byte of the u16 message length behind the 4-byte status. The length goes
    // from 2 to 200 while only three bytes follow it.
    overlong[4] = 200; // a message longer than the options
    // The shortest well-formed status and message take 4 + 2 + 1 = 7 bytes, so six bytes are one
    // too few. A missing stage is an error under status 0, but under a failed status it means a
    // rollback.
    const struct
    {
        const char* name;
        Bytes options;
        std::string error;
        int state;
        // The stage that Commit must report; without a value the case is not committed.
        std::optional<uint32_t> stage;
    } cases[] = {
        {"six bytes", Bytes(6, 0), "Invalid options format.", qv::Transaction::kOpen, std::nullopt},
        {"status 0, nothing behind the message", AnswerOptions(0, "", {}), "Invalid options format.",
         qv::Transaction::kOpen, std::nullopt},
        {"message longer than the options", overlong, "Invalid options format.", qv::Transaction::kOpen,
         std::nullopt},
        {"stage 1 behind the message", AnswerOptions(0, "ok", kIdFiveStageOne), "(no error)",
         qv::Transaction::kOpen, 1u},
        {"another plug-in id is not compared", AnswerOptions(0, "", {9, 0, 0, 0, 7, 0, 0, 0}), "(no error)",
         qv::Transaction::kOpen, 7u},
        {"failed status without a stage", AnswerOptions(5, "Input/output error", {}), "(no error)",
         qv::Transaction::kRolledBack, std::nullopt},
        {"failed status with a stage", AnswerOptions(5, "bad", kIdFiveStageOne), "(no error)",
         qv::Transaction::kOpen, 1u},
    };
    // A first-stage query creates the answer file again, so a case does not depend on whether the
    // one before it deleted the file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto query = Make(PluginQuery::kFirstStage);
        ASSERT_TRUE(fs::exists(answer_));
        EXPECT_EQ(Error([&] { query->AcceptOptions(boost::asio::const_buffer(c.options.data(), c.options.size())); }),
                  c.error);
        EXPECT_EQ(query->state(), c.state);
        EXPECT_EQ(fs::exists(answer_), c.state == qv::Transaction::kOpen) << "a rollback deletes the answer file";
        if (c.stage) {
            query->Commit();
            // stages_ grows over the cases, so only its last entry belongs to this one.
            EXPECT_EQ(stages_.back(), *c.stage);
        }
    }
}

TEST_F(PluginQueryTest, FirstStageSendsTheRequestIntoAFreshAnswerFile)
{
    qvtest::WriteFile(answer_, qvtest::ToBytes("earlier answer"));
    auto query = Make(PluginQuery::kFirstStage);
    EXPECT_EQ(Drain(query->GetOptionsStream()), (Bytes{5, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(Drain(query->GetDataStream()), qvtest::ToBytes("request"));
    EXPECT_TRUE(qvtest::ReadFile(answer_).empty());
}

TEST_F(PluginQueryTest, FollowUpAppendsItsAnswerAndSendsNoData)
{
    qvtest::WriteFile(answer_, qvtest::ToBytes("stage one;"));
    // A follow-up must work without its request file, whereas a first stage fails when that file
    // is missing.
    fs::remove(request_);
    auto query = Make(PluginQuery::kFollowUpStage);
    EXPECT_EQ(Drain(query->GetOptionsStream()), (Bytes{5, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_TRUE(Drain(query->GetDataStream()).empty());
    // The empty piece in the middle checks that a zero-length call neither fails nor changes the
    // file.
    for (const std::string piece : {"stage", "", " two"})
        query->AcceptData(boost::asio::const_buffer(piece.data(), piece.size()));
    const Bytes options = AnswerOptions(0, "", {5, 0, 0, 0, 0, 0, 0, 0});
    query->AcceptOptions(boost::asio::const_buffer(options.data(), options.size()));
    query->Commit();
    EXPECT_EQ(qvtest::ReadFile(answer_), qvtest::ToBytes("stage one;stage two"));
    EXPECT_EQ(stages_, std::vector<uint32_t>{0});
}

TEST_F(PluginQueryTest, RollbackDeletesWhatEveryStageWrote)
{
    qvtest::WriteFile(answer_, qvtest::ToBytes("stage one;"));
    {
        // The inner scope destroys the query before the checks. The whole file has to go,
        // including "stage one;", which was there before this query began.
        auto query = Make(PluginQuery::kFollowUpStage);
        query->AcceptData(boost::asio::const_buffer("x", 1));
    } // abandoned while open
    EXPECT_FALSE(fs::exists(answer_));
    EXPECT_TRUE(stages_.empty());
}

TEST_F(PluginQueryTest, FilesThatCannotBeOpenedAreErrors)
{
    const std::string missing = (folder_ / "missing.bin").string();
    const std::string no_folder = (folder_ / "no folder" / "answer.bin").string();
    const auto callback = PluginQuery::StageCallback([](uint32_t) {});
    EXPECT_EQ(Error([&] { PluginQuery(1, 3, missing, answer_.string(), callback); }),
              "Can't open file " + missing + ": " + std::strerror(ENOENT));
    EXPECT_EQ(Error([&] { PluginQuery(1, 3, request_.string(), no_folder, callback); }),
              "Can't open file " + no_folder + ": " + std::strerror(ENOENT));
    // The request is missing here too, yet the expected error names only the answer path, which is
    // a folder and can't be opened for writing.
    EXPECT_EQ(Error([&] {
                  PluginQuery follow_up(1, 1, missing, folder_.string(), callback);
                  follow_up.AcceptData(boost::asio::const_buffer("x", 1));
              }),
              "Can't open file " + folder_.string() + ": " + std::strerror(EISDIR));
}

} // namespace
