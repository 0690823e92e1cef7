#pragma once

#include "DateUtils.h"

#include <QString>
#include <QStringList>

// The controller's time zone: the zone in force, whether the controller can
// set one, the zone wanted and, from a plug-in answer, the controller's clock.
// Two sources describe it: the answer of plug-in function 3 to the time-zone
// query, and the file tz.ini of the controller's subsystem folder. Both are
// outside input: what is missing or unreadable keeps its reset value.
class TV730TimeZone
{
public:
    static constexpr int kMaxZones = 600;

    TV730TimeZone() = default;

    // Every field to its reset value: the local time, supported not, no
    // clock.
    void Reset();
    void ClearDateTime() { m_dateTime = TDateTime(); }

    // The answer to "[/tz/query]\r\ncmd=current".
    void ParseResponse(const QString& answer);
    // A local tz.ini; with a list, the zones it offers (cleared first). An
    // empty path only resets. Raises EVX730Excetion when the file exists but
    // cannot be read.
    void LoadFromFile(const QString& path, QStringList* zones = nullptr);

    // "localtime (местное время)", the zone's name, or the name followed by
    // " (неизвестная зона времени)" when the zone in force has no known name.
    QString GetDisplayName() const;
    int GetStatus() const { return m_status; }
    bool IsSupported() const { return m_ability == 0; }
    QString GetName() const { return m_name; }
    QString GetDemand() const { return m_demand; }
    // The controller's clock from the plug-in answer; 0 when it carried none.
    TDateTime GetDateTime() const { return m_dateTime; }

private:
    QString m_name = QStringLiteral("localtime");
    int m_status = 0;
    int m_ability = 1;
    QString m_demand = QStringLiteral("localtime");
    TDateTime m_dateTime;
};
