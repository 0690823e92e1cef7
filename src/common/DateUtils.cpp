#include "DateUtils.h"

#include "OtherUtils.h"
#include "V730Exception.h"

#include <QElapsedTimer>


#include <cmath>

namespace {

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
    double intPart = 0;
    const double frac = std::modf(value, &intPart);
    Split s {qint64(intPart), qint64(std::llround(std::fabs(frac) * kMsPerDay))};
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
    const QString& m_text;
    qsizetype m_pos = 0;
};

// A two-digit year lands within 50 years before the current one or later.
int expandYear(int year, int digits)
{
    if (digits > 2)
        return year;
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
        part = ExtractPrevToken(text, u'.', pos, true).trimmed().toInt(&ok);
        if (!ok)
            return TDateTime();
    }
    return TDateTime::FromDate(parts[0], parts[1], parts[2]).value_or(TDateTime());
}

QString DateTimeToTextMs(TDateTime dt)
{
    return DateToDottedText(dt) + u' ' + TimeToShortText(dt) + u','
           + QStringLiteral("%1").arg(dt.Time().msec(), 3, 10, QLatin1Char('0'));
}

QString MonthNameByNumber(int month, bool lowerCase)
{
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
    const qint64 ms = sinceEpoch >= 0 ? sinceEpoch / 10000 : -((-sinceEpoch + 9999) / 10000);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime();
    return TDateTime::FromQDateTime(local);
}

int CompareDateTimeMs(TDateTime a, TDateTime b)
{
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
    return std::llround((dt.Value() - kUnixEpochDays) * 86400000000.0);
}

TDateTime UnixMicroToDateTime(qint64 micro)
{
    return TDateTime(double(micro) / 86400000000.0 + kUnixEpochDays);
}

qint64 StampTextToUnixMicro(const QString& stamp)
{
    if (stamp.size() < 14)
        return 0;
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
    const QDate date {int(y), int(mo), int(d)};
    const QTime time {int(h), int(mi), int(s)};
    if (y < 1 || !date.isValid() || !time.isValid())
        return 0;
    qint64 micro = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() * 1000;
    if (stamp.size() == 14)
        return micro;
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
    return micro > 0 ? UnixMicroToDateTime(micro) : TDateTime();
}

TDateTime Stamp20ToDateTime(const QString& stamp)
{
    if (stamp.size() != 20)
        return TDateTime();
    auto number = [&](int from, int count) {
        bool ok = false;
        const int v = stamp.mid(from, count).toInt(&ok);
        return ok ? v : 0;
    };
    const int date = number(0, 8);
    const int time = number(8, 6);
    const int micro = number(14, 6);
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
    const QString seconds = UnixMicroToText(micro);
    const qint64 fraction = micro % 1000000;
    if (seconds.isEmpty() || fraction <= 0)
        return seconds;
    return seconds + u'.' + QStringLiteral("%1").arg(fraction, 6, 10, QLatin1Char('0'));
}

QString UnixMicroToText(qint64 micro)
{
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(micro / 1000000, Qt::UTC);
    if (!dt.isValid() || dt.date().year() < 1 || dt.date().year() > 9999)
        return {};
    return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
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
    return GetTickCountContinuous() > deadline;
}

qint64 TicksSince(qint64 startTick)
{
    return SystemTickCount() - startTick;
}

std::function<qint64()>& Internal::TickSource()
{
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
