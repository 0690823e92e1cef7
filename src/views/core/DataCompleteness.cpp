/*
 * Measures how complete the archived values of each device are, day by day, and shows the
 * percentages as a grid. Compute runs it in a fixed order: TDevStatsList::Build lays out empty bit
 * records for the ticked signals and the period, ReadArchives passes archive records through
 * CountArchiveRecords into AddSample, and FillGrid turns the bits into percentages in the view. A
 * day is known by the midnight that ends it, so a value stamped exactly at midnight counts for the
 * day before. Preset, period and ticked template signals are static, shared by all instances of a
 * run.
 */
#include "DataCompleteness.h"

#include "ArchViewData.h"
#include "V730Archives.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730TagList.h"
#include "V730TypedNodes.h"
#include "WQDataReport.h"
#include "WQTagInfoList.h"

#include <QFile>

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr qint64 kMsDay = 86400000;

// The preset and period chosen last in this run.
int s_preset = -1;
// Holds fixed dates that do not follow the clock: "previous day" chosen yesterday keeps
// yesterday's dates until ChoosePreset runs again.
TCompletenessPeriod s_period;

// Milliseconds since 30.12.1899, rounded, so that a stamp a hair before
// midnight in floating point still reads as midnight.
qint64 msecs(TDateTime time)
{
    return std::llround(time.Value() * static_cast<double>(kMsDay));
}

qint64 dayNumber(qint64 ms)
{
    // Rounds down for negative values too, where plain division would round towards zero: -1 ms
    // gives day -1, not 0.
    return ms >= 0 ? ms / kMsDay : -((-ms + kMsDay - 1) / kMsDay);
}

TDateTime dayStart(double days)
{
    return TDateTime(std::floor(days));
}

int firstNameIn(const QString& name, int from, int to)
{
    const auto& names = CompletenessSignalNames();
    for (int k = from; k <= to; ++k)
        if (name.contains(names[k]))
            return k;
    return -1;
}

} // namespace

const std::array<QString, 10>& CompletenessSignalNames()
{
    // The order matters: 0 to 3 are half-hour profiles and pick a pair of words in the day record,
    // 4 to 9 are fixed values per tariff and pick a bit (index - 4) in the tariff's word.
    static const std::array<QString, 10> names{
        QStringLiteral("dt$30\\import\\a\\p\\AI"), QStringLiteral("dt$30\\import\\r\\p\\AI"),
        QStringLiteral("dt$30\\export\\a\\p\\AI"), QStringLiteral("dt$30\\export\\r\\p\\AI"),
        QStringLiteral("fix\\import\\a\\e\\AI"),   QStringLiteral("fix\\import\\r\\e\\AI"),
        QStringLiteral("fix\\export\\a\\e\\AI"),   QStringLiteral("fix\\export\\r\\e\\AI"),
        QStringLiteral("fix\\abs\\a\\e\\AI"),      QStringLiteral("fix\\abs\\r\\e\\AI")};
    return names;
}

TWQTagInfoList& CompletenessTemplateTags()
{
    // Built on the first call and then kept, so ticks changed through the returned reference last
    // for the whole run. It holds 58 tags: 4 profiles, and 6 fixed values for each of 9 tariffs.
    static TWQTagInfoList list;
    static bool built = false;
    if (!built) {
        built = true;
        const auto& names = CompletenessSignalNames();
        auto add = [](const QString& fullName) {
            auto record = std::make_unique<TWQTagInfo>();
            record->FullName = fullName;
            list.ParseTagName(nullptr, *record);
            // Parsed without a configuration the device has no name; the
            // ticks choose the values of every device.
            TWQTagNameParts parts = record->NameParts();
            parts.DeviceCaption = kTemplateDeviceCaption;
            record->SetNameParts(parts);
            record->CheckState = kTagChecked;
            list.Add(record.release());
        };
        for (int k = 0; k <= 3; ++k)
            add(QStringLiteral("dev$1\\") + names[k]);
        for (int tariff = 0; tariff <= 8; ++tariff)
            for (int k = 4; k <= 9; ++k)
                add(QStringLiteral("dev$1\\r$%1\\").arg(tariff) + names[k]);
    }
    return list;
}

// ---- TDevStatsList -----------------------------------------------------------

void TDevStatsList::Build(TV730Config& config, const TWQTagInfoList& templateTags, TDateTime from, TDateTime to)
{
    QStringList valueNames;
    for (int i = 0; i < templateTags.Count(); ++i) {
        const TWQTagInfo* record = templateTags.GetItem(i);
        // Drops the template's device part: "dev$1\r$0\fix\abs\a\e\AI" leaves
        // "r$0\fix\abs\a\e\AI", which is joined to each real device's id below.
        if (record->CheckState == kTagChecked)
            valueNames << record->FullName.mid(record->FullName.indexOf(u'\\') + 1);
    }
    std::vector<TDeviceSignals> counted;
    TV730TagList* tags = config.GetTagList();
    TV730TypedDynList* devices = config.GetDevices();
    const int count = devices && tags ? devices->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        TV730TypedDynListNode* node = devices->GetItem(i);
        if (!node || node->Id() == QStringLiteral("self") || !node->Enabled())
            continue;
        TDeviceSignals device{node->Id(), {}};
        for (const QString& valueName : valueNames) {
            const QString name = QStringLiteral("dev$") + node->Id() + u'\\' + valueName;
            const TV730Tag* tag = tags->FindTag(name);
            // A signal the device lacks or has disabled is not expected from it, so it does not
            // lower the percentage.
            if (tag && tag->GetEnabled())
                device.Names << name;
        }
        // Added even without names; the other Build drops such a device, and IndexOf then gives -1
        // for it.
        counted.push_back(std::move(device));
    }
    Build(counted, from, to);
}

// Discards earlier counts and sorts devices by id and signals by name, because IndexOf and
// AddSample find them by binary search.
void TDevStatsList::Build(const std::vector<TDeviceSignals>& devices, TDateTime from, TDateTime to)
{
    m_devices.clear();
    m_records.clear();
    m_firstDay = std::floor(from.Value());
    // The day of the end date is not included: 1 March 00:00 to 3 March 00:00 gives 2 days. A
    // reversed period gives 0 days and no records.
    m_days = std::max(0, static_cast<int>(std::floor(to.Value()) - m_firstDay));
    for (const TDeviceSignals& source : devices) {
        TDevice device{source.Id, {}};
        for (const QString& name : source.Names) {
            TCounted counted;
            counted.Name = name;
            const QString valueName = name.mid(name.indexOf(u'\\') + 1);
            if (valueName.startsWith(QStringLiteral("dt$30\\"))) {
                counted.Profile = firstNameIn(name, 0, 3);
            } else if (valueName.startsWith(QStringLiteral("r$"))) {
                bool ok = false;
                // "dev$12\r$3\fix\import\r\e\AI" gives tariff 3 and kind 5, hence the mask 2.
                const int tariff = valueName.mid(2, valueName.indexOf(u'\\') - 2).toInt(&ok);
                const int kind = firstNameIn(name, 4, 9);
                if (ok && tariff >= 0 && tariff <= 8 && kind >= 0) {
                    counted.Tariff = tariff;
                    counted.FixedBit = 1u << (kind - 4);
                }
            }
            device.Signals.push_back(counted);
        }
        if (device.Signals.empty())
            continue;
        std::sort(device.Signals.begin(), device.Signals.end(),
                  [](const TCounted& a, const TCounted& b) { return a.Name < b.Name; });
        m_devices.push_back(std::move(device));
    }
    std::sort(m_devices.begin(), m_devices.end(), [](const TDevice& a, const TDevice& b) { return a.Id < b.Id; });
    // Each device, in sorted order, has a run of m_days records, so a record's index is day +
    // device * m_days.
    m_records.assign(static_cast<size_t>(m_devices.size()) * static_cast<size_t>(m_days), TDayRecord{});
}

int TDevStatsList::IndexOf(const QString& deviceId) const
{
    auto at = std::lower_bound(m_devices.begin(), m_devices.end(), deviceId,
                               [](const TDevice& d, const QString& id) { return d.Id < id; });
    return at != m_devices.end() && at->Id == deviceId ? static_cast<int>(at - m_devices.begin()) : -1;
}

QStringList TDevStatsList::SignalNames(int device) const
{
    QStringList names;
    for (const TCounted& counted : m_devices[device].Signals)
        names << counted.Name;
    return names;
}

// Returns null for a device or day outside the last Build. The pointer leads into m_records and is
// good only until the next Build.
TDevStatsList::TDayRecord* TDevStatsList::GetDayRecord(int device, TDateTime time)
{
    const qint64 ms = msecs(time);
    qint64 day = dayNumber(ms);
    // Midnight closes the day before: in a period from 1 March, 2 March 00:00 gives index 0, while
    // 1 March 00:00 gives -1 and so null.
    if (ms - day * kMsDay == 0)
        --day;
    const qint64 index = day - static_cast<qint64>(m_firstDay);
    if (device < 0 || device >= Count() || index < 0 || index >= m_days)
        return nullptr;
    return &m_records[static_cast<size_t>(index) + static_cast<size_t>(device) * static_cast<size_t>(m_days)];
}

// Samples of unknown devices, uncounted signals or days outside the period are dropped silently. A
// value met again, in the same or another day's archive, sets the same bit and counts once.
void TDevStatsList::AddSample(const QString& name, TDateTime time)
{
    const qsizetype slash = name.indexOf(u'\\');
    if (slash < 0 || !name.startsWith(QStringLiteral("dev$")))
        return;
    const int device = IndexOf(name.mid(4, slash - 4));
    if (device < 0)
        return;
    const std::vector<TCounted>& signalsOf = m_devices[device].Signals;
    auto at = std::lower_bound(signalsOf.begin(), signalsOf.end(), name,
                               [](const TCounted& c, const QString& n) { return c.Name < n; });
    if (at == signalsOf.end() || at->Name != name)
        return;
    TDayRecord* record = GetDayRecord(device, time);
    if (!record)
        return;
    if (at->Profile >= 0) {
        const qint64 ms = msecs(time);
        const qint64 msOfDay = ms - dayNumber(ms) * kMsDay;
        // 00:30 is slot 1 and 23:30 slot 47; slot 0 is the midnight that ends the day, so a full
        // day sets all 48. Slot 40 is bit 8 of the second word.
        const int bit = static_cast<int>(msOfDay / (30 * 60000));
        (*record)[at->Profile * 2 + bit / 32] |= 1u << (bit % 32);
    } else if (at->Tariff >= 0) {
        (*record)[8 + at->Tariff] |= at->FixedBit;
    }
}

// Averages over the device's counted signals: a profile gives the share of its 48 half hours, a
// fixed value gives 100 once its bit is set. The time passed is the midnight that ends the day.
int TDevStatsList::GetDayPercent(int device, TDateTime time)
{
    const TDayRecord* record = GetDayRecord(device, time);
    if (!record)
        return 0;
    const std::vector<TCounted>& signalsOf = m_devices[device].Signals;
    double sum = 0;
    for (const TCounted& counted : signalsOf) {
        if (counted.Profile >= 0) {
            // The 48 slots fill the first word and the lower 16 bits of the second.
            const int set = std::popcount((*record)[counted.Profile * 2])
                            + std::popcount((*record)[counted.Profile * 2 + 1] & 0xFFFFu);
            sum += set * 100.0 / 48;
        } else if (counted.Tariff >= 0 && ((*record)[8 + counted.Tariff] & counted.FixedBit)) {
            sum += 100;
        }
    }
    const double percent = signalsOf.empty() ? 0 : sum / static_cast<double>(signalsOf.size());
    // Truncates, so that 99.9 does not pass for complete, but lifts a tiny share to 1 to keep it
    // apart from no data: one half hour among four profiles is 100 / 48 / 4 = 0.52 and gives 1.
    return percent > 0 && percent < 1 ? 1 : static_cast<int>(percent);
}

// ---- Presets -------------------------------------------------------------------

const QStringList& CompletenessPresetTexts()
{
    // A text's position is its preset number in CompletenessPresetPeriod; the last one, 8, has no
    // computed period.
    static const QStringList texts{
        QStringLiteral("Предыдущая неделя"), QStringLiteral("Предыдущий месяц"), QStringLiteral("Предыдущий день"),
        QStringLiteral("Текущая неделя"),    QStringLiteral("Текущий месяц"),    QStringLiteral("Текущий день"),
        QStringLiteral("Последние 7 дней"),  QStringLiteral("Последние 45 дней"), QStringLiteral("Пользовательский")};
    return texts;
}

std::optional<TCompletenessPeriod> CompletenessPresetPeriod(int preset, TDateTime now)
{
    const TDateTime today = dayStart(now.Value());
    const QDate date = today.Date();
    // dayOfWeek counts Monday as 1, so a Wednesday (3) goes back 2 days.
    const double monday = today.Value() - (date.dayOfWeek() - 1);
    const double monthStart = TDateTime::FromDate(date.year(), date.month(), 1)->Value();
    // addMonths shortens a day the month lacks (31 March gives the end of February); only the year
    // and month are used, so this does no harm.
    const QDate previousMonth = date.addMonths(-1);
    const double previousMonthStart = TDateTime::FromDate(previousMonth.year(), previousMonth.month(), 1)->Value();
    const double t = today.Value();
    auto period = [](double from, double to) { return TCompletenessPeriod{TDateTime(from), TDateTime(to)}; };
    // Each period ends at the midnight after its last day, so presets that include today end at t
    // + 1; preset 6 is today and the 6 days before it.
    switch (preset) {
    case 0: return period(monday - 7, monday);
    case 1: return period(previousMonthStart, monthStart);
    case 2: return period(t - 1, t);
    case 3: return period(monday, t + 1);
    case 4: return period(monthStart, t + 1);
    case 5: return period(t, t + 1);
    case 6: return period(t + 1 - 7, t + 1);
    case 7: return period(t + 1 - 45, t + 1);
    default: return std::nullopt;
    }
}

QString CompletenessPeriodText(const TCompletenessPeriod& period)
{
    const QString format = QStringLiteral("dd.MM.yyyy HH:mm:ss");
    return period.From.ToQDateTime().toString(format) + QStringLiteral(" - ")
           + period.To.ToQDateTime().toString(format);
}

// ---- TDataCompleteness ---------------------------------------------------------

TDataCompleteness::TDataCompleteness(TV730Config& config, TArchViewData& view) : m_config(config), m_view(view)
{
    m_view.SetCompletenessMode(true);
    // The first instance of a run starts with the previous day; later ones carry on with the last
    // choice.
    if (s_preset < 0)
        ChoosePreset(2);
}

int TDataCompleteness::Preset() const
{
    return s_preset;
}

TCompletenessPeriod TDataCompleteness::Period() const
{
    return s_period;
}

void TDataCompleteness::ChoosePreset(int preset)
{
    // Stored even for a preset without a period of its own: preset 8 keeps the dates already in
    // force.
    s_preset = preset;
    if (const auto period = CompletenessPresetPeriod(preset, TDateTime::Now()))
        s_period = *period;
}

TDataCompleteness::TApply TDataCompleteness::ApplyPeriod(QDate from, QDate to)
{
    // The end date is the midnight that closes the period, so equal dates would hold no day.
    if (!from.isValid() || !to.isValid() || from >= to)
        return TApply::Refused;
    const TCompletenessPeriod period{*TDateTime::FromDate(from.year(), from.month(), from.day()),
                                     *TDateTime::FromDate(to.year(), to.month(), to.day())};
    // Compared before anything is stored, so entering the dates already in force keeps the current
    // preset; other dates switch to 8.
    if (period.From == s_period.From && period.To == s_period.To)
        return TApply::Unchanged;
    s_preset = 8;
    s_period = period;
    return TApply::Applied;
}

// If the user gives up on a day, the grid is still filled from the days read so far. A user abort
// leaves by its exception before FillGrid.
void TDataCompleteness::Compute()
{
    m_stats.Build(m_config, CompletenessTemplateTags(), s_period.From, s_period.To);
    ReadArchives();
    FillGrid();
}

void TDataCompleteness::ReadArchives()
{
    TV730Archives& archives = m_config.GetArchives();
    archives.ForgetRecent();
    const double tomorrow = std::floor(TDateTime::Now().Value()) + 1;
    // Later days are read too: the controller files a value under the day it
    // collected it, which may follow the day it belongs to.
    for (double day = std::floor(s_period.From.Value()); day < tomorrow; day += 1) {
        QString path;
        // Tries the same day until the call succeeds or no retry is wanted; an empty path counts
        // as success and the day is passed over.
        for (;;) {
            try {
                path = archives.GetDayFile(TDateTime(day));
                break;
            } catch (const EVX730AbortUserExcetion&) {
                // Rethrown ahead of the general handler, so an abort brings up no retry question.
                throw;
            } catch (EVX730Excetion& error) {
                const QString context = QStringLiteral("Не удалось загрузить архив за ") + DateToDottedText(TDateTime(day))
                                        + QStringLiteral(". Повторить попытку?");
                // With no question set, the first failure ends the reading, as a "no" does; the
                // remaining days are left out.
                if (!m_askRetry || !m_askRetry(error, context))
                    return;
            }
        }
        if (!path.isEmpty())
            ReadArchiveFile(path);
    }
}

void CountArchiveRecords(TDevStatsList& stats, const QByteArray& bytes, TDateTime from, TDateTime to)
{
    std::vector<QXmlStreamAttributes> records;
    try {
        records = ReadReportRecords(bytes);
    } catch (const EVX730Excetion&) {
        // Bytes that cannot be read as a report add nothing, and the reading goes on with the next
        // day.
        return;
    }
    for (const QXmlStreamAttributes& record : records) {
        if (!record.hasAttribute(QLatin1StringView("S")))
            continue;
        const TDateTime time =
            UnixMicroToDateTime(StampTextToUnixMicro(record.value(QLatin1StringView("S")).toString()));
        // Keeps times after the start, up to and including the end: for 1 March 00:00 to 2 March
        // 00:00 a value at the first midnight is skipped and one at the second counts, matching
        // GetDayRecord.
        if (CompareDateTimeMs(from, time) != 1 || CompareDateTimeMs(time, to) < 0)
            continue;
        stats.AddSample(record.value(QLatin1StringView("N")).toString(), time);
    }
}

void TDataCompleteness::ReadArchiveFile(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        CountArchiveRecords(m_stats, file.readAll(), s_period.From, s_period.To);
}

void TDataCompleteness::addCell(qint32 row, TDateTime dayEnd, int percent)
{
    // The column carries the ending midnight, so the figures of 1 March stand under 2 March 00:00.
    const qint64 stamp = DateTimeToUnixMicro(dayEnd);
    m_view.AddTimeColumn(stamp);
    TWQDataItem item;
    item.TagId = row;
    item.Stamp = stamp;
    item.Value = percent;
    // 0 marks a complete day, 1 a partial one, 2 a day without values.
    item.Status = percent >= 100 ? 0 : percent > 0 ? 1 : 2;
    m_view.AddItem(item);
}

void TDataCompleteness::FillGrid()
{
    // Brackets the whole refill, so the view's layout callback does not run for each added row and
    // cell.
    m_view.BeginUpdate();
    m_view.Reset();
    const QString total = QStringLiteral("Итого");
    // Added first to stand on top; its cells follow at the end, once the sums are known.
    m_view.AddRow({0, -1, total, 0, total});
    std::vector<TDateTime> dayEnds;
    // Lists the ending midnight of each day, the period's end included: 1 March to 3 March gives 2
    // and 3 March.
    for (double d = std::floor(s_period.From.Value()) + 1; CompareDateTimeMs(TDateTime(d), s_period.To) >= 0; d += 1)
        dayEnds.emplace_back(d);
    std::vector<double> sums(dayEnds.size(), 0);
    int counted = 0;
    TV730TypedDynList* devices = m_config.GetDevices();
    const int count = devices ? devices->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        TV730TypedDynListNode* node = devices->GetItem(i);
        if (!node)
            continue;
        // Starts at 1 because 0 is the total row. The cells and the row added below must carry the
        // same number to belong together.
        const qint32 row = i + 1;
        const int device = m_stats.IndexOf(node->Id());
        if (device >= 0) {
            for (size_t d = 0; d < dayEnds.size(); ++d) {
                const int percent = m_stats.GetDayPercent(device, dayEnds[d]);
                addCell(row, dayEnds[d], percent);
                sums[d] += percent;
            }
            ++counted;
        } else if (!ShowAllDevices) {
            continue;
        }
        m_view.AddRow({row, -1, node->Description(), 0, node->Description()});
    }
    if (counted > 0)
        for (size_t d = 0; d < dayEnds.size(); ++d) {
            // Averages the percentages already truncated per device, then truncates again with the
            // same lift to 1: 50 and 1 give 25.5, shown as 25.
            const double average = sums[d] / counted;
            addCell(0, dayEnds[d], average > 0 && average < 1 ? 1 : static_cast<int>(average));
        }
    m_view.EndUpdate();
}
