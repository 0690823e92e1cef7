#pragma once

#include "uLoggingEvent.h"

// Makes the line of a log file from an event:
//  " [INFO]   [14:03:05:007 Main] Start" followed by CR LF.
class Formatter
{
public:
    void FormatEvent(LoggingEvent& event) const;

    // The tag that starts a line of the level, blanks included; empty for a
    // level above LogLevelTrace.
    static QString LevelTag(quint8 level);
};
