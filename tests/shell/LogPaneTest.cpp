/*
 * Checks the log pane, which shows the main log and the port traffic journal in one text area. The
 * fixture fixes the journal's clock, so whole lines can be compared. The tests drive the pane
 * through its menu actions, the global traffic function and AddMainLine, then read the lines back;
 * saving to a file is checked separately through a static method.
 */
#include "LogPane.h"

#include "Cp1251.h"
#include "Global.h"
#include "QtTestPrinters.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

// A fixed local time, which the journal prints back as 16.12.2026 10:00:00.000.
const QDateTime kNow(QDate(2026, 12, 16), QTime(10, 0, 0));

class LogPaneTest : public ::testing::Test
{
protected:
    LogPaneTest() { m_pane.Journal().SetClock([] { return kNow.toMSecsSinceEpoch(); }); }

    TLogPane m_pane;
};

TEST_F(LogPaneTest, ThePopupMenuHoldsItsEightItemsAndSwitchesTheJournal)
{
    QStringList captions;
    for (QAction* action : m_pane.PopupMenu()->actions())
        captions.append(action->text() + (action->isVisible() ? "" : " (hidden)"));
    EXPECT_EQ(captions, QStringList({"Очистить", "Без журнала порта", "Журнал HEX", "Журнал ASCII",
                                     "Журнал Decimal (hidden)", "Журнал HEX + ASKII", "Сохранить в файл",
                                     "Копировать"}));
    EXPECT_EQ(m_pane.MenuAction(TPortJournalMenu::Copy)->shortcut(), QKeySequence("Ctrl+C"));
    // The journal is off in a new pane; the first show turns it on with HEX + ASCII and makes it
    // the global PortJournal.
    EXPECT_FALSE(m_pane.Journal().On()) << "off until the pane is first shown";

    m_pane.show();
    EXPECT_TRUE(m_pane.MenuAction(TPortJournalMenu::HexAscii)->isChecked());
    EXPECT_TRUE(m_pane.Journal().On());
    EXPECT_EQ(PortJournal, &m_pane.Journal());

    struct TCase
    {
        QString item;
        bool on;
        QStringList lines;
    };
    // Two bytes are sent, 0x41 and 0x0D. HEX gives 41_0D, ASCII gives "A." because the carriage
    // return has no printable form, and the combined mode writes both lines in that order.
    const std::vector<TCase> cases = {
        {TPortJournalMenu::Hex, true, {"16.12.2026 10:00:00.000   RX:  41_0D"}},
        {TPortJournalMenu::Ascii, true, {"16.12.2026 10:00:00.000   RXT:  A."}},
        {TPortJournalMenu::HexAscii, true,
         {"16.12.2026 10:00:00.000   RX:  41_0D", "16.12.2026 10:00:00.000   RXT:  A."}},
        {TPortJournalMenu::NoJournal, false, {}},
    };
    for (const TCase& c : cases) {
        // Clearing first leaves only the lines of the current case to compare.
        m_pane.MenuAction(TPortJournalMenu::Clear)->trigger();
        m_pane.MenuAction(c.item)->trigger();
        EXPECT_TRUE(m_pane.MenuAction(c.item)->isChecked()) << c.item.toStdString();
        EXPECT_EQ(m_pane.Journal().On(), c.on) << c.item.toStdString();
        WritePortTraffic("A\r", 1);
        EXPECT_EQ(m_pane.Lines(), c.lines) << c.item.toStdString();
    }

    m_pane.MenuAction(TPortJournalMenu::Hex)->trigger();
    // Hiding the pane also stops the journal and moves the check mark to the item without a
    // journal.
    m_pane.SetPaneShown(false);
    EXPECT_FALSE(m_pane.isVisible());
    EXPECT_FALSE(m_pane.Journal().On());
    EXPECT_TRUE(m_pane.MenuAction(TPortJournalMenu::NoJournal)->isChecked());
    QList<bool> button;
    // The handler is set after the pane was hidden, so it sees only what follows: Decimal reports
    // down, NoJournal reports up, and Clear reports nothing.
    m_pane.OnJournalButton = [&](bool down) { button.append(down); };
    // The Decimal item is hidden in the menu but still works when triggered from code, and it
    // brings the pane back.
    m_pane.MenuAction(TPortJournalMenu::Decimal)->trigger();
    EXPECT_TRUE(m_pane.isVisible());
    EXPECT_EQ(m_pane.Journal().Mode(), TV730Debug::jmDecimal);
    m_pane.MenuAction(TPortJournalMenu::NoJournal)->trigger();
    EXPECT_TRUE(m_pane.isVisible()) << "the pane stays";
    m_pane.MenuAction(TPortJournalMenu::Clear)->trigger();
    EXPECT_EQ(button, QList<bool>({true, false})) << "down with a format, up without the journal";
}

TEST_F(LogPaneTest, MainLogAndJournalTrimByThePanesOwnCountAndKeepTheSelection)
{
    m_pane.show();
    for (int i = 0; i < 250; ++i)
        m_pane.AddMainLine(QStringLiteral("строка %1").arg(i));
    EXPECT_EQ(m_pane.Lines().size(), TLogPane::kMainLogLimit);
    EXPECT_EQ(m_pane.Lines().first(), "строка 50");

    // The user selects a line that survives the trimming.
    QTextCursor selection(m_pane.document()->findBlockByNumber(150));
    selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    m_pane.setTextCursor(selection);
    ASSERT_EQ(m_pane.textCursor().selectedText(), "строка 200");

    // One byte adds two journal lines in the combined mode. That makes 202 lines, of which 102 are
    // dropped from the top, so the first is 50 + 102 = 152.
    WritePortTraffic("\x01", 2);
    EXPECT_EQ(m_pane.Lines().size(), TV730Debug::kLineLimit) << "never more than 100 after a chunk";
    EXPECT_EQ(m_pane.Lines().first(), "строка 152");
    EXPECT_EQ(m_pane.textCursor().selectedText(), "строка 200");
    m_pane.AddMainLine(QStringLiteral("ещё"));
    EXPECT_EQ(m_pane.Lines().size(), TV730Debug::kLineLimit + 1) << "the main log has its own limit";
}

TEST(PortJournalMenuTest, SavingWritesWindows1251LinesOrSaysItFailed)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("journal.txt");
    // An empty string means success; otherwise the result is the message for the user.
    EXPECT_EQ(TPortJournalMenu::SaveLines({"строка", "RX:  01"}, file), QString());
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Each line ends with CR LF, the last one included.
    EXPECT_EQ(saved.readAll(), Encode1251(u"строка") + "\r\nRX:  01\r\n");

    // The folder in this path does not exist, so the file cannot be created.
    const QString missing = dir.filePath("нет/journal.txt");
    EXPECT_EQ(TPortJournalMenu::SaveLines({"x"}, missing), "Не удалось записать файл: " + missing + ".");
}

} // namespace
