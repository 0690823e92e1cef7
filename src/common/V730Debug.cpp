/*
 * Turns chunks of port bytes and single notes into time-stamped journal lines, shown as hex,
 * characters, decimal or hex with characters below. A chunk that closely follows another of the
 * same direction and format is added to the lines already written; otherwise it opens new ones.
 * The m_last members describe the previous chunk and decide between the two, so they are read
 * before they are updated. The free functions at the end forward to the journal in PortJournal.
 */
#include "V730Debug.h"

#include "Cp1251.h"
#include "Global.h"

#include <QDateTime>

#include <algorithm>
#include <array>

// While this is null, the free functions below drop what they are given.
TV730Debug* PortJournal = nullptr;

namespace {


// The character each byte shows in the character format.
const std::array<QChar, 256>& asciiTable()
{
    // The table is built once, on first use. Bytes below 32 and bytes without a single printable
    // character show as a dot, so 0x0A gives "."; each byte thus takes exactly one character.
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> t {};
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString decoded = b < 32 ? QString() : Decode1251(QByteArrayView(&byte, 1));
            t[std::size_t(b)] = decoded.size() == 1 && decoded[0].isPrint() ? decoded[0] : QChar(u'.');
        }
        return t;
    }();
    return table;
}

const char kHexDigits[] = "0123456789ABCDEF";
// " " and the longest header without its mark: "  RXT:  ".
constexpr qsizetype kHeaderLength = 9;

} // namespace

TV730Debug::TV730Debug(IJournalLines& lines)
    : m_lines(lines)
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
    , m_lastTime(QDateTime::currentMSecsSinceEpoch())
{
}

QString TV730Debug::FormatHex(const QByteArray& bytes)
{
    QString text;
    AppendHex(text, bytes);
    return text;
}

QString TV730Debug::FormatAscii(const QByteArray& bytes)
{
    QString text;
    AppendAscii(text, bytes);
    return text;
}

QString TV730Debug::FormatDecimal(const QByteArray& bytes)
{
    QString text;
    AppendDecimal(text, bytes);
    return text;
}

void TV730Debug::AppendHex(QString& line, const QByteArray& bytes)
{
    // Without this return an empty chunk would resize the line by -1 and cut off its last
    // character.
    if (bytes.isEmpty())
        return;
    const qsizetype start = line.size();
    // Two digits per byte and a "_" between bytes: 0x0A 0xFF becomes "0A_FF", 2 * 3 - 1 = 5
    // characters. The data pointer is taken after the resize, which may move the text.
    line.resize(start + bytes.size() * 3 - 1);
    QChar* out = line.data() + start;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = quint8(bytes[i]);
        out[i * 3] = QLatin1Char(kHexDigits[b >> 4]);
        out[i * 3 + 1] = QLatin1Char(kHexDigits[b & 0x0F]);
        if (i + 1 < bytes.size())
            out[i * 3 + 2] = u'_';
    }
}

void TV730Debug::AppendAscii(QString& line, const QByteArray& bytes)
{
    const std::array<QChar, 256>& table = asciiTable();
    const qsizetype start = line.size();
    line.resize(start + bytes.size());
    QChar* out = line.data() + start;
    // The cast to quint8 matters where char is signed: a byte from 0x80 up would otherwise give a
    // negative index.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = table[quint8(bytes[i])];
}

void TV730Debug::AppendDecimal(QString& line, const QByteArray& bytes)
{
    const qsizetype start = line.size();
    line.resize(start + bytes.size() * 4);
    QChar* out = line.data() + start;
    // Each byte takes four characters, three digits with leading zeros and a "_" that also follows
    // the last byte: 7 and 255 become "007_255_".
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = quint8(bytes[i]);
        out[i * 4] = QLatin1Char(char('0' + b / 100));
        out[i * 4 + 1] = QLatin1Char(char('0' + b / 10 % 10));
        out[i * 4 + 2] = QLatin1Char(char('0' + b % 10));
        out[i * 4 + 3] = u'_';
    }
}

void TV730Debug::writeStamp(QChar* out, qint64 msecs) const
{
    // Rounds down for times before the epoch too: -1 gives second -1 and 999 ms, where plain
    // division would give second 0 and -1 ms, which has no valid digits.
    const qint64 second = msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000;
    // The date and time text is formatted only when the second changes; chunks within one second
    // reuse it and differ only in the milliseconds.
    if (second != m_stampSecond) {
        m_stampSecond = second;
        m_stampPrefix = QDateTime::fromMSecsSinceEpoch(second * 1000).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    const int ms = int(msecs - second * 1000);
    // The pattern above yields 19 characters, and kStampLength - 4 must match that; the last four
    // places take the dot and three digits, such as ".042".
    std::copy_n(m_stampPrefix.constData(), kStampLength - 4, out);
    out[kStampLength - 4] = u'.';
    out[kStampLength - 3] = QLatin1Char(char('0' + ms / 100));
    out[kStampLength - 2] = QLatin1Char(char('0' + ms / 10 % 10));
    out[kStampLength - 1] = QLatin1Char(char('0' + ms % 10));
}

QString TV730Debug::TimeStamp(qint64 msecs) const
{
    QChar stamp[kStampLength];
    writeStamp(stamp, msecs);
    return QString(stamp, kStampLength);
}

// With mark "A", a received chunk on a character line gets "  ARXT:  ". A direction that is
// neither kReceived nor kSent leaves out RX and TX.
void TV730Debug::appendHeader(QString& line, int direction, const QString& mark, bool characters)
{
    line += QLatin1String("  ");
    line += mark;
    if (direction == kReceived)
        line += QLatin1String("RX");
    else if (direction == kSent)
        line += QLatin1String("TX");
    if (characters)
        line += u'T';
    line += QLatin1String(":  ");
}

// The time window runs from the previous chunk, not from the start of the line, so a steady stream
// keeps joining until the line passes kJoinLength. A clock set back also starts new lines.
bool TV730Debug::mayJoin(int direction, qint64 now, int taken) const
{
    // Only onto the journal's own last lines in the same format: a main log
    // line or a cleared pane in between starts anew.
    if (direction != m_lastDirection || m_mode != m_lastMode || m_lastCount != taken || m_lines.Count() < taken
        || now - m_lastTime > kJoinWindowMs || now < m_lastTime)
        return false;
    // In the two-line format both lines must pass, so the pair is continued or started anew
    // together. Length is tested before the chunk is added, so a joined line can end up longer
    // than kJoinLength.
    for (int i = 0; i < taken; ++i) {
        const QString line = m_lines.Line(m_lines.Count() - taken + i);
        if (line.size() > kJoinLength || line != m_lastLines[std::size_t(i)])
            return false;
    }
    return true;
}

void TV730Debug::WritePortTraffic(const QByteArray& bytes, int direction, const QString& mark)
{
    if (!m_on)
        return;
    // Paired with EndUpdate at the end; a return added in between would leave the update open.
    m_lines.BeginUpdate();
    const qint64 now = m_clock();
    QChar stamp[kStampLength];
    writeStamp(stamp, now);
    const int taken = m_mode == jmHexAscii ? 2 : 1;
    // What each line of the chunk gets (with the "_" of a join), so that it
    // grows once.
    const qsizetype perByte = m_mode == jmAscii ? 1 : m_mode == jmDecimal ? 4 : 3;
    // Ten bytes in hex need at most 10 * 3 + 1 = 31 characters, and the character line below needs
    // 10.
    const qsizetype room[2] = {bytes.size() * perByte + 1, bytes.size()};
    std::array<QString, 2> lines;
    const bool join = mayJoin(direction, now, taken);
    for (int i = 0; i < taken; ++i) {
        const bool characterLine = m_mode == jmAscii || i == 1;
        QString& line = lines[std::size_t(i)];
        if (join) {
            line = m_lines.Line(m_lines.Count() - taken + i);
            line.reserve(line.size() + 1 + room[i]);
            // Joined lines take the time of the newest chunk if their first "X" stands at position
            // 7 or later, as it does in an RX or TX header after the stamp. A line without an "X"
            // gives -1 and keeps its old time.
            if (line.indexOf(u'X') >= 7)
                line.replace(qsizetype(0), qsizetype(kStampLength), stamp, qsizetype(kStampLength));
            // Hex text ends without a separator, so the join supplies it before the new bytes.
            if (!characterLine)
                line += u'_';
        } else {
            line.reserve(kStampLength + kHeaderLength + mark.size() + room[i]);
            line.append(stamp, kStampLength);
            line += u' ';
            appendHeader(line, direction, mark, characterLine);
        }
    }
    // Updated only now, because mayJoin above compares the new chunk with the previous values.
    m_lastDirection = direction;
    m_lastTime = now;
    m_lastMode = m_mode;

    switch (m_mode) {
    case jmHex:
        AppendHex(lines[0], bytes);
        break;
    case jmAscii:
        AppendAscii(lines[0], bytes);
        break;
    case jmDecimal:
        AppendDecimal(lines[0], bytes);
        break;
    case jmHexAscii:
        AppendHex(lines[0], bytes);
        AppendAscii(lines[1], bytes);
        break;
    }
    // Joined lines are addressed from the end: with 10 lines and two taken, they are 8 and 9.
    // SetLine leaves the count alone, so the positions hold through the loop.
    for (int i = 0; i < taken; ++i) {
        const QString& line = lines[std::size_t(i)];
        if (join)
            m_lines.SetLine(m_lines.Count() - taken + i, line);
        else
            m_lines.Append(line);
        // The exact text is kept so that the next mayJoin can tell whether these lines still end
        // the journal unchanged.
        m_lastLines[std::size_t(i)] = line;
    }
    m_lastCount = taken;
    trim();
    m_lines.EndUpdate();
}

void TV730Debug::WritePortJournalLine(const QString& text)
{
    if (!m_on)
        return;
    m_lines.BeginUpdate();
    m_lines.Append(TimeStamp(m_clock()) + QStringLiteral("   ") + text);
    // Zero never equals the one or two lines a chunk takes, so the next chunk starts new lines
    // instead of joining across this note.
    m_lastCount = 0;
    trim();
    m_lines.EndUpdate();
}

void TV730Debug::trim()
{
    // Lines leave from the front, and mayJoin counts from the end, so trimming does not disturb a
    // later join.
    while (m_lines.Count() > kLineLimit)
        m_lines.RemoveFirst();
}

void WritePortTraffic(const QByteArray& bytes, int direction, const QString& mark)
{
    if (PortJournal != nullptr)
        PortJournal->WritePortTraffic(bytes, direction, mark);
}

void WritePortJournalLine(const QString& text)
{
    if (PortJournal != nullptr)
        PortJournal->WritePortJournalLine(text);
}
