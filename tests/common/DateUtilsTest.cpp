/*
 * Checks the day-count date value and the conversions between it, Unix microseconds, digit stamps,
 * display texts and file times, together with the tick counter used for deadlines. Most
 * expectations are fixed values; the microsecond texts and stamps are also compared with what
 * QDateTime produces over a large set of times. The converters report bad input in different ways:
 * some raise, some return zero and some an empty text, and the tests pin which does which. The
 * tick tests replace the clock, so they need no waiting.
 */
#include "DateUtils.h"
#include "V730Exception.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

namespace {

// The result is dereferenced without a check, so callers must pass a date and time that exist.
TDateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return *TDateTime::FromDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

} // namespace

TEST(DateUtils, ValueTypeEncodesDaysSince1899)
{
    EXPECT_EQ(TDateTime::FromDate(1899, 12, 30)->Value(), 0);
    EXPECT_EQ(TDateTime::FromDate(1970, 1, 1)->Value(), 25569);
    EXPECT_DOUBLE_EQ(dt(2023, 1, 1, 12).Value(), 44927.5);
    EXPECT_FALSE(TDateTime::FromDate(2023, 2, 30));
    EXPECT_FALSE(TDateTime::FromDate(0, 1, 1));
    EXPECT_FALSE(TDateTime::FromTime(24, 0, 0));
    const TDateTime v = dt(2024, 2, 29, 23, 59, 59, 999);
    EXPECT_EQ(v.Date(), QDate(2024, 2, 29));
    EXPECT_EQ(v.Time(), QTime(23, 59, 59, 999));
    // Before the zero day the time counts away from zero, as the value's own
    // encoding does.
    const TDateTime old = dt(1899, 12, 29, 6);
    // 29.12.1899 is day -1 and 6:00 is a quarter of a day, so the value is -1 - 0.25 and not
    // -0.75.
    EXPECT_DOUBLE_EQ(old.Value(), -1.25);
    EXPECT_EQ(old.Date(), QDate(1899, 12, 29));
    EXPECT_EQ(old.Time(), QTime(6, 0));
}

TEST(DateUtils, ShortTexts)
{
    const TDateTime v = dt(2023, 3, 7, 9, 5, 4);
    EXPECT_EQ(DateTimeToShortText(v), "07.03.23 09:05:04");
    EXPECT_EQ(TimeToShortText(v), "09:05:04");
    EXPECT_EQ(DateToDottedText(v), "07.03.2023");
    EXPECT_EQ(DateTimeToTextMs(dt(2023, 3, 7, 9, 5, 4, 7)), "07.03.2023 09:05:04,007");

    EXPECT_EQ(ShortTextToDateTime("07.03.23 09:05:04"), v);
    // Reading is looser than writing: surrounding space, one-digit fields, a four-digit year and
    // missing seconds or time are accepted, but an impossible field or a trailing character
    // raises.
    EXPECT_EQ(ShortTextToDateTime(" 7.3.2023 9:05"), dt(2023, 3, 7, 9, 5));
    EXPECT_EQ(ShortTextToDateTime("07.03.23"), dt(2023, 3, 7));
    EXPECT_EQ(ShortTextToTime("09:05:04"), *TDateTime::FromTime(9, 5, 4));
    for (const char* bad : {"", "07.13.23 09:05:04", "07.03.23 25:00:00", "07-03-23", "07.03.23 09:05:04x", "abc"})
        EXPECT_THROW(ShortTextToDateTime(bad), EConvertError) << bad;
    EXPECT_THROW(ShortTextToTime("9"), EConvertError);
    EXPECT_THROW(ShortTextToTime("09:60"), EConvertError);
}

TEST(DateUtils, DottedTextToDate)
{
    EXPECT_EQ(DottedTextToDate("31.10.2023"), dt(2023, 10, 31));
    EXPECT_EQ(DottedTextToDate(" 1 . 2 . 2024 "), dt(2024, 2, 1));
    // Unlike the short-text reader, this one does not raise; bad text gives the zero day,
    // 30.12.1899.
    for (const char* bad : {"31.02.2023", "2023", "1..2024", "a.b.c", ""})
        EXPECT_EQ(DottedTextToDate(bad).Value(), 0) << bad;
}

TEST(DateUtils, MonthNames)
{
    // The flag selects the lower-case form, and a number outside 1 to 12 gives an empty text.
    EXPECT_EQ(MonthNameByNumber(1, false), QString::fromUtf8("Января"));
    EXPECT_EQ(MonthNameByNumber(3, true), QString::fromUtf8("марта"));
    EXPECT_EQ(MonthNameByNumber(12, false), QString::fromUtf8("Декабря"));
    EXPECT_EQ(MonthNameByNumber(13, false), "");
    EXPECT_EQ(MonthNameByNumber(0, false), "");
}

TEST(DateUtils, CompareDateTimeMs)
{
    const TDateTime a = dt(2023, 1, 1, 10);
    // Half a millisecond apart still counts as equal. A full second apart gives 1 or -1, by which
    // argument is later.
    EXPECT_EQ(CompareDateTimeMs(a, TDateTime(a.Value() + 0.5 / kMsPerDay)), 0);
    EXPECT_EQ(CompareDateTimeMs(a, TDateTime(a.Value() + 1.0 / 86400)), 1);
    EXPECT_EQ(CompareDateTimeMs(TDateTime(a.Value() + 1.0 / 86400), a), -1);
}

TEST(DateUtils, UnixMicro)
{
    EXPECT_EQ(DateTimeToUnixMicro(dt(2023, 1, 1)), 1672531200000000LL);
    EXPECT_EQ(DateTimeToUnixMicro(dt(1970, 1, 1, 0, 0, 1, 500)), 1500000);
    EXPECT_EQ(UnixMicroToDateTime(1672531200000000LL), dt(2023, 1, 1));
    EXPECT_EQ(UnixMicroToDateTime(0).Value(), kUnixEpochDays);
}

TEST(DateUtils, StampTextToUnixMicro)
{
    // A stamp is 14 digits, optionally followed by 3 or 6 fraction digits with or without a colon.
    // Three digits are milliseconds, so ":123" adds 123000 microseconds. Other lengths, other
    // separators, non-digits and impossible dates or hours give 0, which is therefore also the
    // answer for the epoch itself.
    const struct
    {
        const char* stamp;
        qint64 micro;
    } cases[] = {
        {"20230101000000", 1672531200000000LL},
        {"20230101000000123456", 1672531200123456LL},
        {"20230101000000:123", 1672531200123000LL},
        {"20230101000000:123456", 1672531200123456LL},
        {"20230101000000123", 1672531200123000LL},
        {"20230101000000.123456", 0},
        {"20230101000000:", 0},
        {"2023010100000012", 0},
        {"20230101", 0},
        {"", 0},
        {"20231301000000", 0},
        {"20230230000000", 0},
        {"20230101240000", 0},
        {"2023010100000a", 0},
        {"2023-1-1000000", 0},
        {"20230101000000:12a", 0},
        {"00000101000000", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StampTextToUnixMicro(c.stamp), c.micro) << c.stamp;
    EXPECT_EQ(StampTextToDateTime("20230101120000"), dt(2023, 1, 1, 12));
    EXPECT_EQ(StampTextToDateTime("19690101000000").Value(), 0) << "a stamp before 1970 is not positive";
}

TEST(DateUtils, Stamp20ToDateTime)
{
    const TDateTime v = Stamp20ToDateTime("20230101123000500000");
    EXPECT_EQ(v.Date(), QDate(2023, 1, 1));
    EXPECT_EQ(v.Time(), QTime(12, 30, 0, 500));
    // With 19 digits the length is wrong, and the next stamp has month 13; both give zero.
    // Non-digits in the fraction alone lose only the fraction, and the time down to the second is
    // kept.
    EXPECT_EQ(Stamp20ToDateTime("2023010112300050000").Value(), 0);
    EXPECT_EQ(Stamp20ToDateTime("20231301123000500000").Value(), 0);
    EXPECT_EQ(Stamp20ToDateTime("20230101123000xxxxxx"), dt(2023, 1, 1, 12, 30));
}

TEST(DateUtils, UnixMicroTexts)
{
    EXPECT_EQ(UnixMicroToTextMicro(1672531200123456LL), "01.01.2023 00:00:00.123456");
    EXPECT_EQ(UnixMicroToTextMicro(1672531200000000LL), "01.01.2023 00:00:00");
    EXPECT_EQ(UnixMicroToTextMicro(1672531200000001LL), "01.01.2023 00:00:00.000001");
    EXPECT_EQ(UnixMicroToText(1672531200123456LL), "01.01.2023 00:00:00");
    // The largest value lies far beyond the year 9999, where no text is made.
    EXPECT_EQ(UnixMicroToText(std::numeric_limits<qint64>::max()), "");
}

namespace {

// The texts as QDateTime made them before the program counted them itself.
QString qtText(qint64 micro)
{
    // Division truncates toward zero, so -1 microsecond falls into second 0 and reads 01.01.1970
    // 00:00:00.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(micro / 1000000, Qt::UTC);
    if (!at.isValid() || at.date().year() < 1 || at.date().year() > 9999)
        return {};
    return at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString qtTextMicro(qint64 micro)
{
    const QString seconds = qtText(micro);
    const qint64 fraction = micro % 1000000;
    // Before 1970 the remainder is negative, and then no fraction is shown, just as for a whole
    // second.
    if (seconds.isEmpty() || fraction <= 0)
        return seconds;
    return seconds + u'.' + QStringLiteral("%1").arg(fraction, 6, 10, QLatin1Char('0'));
}

qint64 microOf(const QDateTime& at)
{
    return at.toMSecsSinceEpoch() * 1000;
}

} // namespace

// The texts and stamps are counted, not made through QDateTime: they must
// read as QDateTime read them around the calendar's edges and the local
// clock changes of the zones the suites run in (the texts are the
// controller's naive times: no zone may move them).
TEST(DateUtils, UnixMicroTextsAndStampsReadAsQDateTimeReadThem)
{
    // The small negative values lie around the truncation step: -999999 still belongs to second 0,
    // while -1000000 and -1000001 belong to second -1.
    std::vector<qint64> times = {
        0, -1, 1, -999999, -1000000, -1000001, 86399999999LL, -86400000000LL, 951782400000000LL /* 29.02.2000 */,
        std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(),
        microOf(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)),
        microOf(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC)),
        microOf(QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)),
        microOf(QDateTime(QDate(1900, 2, 28), QTime(23, 59, 59), Qt::UTC)),
        microOf(QDateTime(QDate(2100, 2, 28), QTime(12, 0), Qt::UTC)),
        microOf(QDateTime(QDate(2400, 2, 29), QTime(12, 0), Qt::UTC)),
    };
    // The local clock changes: Moscow's last ones, Vladivostok's, and this
    // year's of central Europe.
    const std::pair<const char*, QDateTime> changes[] = {
        {"Europe/Moscow", QDateTime(QDate(2011, 3, 27), QTime(2, 0))},
        {"Europe/Moscow", QDateTime(QDate(2010, 10, 31), QTime(3, 0))},
        {"Europe/Moscow", QDateTime(QDate(2014, 10, 26), QTime(2, 0))},
        {"Asia/Vladivostok", QDateTime(QDate(2011, 3, 27), QTime(2, 0))},
        {"Asia/Vladivostok", QDateTime(QDate(2014, 10, 26), QTime(2, 0))},
        {"Europe/Berlin", QDateTime(QDate(2026, 3, 29), QTime(2, 0))},
        {"Europe/Berlin", QDateTime(QDate(2026, 10, 25), QTime(3, 0))},
    };
    for (const auto& [zone, local] : changes) {
        QDateTime at = local;
        // Setting the zone keeps the calendar date and clock reading, so the first entry is the
        // moment of that reading in the named zone, and the second the moment of the same reading
        // in the zone the suite runs in.
        at.setTimeZone(QTimeZone(zone));
        times.push_back(microOf(at));
        times.push_back(microOf(local));
    }
    // The loop below appends to times, which could invalidate iterators into it, so it walks a
    // copy.
    const std::vector<qint64> edges = times;
    for (const qint64 edge : edges) {
        for (const qint64 step : {1000000LL, 3600000000LL, 86400000000LL}) {
            // Keeps the sums inside 64 bits; the largest and smallest values get no neighbours for
            // this reason.
            if (edge > std::numeric_limits<qint64>::min() + 2 * step && edge < std::numeric_limits<qint64>::max() - 2 * step)
                times.insert(times.end(), {edge - step, edge - step + 123456, edge + step, edge + step + 999999});
        }
    }
    // Every day of three centuries, each at another second and fraction.
    for (qint64 day = -25567; day < 47482; ++day)
        times.push_back(day * 86400000000LL + (day * 7919 % 86400) * 1000000LL + day % 1000000);
    for (const qint64 micro : times) {
        // ASSERT ends the test at the first mismatch, since a single mistake could otherwise print
        // a failure for each of more than 73000 times.
        ASSERT_EQ(UnixMicroToText(micro), qtText(micro)) << micro;
        ASSERT_EQ(UnixMicroToTextMicro(micro), qtTextMicro(micro)) << micro;
        const QDateTime at = QDateTime::fromSecsSinceEpoch(micro / 1000000, Qt::UTC);
        if (at.isValid() && at.date().year() >= 1 && at.date().year() <= 9999) {
            // The 14-digit stamp has no fraction, so the expected value is cut to whole seconds.
            // The year limits above keep the stamp at 14 digits.
            ASSERT_EQ(StampTextToUnixMicro(at.toString(QStringLiteral("yyyyMMddHHmmss"))), micro / 1000000 * 1000000)
                << micro;
        }
    }
    // Days that are not: the leap rules of centuries.
    for (const char* stamp : {"19000229000000", "21000229120000", "20230431000000", "20230001000000"})
        EXPECT_EQ(StampTextToUnixMicro(QString::fromLatin1(stamp)), 0) << stamp;
    // 2000 and 2400 are divisible by 400 and so are leap years, unlike 1900 and 2100. As a refused
    // stamp gives 0, a nonzero result shows that the day was accepted.
    EXPECT_NE(StampTextToUnixMicro(QStringLiteral("20000229000000")), 0);
    EXPECT_NE(StampTextToUnixMicro(QStringLiteral("24000229000000")), 0);
}

TEST(DateUtils, FileTimeIsShownInLocalTime)
{
    // 01.01.2023 00:00:00 UTC as a system file time; the expected local time
    // comes from Qt's zone data, so the test holds under any TZ.
    const qint64 fileTime = 116444736000000000LL + 1672531200LL * 10000000LL;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(1672531200, Qt::UTC).toLocalTime();
    const TDateTime v = FileTimeToLocalDateTime(fileTime);
    EXPECT_EQ(v.Date(), local.date());
    EXPECT_EQ(v.Time(), local.time());
    // Under these two zones the result is also held against a literal, which does not depend on
    // Qt's zone data: UTC midnight is 10:00 in Vladivostok.
    if (qgetenv("TZ") == "UTC") {
        EXPECT_EQ(v, dt(2023, 1, 1));
    }
    if (qgetenv("TZ") == "Asia/Vladivostok") {
        EXPECT_EQ(v, dt(2023, 1, 1, 10));
    }
}

TEST(DateUtils, TickCounterUsesItsSource)
{
    qint64 now = 1000;
    // The lambda captures now by reference, so each assignment below moves the clock.
    TScopedTickSource fake([&] { return now; });
    const double deadline = MakeTickDeadline(500);
    EXPECT_EQ(deadline, 1500);
    now = 1500;
    // A deadline passes only once the counter exceeds it: 1000 + 500 is not yet passed at 1500 but
    // is at 1501.
    EXPECT_FALSE(IsTickDeadlinePassed(deadline));
    now = 1501;
    EXPECT_TRUE(IsTickDeadlinePassed(deadline));
    EXPECT_EQ(TicksSince(1000), 501);
    // Far beyond the 32-bit range the counter keeps increasing.
    now = qint64(1) << 33;
    EXPECT_EQ(GetTickCountContinuous(), double(qint64(1) << 33));
}

TEST(DateUtils, RealTickCounterIsMonotonic)
{
    const double a = GetTickCountContinuous();
    const double b = GetTickCountContinuous();
    // Two calls in a row may get the same tick, so equality is allowed.
    EXPECT_GE(a, 0);
    EXPECT_GE(b, a);
}
