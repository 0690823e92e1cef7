/*
 * Encodes values as the element bytes that follow an object address, without keeping any state.
 * Multi-byte fields go through one helper that puts the low byte first, and each element closes
 * with its quality, sequence or time byte.
 */
#include "Iec104SlaveElements.h"

#include <cstring>

namespace Iec104Elements {

namespace {

QByteArray LittleEndian(quint32 value, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

} // namespace

QByteArray Siq(bool on, quint8 quality)
{
    // The mask keeps bits 4 to 7 of the quality, so it cannot overwrite the state bit.
    return QByteArray(1, char((quality & 0xF0) | (on ? 1 : 0)));
}

QByteArray Diq(quint8 state, quint8 quality)
{
    return QByteArray(1, char((quality & 0xF0) | (state & 0x03)));
}

QByteArray ShortFloat(float value, quint8 qds)
{
    quint32 bits = 0;
    // The bit pattern is copied, not converted: 1.5 is 0x3FC00000 and goes out as 00 00 c0 3f.
    std::memcpy(&bits, &value, sizeof bits);
    return LittleEndian(bits, 4) + QByteArray(1, char(qds));
}

QByteArray Scaled(qint16 value, quint8 qds)
{
    return LittleEndian(quint16(value), 2) + QByteArray(1, char(qds));
}

QByteArray Normalized(qint16 raw, quint8 qds)
{
    return Scaled(raw, qds);
}

QByteArray Bcr(qint32 counter, quint8 sequence)
{
    return LittleEndian(quint32(counter), 4) + QByteArray(1, char(sequence));
}

QByteArray Cp24(int ms, int minute)
{
    return LittleEndian(quint32(ms), 2) + QByteArray(1, char(minute & 0x3F));
}

QByteArray Cp56(QDate date, QTime time, bool summer)
{
    QByteArray out = LittleEndian(quint32(time.second() * 1000 + time.msec()), 2);
    out.append(char(time.minute()));
    out.append(char(time.hour() | (summer ? 0x80 : 0)));
    // Qt counts Monday as 1, so Wednesday the 10th gives 10 | 3 << 5 = 0x6A.
    out.append(char(date.day() | (date.dayOfWeek() << 5)));
    out.append(char(date.month()));
    out.append(char(date.year() % 100));
    return out;
}

} // namespace Iec104Elements
