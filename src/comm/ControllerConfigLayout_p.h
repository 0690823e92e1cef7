/*
 * Builds the file names and section paths under which configuration records are stored. Callers
 * pass link, device or service names and get a complete section name; the slot and anti-jar
 * helpers instead extend a device section that was already built. Nothing is checked or escaped,
 * so an empty name yields a path that ends in a slash.
 */
#pragma once

#include <QString>

// Where the configuration records live in the mirror's INI files: the names
// the reader and the writer share, so that both always agree on the layout.
// Internal to the configuration reader and writer.

namespace ConfigLayout {

// Firmware 2.0 keeps its one GPRS service in gsmconnect.ini.
constexpr int kGsmConnectVersionNumber = 20;
constexpr int kGprsConnectService = 4;

inline QString ListFileName() { return QStringLiteral("list.ini"); }
inline QString TypesFileName() { return QStringLiteral("types.ini"); }
inline QString HWFileName() { return QStringLiteral("hw.ini"); }
inline QString TagsFileName() { return QStringLiteral("tags.ini"); }
inline QString ControlTUFileName() { return QStringLiteral("controltu.ini"); }
inline QString DependsFileName() { return QStringLiteral("depends.ini"); }
inline QString GsmConnectFileName() { return QStringLiteral("gsmconnect.ini"); }

// The leading slash is part of the section name. Some sections below have none, and the two
// spellings are different strings.
inline QString LinkListSection(const QString& name) { return QStringLiteral("/links/list/") + name; }
inline QString LinkSection(const QString& name) { return QStringLiteral("/links/cfg/") + name; }
inline QString DeviceListSection(const QString& name) { return QStringLiteral("/devices/list/") + name; }
inline QString DeviceSection(const QString& name) { return QStringLiteral("/devices/cfg/") + name; }
// Expects the result of DeviceSection, not a bare name: "/devices/cfg/D1" with table "T" gives
// "/devices/cfg/D1/slot/T".
inline QString ZRVSlotSection(const QString& deviceSection, const char* table)
{
    return deviceSection + QStringLiteral("/slot/") + QLatin1String(table);
}
inline QString ZRVModeSection(const QString& deviceSection, int slot, const QString& define)
{
    // Slot 2 and define "X" give "/slot/2/X/mode" after the device section. The arguments are
    // filled in before the joining, so a percent sign in the device name is left alone.
    return deviceSection + QStringLiteral("/slot/%1/%2/mode").arg(slot).arg(define);
}
inline QString V730AntiJarSection(const QString& deviceSection) { return deviceSection + QStringLiteral("/TS/AntiJarPeriod"); }
inline QString ControlTUSection() { return QStringLiteral("sub/controltu"); }
inline QString ImpulseMinSection() { return QStringLiteral("sub/controltu/impulse/Min"); }
inline QString ImpulseMaxSection() { return QStringLiteral("sub/controltu/impulse/Max"); }
inline QString MeterDependsSection(const QString& link, const QString& meter)
{
    return QStringLiteral("links/depends/") + link + QStringLiteral("/devices/") + meter;
}
// Differs from ServiceOnSection("gprsconnect") only by the missing leading slash, so the two
// cannot be interchanged.
inline QString GsmConnectOnSection() { return QStringLiteral("srv/cfg/gprsconnect/scenon"); }
inline QString GsmConnectOffSection() { return QStringLiteral("srv/cfg/gprsconnect/scenoff"); }
inline QString ServiceOnSection(const QString& name) { return QStringLiteral("/srv/cfg/") + name + QStringLiteral("/scenon"); }
inline QString ServiceOffSection(const QString& name) { return QStringLiteral("/srv/cfg/") + name + QStringLiteral("/scenoff"); }
inline QString EnabledTagsSection() { return QStringLiteral("Tags"); }
inline QString DisabledTagsSection() { return QStringLiteral("Tagsoff"); }

} // namespace ConfigLayout
