#pragma once

#include <QByteArray>
#include <QDate>
#include <QTime>

// Information elements as a controlled station puts them on the wire
// (IEC 60870-5-101, 7.2.6 and 7.3; little-endian), for the points of
// TIec104Slave. Quality bytes are passed whole: bit 0 OV, 4 BL, 5 SB, 6 NT,
// 7 IV.
namespace Iec104Elements {

QByteArray Siq(bool on, quint8 quality = 0);
QByteArray Diq(quint8 state, quint8 quality = 0); // 0..3
QByteArray ShortFloat(float value, quint8 qds = 0);
QByteArray Scaled(qint16 value, quint8 qds = 0);
QByteArray Normalized(qint16 raw, quint8 qds = 0);
// Counter reading with its sequence byte (bits 0..4 number, 5 CY, 6 CA, 7 IV).
QByteArray Bcr(qint32 counter, quint8 sequence = 0);
QByteArray Cp24(int ms, int minute);
QByteArray Cp56(QDate date, QTime time, bool summer = false);

} // namespace Iec104Elements
