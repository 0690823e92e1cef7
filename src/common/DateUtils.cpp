/*
 * Converts between TDateTime, a count of days in a double, and calendar fields, Russian display
 * text, controller stamps, Unix microseconds and file times, and supplies the wall clock and the
 * tick counter. Date() and Time() both go through split, so they round alike, and the text of a
 * TDateTime is built on them. Display text is parsed by Scanner and handed to FromDate and
 * FromTime, which check the ranges. Between Unix microseconds and stamps or text the calendar is
 * computed in integers by daysFromCivil and civilFromDays. Both clocks are read through
 * replaceable function objects shared by the whole process.
 */
#include "DateUtils.h"

#include "OtherUtils.h"
#include "V730Exception.h"

#include <QElapsedTimer>


#include <cmath>

namespace {

// Adding 25569, the day number of 01.01.1970, gives Julian day 2440588, the same day in Qt's
// count.
constexpr qint64 kJulianDayOfZero = 2415019; // 30.12.1899
constexpr qint64 kMsPerDayInt = 86400000;

struct Split
{
    qint64 days;
    qint64 ms;
};

// Whole days (toward zero) and the time of day in milliseconds; a time that
// rounds up to a full day moves to the next day away from zero.
Split split(double value)
{
    // 1.5 gives day 1 and 43200000 ms. -1.25 gives day -1 and 21600000 ms, which is 29.12.1899
    // 06:00: the fraction counts forward from midnight even when the day is negative.
    double intPart = 0;
    const double frac = std::modf(value, &intPart);
    Split s {qint64(intPart), qint64(std::llround(std::fabs(frac) * kMsPerDay))};
    // 0.9999999999 of a day is 86399999.99 ms and rounds to 86400000, which QTime cannot hold, so
    // it becomes day 1 at 0 ms.
    if (s.ms >= kMsPerDayInt) {
        s.ms -= kMsPerDayInt;
        s.days += value >= 0 ? 1 : -1;
    }
    return s;
}

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

[[noreturn]] void convertError(const QString& text, const char* what)
{
    throw EConvertError(QStringLiteral("\"%1\" не является правильным значением %2").arg(text, QString::fromUtf8(what)));
}

// A cursor over display text for scanDate and scanTime. A number or accept that fails leaves the
// position alone, but a scan that fails halfway does not rewind what it has already read.
class Scanner
{
public:
    explicit Scanner(const QString& text) : m_text(text) {}

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == u' ')
            ++m_pos;
    }
    bool atEnd() const { return m_pos >= m_text.size(); }
    qsizetype pos() const { return m_pos; }
    void setPos(qsizetype p) { m_pos = p; }

    // Up to four digits; digit count in *digits.
    bool number(int& value, int* digits = nullptr)
    {
        int n = 0;
        int v = 0;
        // Stopping after four digits keeps v at 9999 or less; a fifth digit stays unread for the
        // next step to meet.
        while (m_pos < m_text.size() && n < 4 && m_text[m_pos].unicode() >= '0' && m_text[m_pos].unicode() <= '9') {
            v = v * 10 + (m_text[m_pos].unicode() - '0');
            ++m_pos;
            ++n;
        }
        if (n == 0)
            return false;
        value = v;
        if (digits)
            *digits = n;
        return true;
    }
    bool accept(QChar c)
    {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

private:
    // Held by reference, so the scanned string must outlive the scanner.
    const QString& m_text;
    qsizetype m_pos = 0;
};

// A two-digit year lands within 50 years before the current one or later.
int expandYear(int year, int digits)
{
    // Three or four typed digits are a literal year: "024" is the year 24.
    if (digits > 2)
        return year;
    // If the current year is 2030, pivot is 1980: 80 becomes 1980 and stays, while 79 becomes
    // 1979, lies below the pivot and moves to 2079.
    const int pivot = QDate::currentDate().year() - 50;
    int y = year + pivot / 100 * 100;
    if (y < pivot)
        y += 100;
    return y;
}

std::optional<TDateTime> scanDate(Scanner& s)
{
    s.skipBlanks();
    int day, month, year, yearDigits = 4;
    if (!s.number(day) || !s.accept(u'.') || !s.number(month))
        return std::nullopt;
    // The year may be left out together with its dot: "05.03" is 5 March of the current year, but
    // "05.03." fails.
    if (s.accept(u'.')) {
        if (!s.number(year, &yearDigits))
            return std::nullopt;
        year = expandYear(year, yearDigits);
    } else {
        year = QDate::currentDate().year();
    }
    return TDateTime::FromDate(year, month, day);
}

std::optional<TDateTime> scanTime(Scanner& s)
{
    s.skipBlanks();
    int hour, minute, second = 0, msec = 0;
    if (!s.number(hour) || !s.accept(u':') || !s.number(minute))
        return std::nullopt;
    // Seconds and milliseconds are optional, but a separator once read must be followed by digits,
    // so "10:20:" fails.
    if (s.accept(u':')) {
        if (!s.number(second))
            return std::nullopt;
        if (s.accept(u'.') && !s.number(msec))
            return std::nullopt;
    }
    return TDateTime::FromTime(hour, minute, second, msec);
}


} // namespace

std::optional<TDateTime> TDateTime::FromDate(int year, int month, int day)
{
    // QDate itself accepts years outside this range, negative ones included.
    if (year < 1 || year > 9999)
        return std::nullopt;
    const QDate d(year, month, day);
    if (!d.isValid())
        return std::nullopt;
    return TDateTime(double(d.toJulianDay() - kJulianDayOfZero));
}

std::optional<TDateTime> TDateTime::FromTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return std::nullopt;
    return TDateTime((hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / kMsPerDay);
}

std::optional<TDateTime> TDateTime::FromDateTime(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const auto d = FromDate(date.year(), date.month(), date.day());
    if (!d)
        return std::nullopt;
    const double t = time.msecsSinceStartOfDay() / kMsPerDay;
    // Before day 0 the time is subtracted, which is the layout split reads back: day -1 at 06:00
    // is -1.25, not -0.75.
    return TDateTime(d->Value() >= 0 ? d->Value() + t : d->Value() - t);
}

QDate TDateTime::Date() const
{
    return QDate::fromJulianDay(kJulianDayOfZero + split(m_days).days);
}

QTime TDateTime::Time() const
{
    return QTime::fromMSecsSinceStartOfDay(int(split(m_days).ms));
}

QDateTime TDateTime::ToQDateTime() const
{
    return QDateTime(Date(), Time(), Qt::UTC);
}

TDateTime TDateTime::FromQDateTime(const QDateTime& dt)
{
    // An invalid date-time, or one outside the years 1..9999, becomes the zero value.
    return FromDateTime(dt.date(), dt.time()).value_or(TDateTime());
}

TDateTime TDateTime::Now()
{
    return Internal::NowSource()();
}

QString DateTimeToShortText(TDateTime dt)
{
    const QDate d = dt.Date();
    return twoDigits(d.day()) + u'.' + twoDigits(d.month()) + u'.' + twoDigits(d.year() % 100) + u' '
           + TimeToShortText(dt);
}

QString TimeToShortText(TDateTime dt)
{
    const QTime t = dt.Time();
    return twoDigits(t.hour()) + u':' + twoDigits(t.minute()) + u':' + twoDigits(t.second());
}

// Accepts a date, a date followed by a time, or a time alone, with spaces around them. Text left
// over after a good part, or a bad time after a good date, falls through to the exception at the
// end.
TDateTime ShortTextToDateTime(const QString& text)
{
    Scanner s(text);
    if (auto date = scanDate(s)) {
        s.skipBlanks();
        if (s.atEnd())
            return *date;
        if (auto time = scanTime(s)) {
            s.skipBlanks();
            if (s.atEnd())
                return TDateTime(date->Value() >= 0 ? date->Value() + time->Value() : date->Value() - time->Value());
        }
    } else {
        // For "12:30" scanDate has already consumed the 12 before it misses the dot, so the time
        // has to be scanned from the start again.
        s.setPos(0);
        if (auto time = scanTime(s)) {
            s.skipBlanks();
            if (s.atEnd())
                return *time;
        }
    }
    convertError(text, "даты и времени");
}

TDateTime ShortTextToTime(const QString& text)
{
    Scanner s(text);
    if (auto time = scanTime(s)) {
        s.skipBlanks();
        if (s.atEnd())
            return *time;
    }
    convertError(text, "времени");
}

QString DateToDottedText(TDateTime dt)
{
    const QDate d = dt.Date();
    return twoDigits(d.day()) + u'.' + twoDigits(d.month()) + u'.' + QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
}

TDateTime DottedTextToDate(const QString& text)
{
    int pos = int(text.size());
    int parts[3]; // year, month, day
    for (int& part : parts) {
        bool ok = false;
        // Tokens are asked for from the end of the text backwards, which is why the year is filled
        // first. The first part that is not a number ends the parse with the zero value.
        part = ExtractPrevToken(text, u'.', pos, true).trimmed().toInt(&ok);
        if (!ok)
            return TDateTime();
    }
    return TDateTime::FromDate(parts[0], parts[1], parts[2]).value_or(TDateTime());
}

QString DateTimeToTextMs(TDateTime dt)
{
    // Each of the three parts splits dt anew with the same rounding, so a value just short of
    // midnight shows the next day and 00:00:00,000 together.
    return DateToDottedText(dt) + u' ' + TimeToShortText(dt) + u','
           + QStringLiteral("%1").arg(dt.Time().msec(), 3, 10, QLatin1Char('0'));
}

QString MonthNameByNumber(int month, bool lowerCase)
{
    // The names are in the genitive, the form Russian uses after a day number.
    static const char16_t* const names[] = {u"Января", u"Февраля", u"Марта",    u"Апреля",  u"Мая",    u"Июня",
                                            u"Июля",   u"Августа", u"Сентября", u"Октября", u"Ноября", u"Декабря"};
    if (month < 1 || month > 12)
        return {};
    const QString name = QString::fromUtf16(names[month - 1]);
    return lowerCase ? name.toLower() : name;
}

TDateTime FileTimeToLocalDateTime(qint64 fileTime)
{
    constexpr qint64 kFileTimeOfUnixEpoch = 116444736000000000LL;
    const qint64 sinceEpoch = fileTime - kFileTimeOfUnixEpoch;
    // Rounds down for times before 1970 too: -1 unit gives -((1 + 9999) / 10000) = -1 ms, where
    // plain division would give 0.
    const qint64 ms = sinceEpoch >= 0 ? sinceEpoch / 10000 : -((-sinceEpoch + 9999) / 10000);
    // The zone conversion happens here; FromQDateTime then copies the local fields as they read.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime();
    return TDateTime::FromQDateTime(local);
}

int CompareDateTimeMs(TDateTime a, TDateTime b)
{
    // Equality within a tolerance is not transitive: of three values 0.6 ms apart, neighbours
    // compare equal but the outer two do not, so this cannot serve as a sort order.
    if (std::fabs(a.Value() - b.Value()) < 1.0 / kMsPerDay)
        return 0;
    return b.Value() > a.Value() ? 1 : -1;
}

TDateTime DoubleToDateTime(double value)
{
    return TDateTime(value);
}

qint64 DateTimeToUnixMicro(TDateTime dt)
{
    // Near day 45000 neighbouring doubles lie about 0.6 microseconds apart, so the product is
    // seldom whole and is rounded, not cut.
    return std::llround((dt.Value() - kUnixEpochDays) * 86400000000.0);
}

TDateTime UnixMicroToDateTime(qint64 micro)
{
    return TDateTime(double(micro) / 86400000000.0 + kUnixEpochDays);
}

namespace {

// Days since 01.01.1970 of a date of the proleptic Gregorian calendar, and
// back (the civil-from-days method: whole 400-year eras, then the year of
// the era counted from 1 March so that the leap day falls last). Values
// shown for thousands of records at a time are counted here, not built as
// QDateTime each.
qint64 daysFromCivil(qint64 year, int month, int day)
{
    // January and February count as the last months of the previous year. 01.01.1970 becomes year
    // 1969, era 4, year of era 369, day of year 306 and day of era 135080; 4 * 146097 + 135080 -
    // 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    // (153 * m + 2) / 5 is the number of days before month m counted from March: 0 for March, 31
    // for April, 61 for May.
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    // No term for the 400-year leap day is needed: it is the last day of the era and is counted in
    // the 146097.
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(qint64 days, qint64& year, int& month, int& day)
{
    // Moves the origin from 01.01.1970 to 1 March of year 0, where an era begins.
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives whole years. For day of
    // era 135080 this is (135080 - 92 + 3 - 0) / 365 = 369.
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // The inverse of the month formula in daysFromCivil. Day of year 306 gives 1532 / 153 = 10,
    // which is January, and the day is 306 - 306 + 1 = 1.
    const qint64 shifted = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = int(shifted < 10 ? shifted + 3 : shifted - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

int daysInMonth(qint64 year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year and 1900 is not.
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The digits of the value, zero-padded to the width.
void appendDigits(QChar*& out, qint64 value, int width)
{
    // Fills from the right, so a value with more digits than the width loses its leading ones. The
    // value must not be negative, and the caller must have room for width characters; out ends up
    // just past them.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + char16_t(value % 10));
        value /= 10;
    }
    out += width;
}

} // namespace

qint64 StampTextToUnixMicro(const QString& stamp)
{
    if (stamp.size() < 14)
        return 0;
    // Reads stamp[from] onward without a bounds check, so the size tests around the calls have to
    // come first.
    auto digits = [&](int from, int count, qint64& value) {
        value = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = stamp[i].unicode();
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        return true;
    };
    qint64 y, mo, d, h, mi, s;
    if (!digits(0, 4, y) || !digits(4, 2, mo) || !digits(6, 2, d) || !digits(8, 2, h) || !digits(10, 2, mi)
        || !digits(12, 2, s))
        return 0;
    // The order matters: the month is checked before daysInMonth uses it as a table index.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, int(mo)) || h > 23 || mi > 59 || s > 59)
        return 0;
    // "19700102000000" gives ((1 * 24 + 0) * 3600 + 0 + 0) * 1000000 = 86400000000.
    const qint64 micro = ((daysFromCivil(y, int(mo), int(d)) * 24 + h) * 60 * 60 + mi * 60 + s) * 1000000;
    if (stamp.size() == 14)
        return micro;
    // "20240101000000:123" has from 15 and count 3, and 123 becomes 123000 microseconds. Another
    // separator counts as part of the fraction and makes the whole stamp invalid.
    const int from = stamp[14] == u':' ? 15 : 14;
    const int count = int(stamp.size()) - from;
    qint64 fraction;
    if ((count != 6 && count != 3) || !digits(from, count, fraction))
        return 0;
    return micro + (count == 6 ? fraction : fraction * 1000);
}

TDateTime StampTextToDateTime(const QString& stamp)
{
    const qint64 micro = StampTextToUnixMicro(stamp);
    // The test is for more than 0, so a stamp at or before 01.01.1970 00:00:00 gives the zero
    // value just as an invalid one does.
    return micro > 0 ? UnixMicroToDateTime(micro) : TDateTime();
}

TDateTime Stamp20ToDateTime(const QString& stamp)
{
    if (stamp.size() != 20)
        return TDateTime();
    // A part that does not parse counts as 0. For the date that means year 0, which FromDate
    // rejects; for the time it means midnight, and for the microseconds none.
    auto number = [&](int from, int count) {
        bool ok = false;
        const int v = stamp.mid(from, count).toInt(&ok);
        return ok ? v : 0;
    };
    const int date = number(0, 8);
    const int time = number(8, 6);
    const int micro = number(14, 6);
    // 20240131 splits into 2024, 20240131 / 100 % 100 = 1 and 31; the time 123456 splits the same
    // way into 12, 34 and 56.
    const auto d = TDateTime::FromDate(date / 10000, date / 100 % 100, date % 100);
    const auto t = TDateTime::FromTime(time / 10000, time / 100 % 100, time % 100);
    if (!d || !t)
        return TDateTime();
    return TDateTime(d->Value() + t->Value() + micro / 86400000000.0);
}

TDateTime ParseStamp20(const QString& stamp)
{
    if (stamp.size() != 20)
        return TDateTime();
    // -1 for a part with anything but the digits 0..9.
    auto number = [&](int from, int count) {
        int value = 0;
        for (const QChar c : QStringView(stamp).mid(from, count)) {
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c.unicode() - u'0');
        }
        return value;
    };
    const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
    const int hour = number(8, 2), minute = number(10, 2), second = number(12, 2);
    const int micro = number(14, 6);
    // micro is left out of this test because a bad fraction does not spoil the stamp; it is read
    // as 0 below.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return TDateTime();
    const auto d = TDateTime::FromDate(year, month, day);
    const auto t = TDateTime::FromTime(hour, minute, second, micro < 0 ? 0 : micro / 1000);
    if (!d || !t)
        return TDateTime();
    return TDateTime(d->Value() + t->Value());
}

QString UnixMicroToTextMicro(qint64 micro)
{
    QString text = UnixMicroToText(micro);
    // The remainder has the sign of micro, so a count before 1970 shows no fraction. 1500000 ends
    // in "00:00:01.500000", while 1000000 ends in "00:00:01" without a point.
    const qint64 fraction = micro % 1000000;
    if (text.isEmpty() || fraction <= 0)
        return text;
    const qsizetype seconds = text.size();
    text.resize(seconds + 7);
    // Taken after the resize, which may have moved the characters.
    QChar* out = text.data() + seconds;
    *out++ = u'.';
    appendDigits(out, fraction, 6);
    return text;
}

QString UnixMicroToText(qint64 micro)
{
    // Whole seconds towards zero, then the day they fall in.
    const qint64 seconds = micro / 1000000;
    // Rounds down, so that ofDay stays within 0..86399: -1 second gives day -1 and 86399, shown as
    // 31.12.1969 23:59:59.
    const qint64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const qint64 ofDay = seconds - days * 86400;
    qint64 year = 0;
    int month = 0;
    int day = 0;
    civilFromDays(days, year, month, day);
    // The layout has room for exactly four year digits. UnixMicroToTextMicro passes the empty text
    // on.
    if (year < 1 || year > 9999)
        return {};
    // "dd.MM.yyyy HH:mm:ss"
    QString text(19, Qt::Uninitialized);
    QChar* out = text.data();
    appendDigits(out, day, 2);
    *out++ = u'.';
    appendDigits(out, month, 2);
    *out++ = u'.';
    appendDigits(out, year, 4);
    *out++ = u' ';
    appendDigits(out, ofDay / 3600, 2);
    *out++ = u':';
    appendDigits(out, ofDay / 60 % 60, 2);
    *out++ = u':';
    appendDigits(out, ofDay % 60, 2);
    return text;
}

qint64 SystemTickCount()
{
    return Internal::TickSource()();
}

double GetTickCountContinuous()
{
    return double(SystemTickCount());
}

double MakeTickDeadline(double ms)
{
    return GetTickCountContinuous() + ms;
}

bool IsTickDeadlinePassed(double deadline)
{
    // Strictly later: a deadline made with 0 ms has not passed until the counter moves on.
    return GetTickCountContinuous() > deadline;
}

qint64 TicksSince(qint64 startTick)
{
    return SystemTickCount() - startTick;
}

std::function<qint64()>& Internal::TickSource()
{
    // A static of this function, so the lambda below can use it without a capture and the source
    // always finds it started.
    static QElapsedTimer sinceStart = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    static std::function<qint64()> source = [] { return sinceStart.elapsed(); };
    return source;
}

namespace {
// Starts the counter when the program starts, not at its first use.
const bool kTickCounterStarted = (Internal::TickSource(), true);
} // namespace

std::function<TDateTime()>& Internal::NowSource()
{
    static std::function<TDateTime()> source = [] { return TDateTime::FromQDateTime(QDateTime::currentDateTime()); };
    return source;
}
