/*
 * Builds, checks and takes apart the tunnel line. BuildTunnelLine writes the attributes with a
 * placeholder for the crc, computes the crc over that text and puts the digits in its place.
 * TTunnelReceiveBuffer gathers arriving bytes and reverses the step, restoring the placeholder to
 * compare the crc; a line it accepts can then go to ParseTunnelAttributes.
 */
#include "TunnelLine.h"

#include "ByteUtils.h"
#include "Cp1251.h"

namespace {

const QByteArray LineStart = "<tunnel-stream ";
const QByteArray LineEnd = "/>";
const QByteArray CrcStart = " crc=\"";
const QByteArray CrcPlaceholder = "IGNR";
constexpr qsizetype CrcDigits = 4;

void appendAttribute(QByteArray& line, QByteArrayView name, QByteArrayView value)
{
    line += name;
    line += "=\"";
    line += value;
    line += "\" ";
}

} // namespace

QByteArray TunnelCrcText(QByteArrayView lineWithPlaceholder)
{
    // Crc16Modbus gives the CRC with its bytes swapped (the order RTU sends
    // them); the line carries the standard value.
    const quint16 swapped = Crc16Modbus(lineWithPlaceholder.data(), lineWithPlaceholder.size());
    // A swapped value of 0x2B0A becomes 0x0A2B; as a number that prints as "A2B", so it is padded
    // to "0A2B".
    const quint16 standard = quint16((swapped << 8) | (swapped >> 8));
    return QByteArray::number(standard, 16).toUpper().rightJustified(CrcDigits, '0');
}

QByteArray BuildTunnelLine(const TTunnelAttributes& attributes)
{
    QByteArray line = LineStart;
    for (const auto& [name, value] : attributes)
        appendAttribute(line, Encode1251(name), Encode1251(value));
    appendAttribute(line, "crc", CrcPlaceholder);
    line += LineEnd;
    // The last occurrence is the crc's own, even when an attribute's value happens to hold "IGNR"
    // too.
    const qsizetype at = line.lastIndexOf(CrcPlaceholder);
    line.replace(at, CrcDigits, TunnelCrcText(line));
    return line;
}

TTunnelAttributes ParseTunnelAttributes(QByteArrayView line)
{
    TTunnelAttributes attributes;
    QByteArray token;
    QByteArray name;
    bool namePending = false;
    bool inValue = false;
    const auto endValue = [&] {
        // An empty value, as in a="", is dropped here together with its name.
        if (namePending && !name.isEmpty() && !token.isEmpty())
            attributes.append({Decode1251(name), Decode1251(token)});
        namePending = false;
        inValue = false;
        token.clear();
    };
    for (const char c : line) {
        if (inValue) {
            if (c == '"')
                endValue();
            else
                token += c;
        } else if (c == '=') {
            if (namePending) {
                token += c;
            } else {
                name = token;
                namePending = true;
                token.clear();
            }
        } else if (c == '"') {
            // A quote opens a value only straight after the "="; elsewhere it ends whatever was
            // gathered.
            if (namePending && token.isEmpty())
                inValue = true;
            else
                endValue();
        } else if (namePending) {
            token += c;
        } else if (c == ' ') {
            // A blank outside a value discards the token, which keeps "<tunnel-stream" out of the
            // first attribute's name.
            token.clear();
        } else {
            token += c;
        }
    }
    return attributes;
}

bool TTunnelReceiveBuffer::Append(QByteArrayView bytes)
{
    // An accepted line stays at the front until Clear, so a further Append without it would report
    // the same line again.
    m_buffer += bytes;
    const qsizetype start = m_buffer.indexOf(LineStart);
    if (start < 0) {
        // Keeps what may be the beginning of a start cut by the arrival.
        m_buffer = m_buffer.right(LineStart.size());
        return false;
    }
    m_buffer.remove(0, start);
    const qsizetype end = m_buffer.indexOf(LineEnd, LineStart.size());
    // The unfinished line stays in the buffer for the next arrival to complete.
    if (end < 0)
        return false;
    m_buffer.truncate(end + LineEnd.size());

    const qsizetype crcAt = m_buffer.lastIndexOf(CrcStart);
    const qsizetype digitsAt = crcAt + CrcStart.size();
    const qsizetype closing = crcAt < 0 ? -1 : m_buffer.indexOf('"', digitsAt);
    // Without a crc attribute closing is -1 and digitsAt 5, so the difference of -6 fails here as
    // well; a missing closing quote also gives a negative number.
    if (closing - digitsAt != CrcDigits) {
        m_buffer.clear();
        return false;
    }
    const QByteArray received = m_buffer.mid(digitsAt, CrcDigits);
    QByteArray withPlaceholder = m_buffer;
    // The placeholder is as long as the digits, so the text is byte for byte what the crc was
    // computed over.
    withPlaceholder.replace(digitsAt, CrcDigits, CrcPlaceholder);
    if (TunnelCrcText(withPlaceholder) != received) {
        m_buffer.clear();
        return false;
    }
    return true;
}
