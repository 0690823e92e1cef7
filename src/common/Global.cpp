#include "Global.h"

#include <cmath>

// Rounded, not truncated: a whole number of milliseconds rarely has an exact
// double, so truncation turned 7 ms after the epoch into 6.
qint64 DateTimeToUnixMs(TDateTime dateTime)
{
    return std::llround((dateTime.Value() - kUnixEpochDays) * kMsPerDay);
}

QString UnknownErrorCodeText(quint16 code)
{
    if (code == 0)
        return {};
    return QStringLiteral("Контроллер вернул неизвестный код ошибки: ")
           + QStringLiteral("%1").arg(code, 4, 16, QChar(u'0')).toUpper();
}

QString GetXmlAttributeValue(const QXmlStreamAttributes& attributes, const QString& name,
                             const QString& defaultValue)
{
    return attributes.hasAttribute(name) ? attributes.value(name).toString() : defaultValue;
}
