/*
 * Formats the same logging events with log4cplus's PatternLayout and with LogLineLayout and
 * requires equal text. Each event passes through both ways into the tested layout, AppendLine on a
 * string and formatAndAppend on a stream, so the two cannot drift apart.
 */
#include "LogLineLayout.h"

#include "LogConfiguration.h"

#include <gtest/gtest.h>
#include <log4cplus/helpers/timehelper.h>
#include <log4cplus/layout.h>
#include <log4cplus/spi/loggingevent.h>

#include <sstream>

namespace {

// Fixes what the cases do not vary, such as the logger's name and the thread, and joins seconds
// and microseconds into one time point.
log4cplus::spi::InternalLoggingEvent Event(std::time_t second, long microseconds, log4cplus::LogLevel level,
                                           const std::string& message)
{
    return log4cplus::spi::InternalLoggingEvent("root", level, "", {}, message, "thread", "thread",
                                                log4cplus::helpers::time_from_parts(second, microseconds),
                                                "file.cpp", 1, "function");
}

// The lines must be those of log4cplus's own layout of the pattern, byte for
// byte, across second boundaries (the date is kept for a second), for every
// level and for messages of several lines; the time goes back too, as the
// clock may.
TEST(LogLineLayout, LinesAreThoseOfThePatternLayout)
{
    const std::time_t noon = 1767268800; // 2026-01-01 12:00:00 UTC
    const struct
    {
        std::time_t second;
        // The values lie round the step of a millisecond: 999 still belongs to .000, 1000 is the
        // first to give .001, and 999999 must stay at .999 without rounding into the next second.
        long microseconds;
        log4cplus::LogLevel level;
        const char* message;
    } cases[] = {
        {noon, 0, log4cplus::TRACE_LOG_LEVEL, "ENTER: DgramProtocol::AcceptFrame()"},
        {noon, 999, log4cplus::DEBUG_LOG_LEVEL, "Input QV Frame (VX730 --> PC):\n    SessionID: 1 OK"},
        {noon, 1000, log4cplus::INFO_LOG_LEVEL, ""},
        {noon, 54321, log4cplus::WARN_LOG_LEVEL, "two\nlines\n"},
        {noon, 999999, log4cplus::ERROR_LOG_LEVEL, "Subsystem: 2, code 2: No such file or directory\n"},
        {noon + 1, 100000, log4cplus::FATAL_LOG_LEVEL, "next second"},
        {noon + 86399, 5000, log4cplus::DEBUG_LOG_LEVEL, "before midnight"},
        {noon + 86400 * 40, 7, log4cplus::DEBUG_LOG_LEVEL, "another month"},
        {noon - 1, 10, log4cplus::INFO_LOG_LEVEL, "back in time"},
        {noon - 1, 20, log4cplus::INFO_LOG_LEVEL, "same second again"},
    };
    log4cplus::PatternLayout pattern(qv::LogConfiguration::kPattern);
    // One object serves all cases, because a date kept from an earlier event can only show up
    // wrongly in a later one. A new layout per case would hide that.
    qv::LogLineLayout layout;
    for (const auto& c : cases) {
        const log4cplus::spi::InternalLoggingEvent event = Event(c.second, c.microseconds, c.level, c.message);
        std::ostringstream expected;
        pattern.formatAndAppend(expected, event);
        // The text in front must survive, which a layout that assigned to the string would fail.
        std::string line = "kept|";
        layout.AppendLine(line, event);
        EXPECT_EQ(line, "kept|" + expected.str()) << "appended to what the text held";
        std::ostringstream through_stream;
        layout.formatAndAppend(through_stream, event);
        EXPECT_EQ(through_stream.str(), expected.str());
    }
}

} // namespace
