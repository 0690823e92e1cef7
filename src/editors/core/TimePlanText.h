#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

class TV730IniFile;

// A time plan gives every second of every day of the year a value (a tariff,
// a mode). Its text holds day plans "/plan/M/D": 0/0 for any day of the
// year, M/0 for any day of month M, M/D for one calendar day; a later, more
// particular plan overrides an earlier one second by second. Every interval
// line reads ".HHMMSS.HHMMSS.V": start, end (six zeros: the end of the day),
// value.

inline constexpr int kSecondsPerDay = 86400;

// The section of the day plan M/D.
QString DayPlanSection(int month, int day);
// The days of the month in the plan's calendar (29 February is a day of its
// own); 0 outside 1..12.
int PlanMonthLength(int month);
// "Любой день года", "Любой день Января", "29 февраля"; "Нигде не настроен"
// for a negative month (no plan covers the second).
QString DayPlanName(int month, int day);
// "@Type" as a number, -1 when missing or not a number.
int ReadPlanType(const TV730IniFile& plan);

// One interval line read leniently: every part that does not read counts as
// 0, so any line gives an interval. End 0 stands for the end of the day.
struct TPlanInterval
{
    int Start = 0;
    int End = 0;
    qint32 Value = 0;
};
TPlanInterval ReadPlanInterval(QStringView line);
// The three texts between the full stops: start, end, value.
struct TPlanIntervalTexts
{
    QString Start;
    QString End;
    QString Value;
};
TPlanIntervalTexts SplitPlanInterval(QStringView line);
// The seconds of a six-digit time text read leniently.
int ReadPlanTime(QStringView text);
// The interval lines of a day plan in text order (their values).
QStringList DayPlanLines(const TV730IniFile& plan, int month, int day);

// One second of a composed day: the day plan it comes from and its value.
struct TComposedSecond
{
    qint32 Value = 0;
    quint8 Month = 0;
    quint8 Day = 0;
    bool Covered = false;
};

// The day as the controller sees it: 0/0, then M/0, then M/D applied in
// that order, each line overwriting the seconds it covers.
class TComposedDay
{
public:
    TComposedDay();

    void Clear();
    void Compose(const TV730IniFile& plan, int month, int day);
    // Applies one day plan's intervals as its lines give them.
    void Apply(const std::vector<TPlanInterval>& intervals, int month, int day);
    const TComposedSecond& At(int second) const { return m_seconds[size_t(second)]; }
    bool Complete() const;

private:
    std::vector<TComposedSecond> m_seconds;
};

// The first format error of the day plan M/D, empty when it is correct.
QString CheckDayPlanFormat(const TV730IniFile& plan, int month, int day);

// A line of the calendar check; Day is month * 100 + day for a finding about
// a day plan, -1 for the summary lines.
struct TPlanFinding
{
    QString Text;
    int Day = -1;

    bool operator==(const TPlanFinding&) const = default;
};

struct TPlanCheckResult
{
    int Problems = 0;
    QList<TPlanFinding> Findings;
};

// The steps the check of the type walks: 379, 1 or 13; 1 for a type it
// cannot check.
int PlanCheckSteps(int type);

// Checks the format of every day plan the type uses and that every day the
// type covers gets a value every second. progress(step) runs after each
// step, 1 to PlanCheckSteps.
TPlanCheckResult CheckTimePlanCalendar(const TV730IniFile& plan, const std::function<void(int step)>& progress = {});
