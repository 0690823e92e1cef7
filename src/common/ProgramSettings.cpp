/*
 * Overlays the global settings record with values from a caller's reader. ApplyProgramSettings
 * asks for each key by name and writes the answer straight into ProgramSettings, so code that
 * reads the record earlier sees the built-in defaults. A null answer leaves a field alone, and a
 * rejected one adds a warning to the returned list.
 */
#include "ProgramSettings.h"

TProgramSettings ProgramSettings;

namespace
{
// True for an empty text too, so the caller tests the length as well.
bool IsHexDigits(const QString& text)
{
    for (QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}
} // namespace

QStringList ApplyProgramSettings(const std::function<QString(const QString& key)>& readValue)
{
    QStringList warnings;
    const auto take = [&](const char* key, QString& field) {
        const QString value = readValue(QString::fromLatin1(key));
        // Tests for null, not for empty: a key present without a value may set the field to an
        // empty text.
        if (!value.isNull())
            field = value;
    };
    take("DefaultLogin", ProgramSettings.DefaultLogin);
    take("DefaultPassword", ProgramSettings.DefaultPassword);
    take("PlcModemAddressPrefix", ProgramSettings.PlcModemAddressPrefix);
    take("SnmpCommunity", ProgramSettings.SnmpCommunity);
    take("SnmpCommunityWrite", ProgramSettings.SnmpCommunityWrite);
    take("SprintRouterPassword", ProgramSettings.SprintRouterPassword);
    take("PppOperatorName", ProgramSettings.PppOperatorName);
    take("MeterDefaultPassword", ProgramSettings.MeterDefaultPassword);
    take("NewDevicePassword", ProgramSettings.NewDevicePassword);

    const QString models = readValue(QStringLiteral("TwoEthernetHardwareModels"));
    if (!models.isNull()) {
        // A present key replaces the whole list instead of adding to it: "A1, ,B2," gives "A1" and
        // "B2", and a blank value leaves the list empty.
        ProgramSettings.TwoEthernetHardwareModels.clear();
        for (const QString& model : models.split(u',', Qt::SkipEmptyParts))
            if (!model.trimmed().isEmpty())
                ProgramSettings.TwoEthernetHardwareModels << model.trimmed();
    }

    const QString key = readValue(QStringLiteral("PasswordDigestKey"));
    if (!key.isNull()) {
        const QString digits = key.trimmed();
        // QByteArray::fromHex skips characters that are not hexadecimal, so a mistyped key would
        // turn into a shorter one unnoticed. The 32 digits give 16 bytes.
        if (digits.size() == 32 && IsHexDigits(digits))
            ProgramSettings.PasswordDigestKey = QByteArray::fromHex(digits.toLatin1());
        else
            warnings << QStringLiteral("Параметр PasswordDigestKey задан неверно: используется значение по умолчанию");
    }
    return warnings;
}
