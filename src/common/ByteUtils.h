#pragma once

#include "V730Exception.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// Integers in byte buffers, lowest byte first (the order of every binary
// record the program exchanges).
void Int64ToBuffer(qint64 value, void* buffer);
void Int32ToBuffer(qint32 value, void* buffer);
void Int16ToBuffer(qint16 value, void* buffer);
qint16 BufferToInt16(const void* buffer);
qint32 BufferToInt32(const void* buffer);
qint64 BufferToInt64(const void* buffer);

// A growable byte array with length-prefixed strings and a reading cursor.
using TDinamicByteArray = QByteArray;

// Raised by the readers when the array holds too few bytes; a silent abort, so
// an uncaught one shows nothing.
class EDinamicByteArray : public EAbort
{
public:
    EDinamicByteArray() : EAbort(QStringLiteral("Недостаточно данных в массиве!")) {}
};

void ByteArrayAddByte(quint8 value, TDinamicByteArray& array);
void ByteArrayAddInt32(qint32 value, TDinamicByteArray& array);
void ByteArrayAddBytes(const void* data, int count, TDinamicByteArray& array);
// The length (1 byte, at most 255; 2 bytes, at most 65535, with twoByteLength)
// then the Windows-1251 characters; a longer text keeps its last characters.
void ByteArrayAddString(const QString& text, bool twoByteLength, TDinamicByteArray& array);
// Readers advance the 0-based position; on failure they raise
// EDinamicByteArray and leave the position where it was.
quint8 ByteArrayReadByte(int& position, const TDinamicByteArray& array);
qint32 ByteArrayReadInt32(int& position, const TDinamicByteArray& array);
QString ByteArrayReadString(int& position, bool twoByteLength, const TDinamicByteArray& array);

// The table-driven Modbus CRC-16 as published: the standard CRC-16/MODBUS value
// with its two bytes swapped (0x374B for "123456789", whose standard value is
// 0x4B37). Modbus RTU appends the result's high byte first.
quint16 Crc16Modbus(const void* data, qsizetype count);
