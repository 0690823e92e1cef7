// Feeds arbitrary bytes to the current-data view's readers of outside
// input: the text, read as UTF-8, as an export's signal map, a signal's full
// name and an entered analog value; the first bytes as an IEC 104 element.
// No address may be negative, a stale element never passes, and neither a
// name nor a value may plant a line in a command file.

#include "../FuzzSupport.h"
#include "DataViewIec.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

TIECDataItem elementOf(const uint8_t* data, size_t size)
{
    uint8_t bytes[16] = {};
    std::memcpy(bytes, data, std::min(size, sizeof bytes));
    TIECDataItem item;
    item.Kind = bytes[0] % 21;
    item.Value = bytes[1] & 1;
    item.DoublePoint = bytes[1] & 3;
    item.Quality = TIECQuality::fromInt(bytes[2]);
    item.CounterFlags = TIECCounterFlags::fromInt(bytes[2]);
    float value = 0;
    std::memcpy(&value, bytes + 3, sizeof value);
    item.FloatValue = value;
    item.Counter = qFromLittleEndian<qint32>(bytes + 3);
    double time = 0;
    std::memcpy(&time, bytes + 7, sizeof time);
    item.Time = TDateTime(time);
    return item;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    for (const auto& [address, tagId] : IecMapAddresses(text))
        FuzzCheck(address >= 0, "map addresses are never negative");

    TIecReading reading;
    if (DecodeIecElement(elementOf(data, size), reading)) {
        FuzzCheck(reading.Time.Value() == 0 || !(reading.Time.Value() <= kIecOldestTime), "stale elements are refused");
        FuzzCheck(reading.Quality == QStringLiteral("ОК") || reading.Quality.endsWith(u' '), "quality texts");
    }

    if (const std::optional<QString> path = TagNameToFileName(text)) {
        FuzzCheck(path->startsWith(QStringLiteral("/tmp/file_tag/")) && path->count(u'/') == 3, "one folder");
        FuzzCheck(CommandFileText(text, QStringLiteral("101")).count(QStringLiteral("\r\n")) == 5, "five lines");
    }
    if (const std::optional<QString> value = AnalogCommandValue(text)) {
        FuzzCheck(!value->contains(u'\r') && !value->contains(u'\n') && !value->contains(u','), "one number");
        FuzzCheck(CommandFileText(QStringLiteral("dev$3\\x\\AO"), *value).count(QStringLiteral("\r\n")) == 5,
                  "five lines");
    }
    return 0;
}
