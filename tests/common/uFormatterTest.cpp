/*
 * Checks the exact text that formatting leaves in an event. FormatEvent writes its result into the
 * event's Line, so each case builds an event at a fixed time, formats it and compares the whole
 * string, padding and closing CR LF included.
 */
#include "uFormatter.h"

#include "QtTestPrinters.h"

#include <gtest/gtest.h>

namespace {

TDateTime at(int h, int m, int s, int ms)
{
    return *TDateTime::FromDateTime(QDate(2024, 5, 6), QTime(h, m, s, ms));
}

} // namespace

TEST(uFormatter, LineFormat)
{
    LoggingEvent event(LogLevelInfo, "Main", "Start", at(14, 3, 5, 7));
    Formatter().FormatEvent(event);
    EXPECT_EQ(event.Line, " [INFO]   [14:03:05:007 Main] Start\r\n");
    EXPECT_EQ(event.Message, "Start");

    LoggingEvent cyrillic(LogLevelError, QString::fromUtf8("Опрос"), QString::fromUtf8("Нет ответа"), at(0, 0, 0, 999));
    Formatter().FormatEvent(cyrillic);
    EXPECT_EQ(cyrillic.Line, QString::fromUtf8(" !!![ERROR]  [00:00:00:999 Опрос] Нет ответа\r\n"));
}

TEST(uFormatter, TagOfEveryLevel)
{
    // The level itself is the index, so the tags must stand in numeric order from level 0, and a
    // new level needs its tag here.
    const char* const tags[] = {" !!![FATAL]  ", " !!![ALERT]  ", " !!![CRITIC] ", " !!![ERROR]  ", " [WRNING] ",
                                " [NOTICE] ",    " [INFO]   ",    " [DEBUG]  ",    " [TRACE]  "};
    for (quint8 level = LogLevelFatal; level <= LogLevelTrace; ++level) {
        EXPECT_EQ(Formatter::LevelTag(level), tags[level]) << int(level);
        LoggingEvent event(level, "S", "m", at(23, 59, 59, 0));
        Formatter().FormatEvent(event);
        EXPECT_EQ(event.Line, QString::fromLatin1(tags[level]) + "[23:59:59:000 S] m\r\n");
    }
}
