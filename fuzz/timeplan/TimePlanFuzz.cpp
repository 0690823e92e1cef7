// Feeds arbitrary bytes as a schedule's node file (read through the INI
// class as the model reads it) and as a "*.timeplan" import (decoded lines).
// Every interval stays inside the day, dropping twice equals dropping once,
// the calendar check counts one problem per finding that names a day, names
// only days of the calendar, and agrees with the composed day of every month
// plan it covers.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "TimePlanText.h"
#include "V730Exception.h"
#include "V730IniFile.h"
#include "V730MemIni.h"
#include "V730TimePlanPrefix.h"

#include <cstddef>
#include <cstdint>

namespace {

void checkPlan(QStringList lines)
{
    StripTimePlanIdPrefix(lines);
    QStringList dropped = lines;
    DropUnusedPlanSections(dropped);
    QStringList again = dropped;
    DropUnusedPlanSections(again);
    FuzzCheck(again == dropped, "dropping twice equals dropping once");

    TV730IniFile plan;
    LoadMemIniFromText(lines.join(QStringLiteral("\r\n")), &plan, false);
    for (int month = 0; month <= 12; ++month) {
        for (int day = 0; day <= 31; ++day) {
            CheckDayPlanFormat(plan, month, day);
            for (const QString& line : DayPlanLines(plan, month, day)) {
                const TPlanInterval interval = ReadPlanInterval(line);
                FuzzCheck(interval.Start >= 0 && interval.Start < kSecondsPerDay, "a start inside the day");
                FuzzCheck(interval.End >= 0 && interval.End < kSecondsPerDay, "an end inside the day");
            }
        }
    }

    const TPlanCheckResult result = CheckTimePlanCalendar(plan);
    const int type = ReadPlanType(plan);
    int withDay = 0;
    for (const TPlanFinding& finding : result.Findings) {
        if (finding.Day < 0)
            continue;
        ++withDay;
        const int month = finding.Day / 100;
        const int day = finding.Day % 100;
        FuzzCheck(month <= 12 && day <= PlanMonthLength(month), "a finding names a day of the calendar");
    }
    if (type >= 1 && type <= 3)
        FuzzCheck(result.Problems == withDay, "one problem per finding with a day");
    else
        FuzzCheck(result.Problems == 1 && withDay == 0, "an unknown type is one problem");

    if (type == 3) {
        TComposedDay composed;
        for (int month = 1; month <= 12; ++month) {
            if (!CheckDayPlanFormat(plan, month, 0).isEmpty())
                continue;
            composed.Compose(plan, month, 0);
            const bool found = result.Findings.contains(TPlanFinding{DayPlanName(month, 0), month * 100});
            FuzzCheck(found == !composed.Complete(), "the check agrees with the composed day");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    checkPlan(TextToLines(Decode1251(bytes)));
    try {
        TV730IniFile node;
        node.LoadBytes(bytes);
        checkPlan(TextToLines(node.GetText()));
    } catch (const EVX730Excetion&) {
    }
    return 0;
}
