#pragma once

#include "DateUtils.h"

#include <QString>

// Log levels, 0 the most severe. A source's threshold of LogLevelInherited
// means that its parent's threshold applies (everything is logged when it has
// no parent).
constexpr quint8 LogLevelFatal = 0;
constexpr quint8 LogLevelAlert = 1;
constexpr quint8 LogLevelCritic = 2;
constexpr quint8 LogLevelError = 3;
constexpr quint8 LogLevelWarning = 4;
constexpr quint8 LogLevelNotice = 5;
constexpr quint8 LogLevelInfo = 6;
constexpr quint8 LogLevelDebug = 7;
constexpr quint8 LogLevelTrace = 8;
constexpr quint8 LogLevelInherited = 9;

// One logged message on its way to the writers; the formatter fills Line.
struct LoggingEvent
{
    LoggingEvent(quint8 level, QString sourceName, QString message, TDateTime time);

    quint8 Level;
    QString Line;
    QString Message;
    TDateTime Time;
    QString SourceName;
};
