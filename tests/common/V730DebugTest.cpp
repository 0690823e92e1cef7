/*
 * Feeds a port journal with chunks of bytes under a clock the tests control and compares the
 * complete text lines it leaves in a line list. A chunk either extends the journal's last line or
 * starts a new one, depending on the time passed, the direction, the mode, the line's length and
 * whether another writer has added a line since. The remaining tests cover the size limit of the
 * list and the global routines, which write only while a journal is installed and switched on.
 */
#include "V730Debug.h"

#include "Global.h"
#include "GlobalGuard.h"

#include <gtest/gtest.h>

namespace {

const QDateTime kStart(QDate(2026, 12, 16), QTime(10, 0, 0));

class V730DebugTest : public ::testing::Test
{
protected:
    V730DebugTest()
    {
        // The clock reads m_now at each call, so a test sets the time simply by changing that
        // member, as chunk does before writing.
        m_journal.SetClock([this] { return m_now.toMSecsSinceEpoch(); });
        m_journal.SetOn(true);
    }

    // Writes the chunk at the start plus ms.
    void chunk(qint64 ms, const QByteArray& bytes, int direction, const QString& mark = QString())
    {
        m_now = kStart.addMSecs(ms);
        m_journal.WritePortTraffic(bytes, direction, mark);
    }
    const QStringList& lines() const { return m_lines.Lines(); }

    TJournalLineList m_lines;
    // Refers to m_lines, so it has to be declared after it.
    TV730Debug m_journal {m_lines};
    QDateTime m_now = kStart;
};

TEST_F(V730DebugTest, ChunksJoinOnlyInTheSameDirectionWithinASecondWhileTheLineIsShort)
{
    struct TCase
    {
        const char* name;
        TV730Debug::TMode mode;
        std::vector<std::tuple<qint64, QByteArray, int>> chunks;
        QStringList expected;
    };
    const std::vector<TCase> cases = {
        {"two received chunks 0.5 s apart share a line stamped with the second",
         TV730Debug::jmHex,
         {{0, "\x01\x02", 1}, {500, "\xAB", 1}},
         {"16.12.2026 10:00:00.500   RX:  01_02_AB"}},
        {"a sent chunk starts a new line within the window",
         TV730Debug::jmHex,
         {{0, "\x01", 1}, {100, "\x02", 2}},
         {"16.12.2026 10:00:00.000   RX:  01", "16.12.2026 10:00:00.100   TX:  02"}},
        {"after the join window a new line starts",
         TV730Debug::jmHex,
         {{0, "\x01", 1}, {1001, "\x02", 1}},
         {"16.12.2026 10:00:00.000   RX:  01", "16.12.2026 10:00:01.001   RX:  02"}},
        {"a line longer than 50 characters is never joined",
         TV730Debug::jmHex,
         {{0, QByteArray(7, '\x11'), 1}, {10, "\x22", 1}},
         {"16.12.2026 10:00:00.000   RX:  11_11_11_11_11_11_11", "16.12.2026 10:00:00.010   RX:  22"}},
        {"ASCII shows bytes below 32 and those without a character as dots, joins without _",
         TV730Debug::jmAscii,
         {{0, QByteArray("A\x00\x1F", 3), 1}, {10, "\xC0\x98 z", 1}},
         {"16.12.2026 10:00:00.010   RXT:  A..А. z"}},
        {"decimal keeps its __ at a join",
         TV730Debug::jmDecimal,
         {{0, "\x01\xFF", 2}, {10, "\x0A", 2}},
         {"16.12.2026 10:00:00.010   TX:  001_255__010_"}},
        {"HEX + ASCII joins both lines, the character line without _",
         TV730Debug::jmHexAscii,
         {{0, "AB", 1}, {10, "C", 1}, {20, "D", 2}},
         {"16.12.2026 10:00:00.010   RX:  41_42_43", "16.12.2026 10:00:00.010   RXT:  ABC",
          "16.12.2026 10:00:00.020   TX:  44", "16.12.2026 10:00:00.020   TXT:  D"}},
        {"no direction has no RX or TX",
         TV730Debug::jmHex,
         {{0, "\x05", 0}},
         {"16.12.2026 10:00:00.000   :  05"}},
    };
    for (const TCase& c : cases) {
        // A fresh list and journal for each case, so the first chunk can't join a line left by the
        // case before.
        TJournalLineList lines;
        TV730Debug journal(lines);
        QDateTime now;
        journal.SetClock([&] { return now.toMSecsSinceEpoch(); });
        journal.SetOn(true);
        journal.SetMode(c.mode);
        for (const auto& [ms, bytes, direction] : c.chunks) {
            now = kStart.addMSecs(ms);
            journal.WritePortTraffic(bytes, direction);
        }
        EXPECT_EQ(lines.Lines(), c.expected) << c.name;
    }
}

TEST_F(V730DebugTest, TheIecMonitorMarksItsLines)
{
    m_journal.SetMode(TV730Debug::jmHexAscii);
    chunk(0, "h", TV730Debug::kSent, QStringLiteral("IEC-"));
    EXPECT_EQ(lines(), QStringList({"16.12.2026 10:00:00.000   IEC-TX:  68", "16.12.2026 10:00:00.000   IEC-TXT:  h"}));
}

TEST_F(V730DebugTest, AForeignLineOrAnotherModeBetweenChunksStartsANewLine)
{
    chunk(0, "\x01", 1);
    m_lines.Append(QStringLiteral("10:00:00 строка основного лога"));
    // Only 10 ms later and in the same direction, so it would join if the last line were still the
    // journal's own.
    chunk(10, "\x02", 1);
    m_journal.SetMode(TV730Debug::jmAscii);
    chunk(20, "A", 1);
    EXPECT_EQ(lines(), QStringList({"16.12.2026 10:00:00.000   RX:  01", "10:00:00 строка основного лога",
                                    "16.12.2026 10:00:00.010   RX:  02", "16.12.2026 10:00:00.020   RXT:  A"}));
}

TEST_F(V730DebugTest, ThePaneNeverHoldsMoreThanTheLimitAfterAChunk)
{
    for (int i = 0; i < 30; ++i)
        m_lines.Append(QStringLiteral("строка %1").arg(i));
    m_journal.SetMode(TV730Debug::jmHexAscii);
    for (int i = 0; i < 80; ++i) {
        // Directions alternate, so nothing joins and each chunk adds two lines. With the 30 lines
        // already there, old ones have to be dropped on the way, which is checked after every
        // chunk.
        chunk(i, QByteArray(1, char(i)), 1 + i % 2);
        ASSERT_LE(m_lines.Count(), TV730Debug::kLineLimit) << i;
    }
    EXPECT_EQ(m_lines.Count(), TV730Debug::kLineLimit);
    EXPECT_EQ(lines().last(), "16.12.2026 10:00:00.079   TXT:  O");
    // A plain text line is held to the same limit and takes its time from the same clock.
    m_journal.WritePortJournalLine(QStringLiteral("текст"));
    EXPECT_EQ(m_lines.Count(), TV730Debug::kLineLimit);
    EXPECT_EQ(lines().last(), "16.12.2026 10:00:00.079   текст");
}

TEST_F(V730DebugTest, AnOffJournalAndTheGlobalRoutinesWithoutOneWriteNothing)
{
    // No journal is installed yet, so both calls have to return without writing.
    WritePortTraffic("\x01", 1);
    WritePortJournalLine(QStringLiteral("нет журнала"));
    m_journal.SetOn(false);
    {
        // Installed for this block only. While the journal is off, neither the global routine nor
        // a direct call writes, so the final list holds just the two lines written after it is
        // switched on.
        const TScopedGlobal<TV730Debug*> installed(PortJournal, &m_journal);
        WritePortTraffic("\x01", 1);
        m_journal.WritePortJournalLine(QStringLiteral("выключен"));
        EXPECT_TRUE(lines().isEmpty());
        m_journal.SetOn(true);
        WritePortTraffic("\x01", 1, QStringLiteral("IEC-"));
        WritePortJournalLine(QStringLiteral("строка"));
    }
    EXPECT_EQ(lines(), QStringList({"16.12.2026 10:00:00.000   IEC-RX:  01", "16.12.2026 10:00:00.000   строка"}));
}

} // namespace
