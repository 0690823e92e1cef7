/*
 * Tests of the controller journals on three levels. The row builders in JournalRows and the
 * typed-in correction are checked as plain functions, the table model is checked alone, and whole
 * journals are opened by kind number against the fake controller. In the last group a test puts
 * files on the controller, calls open, compares the grid, then often changes the controller and
 * calls Refresh. The grid is compared as text, one string per row with the cells joined by a bar,
 * so a wrong number, order or blank cell shows at once.
 */
#include "ControllerJournal.h"

#include "ControllerJournalFixture.h"
#include "ControllerFileTree.h"
#include "QtTestPrinters.h"
#include "TestFiles.h"
#include "V730Archives.h"
#include "V730Exception.h"

#include <QAbstractItemModelTester>
#include <QFile>

namespace {

using Op = FakeController::Op;

// Joins rows the way the fixture's Texts does, but straight from the builders' output, so no model
// and no column formatting stands between the builder and the comparison.
QStringList texts(const QList<TJournalTableModel::TRow>& rows)
{
    QStringList out;
    for (const TJournalTableModel::TRow& row : rows) {
        QStringList cells;
        for (const QVariant& cell : row)
            cells << cell.toString();
        out << cells.join('|');
    }
    return out;
}

class ControllerJournalTest : public ControllerJournalFixture
{
protected:
    // The journal of the kind opened as the window opens it, the day picker
    // answering the day.
    TControllerJournal& open(int kind, std::optional<QDate> day = std::nullopt)
    {
        // A new open replaces the previous journal, so model indexes taken from the old one must
        // not be used afterwards. The day is captured by value because Refresh may run long after
        // open has returned. An absent day plays a user who cancels the picker.
        journal = std::make_unique<TControllerJournal>(kind, &Root);
        journal->AskDay = [this, day] {
            ++dayQuestions;
            return day;
        };
        opened = journal->Open();
        return *journal;
    }
    QStringList grid() const { return Texts(journal->Model()); }

    // Null until open is called, and grid reads through it, so a test has to open a journal first.
    // The question counter below runs on over several opens.
    std::unique_ptr<TControllerJournal> journal;
    bool opened = false;
    int dayQuestions = 0;
};

} // namespace

TEST(JournalRows, PowerEventsFromDispLog)
{
    // The number column counts the entries that could be split, not the rows shown, so the four
    // rows are numbered 1, 4, 5 and 6. The time is in Unix seconds and is shown without a zone
    // shift: 1599876543 is 7743 seconds into 12 September 2020, that is 02:09:03, and the fraction
    // .25 becomes 250 milliseconds.
    const QString log = "12:00 EVD=1001,0,1599876543.25\r\n"
                        "noise without an entry\n"
                        "x EVD=1003,0,1599876544.5\n"        // takes number 2, shows nothing
                        "x EVD=1001,1599876543.25\n"         // its comma becomes "=": number 3, no row
                        "x EVD=1002,0,1599876545,5\n"        // no point after the last separator: dropped
                        "x EVD=1002,x=y,12.5\n"              // number 4, the time after the first "="
                        "x EVD=\n"                           // nothing after "EVD=": dropped
                        "x EVD=1002,0,99999999999999999999.5\n"  // number 5, no date can show it
                        "x EVD=1002,0,1599876600.125";       // the last line without a line feed
    EXPECT_EQ(texts(JournalRows::PowerEvents(log)),
              QStringList({"1|12.09.2020 02:09:03,250|Включение", "4|Время прочитанно некорректно|Выключение",
                           "5|Время прочитанно некорректно|Выключение", "6|12.09.2020 02:10:00,125|Выключение"}));
    EXPECT_TRUE(JournalRows::PowerEvents({}).isEmpty());
}

TEST(JournalRows, InputsCorrectionAndVersion)
{
    // The first field tells that the input was read, the second whether it is closed. Inputs left
    // at their defaults still get a row, with a dashed time and the text for an unread value, and
    // index 0 is shown as number 1.
    TV730TSState state;
    state[0] = {1, 1, "01.02.20 03:04:05"};
    state[2] = {1, 0, "01.02.20 03:04:06"};
    EXPECT_EQ(texts(JournalRows::InputStates(state)),
              QStringList({"1|01.02.20 03:04:05|Замкнуто", "2|--.--.-- --:--:--|Значение не прочитано.",
                           "3|01.02.20 03:04:06|Разомкнуто", "4|--.--.-- --:--:--|Значение не прочитано.",
                           "5|--.--.-- --:--:--|Значение не прочитано.", "6|--.--.-- --:--:--|Значение не прочитано."}));

    // Microseconds are split into a signed interval and whole milliseconds, and the rest is cut
    // off. For -2147483648 the size is 2147 seconds, 483 milliseconds and 648 microseconds: 35
    // minutes 47 seconds and 483. The second value, 3723045000, does not fit 32 bits, so the
    // parameter has to be wider.
    EXPECT_EQ(texts(JournalRows::TimeCorrection(-1500000)), QStringList({"1|- 00:00:01|500"}));
    EXPECT_EQ(texts(JournalRows::TimeCorrection(3723045000)), QStringList({"1|01:02:03|45"}));
    EXPECT_EQ(texts(JournalRows::TimeCorrection(-2147483648LL)), QStringList({"1|- 00:35:47|483"}));

    // The fifth part is the build: dropped normally, put in brackets when the flag is set. A
    // version with fewer parts comes back as it is.
    EXPECT_EQ(JournalRows::ShortVersion("2.0.2.4.26212", false), "2.0.2.4");
    EXPECT_EQ(JournalRows::ShortVersion("2.0.2.4.26212", true), "2.0.2.4.[26212]");
    EXPECT_EQ(JournalRows::ShortVersion("2", true), "2");
}

TEST(JournalRows, CorrectionTypedBack)
{
    struct Row
    {
        const char* interval;
        const char* ms;
        std::optional<qint32> micro;
    };
    // The result must fit a signed 32-bit count of microseconds. 00:35:47 with 483 gives
    // 2147483000, which is the maximum less 647. With a minus the limit is -2147483648, so 484
    // milliseconds, or -2147484000, is already refused. An empty interval or milliseconds that are
    // not a number give no value rather than zero.
    const Row rows[] = {
        {"- 00:00:01", "500", -1500000},
        {"00:35:47", "483", std::numeric_limits<qint32>::max() - 647},
        {"+-+00:00:02", "1", 2001000},  // the last sign counts
        {"00:35:48", "0", std::nullopt},  // beyond 32 bits
        {"-00:35:47", "484", std::nullopt},
        {"00:00:01", "x", std::nullopt},
        {"25:00:00", "0", std::nullopt},
        {"", "0", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ParseCorrection(row.interval, row.ms), row.micro) << row.interval << " " << row.ms;
}

TEST_F(ControllerJournalTest, PowerEventsComeFromDispLog)
{
    Controller.PutFile("/var/local/log/disp.log", "a EVD=1001,0,1599876543.25\r\nb EVD=1002,0,1599876600.5\n");
    // Kind 10 opens although no day is given: it reads one fixed log, not a day archive.
    open(10);
    ASSERT_TRUE(opened);
    EXPECT_EQ(grid(), QStringList({"1|12.09.2020 02:09:03,250|Включение", "2|12.09.2020 02:10:00,500|Выключение"}));
    EXPECT_EQ(journal->Model().headerData(0, Qt::Horizontal).toString(), "№");
    EXPECT_EQ(journal->Model().headerData(2, Qt::Horizontal).toString(), "Событие");
    // The tester stays attached through the Refresh below, so a wrongly announced reset of the
    // rows fails the test as well.
    QAbstractItemModelTester tester(&journal->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    // A file gone from the controller: an empty grid, not the old copy.
    QFile::remove(Controller.LocalPath("/var/local/log/disp.log"));
    journal->Refresh();
    EXPECT_TRUE(grid().isEmpty());
    EXPECT_TRUE(Boxes.Boxes().isEmpty());
}

TEST_F(ControllerJournalTest, ClockChangesOfTheChosenDay)
{
    // Two of the four entries qualify. Code 1001 is no clock change, and the last entry belongs to
    // another device although its code fits. S is the time after the change and V the offset in
    // seconds, so 02:09:03,250 less 3600 gives 01:09:03,250 in the first time column. The offset
    // text keeps the decimal comma as the archive wrote it.
    Controller.PutFile("/usr/moravel/store/arh_20200912.xml",
                       Encode1251(u"<tag N=\"self\\EVD\" S=\"20200912020903250000\" V=\"3600\" C=\"1009\"/>\r\n"
                                  "<tag N=\"self\\EVD\" S=\"20200912030000000000\" V=\"0,5\" C=\"1008\"/>\r\n"
                                  "<tag N=\"self\\EVD\" S=\"20200912040000000000\" V=\"1\" C=\"1001\"/>\r\n"
                                  "<tag N=\"dev$1\\EVD\" S=\"20200912050000000000\" V=\"1\" C=\"1009\"/>\r\n"));
    const QByteArray stored = Controller.FileBytes("/usr/moravel/store/arh_20200912.xml");
    open(11, QDate(2020, 9, 12));
    ASSERT_TRUE(opened);
    EXPECT_EQ(journal->Caption("Изменение даты и времени"), "Изменение даты и времени за 12 сентября 2020 года");
    EXPECT_EQ(grid(), QStringList({"1|12.09.2020 01:09:03,250|12.09.2020 02:09:03,250|Установка времени (смещение 3600 c)",
                                   "2|12.09.2020 03:00:00,000|12.09.2020 03:00:00,000|Коррекция времени (смещение 0,5 c)"}));
    // The day archive stays as fetched: the archives cache shares it.
    const QString held = Root.GetArchives().GetDayFile(TDateTime(*TDateTime::FromDate(2020, 9, 12)));
    EXPECT_EQ(ReadFileBytes(held), stored);

    // A refresh fetches the same day again without asking.
    const int fetches = Controller.CallCount(Op::GetFile);
    journal->Refresh();
    EXPECT_EQ(dayQuestions, 1);
    EXPECT_GT(Controller.CallCount(Op::GetFile), fetches);
    EXPECT_EQ(grid().size(), 2);
}

TEST_F(ControllerJournalTest, GprsJournalAndState)
{
    // Odd values are included on purpose. The traffic 1024.7 is cut to 1024 and 1e300, far beyond
    // an integer, becomes 0. From E the part before the comma is taken, so 7,9 gives 7, and a text
    // that is no number gives 0.
    Controller.PutFile("/usr/moravel/store/arh_20200912.xml",
                       "<tag N=\"self\\GPRS\\State\\DI\" S=\"20200912010000000000\" V=\"1\" E=\"7\"/>\r\n"
                       "<tag N=\"self\\GPRS\\SimN\\AI\" S=\"20200912010001000000\" V=\"2\" E=\"7,9\"/>\r\n"
                       "<tag N=\"self\\GPRS\\Traffic\\RX\\AI\" S=\"20200912010002000000\" V=\"1024.7\" E=\"7\"/>\r\n"
                       "<tag N=\"self\\GPRS\\Traffic\\TX\\AI\" S=\"20200912010003000000\" V=\"1e300\" E=\"x\"/>\r\n"
                       "<tag N=\"self\\GPRS\\State\\DI\" S=\"20200912010004000000\" V=\"0\" E=\"8\"/>\r\n");
    open(13, QDate(2020, 9, 12));
    ASSERT_TRUE(opened);
    EXPECT_EQ(grid(), QStringList({"1|12.09.2020 01:00:00,000|GPRS соединение установлено|7",
                                   "2|12.09.2020 01:00:01,000|Выбрана SIM карта номер 2.|7",
                                   "3|12.09.2020 01:00:02,000|Принято: 1024 байт.|7",
                                   "4|12.09.2020 01:00:03,000|Отправлено: 0 байт.|0",
                                   "5|12.09.2020 01:00:04,000|GPRS соединение отсутствует|8"}));

    // The state journal folds the separate tags into one row. RX has the same E as the state, 7,
    // and its 100 is shown, while TX has 6 and its cell stays blank. SimN has no E and is shown
    // all the same. The grid strings include columns 4 and 5 although the window hides them.
    Controller.PutFile("/tmp/tags.xml",
                       "<tag N=\"self\\GPRS\\State\\DI\" R=\"20200912010000000000\" V=\"1\" E=\"7\"/>\r\n"
                       "<tag N=\"self\\GPRS\\SimN\\AI\" V=\"2\"/>\r\n"
                       "<tag N=\"self\\GPRS\\Traffic\\RX\\AI\" V=\"100\" E=\"7\"/>\r\n"
                       "<tag N=\"self\\GPRS\\Traffic\\TX\\AI\" V=\"200\" E=\"6\"/>\r\n");
    open(14);
    ASSERT_TRUE(opened);
    EXPECT_EQ(grid(), QStringList({"1|12.09.2020 01:00:00,000|GPRS соединение установлено|2|100|"}));
    EXPECT_FALSE(journal->Model().ColumnShown(4));
    EXPECT_FALSE(journal->Model().ColumnShown(5));
    EXPECT_TRUE(journal->Model().ColumnShown(3));

    // Two kinds of poor input differ here: a readable file without GPRS tags gives one row saying
    // there is no connection, but a file that breaks off inside a tag gives no row at all.
    Controller.PutFile("/tmp/tags.xml", "<tag N=\"self\\GSM\\RSSI\\AI\" V=\"-70\"/>\r\n");
    journal->Refresh();
    EXPECT_EQ(grid(), QStringList({"1||GPRS соединение отсутствует|||"})) << "values, but none of GPRS";
    Controller.PutFile("/tmp/tags.xml", "<tag N=\"self\\GPRS\\State\\DI\" V=\"1\"");  // cut short
    journal->Refresh();
    EXPECT_TRUE(grid().isEmpty());
}

TEST_F(ControllerJournalTest, ADayArchiveNeedsAChosenDayAndAFile)
{
    // No day is passed, so the picker answers with nothing. Neither this nor a day without an
    // archive counts as an error worth a box; the journal just does not open.
    open(13);
    EXPECT_FALSE(opened) << "the picker cancelled";
    EXPECT_TRUE(Boxes.Boxes().isEmpty());
    open(11, QDate(2020, 1, 1));
    EXPECT_FALSE(opened) << "no archive of that day";
    EXPECT_TRUE(Boxes.Boxes().isEmpty());
}

TEST_F(ControllerJournalTest, InformationRecords)
{
    TV730TSState inputs;
    inputs[5] = {1, 1, "01.02.20 03:04:05"};
    Controller.SetTSState(inputs);
    open(12);
    EXPECT_EQ(grid().last(), "6|01.02.20 03:04:05|Замкнуто");

    open(15);
    // This row comes from the Primary record that the fixture sets, not from a file fetched here.
    EXPECT_EQ(grid(), QStringList({"1|Подстанция 5|2.0.2.4|01.02.2020"}));

    Controller.PutFile("/usr/moravel/serial.ini", "[SERIAL]\r\nSerial=000123\r\n");
    open(18);
    EXPECT_EQ(grid(), QStringList({"1|000123"}));
    EXPECT_EQ(ReadFileBytes(LocalMirrorRoot() + "serial.ini"), "[SERIAL]\r\nSerial=000123\r\n");
    // Another controller without the file: no stale serial number.
    QFile::remove(Controller.LocalPath("/usr/moravel/serial.ini"));
    journal->Refresh();
    EXPECT_TRUE(grid().isEmpty());

    // The third column is the last part of the section's name, and the checksum gets an h after
    // it.
    Controller.PutFile("/usr/moravel/cfg/versionm.ini",
                       Encode1251(u"[/versionm/metrology]\r\nName=Метрология\r\nVersion=1.2\r\nDate=2020\r\n"
                                  "CRC=BEEF\r\nCRCMethod=CRC16\r\n"));
    open(19);
    EXPECT_EQ(grid(), QStringList({"1|Метрология|metrology|1.2|2020|BEEFh|CRC16"}));

    // A section without keys makes no row and uses no number, so the next one is number 2. Missing
    // values stay blank, yet the h is still added to a blank checksum. From tools/web just web is
    // kept.
    Controller.PutFile("/usr/moravel/cfg/version.ini",
                       Encode1251(u"[/version/agent]\r\nName=Агент\r\nVersion=3\r\nCRC=1\r\n[/version/empty]\r\n"
                                  "[/version/tools/web]\r\nName=Веб\r\n"));
    open(20);
    EXPECT_EQ(grid(), QStringList({"1|Агент|agent|3||1h|", "2|Веб|web|||h|"}));
}

TEST_F(ControllerJournalTest, TimeCorrectionIsReadAndWrittenBack)
{
    ASSERT_EQ(Controller.SetTimeCorrection(-1500000), 0);
    open(17);
    ASSERT_TRUE(opened);
    EXPECT_EQ(grid(), QStringList({"1|- 00:00:01|500"}));
    const QModelIndex interval = journal->Model().index(0, 1);
    EXPECT_TRUE(journal->Model().flags(interval) & Qt::ItemIsEditable);
    EXPECT_FALSE(journal->Model().flags(journal->Model().index(0, 0)) & Qt::ItemIsEditable);

    // The controller's value is zeroed first, so that finding -1500000 again proves that Write
    // sent what the grid holds.
    ASSERT_EQ(Controller.SetTimeCorrection(0), 0);
    journal->Write();
    EXPECT_EQ(Controller.TimeCorrection(), -1500000) << "written unchanged";
    EXPECT_EQ(Boxes.Boxes().last().Text, "Дельта коррекции записана успешно!!!");

    // Just the interval is edited; the milliseconds cell still holds 500, hence 60 seconds and 500
    // milliseconds, or 60500000.
    ASSERT_TRUE(journal->Model().setData(interval, "+ 00:01:00"));
    journal->Write();
    EXPECT_EQ(Controller.TimeCorrection(), 60500000);

    // The cell takes any text. The check comes in Write, which reports the bad interval and leaves
    // the controller's value as it was.
    ASSERT_TRUE(journal->Model().setData(interval, "1 минута"));
    journal->Write();
    EXPECT_EQ(Boxes.Boxes().last().Text, "Неверно задана дельта коррекции.");
    EXPECT_EQ(Controller.TimeCorrection(), 60500000);

    ASSERT_TRUE(journal->Model().setData(interval, "00:00:02"));
    Controller.RefuseNext(Op::SetTimeCorrection);
    journal->Write();
    EXPECT_EQ(Boxes.Boxes().last().Text, "Не удалось записать значение дельты коррекции!!!");
}

TEST_F(ControllerJournalTest, FetchingReadsTheDescriptorOnceAndShowsFailures)
{
    // Hides the fixture's ready descriptor, so that opening a journal has to read it from the
    // controller first.
    TScopedGlobal<TPrimary> unknown(Primary, {});
    Controller.PutFile("/usr/moravel/serial.ini", "[SERIAL]\r\nSerial=7\r\n");
    open(18);
    EXPECT_FALSE(opened) << "the fake mirrors no descriptor";
    EXPECT_EQ(Controller.CallCount(Op::ReadControllerSettings), 1);

    // With the descriptor now in the program's folder, the second open succeeds and fills Primary.
    ASSERT_TRUE(SaveTextToFile(ExeFolder() + "V730/primary.ini",
                               "[Main]\r\nName=П\r\n[Path]\r\nConfiguration=/c\r\nStorage=/s\r\nUserware=/u\r\n", false,
                               false));
    open(18);
    EXPECT_TRUE(opened);
    EXPECT_EQ(Primary.Configuration, "/c");
    open(18);
    // One read for the failed open and one for the successful open. The third open finds Primary
    // filled and does not ask again.
    EXPECT_EQ(Controller.CallCount(Op::ReadControllerSettings), 2) << "read once known";

    Controller.FailNext(Op::GetFile, EVX730Excetion("Ошибка связи с контроллером"));
    open(18);
    EXPECT_FALSE(opened);
    // Exactly one box: the failed descriptor read further up showed none, whereas the exception's
    // text is shown here.
    ASSERT_EQ(Boxes.Boxes().size(), 1);
    EXPECT_EQ(Boxes.Boxes()[0].Text, "Ошибка связи с контроллером");

    open(16);
    EXPECT_FALSE(opened) << "no such kind";
}

TEST_F(ControllerJournalTest, RefreshesDoNotNestAcrossWindows)
{
    open(17);
    TControllerJournal other(17, &Root);
    Controller.SetPluginHandler({});
    int nested = 0;
    // The reset signal comes while the first journal is still refreshing, which makes it a handy
    // place to start a second refresh. The flag in JournalShared stops that one, so the count of
    // fetches is 2: one from open and one from the outer Refresh. The flag has to be down again at
    // the end, or later refreshes would be skipped too.
    QObject::connect(&journal->Model(), &QAbstractItemModel::modelReset, [&] {
        ++nested;
        other.Refresh();  // another window's auto-query tick
    });
    journal->Refresh();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(Controller.CallCount(Op::GetTimeCorrection), 2) << "the other window did not fetch";
    EXPECT_FALSE(JournalShared().Refreshing);
}

TEST(JournalTableModel, ColumnsFollowTheTypeString)
{
    TJournalTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Each known letter makes one column and sets its kind; a capital makes it editable, as the
    // setData checks below show. The twelve characters give eleven columns because the question
    // mark is unknown. Untitled columns are called Field plus their number from 1.
    model.CreateColumns("nSbBdTvKpmI?");
    ASSERT_EQ(model.columnCount(), 11) << "an unknown letter makes no column";
    EXPECT_EQ(model.headerData(10, Qt::Horizontal).toString(), "Field11");
    EXPECT_FALSE(model.ColumnShown(7));
    EXPECT_FALSE(model.ColumnShown(8));
    // Dates are day counts with the time as a fraction: 43831 is 1 January 2020, 0.5 is noon and
    // .75 is 18:00. The same kind of number is shown as a date, a time or both, depending on the
    // column's letter. The twelfth value has no column and is cut off.
    model.SetRows({{1, "текст", true, false, 43831.0, 0.5, 43831.75, "k", "p", "memo", 5, "extra"}});
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.Rows()[0].size(), 11) << "cut to the columns";
    auto at = [&](int column) { return model.index(0, column); };
    EXPECT_EQ(at(2).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(at(4).data().toString(), "01.01.2020");
    EXPECT_EQ(at(5).data().toString(), "12:00:00");
    EXPECT_EQ(at(6).data().toString(), "01.01.20 18:00:00");

    EXPECT_FALSE(model.setData(at(0), 2)) << "lower case is read-only";
    EXPECT_FALSE(model.setData(at(2), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(model.setData(at(3), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.flags(at(3)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(model.setData(at(1), "новый"));
    EXPECT_TRUE(model.setData(at(5), "01:02:03"));
    EXPECT_EQ(at(5).data().toString(), "01:02:03");
    // Text that the column's kind cannot parse is refused by setData, so the cell keeps its last
    // good value.
    EXPECT_FALSE(model.setData(at(5), "1 час"));
    EXPECT_FALSE(model.setData(at(10), "пять"));
    EXPECT_TRUE(model.setData(at(10), "6"));
    EXPECT_EQ(at(10).data().toString(), "6");
}
