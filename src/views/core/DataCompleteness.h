#pragma once

#include "DateUtils.h"

#include <QString>
#include <QStringList>

#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class TArchViewData;
class TV730Config;
class TWQTagInfoList;

// How completely the day archives hold the half-hour profiles and the fixed
// tariff readings of the metering devices, per device and day.

// The ten value names of the table (profiles 0 to 3, fixed readings 4 to 9).
const std::array<QString, 10>& CompletenessSignalNames();

// The value names the user may tick, under a device "dev$1" that stands for
// every device (kTemplateDeviceCaption): the four profiles, then the six
// fixed readings of tariffs 0 to 8. Made once per run, all ticked; the ticks
// stay in the records for the rest of the run.
TWQTagInfoList& CompletenessTemplateTags();
inline const QString kTemplateDeviceCaption = QStringLiteral("Все устройства");

class TDevStatsList
{
public:
    static constexpr int kDayWords = 18;
    using TDayRecord = std::array<quint32, kDayWords>;

    // The counted signals of every enabled device but "self" for the ticked
    // template records; devices without any are left out. Day records zeroed.
    void Build(TV730Config& config, const TWQTagInfoList& templateTags, TDateTime from, TDateTime to);
    // The same from device ids and their counted signal names.
    struct TDeviceSignals
    {
        QString Id;
        QStringList Names;
    };
    void Build(const std::vector<TDeviceSignals>& devices, TDateTime from, TDateTime to);
    // Marks the value of the full signal name at the time as present.
    void AddSample(const QString& name, TDateTime time);
    // The day a time belongs to (a value stamped 00:00 closes the day
    // before); null outside the period.
    TDayRecord* GetDayRecord(int device, TDateTime time);
    // 0 to 100; a share above 0 and below 1 is 1.
    int GetDayPercent(int device, TDateTime time);

    int Count() const { return static_cast<int>(m_devices.size()); }
    int DayCount() const { return m_days; }
    // -1 for a device without statistics.
    int IndexOf(const QString& deviceId) const;
    const QString& DeviceId(int device) const { return m_devices[device].Id; }
    QStringList SignalNames(int device) const;

private:
    struct TCounted
    {
        QString Name;
        // The profile kind (0 to 3) or -1.
        int Profile = -1;
        // The tariff (0 to 8) and the fixed kind's bit, or -1 and 0.
        int Tariff = -1;
        quint32 FixedBit = 0;
    };
    struct TDevice
    {
        QString Id;
        std::vector<TCounted> Signals;  // by name
    };

    std::vector<TDevice> m_devices;  // by id
    std::vector<TDayRecord> m_records;
    int m_days = 0;
    double m_firstDay = 0;
};

// Counts the records of one day archive's bytes stamped after from and not
// after to (to the millisecond). An archive that does not parse counts
// nothing; the value is not looked at.
void CountArchiveRecords(TDevStatsList& stats, const QByteArray& bytes, TDateTime from, TDateTime to);

// The period presets: 0 "Предыдущая неделя" to 7 "Последние 45 дней", and 8
// "Пользовательский".
const QStringList& CompletenessPresetTexts();
struct TCompletenessPeriod
{
    TDateTime From;
    TDateTime To;
};
// None for 8 and unknown values. The week starts on Monday.
std::optional<TCompletenessPeriod> CompletenessPresetPeriod(int preset, TDateTime now);
// "dd.mm.yyyy hh:nn:ss - dd.mm.yyyy hh:nn:ss".
QString CompletenessPeriodText(const TCompletenessPeriod& period);

// The window's logic: the period kept for the run, and the computation into
// the archive view's grid.
class TDataCompleteness
{
public:
    using TRetryQuestion = std::function<bool(std::exception& error, const QString& context)>;

    TDataCompleteness(TV730Config& config, TArchViewData& view);

    void SetRetryQuestion(TRetryQuestion ask) { m_askRetry = std::move(ask); }

    // The preset and period of the run; preset 2 at the first opening.
    int Preset() const;
    TCompletenessPeriod Period() const;
    void ChoosePreset(int preset);
    enum class TApply
    {
        Refused,  // "Начало периода должно быть меньше конца."
        Unchanged,
        Applied,
    };
    TApply ApplyPeriod(QDate from, QDate to);

    bool ShowAllDevices = false;

    void Compute();
    void ReadArchives();
    void ReadArchiveFile(const QString& path);
    void FillGrid();
    const TDevStatsList& Stats() const { return m_stats; }

private:
    void addCell(qint32 row, TDateTime dayEnd, int percent);

    TV730Config& m_config;
    TArchViewData& m_view;
    TDevStatsList m_stats;
    TRetryQuestion m_askRetry;
};
