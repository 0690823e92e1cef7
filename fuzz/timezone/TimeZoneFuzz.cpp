// Feeds arbitrary bytes as the plug-in's time-zone answer and as tz.ini. A
// clock taken from the answer is a date the program can show; at most 600
// zones are offered; an unreadable file raises the program's own error. The
// window's write of the wanted zone into the file reads back, and every other
// key of the file reads as before.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "IniKeyLine.h"
#include "V730Exception.h"
#include "V730IniFile.h"
#include "V730TimeZone.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

namespace {

const QString kSystem = QStringLiteral("/sub/cfg/tz/system");
const QString kDemand = QStringLiteral("demand");
// Bounds the per-input work: each key read costs a look-up in both files.
constexpr int kComparedKeys = 256;

void checkDemandWrite(QByteArrayView bytes)
{
    const QString wanted = QStringLiteral("America/New York");
    const QByteArray written = IniWithKeyLine(bytes, kSystem, kDemand, wanted);
    TV730IniFile before;
    TV730IniFile after;
    before.LoadBytes(bytes);
    after.LoadBytes(written);
    FuzzCheck(after.ReadString(kSystem, kDemand, QString()) == wanted, "the written zone reads back");
    int left = kComparedKeys;
    QSet<QString> seen;
    for (const QString& section : before.ReadSections()) {
        if (seen.contains(section.toCaseFolded()))
            continue;
        seen.insert(section.toCaseFolded());
        for (const QString& key : before.ReadSection(section)) {
            if (left-- <= 0)
                return;
            if (section.compare(kSystem, Qt::CaseInsensitive) == 0 && key.trimmed().compare(kDemand, Qt::CaseInsensitive) == 0)
                continue;
            FuzzCheck(after.ReadString(section, key, QStringLiteral("\x01")) ==
                          before.ReadString(section, key, QStringLiteral("\x01")),
                      "every other key reads as before");
        }
    }
}

} // namespace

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

    checkDemandWrite(bytes);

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
