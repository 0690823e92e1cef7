/*
 * Reads a controller's time zone from either a plug-in answer or an ini file into the same fields.
 * Both readers reset first, so nothing of an earlier source survives. The ability value decides
 * whether name and status are read at all: 0 means supported, and otherwise the reset values stay.
 */
#include "V730TimeZone.h"

#include "V730IniFile.h"
#include "V730MemIni.h"

#include <cmath>

namespace {

const QString kLocalTime = QStringLiteral("localtime");
const QString kUnknown = QStringLiteral("unknown");
const QString kEndOfList = QStringLiteral("EndOfList");

const QString kResponse = QStringLiteral("/tz/response");
const QString kSystem = QStringLiteral("/sub/cfg/tz/system");
const QString kActive = QStringLiteral("/sub/cfg/tz/system/active");
const QString kList = QStringLiteral("/sub/cfg/tz/system/list");

// The last day the program's dates can show (31.12.9999).
constexpr double kLastDay = 2958465;

// Seconds since 01.01.1970 as the program's date-time; 0 for a value that is
// no usable time, so a garbled answer never reaches a date conversion.
TDateTime UnixSecondsToDateTime(double seconds)
{
    if (!std::isfinite(seconds) || seconds == 0)
        return {};
    // Counts in days: 43200 seconds give kUnixEpochDays + 0.5, noon of the first day.
    const double days = seconds / 86400 + kUnixEpochDays;
    if (days <= 0 || days > kLastDay)
        return {};
    return TDateTime(days);
}

} // namespace

void TV730TimeZone::Reset()
{
    *this = TV730TimeZone();
}

void TV730TimeZone::ParseResponse(const QString& answer)
{
    Reset();
    TV730IniFile ini;
    LoadMemIniFromText(answer, &ini, true);
    m_ability = ini.ReadInteger(kResponse, QStringLiteral("ability"), 1);
    if (m_ability == 0) {
        // A supported zone without a name becomes "unknown", and a missing status counts as 1,
        // which GetDisplayName shows as an unknown zone.
        m_name = ini.ReadString(kResponse, QStringLiteral("name"), kUnknown);
        m_status = ini.ReadInteger(kResponse, QStringLiteral("status"), 1);
    }
    // Read whatever the ability is, so a controller that cannot set a zone can still report its
    // clock.
    m_dateTime = UnixSecondsToDateTime(IniReadFloatAnySeparator(ini, kResponse, QStringLiteral("datetime"), 0));
}

void TV730TimeZone::LoadFromFile(const QString& path, QStringList* zones)
{
    Reset();
    // Returns before the list is touched: with an empty path the caller's zones stay as they were.
    if (path.isEmpty())
        return;
    const TV730IniFile ini(path);
    m_ability = ini.ReadInteger(kSystem, QStringLiteral("ability"), 1);
    if (m_ability == 0) {
        m_name = ini.ReadString(kActive, QStringLiteral("name"), kUnknown);
        m_status = ini.ReadInteger(kActive, QStringLiteral("status"), 1);
    }
    m_demand = ini.ReadString(kSystem, QStringLiteral("demand"), QString());
    // Without a stored demand the active zone counts as the wanted one, but only if its status is
    // 0. With another status the demand stays empty.
    if (m_demand.isEmpty() && m_status == 0)
        m_demand = m_name;
    if (!zones)
        return;
    zones->clear();
    for (int i = 1; i <= kMaxZones; ++i) {
        // The zones have the keys "1", "2" and so on. The default for a missing key is also the
        // end mark, so the first gap ends the list: with keys 1, 2 and 4, two zones are read.
        const QString zone = ini.ReadString(kList, QString::number(i), kEndOfList);
        if (zone == kEndOfList)
            break;
        zones->append(zone);
    }
}

QString TV730TimeZone::GetDisplayName() const
{
    // The status is tested before the name, so even "localtime" gets the unknown-zone suffix when
    // it is not 0.
    if (m_status != 0)
        return m_name + QStringLiteral(" (неизвестная зона времени)");
    if (m_name != kLocalTime)
        return m_name;
    return kLocalTime + QStringLiteral(" (местное время)");
}
