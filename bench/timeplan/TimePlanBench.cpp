// Time plan benchmark: the calendar check of a year schedule (type 1) whose
// year plan, twelve month plans and 366 day plans hold 24 hourly intervals
// each, against a baseline that fills the composed-day table once for every
// day the check covers (366 fills) in the same run. Target: the check at
// most 5 times the baseline. The check must find the schedule complete.
//
// Usage: bench_timeplan [runs]

#include "../BenchTiming.h"
#include "TimePlanText.h"
#include "V730IniFile.h"
#include "V730MemIni.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

QString dayPlanText(int month, int day)
{
    QString text = QStringLiteral("[%1]\r\n").arg(DayPlanSection(month, day));
    for (int hour = 0; hour < 24; ++hour)
        text += QStringLiteral("%1=.%2.%3.%4\r\n")
                    .arg(hour + 1)
                    .arg(hour * 10000, 6, 10, QLatin1Char('0'))
                    .arg(hour == 23 ? 0 : (hour + 1) * 10000, 6, 10, QLatin1Char('0'))
                    .arg(hour % 4 + 1);
    return text;
}

QString yearScheduleText()
{
    QString text = QStringLiteral("[@]\r\n@Type=1\r\n@Description=bench\r\n");
    text += dayPlanText(0, 0);
    for (int month = 1; month <= 12; ++month) {
        text += dayPlanText(month, 0);
        for (int day = 1; day <= PlanMonthLength(month); ++day)
            text += dayPlanText(month, day);
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    TV730IniFile plan;
    LoadMemIniFromText(yearScheduleText(), &plan, false);

    TPlanCheckResult result;
    const double check = BestMs(runs, [&] { result = CheckTimePlanCalendar(plan); });
    if (result.Problems != 0) {
        std::fprintf(stderr, "the check found %d problem days in a complete schedule\n", result.Problems);
        return 1;
    }
    TComposedDay table;
    const std::vector<TPlanInterval> wholeDay = {{0, 0, 1}};
    const double baseline = BestMs(runs, [&] {
        for (int day = 0; day < 366; ++day) {
            table.Clear();
            table.Apply(wholeDay, 1, 1);
        }
    });
    std::printf("calendar check (379 day plans of 24 intervals): %.2f ms\n", check);
    std::printf("baseline (366 fills of the 86,400-second table): %.2f ms\n", baseline);
    std::printf("ratio: %.2f (target at most 5)\n", check / baseline);
    return 0;
}
