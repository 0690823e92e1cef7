#include "LogConfiguration.h"
#include "Master.h"

#include "QvTestSupport.h"

#include "QvSlave.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

fs::path LogFile()
{
    return qvtest::WorkFolder() / "logger" / "qvmaster.log";
}

// The lines the log file holds from offset on, as they stand in the file
// now, without their time stamps and with the test's folder and the
// object's address made constant, so that they compare across runs.
Lines LogLinesFrom(std::uintmax_t offset)
{
    std::ifstream file(LogFile(), std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    const std::regex stamp(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3} )");
    const std::regex address(R"(created - [0-9a-f]+$)");
    const std::string folder = qvtest::WorkFolder().string();
    Lines lines;
    for (std::string line; std::getline(file, line);) {
        line = std::regex_replace(line, stamp, "");
        line = std::regex_replace(line, address, "created - <address>");
        for (std::size_t at = line.find(folder); at != std::string::npos; at = line.find(folder))
            line.replace(at, folder.size(), "<folder>");
        lines.push_back(line);
    }
    return lines;
}

Lines FixtureLines(const char* name)
{
    const char* source = std::getenv("OVX_TEST_SOURCE_DIR");
    std::ifstream file(fs::path(source ? source : ".") / "data" / name, std::ios::binary);
    Lines lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// Carries every datagram of a command between a coordinator and the slave,
// in the program's default block of 1,000 bytes. At each report the log file
// is read as it stands: a command's lines must be in it by the time the host
// hears of the command's end.
class LoggedExchange
{
public:
    LoggedExchange(const fs::path& root, std::uintmax_t start)
        : start_(start), slave_(root),
          master_(1000, [this](int) { Ended(); }, [this](int, int, const std::string&) { Ended(); })
    {
    }

    // The file's lines when the command's report came.
    Lines Run(bool started)
    {
        EXPECT_TRUE(started);
        at_report_.reset();
        for (int i = 0; i < 1000 && !at_report_; ++i) {
            const boost::asio::const_buffer datagram = master_.GetFrameToSend();
            const std::optional<TQvBytes> reply =
                slave_.OnDatagram(static_cast<const uint8_t*>(datagram.data()), datagram.size());
            if (reply)
                master_.ProcessInputFrame(reply->data(), reply->size());
        }
        EXPECT_TRUE(at_report_) << "the command never ended";
        return at_report_.value_or(Lines {});
    }

    qv::Master& master() { return master_; }

private:
    void Ended() { at_report_ = LogLinesFrom(start_); }

    std::uintmax_t start_;
    TQvSlave slave_;
    qv::Master master_;
    std::optional<Lines> at_report_;
};

bool Holds(const Lines& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines of a small transfer and of a failed command are those the
// library always wrote, level and text, and each command's lines are in the
// file when the host hears of its end, though the file is written in blocks.
TEST(LogFile, TransferLinesAreTheSameAndInTheFileWhenEachCommandEnds)
{
    const fs::path folder = qvtest::WorkFolder() / "transfer";
    fs::create_directories(folder / "controller" / "data");
    qvtest::WriteFile(folder / "up.bin", qvtest::IncompressibleBytes(2500, 5));
    qv::FlushLibraryLog();
    const std::uintmax_t start = fs::file_size(LogFile());
    Lines upload;
    Lines download;
    Lines failed;
    {
        LoggedExchange exchange(folder / "controller", start);
        upload = exchange.Run(exchange.master().SendFile((folder / "up.bin").string(), "/data/up.bin"));
        download = exchange.Run(exchange.master().RetrieveFile("/data/up.bin", (folder / "down.bin").string()));
        failed = exchange.Run(exchange.master().RetrieveFile("/data/none.bin", (folder / "none.bin").string()));
    }
    const Lines all = LogLinesFrom(start);
    EXPECT_EQ(all, FixtureLines("transfer-log.txt"));
    EXPECT_TRUE(Holds(upload, "[root][INFO] - File <folder>/transfer/up.bin was uploaded to /data/up.bin"));
    EXPECT_TRUE(Holds(download, "[root][INFO] - File /data/up.bin was successfully downloaded to "
                                "<folder>/transfer/down.bin"));
    EXPECT_TRUE(Holds(failed, "[root][ERROR] - Subsystem: 2, code 2: No such file or directory"));
    for (const Lines* at_report : {&upload, &download, &failed})
        EXPECT_TRUE(std::equal(at_report->begin(), at_report->end(), all.begin()));
}

} // namespace
