/*
 * Builds a log line by appending its parts to the caller's string, formatting the date text again
 * only when the event's second differs from the cached one.
 */
#include "LogLineLayout.h"

#include <log4cplus/helpers/timehelper.h>
#include <log4cplus/spi/loggingevent.h>

#include <array>

namespace qv {

void LogLineLayout::AppendLine(std::string& text, const log4cplus::spi::InternalLoggingEvent& event)
{
    const log4cplus::helpers::Time& time = event.getTimestamp();
    const std::time_t second = log4cplus::helpers::to_time_t(time);
    // The empty test is needed for the first line, since second_ starts at 0, itself a valid time.
    // A clock set back also counts as a change.
    if (stamp_.empty() || second != second_) {
        std::tm local {};
        log4cplus::helpers::localTime(&local, time);
        std::array<char, 64> buffer {};
        stamp_.assign(buffer.data(), std::strftime(buffer.data(), buffer.size(), "%d.%m.%Y %H:%M:%S", &local));
        second_ = second;
    }
    // The result lies between 0 and 999, so three digits suffice: 7045 microseconds give 7,
    // written as 007.
    const long milliseconds = log4cplus::helpers::microseconds_part(time) / 1000;
    text += stamp_;
    text += '.';
    text += static_cast<char>('0' + milliseconds / 100);
    text += static_cast<char>('0' + milliseconds / 10 % 10);
    text += static_cast<char>('0' + milliseconds % 10);
    text += " [";
    text += event.getLoggerName();
    text += "][";
    text += llmCache.toString(event.getLogLevel());
    text += "] - ";
    text += event.getMessage();
    text += '\n';
}

void LogLineLayout::formatAndAppend(log4cplus::tostream& output, const log4cplus::spi::InternalLoggingEvent& event)
{
    line_.clear();
    AppendLine(line_, event);
    output << line_;
}

} // namespace qv
