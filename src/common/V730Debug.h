#pragma once

#include "GlobalGuard.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

// The lines of the log pane as the journal edits them. The pane is shared
// with the main log, so the journal only ever touches its own last lines and
// trims from the top.
class IJournalLines
{
public:
    virtual ~IJournalLines() = default;

    virtual int Count() const = 0;
    virtual QString Line(int index) const = 0;
    virtual void SetLine(int index, const QString& text) = 0;
    virtual void Append(const QString& text) = 0;
    virtual void RemoveFirst() = 0;
    // Each chunk is one bulk update; its end brings the last line into view.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
};

// Lines in memory (tests, the benchmark).
class TJournalLineList final : public IJournalLines
{
public:
    int Count() const override { return int(m_lines.size()); }
    QString Line(int index) const override { return m_lines.at(index); }
    void SetLine(int index, const QString& text) override { m_lines[index] = text; }
    void Append(const QString& text) override { m_lines.append(text); }
    void RemoveFirst() override { m_lines.removeFirst(); }
    const QStringList& Lines() const { return m_lines; }

private:
    QStringList m_lines;
};

// The port traffic journal: every chunk sent or received on the controller
// channel as one or two lines of the log pane, with a time stamp. Chunks of
// the same direction within a second join the line of the last one while it
// is short.
class TV730Debug
{
public:
    enum TMode : quint8
    {
        jmHex = 0,
        jmAscii = 1,
        jmDecimal = 2,
        jmHexAscii = 3,
    };
    // Direction of a chunk.
    static constexpr int kNone = 0;
    static constexpr int kReceived = 1;
    static constexpr int kSent = 2;

    static constexpr int kLineLimit = 100;
    static constexpr qint64 kJoinWindowMs = 1000;
    // A taken line longer than this starts a new one.
    static constexpr int kJoinLength = 50;

    // Milliseconds since 1970 (UTC); the stamps show them in local time.
    using TClock = std::function<qint64()>;

    explicit TV730Debug(IJournalLines& lines);

    // The source of "now" (tests); the local clock by default.
    void SetClock(TClock clock) { m_clock = std::move(clock); }
    bool On() const { return m_on; }
    void SetOn(bool on) { m_on = on; }
    TMode Mode() const { return m_mode; }
    void SetMode(TMode mode) { m_mode = mode; }

    // Appends a chunk when the journal is on. mark: "" for the main window,
    // "IEC-" for the IEC 104 monitor.
    void WritePortTraffic(const QByteArray& bytes, int direction, const QString& mark = QString());
    // Appends the time stamp, three blanks and the text as a line of its own
    // when the journal is on.
    void WritePortJournalLine(const QString& text);

    // "0A_FF": two upper-case digits per byte, "_" between.
    static QString FormatHex(const QByteArray& bytes);
    // The formats appended to a line in place.
    static void AppendHex(QString& line, const QByteArray& bytes);
    static void AppendAscii(QString& line, const QByteArray& bytes);
    static void AppendDecimal(QString& line, const QByteArray& bytes);
    // A byte of 32 or more as its Windows-1251 character; others, and bytes
    // that have no printable character there, as ".".
    static QString FormatAscii(const QByteArray& bytes);
    // "010_255_": three digits and "_" per byte.
    static QString FormatDecimal(const QByteArray& bytes);
    // "DD.MM.YYYY HH:NN:SS.ZZZ" in local time.
    QString TimeStamp(qint64 msecs) const;

private:
    static constexpr int kStampLength = 23;  // "DD.MM.YYYY HH:NN:SS.ZZZ"
    void writeStamp(QChar* out, qint64 msecs) const;
    static void appendHeader(QString& line, int direction, const QString& mark, bool characters);
    // The last lines the journal wrote, when they are still the pane's last
    // and may take this chunk.
    bool mayJoin(int direction, qint64 now, int taken) const;
    void trim();

    IJournalLines& m_lines;
    TClock m_clock;
    int m_lastDirection = kNone;
    qint64 m_lastTime = 0;
    // The stamp up to the seconds of the last second stamped: local time is
    // worked out once a second, not per chunk.
    mutable qint64 m_stampSecond = -1;
    mutable QString m_stampPrefix;
    TMode m_mode = jmHex;
    TMode m_lastMode = jmHex;
    // What the last chunk left as the pane's last lines.
    std::array<QString, 2> m_lastLines;
    int m_lastCount = 0;
    bool m_on = false;
};

// The journal of the main window's log pane; null until the window makes it.
// The IEC 104 monitor writes through the two routines of Global.h.
extern TV730Debug* PortJournal;
