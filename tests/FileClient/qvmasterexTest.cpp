// The library through its C interface only, as a host program drives it,
// against the independent QV test slave.
#include "QvHost.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;
using qvhost::Bytes;
using qvhost::Event;
using qvhost::Failure;
using qvhost::Finished;
using qvhost::Host;
using qvhost::HostTest;
using Events = std::vector<Event>;

namespace {

// These texts are compared character by character with what the callbacks deliver, so they must
// match the library's wording exactly, spelling included.
const std::string kDamaged = "frame are gamaged (invalig CRC or length)";
const std::string kNotInSequence = "frame not in sequence";
const std::string kNoOperation = "no currently rx/tx operations";

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes joined;
    for (const Bytes& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// Half text that deflate shrinks, half bytes it cannot.
Bytes MixedContent(std::size_t size, uint32_t seed)
{
    Bytes bytes = qvhost::IncompressibleBytes(size, seed);
    const std::string line = "[section]\r\nKey=Value 12345\r\n";
    // Overwrites the first half with the repeated 28-byte text and leaves the rest incompressible.
    // For a size of 3000, bytes 0 to 1499 are text.
    for (std::size_t i = 0; i < size / 2; ++i)
        bytes[i] = static_cast<uint8_t>(line[i % line.size()]);
    return bytes;
}

struct Entry
{
    std::string name;
    uint32_t type;
    uint64_t size;

    bool operator==(const Entry&) const = default;
};

// Lets GoogleTest print entries when a comparison fails. The type is shown in hexadecimal, and the
// stream is set back to decimal before the size.
std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << e.name << " " << std::hex << e.type << std::dec << " " << e.size;
}

// The entries from the cursor on, folders without their size.
std::vector<Entry> ReadEntries(QvMaster* master)
{
    std::vector<Entry> entries;
    const char* name = nullptr;
    uint32_t mode = 0;
    uint64_t size = 0;
    while (qv_master_v2_get_dir_list_item(master, &name, &mode, nullptr, nullptr, nullptr, &size)) {
        // Keeps the file type bits of a POSIX mode and drops the permissions, which depend on the
        // machine: 0x81A4 becomes 0x8000, a regular file, and 0x41ED becomes 0x4000, a folder.
        const uint32_t type = mode & 0xF000;
        // The name is copied into the entry at once, because the next call sets the pointer anew.
        // A folder's size depends on the file system, so it is replaced by 0 to keep comparisons
        // stable.
        entries.push_back({name, type, type == 0x4000 ? 0 : size});
    }
    return entries;
}

// The rewind is needed because a new listing does not move the cursor back by itself.
std::vector<Entry> Listing(QvMaster* master)
{
    qv_master_v2_rewind_dir_list(master);
    return ReadEntries(master);
}

using TransferCase = std::tuple<uint32_t, bool>;

class EndToEndTest : public HostTest, public ::testing::WithParamInterface<TransferCase>
{
};

// The steps build on each other on one slave and one host: the file sent up is the one downloaded
// and listed later, and the size agreed first holds for all that follows.
TEST_P(EndToEndTest, EveryCommand)
{
    const auto [io_size, compression] = GetParam();
    TQvSlave slave(root_);
    Host host;
    QvMaster* const m = host.master();
    qv_master_v2_set_compression_enabled(m, compression);
    fs::create_directories(root_ / "data" / "sub");

    ASSERT_TRUE(qv_master_v2_cmd_set_io_size_limit(m, io_size));
    // Commands are named by their decimal codes in the events. Run hands back just the events of
    // this exchange, so each step can be compared on its own.
    EXPECT_EQ(host.Run(slave), Events{Finished(12)});
    EXPECT_EQ(qv_master_v2_get_io_size(m), io_size);
    EXPECT_EQ(qv_master_v2_get_max_io_size_limit(m), 99993u);

    ASSERT_TRUE(qv_master_v2_cmd_ping(m));
    EXPECT_EQ(host.Run(slave), Events{Finished(1)});

    // Offset and size are passed over: the whole file travels.
    const Bytes content = MixedContent(150000, io_size);
    // The I/O size serves as the seed, so each size is tested with different bytes in the
    // incompressible half.
    qvhost::WriteFile(folder_ / "up.bin", content);
    ASSERT_TRUE(qv_master_v2_cmd_send_file_part(m, (folder_ / "up.bin").c_str(), "/data/file.bin", 5, 10));
    EXPECT_EQ(host.Run(slave), Events{Finished(8)});
    EXPECT_EQ(qvhost::ReadFile(root_ / "data" / "file.bin"), content);

    // The target already exists with other content, so the download has to replace it and not
    // append to it.
    qvhost::WriteFile(folder_ / "down.bin", qvhost::Bytes{'o', 'l', 'd'});
    ASSERT_TRUE(qv_master_v2_cmd_retr_file_part(m, "/data/file.bin", (folder_ / "down.bin").c_str(), 5, 10));
    EXPECT_EQ(host.Run(slave), Events{Finished(7)});
    EXPECT_EQ(qvhost::ReadFile(folder_ / "down.bin"), content);

    // Written straight into the slave's folder, to be listed and then deleted through the library.
    qvhost::WriteFile(root_ / "data" / "small.txt", Bytes{'a', 'b', 'c'});
    ASSERT_TRUE(qv_master_v2_cmd_get_dir_list(m, "/data"));
    EXPECT_EQ(host.Run(slave), Events{Finished(3)});
    EXPECT_EQ(Listing(m), (std::vector<Entry>{{"file.bin", 0x8000, content.size()},
                                              {"small.txt", 0x8000, 3},
                                              {"sub", 0x4000, 0}}));

    ASSERT_TRUE(qv_master_v2_cmd_delete_file(m, "/data/small.txt"));
    EXPECT_EQ(host.Run(slave), Events{Finished(4)});
    EXPECT_FALSE(fs::exists(root_ / "data" / "small.txt"));

    const Bytes request = MixedContent(3000, 1);
    const std::vector<Bytes> stages = {MixedContent(2500, 2), MixedContent(700, 3), MixedContent(4000, 4)};
    // The first argument of each answer comes back in the stage event: 1 for the two stages that
    // are followed by another, 0 for the last.
    slave.SetPluginScript(7, {qvhost::PluginAnswer(1, stages[0]), qvhost::PluginAnswer(1, stages[1]),
                              qvhost::PluginAnswer(0, stages[2])});
    qvhost::WriteFile(folder_ / "request.bin", request);
    const std::string answer = (folder_ / "answer.bin").string();
    ASSERT_TRUE(qvmaster_v2_cmd_call_plugin(m, 7, (folder_ / "request.bin").c_str(), answer.c_str(),
                                            Host::StageCallback(), host.StageUser()));
    EXPECT_EQ(host.Run(slave), (Events{{Event::Stage, 1, answer},
                                       {Event::Stage, 1, answer},
                                       {Event::Stage, 0, answer},
                                       Finished(13)}));
    // The stages are appended to one answer file, 2500 + 700 + 4000 = 7200 bytes, and not written
    // over each other.
    EXPECT_EQ(qvhost::ReadFile(answer), Join({stages[0], stages[1], stages[2]}));
    EXPECT_EQ(slave.LastPluginRequest(7), request);

    // Neither direction may exceed the agreed size. At 43 bytes that leaves 31 for data in a
    // datagram, so even short frames are split.
    EXPECT_LE(host.largest_query, io_size);
    EXPECT_LE(host.largest_answer, io_size);
    // The slave's folder lies below folder_ as "controller". The exact list also proves that no
    // temporary file is left and that small.txt is gone.
    EXPECT_EQ(qvhost::FilesBelow(folder_), (std::vector<std::string>{"answer.bin", "controller/data/file.bin",
                                                                     "down.bin", "request.bin", "up.bin"}));
}

// Three sizes, each with and without compression, give six runs. 43 is the value that
// qv_master_v2_get_min_io_size_limit reports.
INSTANTIATE_TEST_SUITE_P(SizesAndCompression, EndToEndTest,
                         ::testing::Combine(::testing::Values(43u, 1000u, 65535u), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<TransferCase>& info) {
                             // Gives names such as io43_plain. GoogleTest allows just letters,
                             // digits and underscores in them.
                             return "io" + std::to_string(std::get<0>(info.param))
                                 + (std::get<1>(info.param) ? "_compressed" : "_plain");
                         });

class CInterfaceTest : public HostTest
{
protected:
    // A controller file and a host ready to download it in datagrams of 200
    // bytes, so that a transfer takes many exchanges.
    CInterfaceTest() : slave_(root_)
    {
        qvhost::WriteFile(root_ / "file.bin", content_);
        qv_master_v2_cmd_set_io_size_limit(host_.master(), 200);
        // Leaves one Finished(12) in the host's record. Tests that look at events() as a whole
        // have to expect it, while the result of a later Run does not contain it.
        host_.Run(slave_);
    }

    // Starts the command but moves no datagram; the transfer happens in Run or Exchange. Offset
    // and size are 0 because they are passed over anyway.
    bool StartDownload()
    {
        return qv_master_v2_cmd_retr_file_part(host_.master(), "/file.bin", local_.c_str(), 0, 0);
    }

    // Incompressible, so compression, which is on by default, cannot reduce the number of
    // datagrams. 26 of them hold 26 x 188 = 4888 bytes, too few for 5000, so the download needs at
    // least 27.
    const Bytes content_ = qvhost::IncompressibleBytes(5000, 9);
    TQvSlave slave_;
    Host host_;
    const std::string local_ = (folder_ / "local.bin").string();
};

TEST(CInterface, NullHandleAnswersWithoutTouchingAnything)
{
    // Points at itself just to be something other than null, so that the check below proves the
    // call cleared it. The 77s are marks of the same kind.
    const uint8_t* data = reinterpret_cast<const uint8_t*>(&data);
    uint32_t length = 77;
    uint64_t total = 77;
    uint32_t counter = 77;
    const char* name = "untouched";
    EXPECT_EQ(qv_master_v2_get_frame_to_send(nullptr, &data, &length), -1);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(qv_master_v2_process_input_frame(nullptr, data, 0));
    EXPECT_FALSE(qv_master_v2_is_busy(nullptr));
    EXPECT_FALSE(qv_master_v2_is_ready(nullptr));
    EXPECT_EQ(qv_master_v2_get_last_error(nullptr), 42);
    EXPECT_STREQ(qv_master_v2_get_last_error_msg(nullptr), "File Client Object is NILL!");
    qv_master_v2_get_counters(nullptr, &total, &total, &counter, &counter, &counter, &counter, &counter, &counter);
    // Unlike the datagram call, which clears its outputs, the counters call leaves them as they
    // were on a null handle.
    EXPECT_EQ(total, 77u);
    EXPECT_EQ(counter, 77u);
    EXPECT_EQ(qv_master_v2_get_max_io_size_limit(nullptr), 0u);
    EXPECT_EQ(qv_master_v2_get_io_size(nullptr), 0u);
    EXPECT_EQ(qv_master_v2_get_cwd(nullptr), nullptr);
    EXPECT_FALSE(qv_master_v2_is_compression_enabled(nullptr));
    EXPECT_FALSE(qv_master_v2_set_compression_enabled(nullptr, true));
    EXPECT_FALSE(qv_master_v2_cmd_ping(nullptr));
    EXPECT_FALSE(qv_master_v2_cmd_send_file_part(nullptr, "a", "b", 0, 0));
    EXPECT_FALSE(qv_master_v2_cmd_retr_file_part(nullptr, "a", "b", 0, 0));
    EXPECT_FALSE(qv_master_v2_cmd_get_dir_list(nullptr, "/"));
    EXPECT_FALSE(qv_master_v2_get_dir_list_item(nullptr, &name, &counter, &counter, &counter, &total, &total));
    EXPECT_STREQ(name, "untouched");
    EXPECT_FALSE(qv_master_v2_cmd_mk_dir(nullptr, "/d"));
    EXPECT_FALSE(qv_master_v2_cmd_delete_file(nullptr, "/f"));
    EXPECT_FALSE(qv_master_v2_cmd_copy_file(nullptr, "/a", "/b"));
    EXPECT_FALSE(qv_master_v2_cmd_move_file(nullptr, "/a", "/b"));
    EXPECT_FALSE(qv_master_v2_cmd_set_io_size_limit(nullptr, 100));
    EXPECT_FALSE(qvmaster_v2_cmd_call_plugin(nullptr, 1, "a", "b", nullptr, nullptr));
    // These three return nothing; the check is that they come back at all.
    qv_master_v2_rewind_dir_list(nullptr);
    qv_master_v2_stop(nullptr);
    qv_master_v2_done(nullptr);
    EXPECT_EQ(qv_master_v2_version(), 2);
    EXPECT_EQ(qv_master_v2_get_min_io_size_limit(), 43u);
}

TEST_F(HostTest, InitRefusesASizeWithoutRoomForData)
{
    EXPECT_EQ(qv_master_v2_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 12), nullptr);
    // 13 leaves one byte for data beside the datagram's own 12. Init accepts it although it lies
    // below the 43 reported as the minimum limit. It also accepts null for all callbacks.
    QvMaster* smallest = qv_master_v2_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 13);
    ASSERT_NE(smallest, nullptr);
    EXPECT_EQ(qv_master_v2_get_max_io_size_limit(smallest), 13u);
    EXPECT_EQ(qv_master_v2_get_io_size(smallest), 13u);
    // A live object gives an empty string, where a null handle gives a null pointer.
    EXPECT_STREQ(qv_master_v2_get_cwd(smallest), "");
    qv_master_v2_done(smallest);
}

TEST_F(HostTest, CompressionFlagIsTheOneInForce)
{
    Host host;
    QvMaster* const m = host.master();
    EXPECT_TRUE(qv_master_v2_is_compression_enabled(m));
    // The result is the state before the call and not a sign of success: switching off returns
    // true here, and switching on again returns false.
    EXPECT_TRUE(qv_master_v2_set_compression_enabled(m, false));
    EXPECT_FALSE(qv_master_v2_is_compression_enabled(m));
    EXPECT_FALSE(qv_master_v2_set_compression_enabled(m, true));
    EXPECT_TRUE(qv_master_v2_is_compression_enabled(m));
}

TEST_F(HostTest, DatagramRequestWithoutCommandIsReportedWithoutACommandCode)
{
    Host host;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(qv_master_v2_get_frame_to_send(host.master(), &data, &length), -1);
    // Failure stands for two events, the error and the message. The command code is -1 because no
    // command is running.
    EXPECT_EQ(host.events(), Failure(-1, 3105, kNoOperation));
    // The message callback gets this number with 3000 added: 105 is reported as 3105.
    EXPECT_EQ(qv_master_v2_get_last_error(host.master()), 105);
    EXPECT_STREQ(qv_master_v2_get_last_error_msg(host.master()), kNoOperation.c_str());
    EXPECT_EQ(qv_master_v2_get_frame_to_send(host.master(), nullptr, nullptr), -1);

    ASSERT_TRUE(qv_master_v2_cmd_ping(host.master()));
    // The datagram is still made when the caller wants neither its address nor its length.
    EXPECT_EQ(qv_master_v2_get_frame_to_send(host.master(), nullptr, nullptr), 0);
}

TEST_F(CInterfaceTest, CountersTellTheCurrentCommandAndTheTotals)
{
    QvMaster* const m = host_.master();
    uint64_t in_before = 0;
    uint64_t out_before = 0;
    // The I/O size command of the fixture is already in the totals, so the download is measured
    // against this starting point.
    qv_master_v2_get_counters(m, &in_before, &out_before, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(StartDownload());
    EXPECT_EQ(host_.Run(slave_), Events{Finished(7)});

    uint64_t in_total = 0, out_total = 0;
    uint32_t frames_in = 0, frames_out = 0, bytes_in = 0, bytes_out = 0, payload_in = 0, payload_out = 0;
    qv_master_v2_get_counters(m, &in_total, &out_total, &frames_in, &frames_out, &bytes_in, &bytes_out, &payload_in,
                              &payload_out);
    // 5,000 bytes in answer datagrams of at most 188 data bytes.
    EXPECT_GE(frames_in, 5000u / 188);
    // Each answer datagram is matched by one datagram sent: the query for the first, a request for
    // the next one after that.
    EXPECT_EQ(frames_out, frames_in);
    // 12 bytes of each datagram are not payload, which is also why a 200-byte datagram carries at
    // most 188 bytes of data.
    EXPECT_EQ(bytes_in - payload_in, 12 * frames_in);
    // The answer holds more than the file's bytes, so the payload is larger than the file and not
    // equal to it.
    EXPECT_GT(payload_in, 5000u);
    // The requests for the next answer datagram count as datagrams, not as
    // bytes: only the query's one datagram does.
    EXPECT_EQ(bytes_out - payload_out, 12u);
    EXPECT_EQ(in_total, in_before + bytes_in);
    EXPECT_EQ(out_total, out_before + bytes_out);
}

TEST_F(CInterfaceTest, OutParametersMayBeNull)
{
    QvMaster* const m = host_.master();
    qv_master_v2_get_counters(m, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(qv_master_v2_cmd_get_dir_list(m, "/"));
    EXPECT_EQ(host_.Run(slave_), Events{Finished(3)});
    qv_master_v2_rewind_dir_list(m);
    // The cursor moves on even when no field is asked for. The folder holds one file, so the
    // second call finds nothing.
    EXPECT_TRUE(qv_master_v2_get_dir_list_item(m, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(qv_master_v2_get_dir_list_item(m, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    // A null datagram is an empty one: refused as damaged, nothing read.
    ASSERT_TRUE(qv_master_v2_cmd_ping(m));
    EXPECT_EQ(qv_master_v2_get_frame_to_send(m, nullptr, nullptr), 0);
    EXPECT_FALSE(qv_master_v2_process_input_frame(m, nullptr, 100));
    // The record also holds the events of earlier commands, so just its last two are compared.
    EXPECT_EQ(Events(host_.events().end() - 2, host_.events().end()), Failure(1, 3101, kDamaged));
}

TEST_F(CInterfaceTest, DirectoryCursorMovesOnlyWhenReadOrRewound)
{
    QvMaster* const m = host_.master();
    fs::create_directories(root_ / "three");
    for (const char* name : {"a", "b", "c"})
        qvhost::WriteFile(root_ / "three" / name, Bytes{1});
    fs::create_directories(root_ / "five");
    for (const char* name : {"a", "b", "c", "d", "e"})
        qvhost::WriteFile(root_ / "five" / name, Bytes{1});
    // Does not rewind, so the checks below see where the cursor stands after a new listing.
    // ASSERT_TRUE returns from the enclosing function, which works here because the lambda returns
    // nothing.
    const auto list = [&](const char* folder) {
        ASSERT_TRUE(qv_master_v2_cmd_get_dir_list(m, folder));
        EXPECT_EQ(host_.Run(slave_), Events{Finished(3)});
    };
    const auto names = [&] {
        std::string joined;
        for (const Entry& e : ReadEntries(m))
            joined += e.name;
        return joined;
    };

    // Reading "abc" leaves the cursor at position 3. A second listing of three entries has nothing
    // there, and a listing of five has "d" and "e" from there on.
    list("/three");
    qv_master_v2_rewind_dir_list(m);
    EXPECT_EQ(names(), "abc");
    list("/three");
    EXPECT_EQ(names(), "") << "a new listing leaves the cursor at its end";
    list("/five");
    EXPECT_EQ(names(), "de") << "a longer listing goes on at the fourth entry";

    ASSERT_TRUE(qv_master_v2_cmd_get_dir_list(m, "/missing"));
    // A status error from the slave is reported with 2000 added: status 2 becomes 2002.
    EXPECT_EQ(host_.Run(slave_), Failure(3, 2002, "No such file or directory"));
    qv_master_v2_rewind_dir_list(m);
    EXPECT_EQ(names(), "abcde") << "a failed listing keeps the last one";
}

TEST_F(CInterfaceTest, LostAnswersAreRecoveredByRepeatingTheDatagram)
{
    // The fault lets this many of the slave's datagrams pass first: the
    // acknowledgement of the I/O size query, the first answer datagram, one
    // in the middle, the last.
    for (unsigned skip : {0u, 1u, 10u, 27u}) {
        SCOPED_TRACE(skip);
        // A slave of its own for each round, so that its count of queries starts at zero and the
        // fault counts from the first datagram it sends.
        TQvSlave slave(root_);
        slave.ArmDatagramFault(TQvDatagramFault::Drop, skip);
        ASSERT_TRUE(qv_master_v2_cmd_set_io_size_limit(host_.master(), 200));
        EXPECT_EQ(host_.Run(slave), Events{Finished(12)});
        ASSERT_TRUE(StartDownload());
        EXPECT_EQ(host_.Run(slave), Events{Finished(7)});
        EXPECT_EQ(qvhost::ReadFile(local_), content_);
        // The two are the I/O size command and the download. A slave that ran a repeated query
        // again would count three.
        EXPECT_EQ(slave.ProcessedQueries(), 2u) << "a repeated query is not carried out twice";
    }
}

TEST_F(CInterfaceTest, RefusedDatagramIsReportedAndTheRepeatedOneGoesOn)
{
    const struct
    {
        TQvDatagramFault fault;
        int error_number;
        const std::string& text;
    } cases[] = {
        {TQvDatagramFault::BadCrc16, 3101, kDamaged},
        {TQvDatagramFault::WrongSession, 3104, kNotInSequence},
        {TQvDatagramFault::WrongSequence, 3104, kNotInSequence},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error_number);
        // Five answer datagrams pass and the sixth is spoiled, so the failure falls into the
        // middle of the download.
        slave_.ArmDatagramFault(c.fault, 5);
        ASSERT_TRUE(StartDownload());
        EXPECT_EQ(host_.Run(slave_), Failure(7, c.error_number, c.text));
        EXPECT_FALSE(qv_master_v2_is_busy(host_.master()));
        // The message callback gets the number with 3000 added: 3104 there is 104 here.
        EXPECT_EQ(qv_master_v2_get_last_error(host_.master()), c.error_number - 3000);
        // The datagram still waiting for its answer is handed out again.
        EXPECT_EQ(host_.Run(slave_), Events{Finished(7)});
        // The second Run was not preceded by a new command, so the complete file proves that the
        // interrupted transfer was continued with nothing lost or doubled.
        EXPECT_EQ(qvhost::ReadFile(local_), content_);
        EXPECT_EQ(qv_master_v2_get_last_error(host_.master()), 0);
    }
    EXPECT_EQ(qvhost::FilesBelow(folder_), (std::vector<std::string>{"controller/file.bin", "local.bin"}));
}

TEST_F(CInterfaceTest, StatusErrorReachesTheHostWithItsNumber)
{
    QvMaster* const m = host_.master();
    qvhost::WriteFile(local_, Bytes{'k', 'e', 'e', 'p'});
    TQvFrameFaults faults;
    // Status 5 reaches the message callback as 2005, while the last error keeps the plain 5.
    faults.status = 5;
    faults.message = "Input/output error";
    slave_.ArmFrameFaults(faults);
    ASSERT_TRUE(StartDownload());
    EXPECT_EQ(host_.Run(slave_), Failure(7, 2005, "Input/output error"));
    EXPECT_EQ(qv_master_v2_get_last_error(m), 5);
    EXPECT_STREQ(qv_master_v2_get_last_error_msg(m), "Input/output error");
    // An error answer must leave an existing target file as it was.
    EXPECT_EQ(qvhost::ReadFile(local_), (Bytes{'k', 'e', 'e', 'p'}));

    ASSERT_TRUE(qv_master_v2_cmd_delete_file(m, "/missing"));
    EXPECT_EQ(host_.Run(slave_), Failure(4, 2002, "No such file or directory"));

    // The status has to be taken out first, or the slave would be armed with both faults and the
    // checksum failure could not be told apart.
    faults.status.reset();
    faults.badCrc32 = true;
    slave_.ArmFrameFaults(faults);
    ASSERT_TRUE(StartDownload());
    EXPECT_EQ(host_.Run(slave_), Failure(7, 1983, "Answer is broken (incorrect CRC)"));
    // The same sum holds for negative numbers: 2000 - 17 = 1983 is what the callback was given.
    EXPECT_EQ(qv_master_v2_get_last_error(m), -17);
    EXPECT_EQ(qvhost::FilesBelow(folder_), (std::vector<std::string>{"controller/file.bin", "local.bin"}));
}

TEST_F(CInterfaceTest, StopAbandonsTheCommandAndItsFiles)
{
    QvMaster* const m = host_.master();
    ASSERT_TRUE(StartDownload());
    // Ten exchanges are fewer than the 27 or more that the file needs, so the download is under
    // way and has reported nothing yet.
    EXPECT_TRUE(host_.Exchange(slave_, 10).empty());
    ASSERT_TRUE(qv_master_v2_is_busy(m));
    // The other file is the slave's own copy. local.bin does not exist before the download is
    // complete.
    ASSERT_EQ(qvhost::FilesBelow(folder_).size(), 2u) << "the download's temporary file";

    qv_master_v2_stop(m);
    EXPECT_TRUE(qv_master_v2_is_ready(m));
    EXPECT_EQ(qv_master_v2_get_last_error(m), 0);
    EXPECT_STREQ(qv_master_v2_get_last_error_msg(m), "OK");
    EXPECT_EQ(qvhost::FilesBelow(folder_), std::vector<std::string>{"controller/file.bin"});
    // Stopping calls neither the finished nor the error callback, so a host must not wait for an
    // event after it.
    EXPECT_EQ(host_.events(), Events{Finished(12)}) << "the I/O size command's only";

    // A late answer of the stopped command is refused.
    EXPECT_FALSE(qv_master_v2_process_input_frame(m, host_.last_answer.data(),
                                                  static_cast<uint32_t>(host_.last_answer.size())));
    // The code is -1 and not 7, because the stopped command is no longer there to take the blame
    // for the late datagram.
    EXPECT_EQ(Events(host_.events().end() - 2, host_.events().end()), Failure(-1, 3104, kNotInSequence));
}

TEST_F(CInterfaceTest, DownloadWhoseWritesFailKeepsTheOldFileAndNoTemporaryOne)
{
    // A temporary name made in advance as a link to /dev/full fails every
    // write with "No space left on device": a small file's only write when
    // the file is completed, a large file's on the way.
    const std::string temporary = local_ + ".^_^-mi-mi-mi";
    // Differs from both remote files in size and content, so any replacement of the local file
    // would show.
    const Bytes old = qvhost::IncompressibleBytes(10, 1);
    qvhost::WriteFile(root_ / "small.bin", qvhost::IncompressibleBytes(500, 2));
    qvhost::WriteFile(root_ / "large.bin", qvhost::IncompressibleBytes(100000, 3));
    for (const char* remote : {"/small.bin", "/large.bin"}) {
        SCOPED_TRACE(remote);
        qvhost::WriteFile(local_, old);
        // Made anew in each round, because the failed download removes the temporary name.
        fs::create_symlink("/dev/full", temporary);
        ASSERT_TRUE(qv_master_v2_cmd_retr_file_part(host_.master(), remote, local_.c_str(), 0, 0));
        // A local write failure carries the number -1, and its text names the temporary file, not
        // the target. The line break at the end is part of the message.
        EXPECT_EQ(host_.Run(slave_), Failure(7, -1, "Caught exception: Error while append data to " + temporary
                                                        + ": " + std::strerror(ENOSPC) + "\n"));
        EXPECT_EQ(qvhost::ReadFile(local_), old);
        // symlink_status looks at the link itself. Following it would find /dev/full, which exists
        // whether or not the link was removed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary))) << "the temporary name is left";
        EXPECT_EQ(qvhost::FilesBelow(folder_),
                  (std::vector<std::string>{"controller/file.bin", "controller/large.bin", "controller/small.bin",
                                            "local.bin"}));
    }
}

TEST_F(CInterfaceTest, ReplacedCommandReportsNothing)
{
    ASSERT_TRUE(StartDownload());
    EXPECT_TRUE(host_.Exchange(slave_, 10).empty());
    // A new command may be started while another is running. The download is dropped without an
    // event, and its temporary file goes with it.
    ASSERT_TRUE(qv_master_v2_cmd_ping(host_.master()));
    EXPECT_EQ(host_.Run(slave_), Events{Finished(1)});
    EXPECT_EQ(qvhost::FilesBelow(folder_), std::vector<std::string>{"controller/file.bin"});
}

TEST_F(CInterfaceTest, CommandThatCannotStartChangesNothing)
{
    QvMaster* const m = host_.master();
    // Leaves 2 as the last error, a value that the checks at the end can recognise.
    ASSERT_TRUE(qv_master_v2_cmd_delete_file(m, "/missing"));
    EXPECT_EQ(host_.Run(slave_), Failure(4, 2002, "No such file or directory"));
    ASSERT_TRUE(StartDownload());
    // Taken while the download is running, so that any event from the refused calls below would
    // change the count.
    const std::size_t events = host_.events().size();

    const std::string missing = (folder_ / "missing.bin").string();
    // The refusals have different causes: a local file that is missing, null or empty names,
    // commands that are not implemented, and a size without room for data. Each must be found out
    // before the running command is given up.
    EXPECT_FALSE(qv_master_v2_cmd_send_file_part(m, missing.c_str(), "/x", 0, 0));
    EXPECT_FALSE(qv_master_v2_cmd_send_file_part(m, nullptr, "/x", 0, 0));
    EXPECT_FALSE(qv_master_v2_cmd_retr_file_part(m, "/x", nullptr, 0, 0));
    EXPECT_FALSE(qv_master_v2_cmd_retr_file_part(m, "/x", "", 0, 0));
    EXPECT_FALSE(qv_master_v2_cmd_get_dir_list(m, nullptr));
    EXPECT_FALSE(qv_master_v2_cmd_delete_file(m, nullptr));
    EXPECT_FALSE(qv_master_v2_cmd_mk_dir(m, "/d"));
    EXPECT_FALSE(qv_master_v2_cmd_copy_file(m, "/a", "/b"));
    EXPECT_FALSE(qv_master_v2_cmd_move_file(m, "/a", "/b"));
    EXPECT_FALSE(qv_master_v2_cmd_set_io_size_limit(m, 12));
    EXPECT_FALSE(qvmaster_v2_cmd_call_plugin(m, 1, missing.c_str(), "answer", nullptr, nullptr));
    EXPECT_EQ(host_.events().size(), events);
    EXPECT_TRUE(qv_master_v2_is_busy(m));
    // Still the number of the failed deletion: neither the start of the download nor a refused
    // call has touched it.
    EXPECT_EQ(qv_master_v2_get_last_error(m), 2);

    EXPECT_EQ(host_.Run(slave_), Events{Finished(7)}) << "the download goes on";
    EXPECT_EQ(qvhost::ReadFile(local_), content_);
}

TEST_F(CInterfaceTest, FinishedCallbackMayStartTheNextCommand)
{
    QvMaster* const m = host_.master();
    // Runs while the library is still inside its finished callback, so the library must already be
    // able to take a new command there. The comparison with code 7 keeps the listing's own end
    // from starting another listing.
    host_.on_event = [m](const Event& e) {
        if (e == Finished(7))
            qv_master_v2_cmd_get_dir_list(m, "/");
    };
    ASSERT_TRUE(StartDownload());
    // Run comes back after the download's end although the next command is already waiting; the
    // second Run carries that one out.
    EXPECT_EQ(host_.Run(slave_), Events{Finished(7)});
    EXPECT_TRUE(qv_master_v2_is_busy(m));
    EXPECT_EQ(host_.Run(slave_), Events{Finished(3)});
    EXPECT_EQ(Listing(m), (std::vector<Entry>{{"file.bin", 0x8000, content_.size()}}));
}

} // namespace
