/*
 * Tests three independent helpers: the message for an unknown controller error code, the
 * conversion of a date and time to Unix milliseconds, and the lookup of an XML attribute with a
 * default. The first two are driven by tables. The time conversion is also swept millisecond by
 * millisecond, since rounding faults show at some values and not at others.
 */
#include "Global.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

TEST(Global, UnknownErrorCodeText)
{
    // Code 0 means no message at all. Other codes are padded to four uppercase hex digits, so 0x1A
    // ends in 001A.
    const struct
    {
        quint16 code;
        const char* text;
    } cases[] = {
        {0, ""},
        {0x1A, "Контроллер вернул неизвестный код ошибки: 001A"},
        {0xABC, "Контроллер вернул неизвестный код ошибки: 0ABC"},
        {0xFFFF, "Контроллер вернул неизвестный код ошибки: FFFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnknownErrorCodeText(c.code), QString::fromUtf8(c.text)) << c.code;
}

TEST(Global, DateTimeToUnixMsCountsEveryMillisecond)
{
    // A moment before 1970 is negative, so its last millisecond gives -1. The 2038 row lies past
    // the range of signed 32-bit seconds.
    const struct
    {
        QDate date;
        QTime time;
        qint64 ms;
    } cases[] = {
        {{1970, 1, 1}, {0, 0, 0, 0}, 0},
        {{1970, 1, 1}, {0, 0, 1, 500}, 1500},
        {{1970, 1, 1}, {0, 0, 0, 7}, 7},
        {{1969, 12, 31}, {23, 59, 59, 999}, -1},
        {{2000, 1, 1}, {0, 0, 0, 0}, 946684800000},
        {{2038, 1, 19}, {3, 14, 8, 1}, 2147483648001},
    };
    for (const auto& c : cases) {
        const auto dt = TDateTime::FromDateTime(c.date, c.time);
        ASSERT_TRUE(dt.has_value());
        EXPECT_EQ(DateTimeToUnixMs(*dt), c.ms) << c.date.toString().toStdString() << " " << c.time.msec();
    }

    // Every millisecond of a few seconds in 2024: none may come out one short.
    const TDateTime day = *TDateTime::FromDate(2024, 2, 29);
    const qint64 base = DateTimeToUnixMs(day);
    EXPECT_EQ(base, 1709164800000);
    // The time value counts days, so one millisecond adds 1/86400000, which has no exact binary
    // form. A conversion that truncated instead of rounding could lose a millisecond.
    for (int ms = 0; ms < 5000; ++ms)
        ASSERT_EQ(DateTimeToUnixMs(TDateTime(day.Value() + ms / kMsPerDay)), base + ms) << ms;
}

TEST(Global, GetXmlAttributeValue)
{
    QXmlStreamReader xml(QStringLiteral("<node id=\"42\" empty=\"\" name=\"Узел\"/>"));
    ASSERT_TRUE(xml.readNextStartElement());
    const QXmlStreamAttributes attributes = xml.attributes();
    EXPECT_EQ(GetXmlAttributeValue(attributes, "id", "0"), "42");
    EXPECT_EQ(GetXmlAttributeValue(attributes, "name", ""), "Узел");
    // The default stands in for an absent attribute, not for one that is present and empty.
    EXPECT_EQ(GetXmlAttributeValue(attributes, "empty", "default"), "");
    EXPECT_EQ(GetXmlAttributeValue(attributes, "missing", "default"), "default");
    EXPECT_EQ(GetXmlAttributeValue(attributes, "ID", "none"), "none") << "names are case-sensitive";
}
