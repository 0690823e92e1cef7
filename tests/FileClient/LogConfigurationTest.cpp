#include "LogConfiguration.h"

#include "QvTestSupport.h"

#include <gtest/gtest.h>
#include <log4cplus/loggingmacros.h>

#include <fstream>
#include <regex>

namespace {

TEST(LogConfiguration, FileLinesFollowThePatternOncePerProcess)
{
    // The test environment made the first configuration; more objects must
    // not add appenders.
    qv::LogConfiguration again;
    qv::LogConfiguration and_again;
    log4cplus::Logger logger = qv::LibraryLogger();
    EXPECT_EQ(logger.getName(), "root");
    EXPECT_EQ(logger.getLogLevel(), log4cplus::TRACE_LOG_LEVEL);
    EXPECT_TRUE(logger.getAppender("qvmasterAppender"));

    LOG4CPLUS_TRACE(logger, "marker trace");
    LOG4CPLUS_DEBUG(logger, "marker debug");
    LOG4CPLUS_INFO(logger, "marker info");
    LOG4CPLUS_WARN(logger, "marker warn");
    LOG4CPLUS_ERROR(logger, "marker error");
    // The file is written in blocks; the library writes them out when a
    // command ends, and so does this.
    qv::FlushLibraryLog();

    std::ifstream file(qvtest::WorkFolder() / "logger" / "qvmaster.log");
    ASSERT_TRUE(file.is_open());
    const std::regex line_layout(
        R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3} \[root\]\[(TRACE|DEBUG|INFO|WARN|ERROR)\] - marker (\w+))");
    std::vector<std::string> seen;
    for (std::string line; std::getline(file, line);) {
        if (line.find("marker ") == std::string::npos)
            continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, line_layout)) << line;
        std::string level = m[1];
        for (char& ch : level)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(level, m[2]);
        seen.push_back(m[2]);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"trace", "debug", "info", "warn", "error"}));
}

} // namespace
