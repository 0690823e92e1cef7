#pragma once

#include "GlobalGuard.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

// The program's date-time: days since 30.12.1899 as a double, the fraction
// being the time of day (25569 is 01.01.1970). Controller times are naive:
// nothing here converts between time zones unless it says so.
class TDateTime
{
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : m_days(days) {}

    constexpr double Value() const { return m_days; }

    // Encoding fails (no value) for dates outside 1..9999 and impossible dates
    // or times.
    static std::optional<TDateTime> FromDate(int year, int month, int day);
    static std::optional<TDateTime> FromTime(int hour, int minute, int second, int msec = 0);
    static std::optional<TDateTime> FromDateTime(QDate date, QTime time);
    // The wall-clock fields of the value, rounded to the millisecond.
    QDate Date() const;
    QTime Time() const;
    // A naive QDateTime (marked as UTC, so no daylight-saving gap changes it).
    QDateTime ToQDateTime() const;
    static TDateTime FromQDateTime(const QDateTime& dt);
    // The local wall-clock time; tests replace its source with
    // TScopedNowSource.
    static TDateTime Now();

    friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.m_days == b.m_days; }
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.m_days <=> b.m_days; }

private:
    double m_days = 0;
};

constexpr double kUnixEpochDays = 25569;
constexpr double kMsPerDay = 86400000.0;

// Display and parsing with the Russian separators ("." in dates, ":" in
// times), never the process locale.
QString DateTimeToShortText(TDateTime dt);  // dd.mm.yy hh:nn:ss
QString TimeToShortText(TDateTime dt);      // hh:nn:ss
// Strict; raise EConvertError on text that is not a date-time (time).
TDateTime ShortTextToDateTime(const QString& text);
TDateTime ShortTextToTime(const QString& text);
QString DateToDottedText(TDateTime dt);      // dd.mm.yyyy
TDateTime DottedTextToDate(const QString& text); // 0 on any failure
QString DateTimeToTextMs(TDateTime dt);      // DD.MM.YYYY hh:nn:ss,zzz
QString MonthNameByNumber(int month, bool lowerCase);
// A system file time (UTC, 100 ns units since 1601) as local wall-clock time.
TDateTime FileTimeToLocalDateTime(qint64 fileTime);
// 0 when a and b are less than a millisecond apart, 1 when b is later, else -1.
int CompareDateTimeMs(TDateTime a, TDateTime b);
TDateTime DoubleToDateTime(double value);

// Unix counts and controller stamps ("yyyymmddhhnnss", optionally followed by
// six digits of microseconds or three of milliseconds, directly or after ":").
qint64 DateTimeToUnixMicro(TDateTime dt);
TDateTime UnixMicroToDateTime(qint64 micro);
qint64 StampTextToUnixMicro(const QString& stamp);  // 0 for anything not a stamp
TDateTime StampTextToDateTime(const QString& stamp);
TDateTime Stamp20ToDateTime(const QString& stamp);
// The strict reading of a 20-character stamp "yyyymmddhhnnss" + six digits
// of microseconds: the time is kept to the millisecond (microseconds div
// 1000; 0 when those six are no digits). Any other length, a date or time
// part that is not all digits, or a date or time that does not exist gives 0.
TDateTime ParseStamp20(const QString& stamp);
QString UnixMicroToTextMicro(qint64 micro);
QString UnixMicroToText(qint64 micro);

// The millisecond tick counter: a 64-bit monotonic clock counting from program
// start, so it never wraps. Tests replace its source with TScopedTickSource.
qint64 SystemTickCount();
double GetTickCountContinuous();
double MakeTickDeadline(double ms);
bool IsTickDeadlinePassed(double deadline);
qint64 TicksSince(qint64 startTick);

namespace Internal {
// The replaceable sources of the two clocks; use the guards below.
std::function<qint64()>& TickSource();
std::function<TDateTime()>& NowSource();
} // namespace Internal

class TScopedTickSource : public TScopedGlobal<std::function<qint64()>>
{
public:
    explicit TScopedTickSource(std::function<qint64()> source)
        : TScopedGlobal(Internal::TickSource(), std::move(source))
    {
    }
};

// Replaces the source of TDateTime::Now for its lifetime (tests).
class TScopedNowSource : public TScopedGlobal<std::function<TDateTime()>>
{
public:
    explicit TScopedNowSource(std::function<TDateTime()> source)
        : TScopedGlobal(Internal::NowSource(), std::move(source))
    {
    }
};
