#pragma once

#include <log4cplus/layout.h>

#include <ctime>
#include <string>

namespace qv {

// The lines of LogConfiguration::kPattern, "dd.mm.yyyy hh:mm:ss.mmm
// [logger][LEVEL] - message" and a line break, in local time, as log4cplus's
// PatternLayout writes them, but made straight into a string: the pattern
// layout formats the date anew for every line through a string stream, which
// cost more than the rest of a line's way into the file. The date and time to
// the second are formatted once a second.
//
// Not for concurrent use: an appender calls its layout under its own lock.
class LogLineLayout final : public log4cplus::Layout
{
public:
    // Appends the event's line to the text.
    void AppendLine(std::string& text, const log4cplus::spi::InternalLoggingEvent& event);

    void formatAndAppend(log4cplus::tostream& output, const log4cplus::spi::InternalLoggingEvent& event) override;

private:
    std::time_t second_ = 0;
    std::string stamp_; // the date and time of second_, empty before the first line
    std::string line_;
};

} // namespace qv
