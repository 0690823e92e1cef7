#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Passwords, keys and open defaults that older programs carried as constants.
// They are read once at start-up from [Others] of the settings file, so a site
// can change them without a new build, and are never written back, logged,
// shown or journalled. Tests replace the whole record with TScopedGlobal.
struct TProgramSettings
{
    QString DefaultLogin = QStringLiteral("root");
    QString DefaultPassword = QStringLiteral("80637");
    // 16 bytes; [Others] PasswordDigestKey as 32 hexadecimal digits.
    QByteArray PasswordDigestKey = QByteArray::fromHex("7F3A9E51C84B26D07E95A3C1F64B8D2E");
    QString PlcModemAddressPrefix;
    QString SnmpCommunity = QStringLiteral("tamber");
    QString SnmpCommunityWrite = QStringLiteral("gondrix");
    QString SprintRouterPassword = QStringLiteral("VOVEV");
    QString PppOperatorName;
    QString MeterDefaultPassword = QStringLiteral("471958");
    // The "HardwareModel" codes of controllers with a second Ethernet port;
    // [Others] TwoEthernetHardwareModels, separated by commas.
    QStringList TwoEthernetHardwareModels;
    // The password a meter added to a module's device table starts with.
    QString NewDevicePassword = QStringLiteral("583920");
};

extern TProgramSettings ProgramSettings;

// Takes the values of [Others] that are present: readValue answers a key's
// text, or a null QString when the file does not hold the key. A value that
// cannot be used keeps the default; the answer lists one warning per such key,
// naming the setting and never its value.
QStringList ApplyProgramSettings(const std::function<QString(const QString& key)>& readValue);
