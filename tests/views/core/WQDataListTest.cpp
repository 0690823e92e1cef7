/*
 * Tests the list of signal values and the readers of the report text below it. Load fetches the
 * current values or one day's archive from the fake controller, while ParseText feeds a local file
 * to the same list; both append, and the list stays sorted by signal, then time. The later tests
 * call the record readers directly, with texts laid out so that line ends, cut last lines and
 * errors fall on awkward places. Names are C++ literals, so a doubled backslash stands for one in
 * the file.
 */
#include "DataConfigFixture.h"

#include "DateUtils.h"
#include "V730Exception.h"
#include "V730TypedNodes.h"
#include "WQDataList.h"
#include "WQDataReport.h"

#include <QFile>

#include <cmath>
#include <functional>

namespace {

TDateTime Day(int year, int month, int day)
{
    return *TDateTime::FromDate(year, month, day);
}

qint64 Stamp(const char* text)
{
    return StampTextToUnixMicro(QString::fromLatin1(text));
}

// Holds the compared fields by value, so a test can list the expected items in one line each.
struct TSeen
{
    qint32 TagId;
    qint64 Stamp;
    double Value;
    qint32 Day;
    qint32 Order;
};

std::vector<TSeen> Items(const TWQDataList& list)
{
    std::vector<TSeen> seen;
    for (int i = 0; i < list.Count(); ++i) {
        const TWQDataItem* item = list.GetItem(i);
        seen.push_back({item->TagId, item->Stamp, item->Value, item->Day, item->Order});
    }
    return seen;
}

// The order counts too: the items are compared place by place in the list's own order. A wrong
// number of items ends the check before an index can run past the end.
void ExpectItems(const TWQDataList& list, const std::vector<TSeen>& expected)
{
    const std::vector<TSeen> seen = Items(list);
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].TagId, expected[i].TagId);
        EXPECT_EQ(seen[i].Stamp, expected[i].Stamp);
        EXPECT_EQ(seen[i].Value, expected[i].Value);
        EXPECT_EQ(seen[i].Day, expected[i].Day);
        EXPECT_EQ(seen[i].Order, expected[i].Order);
    }
}

class WQDataList : public DataConfigTest
{
protected:
    // The day is written as yyyymmdd and becomes part of the archive's file name, by which Load
    // finds it.
    void PutArchive(const char* day, const QString& text)
    {
        PutController(QStringLiteral("/usr/moravel/store/arh_") + QLatin1String(day) + QStringLiteral(".xml"), text);
    }
    // Parses the text as a local report file.
    void ParseText(const QString& text, qint32 day)
    {
        const QString path = home.Path() + QStringLiteral("report.xml");
        ASSERT_TRUE(SaveTextToFile(path, text, false, false));
        list.ParseReport(config, path, day);
    }

    TWQDataList list;
};

TEST_F(WQDataList, CurrentValuesKeepOnlyUsableRecordsWithTheirFilePositions)
{
    PutFixture("/tmp/tags.xml", "tags_cut.xml");
    // An empty date asks for the current values, and their items carry day 0. The second argument
    // chooses whether a missing file raises.
    ASSERT_TRUE(list.Load(config, false, TDateTime()));
    // 2: no R; 3: unknown signal; 4: V not a number; 6: cut off.
    ExpectItems(list, {{1, Stamp("20261215120000"), 15, 0, 1}, {2, Stamp("20261215120002123"), 0.5, 0, 5}});
    const TWQDataItem* item = list.GetItem(1);
    EXPECT_EQ(item->Value2, 2.5);
    EXPECT_EQ(item->Code, 7);
    EXPECT_EQ(item->Status, 3);
    EXPECT_EQ(item->Text, "авария");
    // A record without E has no second value, which is stored as NaN so that it cannot be mistaken
    // for 0.
    EXPECT_TRUE(std::isnan(list.GetItem(0)->Value2));
    // The status line is set for the time of reading and emptied at the end.
    EXPECT_EQ(mainForm.StatusTexts, QStringList({"Чтение текущих значений сигналов", ""}));
}

TEST_F(WQDataList, AbsentCurrentValuesGiveTrueWithoutAFetchAndTheFolderIsListedOnce)
{
    controller.MakeFolder("/tmp");
    ASSERT_TRUE(list.Load(config, false, TDateTime()));
    // The count is taken after the first load, so fetches made up to there do not matter. The
    // listing already tells that the file is absent, and the second load asks neither for the file
    // nor for the listing again.
    const int fetches = controller.CallCount(FakeController::Op::GetFile);
    ASSERT_TRUE(list.Load(config, false, TDateTime()));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFile), fetches);
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFileList), 1);
    EXPECT_EQ(mainForm.StatusTexts.last(), "");
}

TEST_F(WQDataList, StrictCurrentValuesPassTheMissingFileOn)
{
    controller.MakeFolder("/tmp");
    EXPECT_THROW(list.Load(config, true, TDateTime()), EVX730FileNotExistsExcetion);
    // The status line is emptied even when the load leaves by an exception.
    EXPECT_EQ(mainForm.StatusTexts.last(), "");
}

TEST_F(WQDataList, DayArchivesAppendAndFindPrefersTheLaterWrittenOfEqualStamps)
{
    PutArchive("20261214", "<r N=\"dev$3\\i$1\\DI\" V=\"1\" S=\"20261214100000\"/>\r\n"
                           "<r N=\"dev$3\\i$1\\DI\" V=\"2\" S=\"20261214090000\"/>\r\n");
    // Two records share a time, and the last one still has a placeholder for its time, which is
    // stored as 0.
    PutArchive("20261215", "<r N=\"dev$3\\i$1\\DI\" V=\"3\" S=\"20261215100000\"/>\r\n"
                           "<r N=\"dev$3\\i$1\\DI\" V=\"4\" S=\"20261215100000\"/>\r\n"
                           "<r N=\"self\\GSM\\RSSI\\AI\" V=\"5\" S=\"$DATETIMETEMPLATEPE$\"/>\r\n");
    ASSERT_TRUE(list.Load(config, false, Day(2026, 12, 14)));
    ASSERT_TRUE(list.Load(config, false, Day(2026, 12, 15)));
    const qint32 d14 = qint32(Day(2026, 12, 14).Value());
    const qint32 d15 = qint32(Day(2026, 12, 15).Value());
    // Signals come in ascending order, and times within a signal. For equal times the record
    // written later stands first, so value 4 with place 2 comes before value 3 with place 1.
    ExpectItems(list, {{1, 0, 5, d15, 3},
                       {2, Stamp("20261214090000"), 2, d14, 2},
                       {2, Stamp("20261214100000"), 1, d14, 1},
                       {2, Stamp("20261215100000"), 4, d15, 2},
                       {2, Stamp("20261215100000"), 3, d15, 1}});

    int position = -1;
    // An exact time returns the first of the equal items, thus the later written one. The position
    // is its index in the list.
    const TWQDataItem* found = list.FindItem(2, position, Stamp("20261215100000"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Value, 4);
    EXPECT_EQ(position, 3);
    // Without a given time the oldest item of the signal is returned, here at index 1. That must
    // not depend on where the previous search ended.
    found = list.FindItem(2, position, kAnyStamp);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Value, 2);
    EXPECT_EQ(position, 1);
    // Asked again after a look-up that stopped further on.
    list.FindItem(2, position, Stamp("20261215100000"));
    EXPECT_EQ(list.FindItem(2, position, kAnyStamp)->Value, 2);
    EXPECT_EQ(list.FindItem(3, position, kAnyStamp), nullptr);
    // A search without a hit sets the position to -1. A time one second off is no hit either; the
    // nearest item is not taken.
    EXPECT_EQ(position, -1);
    EXPECT_EQ(list.FindItem(2, position, Stamp("20261215100001")), nullptr);
}

TEST_F(WQDataList, MissingDayArchiveIsEmptyOrRaisedWhenStrict)
{
    controller.MakeFolder("/usr/moravel/store");
    // A day without an archive is normal when not strict and counts as success. Strict loading
    // names the day in its message.
    EXPECT_TRUE(list.Load(config, false, Day(2026, 12, 13)));
    try {
        list.Load(config, true, Day(2026, 12, 13));
        FAIL() << "no exception";
    } catch (const EVX730FileNotExistsExcetion& e) {
        EXPECT_EQ(e.Message(), "Не найден архив за 13.12.2026 г.");
    }
}

TEST_F(WQDataList, ArchiveRecordsNeedNoReadTimeAndPreEpochMinusOneIsNoWildcard)
{
    // The first time is one microsecond before 1970, which as a number would be -1 and could be
    // taken for kAnyStamp; it is stored as 0. Neither record has R, which the current values
    // require.
    ParseText("<r N=\"dev$3\\i$1\\DI\" V=\"1\" S=\"19691231235959999999\"/>\r\n"
              "<r N=\"dev$3\\i$1\\DI\" V=\"2\" S=\"20261215100000\"/>\r\n",
              46000);
    ExpectItems(list, {{2, 0, 1, 46000, 1}, {2, Stamp("20261215100000"), 2, 46000, 2}});
}

TEST_F(WQDataList, RecordWalkEndsAtTheFirstNodeThatIsNoElement)
{
    // The walk goes from element to element and stops at a comment or at text, so the good record
    // behind it is not read.
    ParseText("<r N=\"dev$3\\i$1\\DI\" V=\"1\"/>\r\n<!-- note -->\r\n<r N=\"dev$3\\i$1\\DI\" V=\"2\"/>\r\n", 46000);
    ExpectItems(list, {{2, 0, 1, 46000, 1}});
    list.Clear();
    // A child element inside a record does not disturb the walk; the text between the records ends
    // it.
    ParseText("<r N=\"dev$3\\i$1\\DI\" V=\"1\"><x/></r>\r\ntext\r\n<r N=\"dev$3\\i$1\\DI\" V=\"2\"/>\r\n", 46000);
    ExpectItems(list, {{2, 0, 1, 46000, 1}});
}

TEST_F(WQDataList, BrokenReportsRaiseWithLineAndColumnAndAddNothing)
{
    struct TCase
    {
        const char* name;
        QString text;
        QString messageStart;
    };
    const std::vector<TCase> cases = {
        {"declaration", "<?xml version=\"1.0\"?>\r\n<r N=\"dev$3\\i$1\\DI\" V=\"1\"/>\r\n",
         "Ошибка при разборе отчета: c.2 п."},
        {"unclosed", "<r N=\"dev$3\\i$1\\DI\" V=\"1\">\r\n<r N=\"dev$3\\i$1\\DI\" V=\"2\"/>\r\n",
         "Ошибка при разборе отчета: c.4 п."},
        {"entity", "<r N=\"dev$3\\i$1\\DI\" V=\"1\"/>\r\n<r N=\"&x;\" V=\"1\"/>\r\n", "Ошибка при разборе отчета: c.3 п."},
        {"doctype", "<!DOCTYPE r [<!ENTITY x \"y\">]>\r\n<r N=\"&x;\" V=\"1\"/>\r\n",
         "Ошибка при разборе отчета: c.2 п."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ParseText(c.text, 46000);
            ADD_FAILURE() << "no exception";
        } catch (const EVX730Excetion& e) {
            EXPECT_TRUE(e.Message().startsWith(c.messageStart)) << e.Message().toStdString();
        }
        EXPECT_EQ(list.Count(), 0);
    }
}

// The names of the records in file order.
QStringList RecordNames(const std::vector<QXmlStreamAttributes>& records)
{
    QStringList names;
    for (const QXmlStreamAttributes& record : records)
        names << record.value(QStringLiteral("N")).toString();
    return names;
}

TEST_F(WQDataList, AReaderOfFewRecordsReadsOnlyTheLinesThatMayHoldThem)
{
    // The test sees a line's raw bytes before any parsing, so it may let through too much but must
    // not miss a wanted record.
    const auto events = [](QByteArrayView line) { return line.contains(QByteArrayView("\\EV")); };
    struct TCase
    {
        const char* name;
        QByteArray text;
        QStringList expected;
    };
    // CR, LF and both together end a line. A comment or text ends the walk here because its line
    // contains \EV and so gets parsed. A malformed line that the filter rejects is not parsed and
    // does no harm, and an unfinished last line is dropped without an error.
    const std::vector<TCase> cases = {
        {"every ending", "<r N=\"a\\EV\"/>\r\n<r N=\"b\\AI\"/>\r<r N=\"c\\EV\"/>\n<r N='d\\EV'/>\r\n", {"a\\EV", "c\\EV", "d\\EV"}},
        {"cut last line", "<r N=\"a\\EV\"/>\r\n<r N=\"c\\EV", {"a\\EV"}},
        {"walk ends at a comment", "<r N=\"a\\EV\"/>\r\n<!-- x \\EV -->\r\n<r N=\"c\\EV\"/>\r\n", {"a\\EV"}},
        {"walk ends at text", "<r N=\"a\\EV\"/>\r\n  text \\EV\r\n<r N=\"c\\EV\"/>\r\n", {"a\\EV"}},
        {"walk ends at text after a wanted element", "<r N=\"a\\EV\"/>tail\r\n<r N=\"c\\EV\"/>\r\n", {"a\\EV"}},
        {"blank lines and indents", "\r\n  <r N=\"a\\EV\" V=\"1\"/>  \r\n\r\n<r N=\"c\\EV\"/>", {"a\\EV", "c\\EV"}},
        {"broken line nobody wants", "<r N=\"a\\EV\"/>\r\n<r N=\"b\\AI\" V=1>\r\n<r N=\"c\\EV\"/>\r\n", {"a\\EV", "c\\EV"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordNames(ReadReportRecordsOfLines(c.text, events)), c.expected);
    }
    // Well-formed text reads as the whole file's reading, less the lines let
    // pass.
    const QByteArray whole = cases[0].text;
    QStringList all = RecordNames(ReadReportRecords(whole));
    all.removeAll(QStringLiteral("b\\AI"));
    EXPECT_EQ(RecordNames(ReadReportRecordsOfLines(whole, events)), all);

    // A wanted line that is not well-formed raises at its line of the file.
    try {
        // The rejected second line still counts, so the error in the third is told as 4.
        ReadReportRecordsOfLines("<r N=\"a\\EV\"/>\r\n<r N=\"b\\AI\"/>\r\n<r N=\"c\\EV\" V=1/>\r\n", events);
        ADD_FAILURE() << "no exception";
    } catch (const EVX730Excetion& e) {
        EXPECT_TRUE(e.Message().startsWith("Ошибка при разборе отчета: c.4 п.")) << e.Message().toStdString();
    }
}

// A long report: every record in order, elements over several lines, the
// end of the walk far in, and an error at its line of the whole file.
TEST_F(WQDataList, LongReportsReadAsOneText)
{
    // Builds a report of one call per record, each ended by CR LF. 30000 plain records make well
    // over 600 KB, many times the 64 KB that are read at once.
    const auto report = [](int records, const std::function<QByteArray(int)>& line) {
        QByteArray text;
        for (int i = 0; i < records; ++i)
            text += line(i) + "\r\n";
        return text;
    };
    const auto names = [](int count) {
        QStringList all;
        for (int i = 0; i < count; ++i)
            all << QStringLiteral("s%1").arg(i);
        return all;
    };
    const auto plain = [](int i) { return "<r N=\"s" + QByteArray::number(i) + "\" V=\"1\"/>"; };
    EXPECT_EQ(RecordNames(ReadReportRecords(report(30000, plain))), names(30000));

    // Elements over three lines after two blank ones. (The last line is a
    // whole element, or it would be taken for a cut one.)
    const QByteArray spread = "\r\n\r\n"
                              + report(10000, [](int i) { return "<r\r\nN=\"s" + QByteArray::number(i) + "\"\r\n/>"; })
                              + "<r N=\"s10000\"/>";
    EXPECT_EQ(RecordNames(ReadReportRecords(spread)), names(10001));

    // A comment ends the walk; the records after it add nothing.
    EXPECT_EQ(RecordNames(ReadReportRecords(report(30000, [&](int i) {
                  return i == 12000 ? QByteArray("<!-- end -->") : plain(i);
              }))),
              names(12000));

    // A broken line far in: nothing, and its line of the file.
    try {
        ReadReportRecords(report(30000, [&](int i) { return i == 25000 ? QByteArray("<r N=\"x\" V=1/>") : plain(i); }));
        ADD_FAILURE() << "no exception";
    } catch (const EVX730Excetion& e) {
        EXPECT_TRUE(e.Message().startsWith("Ошибка при разборе отчета: c.25002 п.")) << e.Message().toStdString();
    }
}

// A report is read from its file a piece at a time and its last line from
// the end a block at a time: what lands on a border reads as anywhere else.
TEST_F(WQDataList, ReportsReadTheSameWhereverTheFilesPiecesEnd)
{
    // The cases land on the borders as long as these two sizes are those the reader uses; if the
    // reader changes, they must change with it.
    const qsizetype piece = 64 * 1024;
    const qsizetype block = 4096;
    // A first record padded so that its line ends at the given byte.
    const auto endingAt = [](qsizetype end) {
        const QByteArray record = "<r N=\"s0\"/>";
        return record + QByteArray(end - record.size(), ' ');
    };
    // Over 8 KB without a closing quote: the search for the start of the last line has to go back
    // through several blocks.
    const QByteArray cutLong = "<r N=\"" + QByteArray(2 * block, 'x');
    const QByteArray wholeLong = "<r N=\"" + QByteArray(2 * block, 'w') + "\"/>";
    struct TCase
    {
        const char* name;
        QByteArray text;
        QStringList expected;
    };
    // In the first case CR is the last byte of one piece and LF the first of the next, and they
    // must count as one line end. In the fifth the cut line and its CR LF fill a block exactly:
    // 4094 + 2 bytes. In the sixth they are one byte shorter, so the LF of the line before is the
    // block's first byte.
    const std::vector<TCase> cases = {
        {"CR LF over the border", endingAt(piece - 1) + "\r\n<r N=\"s1\"/>\r\n", {"s0", "s1"}},
        {"CR at the border, then an empty line", endingAt(piece - 1) + "\r\r<r N=\"s1\"/>", {"s0", "s1"}},
        {"cut last line longer than a block", "<r N=\"s0\"/>\r\n" + cutLong, {"s0"}},
        {"cut last line of a block exactly", "<r N=\"s0\"/>\r\n" + cutLong.first(block), {"s0"}},
        {"cut last line starting on a block's border", "<r N=\"s0\"/>\r\n" + cutLong.first(block - 2) + "\r\n", {"s0"}},
        {"cut last line after the border's LF", "<r N=\"s0\"/>\r\n" + cutLong.first(block - 3) + "\r\n", {"s0"}},
        {"whole last element longer than a block", "<r N=\"s0\"/>\r\n" + wholeLong,
         {"s0", QString(QByteArray(2 * block, 'w'))}},
        {"a cut line is all there is", cutLong, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordNames(ReadReportRecords(c.text)), c.expected);
    }

    // Letters that become two bytes each, over every border.
    const QString letters(piece, u'я');
    const QByteArray named = "<r N=\"" + QByteArray(piece, '\xFF') + "\"/>\r\n<r N=\"s1\"/>";
    EXPECT_EQ(RecordNames(ReadReportRecords(named)), QStringList({letters, "s1"}));

    // An error after the border is at its line of the file.
    try {
        // The first line is padded over a whole piece, and the bad third line is still told as 4.
        ReadReportRecords(endingAt(piece - 1) + "\r\n<r N=\"s1\"/>\r\n<r N=\"x\" V=1/>\r\n");
        ADD_FAILURE() << "no exception";
    } catch (const EVX730Excetion& e) {
        EXPECT_TRUE(e.Message().startsWith("Ошибка при разборе отчета: c.4 п.")) << e.Message().toStdString();
    }
}

// A file whose reading fails after its last line was read.
class TFailingReport : public QFile
{
public:
    using QFile::QFile;

protected:
    // Reading at the start of the file fails; at other positions it works as usual.
    qint64 readData(char* data, qint64 maxSize) override { return pos() == 0 ? -1 : QFile::readData(data, maxSize); }
};

TEST_F(WQDataList, AReportThatCannotBeReadRaisesAndHandsOverNothing)
{
    const QString path = home.Path() + QStringLiteral("values.xml");
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write("<r N=\"dev$3\\i$1\\DI\" V=\"1\"/>\r\n<r N=\"dev$3\\i$1\\DI\" V=\"2\"/>\r\n");
    written.close();
    TFailingReport report(path);
    // Without a buffer in between, reads reach readData at the position asked for, on which the
    // simulated failure depends.
    ASSERT_TRUE(report.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    int handed = 0;
    try {
        ForEachReportRecord(report, [&handed](const QXmlStreamAttributes&) { ++handed; });
        ADD_FAILURE() << "no exception";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), "Не удалось прочитать файл " + path + ".");
    }
    // A reading error must not pass for a short but good report, so no record may have been handed
    // over before it.
    EXPECT_EQ(handed, 0);
}

TEST_F(WQDataList, MissingLocalFileIsShownAndRaised)
{
    QStringList boxes;
    // Takes the place of the message box and records caption and text. A missing file is told
    // twice, in the box and by the exception.
    ModelHost().SetErrorBox([&](const QString& caption, const QString& text) { boxes << caption << text; });
    const QString path = home.Path() + QStringLiteral("none.xml");
    try {
        list.ParseReport(config, path, 0);
        FAIL() << "no exception";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), "Не удалось прочитать файл " + path + ".");
    }
    EXPECT_EQ(boxes, QStringList({"Ошибка", "Файл " + path + "отсутствует!"}));
}

TEST_F(WQDataList, RecordTextsOfLoginsAndChangeLog)
{
    TV730TypedDynListNode* node = config.FindNodeByBranch("devices/list/3");
    ASSERT_NE(node, nullptr);
    // The expected texts use the caption of the configured device, so they do not depend on how a
    // caption is put together.
    const QString caption = node->GetCaption();
    const QString user = ". Пользователь: ivanov.";
    struct TCase
    {
        QString attributes;
        QString text;
    };
    // Code 1021 gives the user and ignores TXT, 1028 without a user gives nothing, and 5 gives
    // TXT. Code 1004 is a change: A holds the action, P the path, O and M the old and new value,
    // and D the name of a deleted node. The case of the last path part matters: Enabled reads as
    // switching the collection, enabled as an ordinary field. A missing device reads as n/a, an
    // unknown list as an empty caption, and an unknown action leaves the user alone.
    const std::vector<TCase> cases = {
        {"C=\"1021\" U=\"ivanov\" TXT=\"x\"", "Пользователь: ivanov"},
        {"C=\"1028\" TXT=\"x\"", ""},
        {"C=\"5\" TXT=\"текст\"", "текст"},
        {"C=\"1004\" A=\"A\" P=\"devices/list/3\" U=\"ivanov\"", "Добавление " + caption + user},
        {"C=\"1004\" A=\"Delete\" P=\"devices/list/7\" D=\"Старый\" U=\"ivanov\"", "Удаление: Старый" + user},
        {"C=\"1004\" A=\"M\" P=\"devices/list/3\" U=\"ivanov\"", "Изменение " + caption + user},
        {"C=\"1004\" A=\"M\" P=\"devices/list/3/Enabled\" M=\"1\" U=\"ivanov\"", "Включение сбора: Счетчик 1" + user},
        {"C=\"1004\" A=\"M\" P=\"devices/list/9/Enabled\" M=\"0\" U=\"ivanov\"", "Отключение сбора: n/a" + user},
        {"C=\"1004\" A=\"M\" P=\"devices/list/3/Description\" O=\"а\" M=\"б\" U=\"ivanov\"",
         "Изменение описания в " + caption + " (а -> б)" + user},
        {"C=\"1004\" A=\"M\" P=\"devices/list/3/enabled\" O=\"0\" M=\"1\" U=\"ivanov\"",
         "Изменение " + caption + " (enabled = 0 -> enabled = 1)" + user},
        {"C=\"1004\" A=\"M\" P=\"nolist/list/3/Speed\" O=\"1\" M=\"2\" U=\"ivanov\"",
         "Изменение  (Speed = 1 -> Speed = 2)" + user},
        {"C=\"1004\" A=\"X\" P=\"devices/list/3\" U=\"ivanov\"", user},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.attributes.toStdString());
        // Without this the first item could be one of an earlier case.
        list.Clear();
        ParseText("<r N=\"self\\EVD\" V=\"0\" S=\"$DATETIMETEMPLATEPE$\" " + c.attributes + "/>\r\n", 46000);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.GetItem(0)->Text, c.text);
    }
}

TEST_F(WQDataList, ValuesReadWithEitherSeparatorAndBadNumbersReadAsDefaults)
{
    ParseText("<r N=\"dev$3\\i$1\\DI\" V=\"1.5\" E=\"x\" C=\"y\" T=\"\" S=\"20261215100000\"/>\r\n"
              "<r N=\"dev$3\\i$1\\DI\" V=\"-2,25\" E=\"3,5\" S=\"20261215100001\"/>\r\n"
              "<r N=\"dev$3\\i$1\\DI\" C=\"4\" TXT=\"без значения\" S=\"20261215100002\"/>\r\n",
              46000);
    // The third record has no V and is dropped although it has a text. Bad numbers in the other
    // fields do not cost the record: E becomes NaN, C and T become 0.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(0)->Value, 1.5);
    EXPECT_TRUE(std::isnan(list.GetItem(0)->Value2));
    EXPECT_EQ(list.GetItem(0)->Code, 0);
    EXPECT_EQ(list.GetItem(0)->Status, 0);
    // A comma is read as a decimal separator just like the point, in V as well as in E.
    EXPECT_EQ(list.GetItem(1)->Value, -2.25);
    EXPECT_EQ(list.GetItem(1)->Value2, 3.5);
}

} // namespace
