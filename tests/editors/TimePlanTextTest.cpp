/*
 * Feeds time plans, written as ini text, through the reading, composing and checking functions and
 * compares the answers with fixed tables. One line of text becomes an interval. A day lays the
 * intervals of the year, month and day plans over each other. The calendar check reports dates
 * that such layers leave open. The last test ties the two paths together by running both on random
 * plans. Plans sit in sections named by month and day, where 0 stands for any month or any day.
 */
#include "TimePlanText.h"

#include "QtTestPrinters.h"
#include "V730IniFile.h"
#include "V730MemIni.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

TV730IniFile planOf(const QString& text)
{
    TV730IniFile ini;
    LoadMemIniFromText(text, &ini, false);
    return ini;
}

// Times are compared as seconds since midnight, so 17:00:00 is 17 * 3600 = 61200.
int at(int h, int m, int s)
{
    return h * 3600 + m * 60 + s;
}

} // namespace

// Reading never refuses a line: a part that cannot be used becomes 0 and the rest still counts. An
// end of six zeros also reads as plain 0 here; turning it into the end of the day is left to
// Compose, so code that uses the interval directly must handle that case itself.
TEST(TimePlanText, IntervalLinesReadLeniently)
{
    const struct
    {
        const char* Line;
        int Start;
        int End;
        int Value;
    } cases[] = {
        {".080000.170000.2", at(8, 0, 0), at(17, 0, 0), 2},
        {".080000.000000.5", at(8, 0, 0), 0, 5},
        {".080000.170000", at(8, 0, 0), at(17, 0, 0), 0},
        {".250000.176099.x", 0, at(17, 0, 0), 0},          // hours 25, minutes 60, seconds 99 count as 0
        {".08a000.1700.-7.9", at(8, 0, 0), at(17, 0, 0), -7}, // pair "a0" is 0; a short end; the value ends at a stop
        {"garbage", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        const TPlanInterval interval = ReadPlanInterval(QString::fromUtf8(c.Line));
        EXPECT_EQ(interval.Start, c.Start);
        EXPECT_EQ(interval.End, c.End);
        EXPECT_EQ(interval.Value, c.Value);
    }
}

// Each later layer overwrites the seconds it covers and leaves the others as they were. Ends are
// exclusive: at 10:00:00 the plan of 3/5 is over and the month's value 2 shows again, and at
// 12:00:00 the month gives way to the year's 5.
TEST(TimePlanText, ADayIsComposedFromTheYearTheMonthAndTheDayInThatOrder)
{
    const TV730IniFile plan = planOf("[/plan/0/0]\r\n1=.080000.000000.5\r\n"
                                     "[/plan/3/0]\r\n1=.060000.120000.2\r\n2=.170000.080000.9\r\n"
                                     "[/plan/3/5]\r\n1=.090000.100000.3\r\n");
    TComposedDay day;
    day.Compose(plan, 0, 0);
    EXPECT_FALSE(day.At(at(7, 59, 59)).Covered);
    EXPECT_EQ(day.At(at(8, 0, 0)).Value, 5);
    // Seconds are numbered from 0, so this is 23:59:59, the last one of the day.
    EXPECT_TRUE(day.At(kSecondsPerDay - 1).Covered) << "six zeros end the day";
    EXPECT_FALSE(day.Complete());

    day.Compose(plan, 3, 5);
    const struct
    {
        // Month and Day tell which plan supplied the second: 3 and 5 the day plan, 3 and 0 the
        // month plan. The year plan gives 0 and 0, the same as an uncovered second, so Covered is
        // needed to tell them apart.
        int Second;
        bool Covered;
        int Value;
        int Month;
        int Day;
    } seconds[] = {
        {at(5, 59, 59), false, 0, 0, 0}, {at(6, 0, 0), true, 2, 3, 0},   {at(8, 59, 59), true, 2, 3, 0},
        {at(9, 0, 0), true, 3, 3, 5},    {at(10, 0, 0), true, 2, 3, 0},  {at(12, 0, 0), true, 5, 0, 0},
        {at(17, 30, 0), true, 5, 0, 0}, // the reversed line of 3/0 is skipped
    };
    for (const auto& s : seconds) {
        SCOPED_TRACE(s.Second);
        const TComposedSecond& second = day.At(s.Second);
        EXPECT_EQ(second.Covered, s.Covered);
        EXPECT_EQ(second.Value, s.Value);
        EXPECT_EQ(second.Month, s.Month);
        EXPECT_EQ(second.Day, s.Day);
    }

    // From zeros to zeros means the whole day. Sections 7/0 and 7/7 do not exist and add nothing,
    // so the year plan alone completes the day.
    day.Compose(planOf("[/plan/0/0]\r\n1=.000000.000000.1\r\n"), 7, 7);
    EXPECT_TRUE(day.Complete());
    day.Clear();
    EXPECT_FALSE(day.At(0).Covered);
}

TEST(TimePlanText, TheFormatCheckNamesTheFirstFaultyLine)
{
    const struct
    {
        const char* Lines;
        const char* Error;
    } cases[] = {
        {"1=.080000.170000.2\r\n2=.170000.000000.1", ""},
        {"1=.170000.080000.1", "1=.170000.080000.1, начальное время больше конечного, а должно быть наоборот!"},
        {"1=.080000.080000.1", "1=.080000.080000.1, начальное и конечное время одинаковы, интервал не имеет смысла!"},
        {"1=.000000.000000.1", ""},
        {"1=.080000.170000", "1=.080000.170000 (меньше 15 символов)"},
        {"1=.08000.170000.1", "1=.08000.170000.1 (нет второй точки в позиции 8)"},
        {"1=x080000.170000.1", "1=x080000.170000.1 (нет первой точки в позиции 1)"},
        {"1=.080000.1700000.1", "1=.080000.1700000.1 (нет третьей точки в позиции 15)"},
        {"1=.08a000.170000.1", "1=.08a000.170000.1, 'a' не цифра в интервале '08a000'"},
        {"1=.080000.17x000.1", "1=.080000.17x000.1, 'x' не цифра в интервале '17x000'"},
        {"1=.250000.260000.1", "1=.250000.260000.1, часы '25' вне диапазона 0..23"},
        {"1=.086000.170000.1", "1=.086000.170000.1, минуты '60' вне диапазона 0..59"},
        {"1=.080000.170099.1", "1=.080000.170099.1, секунды '99' вне диапазона 0..59"},
        {"1=.080000.170000.1\r\n3=.170000.000000.2", "2= (пусто)"},
        {"1=.080000.170000.1\r\n2=", "2= (пусто)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Lines);
        const TV730IniFile plan = planOf(QStringLiteral("[/plan/4/0]\r\n") + QString::fromUtf8(c.Lines));
        EXPECT_EQ(CheckDayPlanFormat(plan, 4, 0), QString::fromUtf8(c.Error));
    }
    EXPECT_EQ(CheckDayPlanFormat(planOf(""), 0, 0), "") << "a missing plan has no faulty line";
}

TEST(TimePlanText, DayPlansAreNamedByMonthAndDay)
{
    EXPECT_EQ(DayPlanName(-1, 0), "Нигде не настроен");
    EXPECT_EQ(DayPlanName(0, 0), "Любой день года");
    EXPECT_EQ(DayPlanName(1, 0), "Любой день Января");
    EXPECT_EQ(DayPlanName(2, 29), "29 февраля");
    EXPECT_EQ(DayPlanName(12, 31), "31 декабря");
    EXPECT_EQ(DayPlanSection(11, 7), "/plan/11/7");
    // Type 1 visits the year plan, 12 month plans and 366 days, as February counts 29: 1 + 12 +
    // 366 = 379. Type 2 visits the year plan alone, type 3 the year and the months: 1 + 12 = 13.
    EXPECT_EQ(PlanCheckSteps(1), 379);
    EXPECT_EQ(PlanCheckSteps(2), 1);
    EXPECT_EQ(PlanCheckSteps(3), 13);
}

// The year plan fills the morning and January's plan the afternoon, so only January is complete
// and 366 - 31 = 335 days are reported. The findings hold one more entry, the heading with Day -1.
// For dates, Day is month * 100 + day: 29 February is 229.
TEST(TimePlanText, TheCalendarOfAYearPlanFindsEveryUncoveredDay)
{
    const TV730IniFile plan = planOf("[@]\r\n@Type=1\r\n[/plan/0/0]\r\n1=.000000.120000.1\r\n"
                                     "[/plan/1/0]\r\n1=.120000.000000.2\r\n");
    QList<int> steps;
    const TPlanCheckResult result = CheckTimePlanCalendar(plan, [&steps](int step) { steps.append(step); });
    EXPECT_EQ(steps.size(), 379);
    EXPECT_EQ(steps.last(), 379);
    EXPECT_EQ(result.Problems, 335);
    ASSERT_EQ(result.Findings.size(), 336);
    EXPECT_EQ(result.Findings[0],
              (TPlanFinding{"Проблемных дат = 335. Выберите дату для перехода к редактору.", -1}));
    EXPECT_EQ(result.Findings[1], (TPlanFinding{"1 февраля", 201}));
    EXPECT_TRUE(result.Findings.contains(TPlanFinding{"29 февраля", 229}));
    EXPECT_TRUE(result.Findings.contains(TPlanFinding{"5 марта", 305}));
    EXPECT_EQ(result.Findings.last(), (TPlanFinding{"31 декабря", 1231}));
    // Dividing by 100 leaves the month, so no finding may give 1. The heading passes too, as -1 /
    // 100 is 0 in C++.
    for (const TPlanFinding& finding : result.Findings)
        EXPECT_NE(finding.Day / 100, 1) << finding.Text.toStdString();
}

// Plans outside the type are not even checked for format: the bad line of 5/3 does no harm under
// type 3. A finding with Day 0 points to the year plan, and -1 marks a text that leads to no plan.
// A missing type is treated like an unknown one and shown as -1.
TEST(TimePlanText, TheCheckWalksOnlyThePlansOfItsType)
{
    // Both %1 marks are filled by the same arg call, so month 7 gets the section /plan/7/0 and the
    // value 7.
    const QString monthPlans = [] {
        QString text;
        for (int month = 1; month <= 12; ++month)
            text += QStringLiteral("[/plan/%1/0]\r\n1=.000000.000000.%1\r\n").arg(month);
        return text;
    }();
    const struct
    {
        const char* Name;
        QString Text;
        int Problems;
        QList<TPlanFinding> Findings;
    } cases[] = {
        {"complete month plans", "[@]\r\n@Type=3\r\n" + monthPlans + "[/plan/5/3]\r\n1=bad\r\n", 0,
         {{"Ок! Календарь полностью заполнен, проблемных дат нет.", -1}}},
        {"a faulty year plan of type 3",
         "[@]\r\n@Type=3\r\n[/plan/0/0]\r\n1=.170000.080000.1\r\n" + monthPlans, 1,
         {{"Проблемных дат = 1. Выберите дату для перехода к редактору.", -1},
          {"Любой день года, ошибка формата: 1=.170000.080000.1, начальное время больше конечного, а должно быть "
           "наоборот!",
           0}}},
        {"a year plan that leaves the night open", "[@]\r\n@Type=2\r\n[/plan/0/0]\r\n1=.060000.000000.1\r\n", 1,
         {{"Проблемных дат = 1. Выберите дату для перехода к редактору.", -1}, {"Любой день года", 0}}},
        {"an unknown type", "[@]\r\n@Type=7\r\n[/plan/0/0]\r\n1=.000000.000000.1\r\n", 1,
         {{"Проблемных дат = 1. Выберите дату для перехода к редактору.", -1},
          {"Проверка не возможна, не известный тип расписания = 7", -1}}},
        {"no type", "[/plan/0/0]\r\n1=.000000.000000.1\r\n", 1,
         {{"Проблемных дат = 1. Выберите дату для перехода к редактору.", -1},
          {"Проверка не возможна, не известный тип расписания = -1", -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPlanCheckResult result = CheckTimePlanCalendar(planOf(c.Text));
        EXPECT_EQ(result.Problems, c.Problems);
        EXPECT_EQ(result.Findings, c.Findings);
    }
}

// The check finds uncovered days without composing them; on random plans it
// must agree with the composed table day by day.
TEST(TimePlanText, TheCheckAgreesWithTheComposedDay)
{
    // The fixed seed gives the same sequence of random numbers on each run.
    QRandomGenerator random(730);
    // Hours run from 0 to 24 and minutes are 0 or 30. Hour 24 is out of range and an end may lie
    // before its start, so faulty lines turn up among the good ones.
    const auto time = [&random] {
        return QStringLiteral("%1%2%3")
            .arg(random.bounded(25), 2, 10, QLatin1Char('0'))
            .arg(random.bounded(2) * 30, 2, 10, QLatin1Char('0'))
            .arg(0, 2, 10, QLatin1Char('0'));
    };
    for (int round = 0; round < 20; ++round) {
        QString text = QStringLiteral("[@]\r\n@Type=1\r\n");
        // A plan gets up to three lines; with none, its section is left out, so missing layers are
        // tested too.
        const auto addPlan = [&](int month, int day) {
            const int lines = int(random.bounded(4));
            if (lines == 0)
                return;
            text += QStringLiteral("[/plan/%1/%2]\r\n").arg(month).arg(day);
            for (int n = 1; n <= lines; ++n)
                text += QStringLiteral("%1=.%2.%3.%4\r\n").arg(n).arg(time(), time()).arg(n);
        };
        addPlan(0, 0);
        for (int month = 1; month <= 12; ++month) {
            addPlan(month, 0);
            // Only days 1, 8, 15, 22 and 29 can get a plan of their own; the days between rest on
            // the month and the year.
            for (int day = 1; day <= PlanMonthLength(month); day += 7)
                addPlan(month, day);
        }
        const TV730IniFile plan = planOf(text);
        QSet<int> uncovered;
        TComposedDay composed;
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= PlanMonthLength(month); ++day) {
                composed.Compose(plan, month, day);
                // A day whose own plan is faulty is reported as a format error instead of an open
                // date, so it is left out of both sets.
                if (!composed.Complete() && CheckDayPlanFormat(plan, month, day).isEmpty())
                    uncovered.insert(month * 100 + day);
            }
        }
        QSet<int> found;
        for (const TPlanFinding& finding : CheckTimePlanCalendar(plan).Findings) {
            // Day > 0 drops the heading and the year plan, and the remainder test drops codes that
            // end in 00, which name a month and no date.
            if (finding.Day > 0 && finding.Day % 100 != 0 && !finding.Text.contains(QStringLiteral("ошибка формата")))
                found.insert(finding.Day);
        }
        EXPECT_EQ(found, uncovered) << text.toStdString();
    }
}
