// Feeds arbitrary bytes as the plug-in's time-zone answer and as tz.ini. A
// clock taken from the answer is a date the program can show; at most 600
// zones are offered; an unreadable file raises the program's own error.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "V730Exception.h"
#include "V730TimeZone.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    TV730TimeZone zone;
    zone.ParseResponse(Decode1251(bytes));
    const double days = zone.GetDateTime().Value();
    FuzzCheck(days == 0 || (days > 0 && days <= 2958466));
    if (days != 0)
        FuzzCheck(zone.GetDateTime().Date().isValid());
    // An answer may name its zone with an empty text; only an unknown zone
    // always says so.
    FuzzCheck(zone.GetStatus() == 0 || !zone.GetDisplayName().isEmpty());

    const QString path = WriteFuzzFile(bytes, QStringLiteral("tz.ini"));
    if (path.isEmpty())
        return 0;
    QStringList zones;
    try {
        zone.LoadFromFile(path, &zones);
    } catch (const EVX730Excetion&) {
        return 0;
    }
    FuzzCheck(zones.size() <= TV730TimeZone::kMaxZones);
    FuzzCheck(zone.GetDateTime().Value() == 0);
    return 0;
}
