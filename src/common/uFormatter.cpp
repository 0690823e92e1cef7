/*
 * Builds the text of a log line in a fixed order: level tag, time and source name in brackets,
 * message, line end. The result is stored in the event itself.
 */
#include "uFormatter.h"

QString Formatter::LevelTag(quint8 level)
{
    // Indexed by level, so the order must follow the LogLevel constants from 0 to 8.
    static const char* const tags[] = {
        " !!![FATAL]  ", " !!![ALERT]  ", " !!![CRITIC] ", " !!![ERROR]  ", " [WRNING] ",
        " [NOTICE] ",    " [INFO]   ",    " [DEBUG]  ",    " [TRACE]  ",
    };
    Q_ASSERT(level <= LogLevelTrace);
    return level <= LogLevelTrace ? QString::fromLatin1(tags[level]) : QString();
}

void Formatter::FormatEvent(LoggingEvent& event) const
{
    const QTime t = event.Time.Time();
    const QString stamp = QStringLiteral("%1:%2:%3:%4")
                              .arg(t.hour(), 2, 10, QLatin1Char('0'))
                              .arg(t.minute(), 2, 10, QLatin1Char('0'))
                              .arg(t.second(), 2, 10, QLatin1Char('0'))
                              .arg(t.msec(), 3, 10, QLatin1Char('0'));
    // Line is replaced, not extended, so an event formatted again for a further writer does not
    // repeat itself.
    event.Line = LevelTag(event.Level) + u'[' + stamp + u' ' + event.SourceName + QStringLiteral("] ") + event.Message
                 + QStringLiteral("\r\n");
}
