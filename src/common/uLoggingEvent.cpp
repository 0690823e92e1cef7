/*
 * Moves the passed strings into the event and leaves Line empty.
 */
#include "uLoggingEvent.h"

LoggingEvent::LoggingEvent(quint8 level, QString sourceName, QString message, TDateTime time)
    : Level(level), Message(std::move(message)), Time(time), SourceName(std::move(sourceName))
{
}
