#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

// The tunnel line, the same in both directions: Windows-1251 bytes without a
// line terminator,
//   <tunnel-stream name="value" ... crc="XXXX" />
// where XXXX is the CRC-16/MODBUS of the whole line written with "IGNR" in
// its place, as four upper-case hexadecimal digits, most significant first.
// Values never hold a double quote: the format has no escape for it.

using TTunnelAttributes = QList<QPair<QString, QString>>;

// The request line of the attributes, in their order, crc included.
QByteArray BuildTunnelLine(const TTunnelAttributes& attributes);

// The four digits of the line's crc, computed over the line as it stands
// (with "IGNR" in the crc value's place).
QByteArray TunnelCrcText(QByteArrayView lineWithPlaceholder);

// Every attribute of an accepted line, crc included, in their order. Each
// quoted value ends at its closing quote; a value may hold blanks and "=",
// and an attribute without a name or value is left out.
TTunnelAttributes ParseTunnelAttributes(QByteArrayView line);

// Collects the bytes that arrive while an answer is awaited and finds the
// first complete line with a valid crc among them: noise before the line's
// start and after its end is dropped, a start split between arrivals is found
// once the rest has come, and a line whose crc does not match is dropped
// whole.
class TTunnelReceiveBuffer
{
public:
    // Appends the bytes; true when the buffer now holds a valid line
    // (Line()).
    bool Append(QByteArrayView bytes);
    const QByteArray& Line() const { return m_buffer; }
    void Clear() { m_buffer.clear(); }

private:
    QByteArray m_buffer;
};
