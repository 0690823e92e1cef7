/*
 * Turns the dotted interval lines of a time plan's sections into second ranges of a day, then
 * either composes one day from them or checks the whole calendar. Reading is lenient and checking
 * is strict: the same line can give a usable interval and still be reported as a format error.
 * Composing paints the year, month and day plans in that order over a per-second table. The
 * calendar check does without that table and asks only whether the union of the same ranges leaves
 * a gap.
 */
#include "TimePlanText.h"

#include "DateUtils.h"
#include "V730IniFile.h"

#include <algorithm>
#include <array>

namespace {

// Only ASCII digits pass, because the value is later taken by subtracting '0', which would be
// wrong for other Unicode digits.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A two-digit field of a time text; 0 when it is not two digits or above
// the limit.
int readPair(QStringView text, qsizetype at, int limit)
{
    // The size test comes first, so a short text is not indexed past its end.
    if (text.size() < at + 2 || !isDigit(text[at]) || !isDigit(text[at + 1]))
        return 0;
    const int value = (text[at].unicode() - u'0') * 10 + (text[at + 1].unicode() - u'0');
    return value > limit ? 0 : value;
}

// The first digit error of the six characters of a time, empty when they
// read as a time of day.
QString timeDigitsError(const QString& six)
{
    // Digits are checked before ranges, so the pairs below are known to convert. "126000" passes
    // here and fails on the minutes, 60 > 59.
    for (QChar c : six) {
        if (!isDigit(c))
            return u'\'' + QString(c) + QStringLiteral("' не цифра в интервале '") + six + u'\'';
    }
    const struct
    {
        qsizetype At;
        int Limit;
        const char16_t* Name;
        const char16_t* Range;
    } fields[] = {
        {0, 23, u"часы", u"0..23"},
        {2, 59, u"минуты", u"0..59"},
        {4, 59, u"секунды", u"0..59"},
    };
    for (const auto& field : fields) {
        const QString pair = six.mid(field.At, 2);
        if (pair.toInt() > field.Limit)
            return QString::fromUtf16(field.Name) + QStringLiteral(" '") + pair + QStringLiteral("' вне диапазона ") +
                   QString::fromUtf16(field.Range);
    }
    return {};
}

// The intervals keep the order of the section, which matters to Apply, where later lines win.
// Entries without a value are skipped.
std::vector<TPlanInterval> readDayPlan(const TV730IniFile& plan, int month, int day)
{
    std::vector<TPlanInterval> intervals;
    plan.ForEachSectionValue(DayPlanSection(month, day),
                             [&intervals](QStringView, std::optional<QStringView> value, QStringView) {
                                 if (value)
                                     intervals.push_back(ReadPlanInterval(*value));
                             });
    return intervals;
}

// The end is exclusive, so 86400 is one past the last second. Start 0 with end 0 therefore means
// the whole day.
int endOf(const TPlanInterval& interval)
{
    return interval.End == 0 ? kSecondsPerDay : interval.End;
}

// Whether the intervals together cover every second of the day: the
// composed table's covered flags without building the table.
bool coversDay(std::vector<std::pair<int, int>>& spans)
{
    // Sorting by start lets one pass find a gap; the caller's vector is reordered by it.
    std::sort(spans.begin(), spans.end());
    int reached = 0;
    for (const auto& [start, end] : spans) {
        // Ends are exclusive, so touching spans leave no gap: (0, 28800) and (28800, 86400) cover
        // the day, while a second span starting at 28801 would leave second 28800 without a value.
        if (start > reached)
            return false;
        reached = std::max(reached, end);
    }
    return reached >= kSecondsPerDay;
}

// Drops empty and reversed intervals by the same rule as Apply, so that the coverage check and the
// composed day agree.
void addSpans(std::vector<std::pair<int, int>>& spans, const std::vector<TPlanInterval>& intervals)
{
    for (const TPlanInterval& interval : intervals) {
        if (interval.Start < endOf(interval))
            spans.emplace_back(interval.Start, endOf(interval));
    }
}

} // namespace

QString DayPlanSection(int month, int day)
{
    return QStringLiteral("/plan/") + QString::number(month) + u'/' + QString::number(day);
}

int PlanMonthLength(int month)
{
    static constexpr std::array<int, 12> lengths = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 ? lengths[size_t(month - 1)] : 0;
}

QString DayPlanName(int month, int day)
{
    // The month is tested before the day: with month 0 or below, the day has no influence on the
    // name.
    if (month < 0)
        return QStringLiteral("Нигде не настроен");
    if (month == 0)
        return QStringLiteral("Любой день года");
    if (day == 0)
        return QStringLiteral("Любой день ") + MonthNameByNumber(month, false);
    return QString::number(day) + u' ' + MonthNameByNumber(month, true);
}

int ReadPlanType(const TV730IniFile& plan)
{
    bool ok = false;
    const int type = plan.ReadString(QStringLiteral("@"), QStringLiteral("@Type"), QString()).toInt(&ok);
    return ok ? type : -1;
}

TPlanIntervalTexts SplitPlanInterval(QStringView line)
{
    std::array<QString, 3> parts;
    // Text before the first full stop is dropped, and a fourth full stop ends the value.
    // ".080000.120000.5" has stops at 0, 7 and 14 and gives "080000", "120000" and "5"; missing
    // parts stay empty.
    qsizetype at = line.indexOf(u'.');
    for (size_t i = 0; i < parts.size() && at >= 0; ++i) {
        const qsizetype next = line.indexOf(u'.', at + 1);
        parts[i] = (next < 0 ? line.mid(at + 1) : line.mid(at + 1, next - at - 1)).toString();
        at = next;
    }
    return {parts[0], parts[1], parts[2]};
}

int ReadPlanTime(QStringView text)
{
    // Each pair falls back to 0 on its own: "126030" gives 12:00:30, or 43230. The result stays
    // within 0..86399, which Apply relies on for its indexes. "240000" gives 0, which as an end
    // means the end of the day.
    return readPair(text, 0, 23) * 3600 + readPair(text, 2, 59) * 60 + readPair(text, 4, 59);
}

TPlanInterval ReadPlanInterval(QStringView line)
{
    const TPlanIntervalTexts texts = SplitPlanInterval(line);
    TPlanInterval interval;
    interval.Start = ReadPlanTime(texts.Start);
    interval.End = ReadPlanTime(texts.End);
    bool ok = false;
    const int value = texts.Value.trimmed().toInt(&ok);
    interval.Value = ok ? value : 0;
    return interval;
}

QStringList DayPlanLines(const TV730IniFile& plan, int month, int day)
{
    QStringList lines;
    plan.ForEachSectionValue(DayPlanSection(month, day),
                             [&lines](QStringView, std::optional<QStringView> value, QStringView) {
                                 if (value)
                                     lines.append(value->toString());
                             });
    return lines;
}

// ---- TComposedDay ------------------------------------------------------------

TComposedDay::TComposedDay() : m_seconds(kSecondsPerDay) {}

void TComposedDay::Clear()
{
    std::fill(m_seconds.begin(), m_seconds.end(), TComposedSecond());
}

// Overwrites whatever earlier calls put into the same seconds, so the order of calls decides which
// plan wins. Start and End must lie within the day, as ReadPlanInterval gives them, since the fill
// has no bounds check of its own.
void TComposedDay::Apply(const std::vector<TPlanInterval>& intervals, int month, int day)
{
    for (const TPlanInterval& interval : intervals) {
        const int end = endOf(interval);
        if (interval.Start >= end)
            continue;
        const TComposedSecond second{interval.Value, quint8(month), quint8(day), true};
        std::fill(m_seconds.begin() + interval.Start, m_seconds.begin() + end, second);
    }
}

void TComposedDay::Compose(const TV730IniFile& plan, int month, int day)
{
    // Seconds left over from a day composed before would otherwise still count as covered.
    Clear();
    Apply(readDayPlan(plan, 0, 0), 0, 0);
    if (month > 0)
        Apply(readDayPlan(plan, month, 0), month, 0);
    if (month > 0 && day > 0)
        Apply(readDayPlan(plan, month, day), month, day);
}

bool TComposedDay::Complete() const
{
    // Looks at the flag and not at the value, because 0 is a valid value for a covered second.
    return std::all_of(m_seconds.begin(), m_seconds.end(), [](const TComposedSecond& s) { return s.Covered; });
}

// ---- Checks ------------------------------------------------------------------

QString CheckDayPlanFormat(const TV730IniFile& plan, int month, int day)
{
    const QString section = DayPlanSection(month, day);
    const qsizetype count = plan.ReadSectionValues(section).size();
    // Lines are looked up by the keys 1 to the number of values, so the numbering must run without
    // gaps. An empty section has no format error; missing coverage is found by the calendar check.
    for (qsizetype n = 1; n <= count; ++n) {
        const QString key = QString::number(n);
        const QString value = plan.ReadString(section, key, QString());
        const QString line = key + u'=' + value;
        if (value.isEmpty())
            return key + QStringLiteral("= (пусто)");
        // Guarantees that positions 0, 7 and 14 exist for the tests below.
        if (value.size() < 15)
            return line + QStringLiteral(" (меньше 15 символов)");
        if (value[0] != u'.')
            return line + QStringLiteral(" (нет первой точки в позиции 1)");
        if (value[7] != u'.')
            return line + QStringLiteral(" (нет второй точки в позиции 8)");
        if (value[14] != u'.')
            return line + QStringLiteral(" (нет третьей точки в позиции 15)");
        for (const qsizetype at : {1, 8}) {
            const QString error = timeDigitsError(value.mid(at, 6));
            if (!error.isEmpty())
                return line + QStringLiteral(", ") + error;
        }
        // With fixed two-digit pairs, HHMMSS compares as a plain number in time order: 08:00:00 is
        // 80000 and 12:00:00 is 120000. No conversion to seconds is needed.
        const int start = value.mid(1, 6).toInt();
        // Six zeros become 240000, above the largest start 235959, so a line from 000000 to 000000
        // passes as the whole day.
        int end = value.mid(8, 6).toInt();
        if (end == 0)
            end = 240000;
        if (start == end)
            return line + QStringLiteral(", начальное и конечное время одинаковы, ") +
                   QStringLiteral("интервал не имеет смысла!");
        if (start > end)
            return line + QStringLiteral(", начальное время больше конечного, ") +
                   QStringLiteral("а должно быть наоборот!");
    }
    return {};
}

int PlanCheckSteps(int type)
{
    switch (type) {
    case 1: {
        // One step for the year's plan, then each month's own plan plus its days: 1 + 12 + 366 =
        // 379. The count must match the loops of CheckTimePlanCalendar, which advance once per day
        // plan.
        int steps = 1;
        for (int month = 1; month <= 12; ++month)
            steps += PlanMonthLength(month) + 1;
        return steps;
    }
    case 3:
        return 13;
    default:
        return 1;
    }
}

TPlanCheckResult CheckTimePlanCalendar(const TV730IniFile& plan, const std::function<void(int step)>& progress)
{
    TPlanCheckResult result;
    const int type = ReadPlanType(plan);
    int step = 0;
    const auto advance = [&] {
        if (progress)
            progress(++step);
    };
    if (type < 1 || type > 3) {
        result.Problems = 1;
        result.Findings.append(
            {QStringLiteral("Проверка не возможна, не известный тип расписания = ") + QString::number(type), -1});
        advance();
    } else {
        // Each day plan is read once: the year's plan and a month's plan take
        // part in the coverage of every day below them.
        const std::vector<TPlanInterval> year = readDayPlan(plan, 0, 0);
        std::vector<TPlanInterval> monthPlan;
        std::vector<std::pair<int, int>> spans;
        // Type 2 visits only 0/0, type 3 adds M/0 for the twelve months, and type 1 also visits
        // each calendar day.
        const int lastMonth = type == 2 ? 0 : 12;
        for (int month = 0; month <= lastMonth; ++month) {
            const int lastDay = type == 1 ? PlanMonthLength(month) : 0;
            if (month > 0)
                monthPlan = readDayPlan(plan, month, 0);
            for (int day = 0; day <= lastDay; ++day) {
                const QString error = CheckDayPlanFormat(plan, month, day);
                const int code = month * 100 + day;
                // Coverage is asked only at the finest level of the type. For type 1 the year and
                // month plans get just the format check, since the days below may fill their gaps.
                const bool checkedDay = type == 1 ? month > 0 && day > 0 : type == 2 || (month > 0 && day == 0);
                // A format error takes the place of the coverage check, so a day plan counts as
                // one problem at most.
                if (!error.isEmpty()) {
                    ++result.Problems;
                    result.Findings.append({DayPlanName(month, day) + QStringLiteral(", ошибка формата: ") + error, code});
                } else if (checkedDay) {
                    // Plain union is enough here: a more particular plan replaces values but never
                    // uncovers a second. The day's plan is read only for days that reach this
                    // point.
                    spans.clear();
                    addSpans(spans, year);
                    if (month > 0)
                        addSpans(spans, monthPlan);
                    if (month > 0 && day > 0)
                        addSpans(spans, readDayPlan(plan, month, day));
                    if (!coversDay(spans)) {
                        ++result.Problems;
                        result.Findings.append({DayPlanName(month, day), code});
                    }
                }
                advance();
            }
        }
    }
    // The summary goes first but needs the final count, hence the prepend. An unknown type also
    // gets it, above its own message.
    if (result.Problems > 0)
        result.Findings.prepend({QStringLiteral("Проблемных дат = ") + QString::number(result.Problems) +
                                     QStringLiteral(". ") + QStringLiteral("Выберите дату для перехода к редактору."),
                                 -1});
    else
        result.Findings.append({QStringLiteral("Ок! Календарь полностью заполнен, проблемных дат нет."), -1});
    return result;
}
