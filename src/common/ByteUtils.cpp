/*
 * Writes and reads the program's binary records: integers, length-prefixed strings and a Modbus
 * checksum. The store and load templates fix the byte order for both the raw buffer functions and
 * the array functions. Writers append at the end of the array, while readers first pass
 * requireBytes and then move the caller's position past what they took. Values must be read in the
 * order they were written, with the same twoByteLength choice, as the array holds no type marks.
 */
#include "ByteUtils.h"

#include "Cp1251.h"

#include <array>
#include <cstring>

namespace {

// Works on the unsigned form, so negative values shift in a defined way: qint16 -2 is 0xFFFE and
// is stored as FE FF.
template <class T>
void store(T value, void* buffer)
{
    auto u = static_cast<std::make_unsigned_t<T>>(value);
    auto* p = static_cast<unsigned char*>(buffer);
    for (size_t i = 0; i < sizeof(T); ++i, u >>= 8)
        p[i] = static_cast<unsigned char>(u & 0xFF);
}

// Starts at the highest byte and shifts down to the lowest: FE FF gives 0xFFFE, which is -2 as
// qint16. Reading single bytes means the buffer needs no alignment.
template <class T>
T load(const void* buffer)
{
    const auto* p = static_cast<const unsigned char*>(buffer);
    std::make_unsigned_t<T> u = 0;
    for (size_t i = sizeof(T); i-- > 0;)
        u = static_cast<std::make_unsigned_t<T>>((u << 8) | p[i]);
    return static_cast<T>(u);
}

// Guards each read before the array is touched. A count of 0 at the very end passes, which lets an
// empty string be the last item.
void requireBytes(int position, int count, const TDinamicByteArray& array)
{
    if (position < 0 || count < 0 || qsizetype(position) + count > array.size())
        throw EDinamicByteArray();
}

// The two 256-byte tables of the published routine are the low and the high
// bytes of the reflected CRC table of polynomial 0xA001.
struct CrcTables
{
    std::array<quint8, 256> hi {};
    std::array<quint8, 256> lo {};
};

constexpr CrcTables makeCrcTables()
{
    CrcTables t;
    for (int i = 0; i < 256; ++i) {
        quint16 crc = quint16(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
        // The names follow the checksum's output order, so hi takes the low byte. For i = 1 the
        // table entry is 0xC0C1, giving hi 0xC1 and lo 0xC0.
        t.hi[i] = quint8(crc & 0xFF);
        t.lo[i] = quint8(crc >> 8);
    }
    return t;
}

constexpr CrcTables kCrcTables = makeCrcTables();

} // namespace

void Int64ToBuffer(qint64 value, void* buffer) { store(value, buffer); }
void Int32ToBuffer(qint32 value, void* buffer) { store(value, buffer); }
void Int16ToBuffer(qint16 value, void* buffer) { store(value, buffer); }
qint16 BufferToInt16(const void* buffer) { return load<qint16>(buffer); }
qint32 BufferToInt32(const void* buffer) { return load<qint32>(buffer); }
qint64 BufferToInt64(const void* buffer) { return load<qint64>(buffer); }

void ByteArrayAddByte(quint8 value, TDinamicByteArray& array)
{
    array.append(char(value));
}

void ByteArrayAddInt32(qint32 value, TDinamicByteArray& array)
{
    char b[4];
    store(value, b);
    array.append(b, 4);
}

void ByteArrayAddBytes(const void* data, int count, TDinamicByteArray& array)
{
    // A zero or negative count leaves the array untouched.
    if (count > 0)
        array.append(static_cast<const char*>(data), count);
}

void ByteArrayAddString(const QString& text, bool twoByteLength, TDinamicByteArray& array)
{
    QByteArray bytes = Encode1251(text);
    const qsizetype limit = twoByteLength ? 65535 : 255;
    // The limit applies to encoded bytes, and the prefix is written from the size after the cut:
    // 300 bytes with a one-byte length lose their first 45 and get the prefix 255.
    if (bytes.size() > limit)
        bytes = bytes.right(limit);
    if (twoByteLength) {
        char len[2];
        store(quint16(bytes.size()), len);
        array.append(len, 2);
    } else {
        array.append(char(quint8(bytes.size())));
    }
    array.append(bytes);
}

quint8 ByteArrayReadByte(int& position, const TDinamicByteArray& array)
{
    requireBytes(position, 1, array);
    return quint8(array[position++]);
}

qint32 ByteArrayReadInt32(int& position, const TDinamicByteArray& array)
{
    requireBytes(position, 4, array);
    const qint32 v = load<qint32>(array.constData() + position);
    position += 4;
    return v;
}

QString ByteArrayReadString(int& position, bool twoByteLength, const TDinamicByteArray& array)
{
    const int lengthSize = twoByteLength ? 2 : 1;
    requireBytes(position, lengthSize, array);
    const int length = twoByteLength ? int(load<quint16>(array.constData() + position))
                                     : int(quint8(array[position]));
    // A second check is needed because the length comes from the data itself. The position moves
    // only after both checks, so a failed read can be retried from the same place.
    requireBytes(position + lengthSize, length, array);
    const QString text = Decode1251(QByteArrayView(array.constData() + position + lengthSize, length));
    position += lengthSize + length;
    return text;
}

quint16 Crc16Modbus(const void* data, qsizetype count)
{
    quint8 hi = 0xFF;
    quint8 lo = 0xFF;
    const auto* p = static_cast<const quint8*>(data);
    for (qsizetype n = 0; n < count; ++n) {
        // hi is the register's low byte, so it meets the input byte. For a single byte 0xFF the
        // index is 0, hi becomes 0xFF and lo 0, and the result is 0xFF00. With no input the result
        // is 0xFFFF.
        const quint8 i = hi ^ p[n];
        hi = lo ^ kCrcTables.hi[i];
        lo = kCrcTables.lo[i];
    }
    return quint16((hi << 8) | lo);
}
