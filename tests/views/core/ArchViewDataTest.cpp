/*
 * Tests the data behind the archive view without any widget: which days are loaded, how values
 * merge into rows and time columns, the events, and the exported text. The fixture serves archive
 * files from a fake controller, fixes the clock at noon on 16.12.2026 and answers the retry
 * question from a list. A typical test stores archives, sets a period, which loads its days, and
 * then adds signals whose values build the columns. Cells are addressed by column first and row
 * second, with index 0 taken by the headings.
 */
#include "DataConfigFixture.h"

#include "ArchViewData.h"
#include "Cp1251.h"
#include "DateUtils.h"
#include "V730Archives.h"
#include "V730Exception.h"

#include <QFile>

namespace {

TDateTime At(int year, int month, int day, int hour = 0, int minute = 0)
{
    // A date and a time of day are both stored as a number of days, so adding their values gives
    // the moment.
    return TDateTime(TDateTime::FromDate(year, month, day)->Value() + TDateTime::FromTime(hour, minute, 0)->Value());
}

qint64 Micro(int year, int month, int day, int hour = 0, int minute = 0)
{
    // Column stamps are Unix times in microseconds, so expected values are converted to the same
    // unit.
    return DateTimeToUnixMicro(At(year, month, day, hour, minute));
}

TWQTagInfo Measure(qint32 id, const QString& description)
{
    TWQTagInfo record;
    record.TagID = id;
    // The id becomes part of the tag name, so only ids 1 and 3 produce names that occur in the
    // fixture's measurements.
    record.FullName = QStringLiteral("dev$3\\m$%1\\AI").arg(id);
    record.TypeIndex = kTagTypeAI;
    record.SetNameParts({.DeviceCaption = QStringLiteral("Счетчик 1"), .UnitText = QStringLiteral("Вт")});
    record.UserDescription = description;
    // Power 3 turns the unit Вт into кВт in the row names, as the copy test shows.
    record.Power = 3;
    return record;
}

std::vector<qint64> ColumnStamps(const TArchViewData& view)
{
    std::vector<qint64> stamps;
    for (const TTimeColumn& column : view.Columns())
        stamps.push_back(column.Stamp);
    return stamps;
}

} // namespace

class ArchViewData : public DataConfigTest
{
protected:
    ArchViewData()
    {
        PutController("/usr/moravel/cfg/tags.ini", "[/Tags]\r\n1=dev$3\\m$1\\AI\r\n2=dev$3\\i$1\\DI\r\n"
                                                   "3=dev$3\\m$3\\AI\r\n\r\n[/TagsOff]\r\n");
        view.SetRetryQuestion([this](const std::exception&, const QString& context) {
            // Each question is recorded, and the answers are used up from the front. An empty list
            // answers No, so a failure that repeats cannot ask forever.
            questions << context;
            return answers.isEmpty() ? false : answers.takeFirst();
        });
    }
    void PutArchive(const char* day, const QString& text)
    {
        PutController(QStringLiteral("/usr/moravel/store/arh_") + QLatin1String(day) + QStringLiteral(".xml"), text);
    }
    // Two measurements and an input over 14.12 and 15.12.
    void PutTwoDays()
    {
        // The first value lies exactly on midnight, the start of the period in several tests. The
        // two measurements share the time 10:00, while 12:00 belongs to the second one alone.
        PutArchive("20261214", "<r N=\"dev$3\\m$1\\AI\" V=\"1\" S=\"20261214000000\"/>\r\n"
                               "<r N=\"dev$3\\m$1\\AI\" V=\"1.5\" S=\"20261214100000\" T=\"1\"/>\r\n"
                               "<r N=\"dev$3\\m$3\\AI\" V=\"1000000\" S=\"20261214100000\"/>\r\n"
                               "<r N=\"dev$3\\i$1\\DI\" V=\"1\" S=\"20261214120000\"/>\r\n"
                               "<r N=\"dev$3\\m$3\\AI\" V=\"8\" S=\"20261214120000\" T=\"2\"/>\r\n");
        // The last two records lie on 16.12, at midnight and one second after it, to test the end
        // of the period from both sides.
        PutArchive("20261215", "<r N=\"dev$3\\m$1\\AI\" V=\"2\" S=\"20261215000000\"/>\r\n"
                               "<r N=\"dev$3\\i$1\\DI\" V=\"0\" S=\"20261215080000\"/>\r\n"
                               "<r N=\"dev$3\\m$3\\AI\" V=\"9\" S=\"20261216000000\"/>\r\n"
                               "<r N=\"dev$3\\m$3\\AI\" V=\"10\" S=\"20261216000001\"/>\r\n");
    }

    TScopedNowSource now{[] { return At(2026, 12, 16, 12); }};
    TArchViewData view{config};
    QStringList questions;
    QList<bool> answers;
};

TEST_F(ArchViewData, RowsShareTheUnionOfStampsInsideThePeriodAndRemoveOnlyTheirOwn)
{
    PutTwoDays();
    // The end is passed first and the start second.
    view.SetPeriod(At(2026, 12, 16), At(2026, 12, 14));
    // There is no file for 16.12, yet the day counts as loaded.
    EXPECT_EQ(view.LoadedDays(), QStringList({"261214", "261215", "261216"}));
    view.AddSignal(Measure(1, "Мощность"));
    // The value at the start is out, the one at the end in.
    EXPECT_EQ(ColumnStamps(view), std::vector<qint64>({Micro(2026, 12, 14, 10), Micro(2026, 12, 15)}));
    view.AddSignal(Measure(3, "Ток"));
    // Adding the same tag again makes no second row: two signals and the heading row give 3.
    view.AddSignal(Measure(3, "Ток"));
    EXPECT_EQ(view.RowCount(), 3);
    // The columns are the union of both signals' times. The value at midnight of 16.12 is
    // included, and the one a second later is not.
    EXPECT_EQ(ColumnStamps(view), std::vector<qint64>({Micro(2026, 12, 14, 10), Micro(2026, 12, 14, 12),
                                                       Micro(2026, 12, 15), Micro(2026, 12, 16)}));
    QString text;
    int status = -1;
    EXPECT_TRUE(view.GetCellValue(1, 1, text, status));
    EXPECT_EQ(text, "1,5");
    EXPECT_EQ(status, 1);
    // The first signal has no value at 12:00, so the call returns false and clears the text left
    // from the call before.
    EXPECT_FALSE(view.GetCellValue(2, 1, text, status));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(view.GetCellStatus(2, 2, status));
    EXPECT_EQ(status, 2);

    // Only 15.12 00:00 disappears, because no other row uses it. The column for 10:00 stays, as
    // the second signal has a value there.
    view.RemoveSignal(Measure(1, "Мощность"));
    EXPECT_EQ(ColumnStamps(view), std::vector<qint64>({Micro(2026, 12, 14, 10), Micro(2026, 12, 14, 12),
                                                       Micro(2026, 12, 16)}));
    // One removal is enough although the signal was added twice.
    view.RemoveSignal(Measure(3, "Ток"));
    EXPECT_TRUE(view.Columns().empty());
    EXPECT_FALSE(view.GridVisible());
}

TEST_F(ArchViewData, BulkChangesLayOutOnceAndEventsComeInTimeOrderWithTheirTexts)
{
    PutTwoDays();
    int layouts = 0;
    view.SetLayoutChanged([&layouts] { ++layouts; });
    view.SetPeriod(At(2026, 12, 16), At(2026, 12, 14));
    // The counter is cleared because setting the period may already have caused a layout.
    layouts = 0;
    TWQTagInfoList tags;
    tags.LoadFromConfig(config, false);
    // The event texts are built from the tag's configuration, so the input comes from the loaded
    // list and not from Measure.
    TWQTagInfo* input = tags.FindByID(2);
    ASSERT_NE(input, nullptr);
    view.BeginUpdate();
    view.AddSignal(*input);
    view.AddSignal(Measure(1, "Мощность"));
    EXPECT_EQ(layouts, 0);
    view.EndUpdate();
    EXPECT_EQ(layouts, 1);
    EXPECT_TRUE(view.EventsVisible());

    ASSERT_EQ(view.Events().size(), 2u);
    const QString description = TagInfoDescription(*input);
    EXPECT_EQ(view.Events()[0].Stamp, "14.12.2026 12:00:00");
    EXPECT_EQ(view.Events()[0].Device, input->DeviceCaption());
    // Only the start and the closing quote are checked, which leaves the name of the state open.
    EXPECT_TRUE(view.Events()[0].Text.startsWith(description + ": Установлено \""));
    EXPECT_TRUE(view.Events()[0].Text.endsWith(u'"'));
    EXPECT_EQ(view.Events()[1].Stamp, "15.12.2026 08:00:00");
    view.RemoveSignal(*input);
    EXPECT_TRUE(view.Events().empty());
    EXPECT_FALSE(view.EventsVisible());
}

TEST_F(ArchViewData, APeriodEndingTomorrowLoadsUpToTodayAndAnyOtherEndItsOwnDay)
{
    // The clock stands at 16.12, so a period ending at midnight of 17.12 has no archive of its own
    // last day, and loading stops at the 16th.
    view.SetPeriod(At(2026, 12, 17), At(2026, 12, 15));
    EXPECT_EQ(view.LoadedDays(), QStringList({"261215", "261216"}));
    view.SetPeriod(At(2026, 12, 13, 6), At(2026, 12, 12));
    // The 13th is included because the period ends at six o'clock on that day. Days from the
    // earlier period stay loaded, and the 14th, which neither period covers, is not fetched.
    EXPECT_EQ(view.LoadedDays(), QStringList({"261212", "261213", "261215", "261216"}));
}

TEST_F(ArchViewData, ARefreshWithNoNewDayReadsEveryDayAgain)
{
    PutTwoDays();
    view.SetPeriod(At(2026, 12, 16), At(2026, 12, 14));
    view.AddSignal(Measure(1, "Мощность"));
    PutArchive("20261215", "<r N=\"dev$3\\m$1\\AI\" V=\"5\" S=\"20261215000000\"/>\r\n");
    // The archives already held by the configuration are dropped, so the reload has to fetch the
    // changed file from the controller.
    config.GetArchives().Clear();
    EXPECT_TRUE(view.Reload(true, false));
    QString text;
    int status = 0;
    // The heading column and two times, 14.12 10:00 and 15.12 00:00. The value in the last one
    // changes from 2 to 5.
    ASSERT_EQ(view.ColumnCount(), 3);
    EXPECT_TRUE(view.GetCellValue(2, 1, text, status));
    EXPECT_EQ(text, "5");
}

TEST_F(ArchViewData, AFailedDayAsksOncePerTryAndNoStopsKeepingWhatWasLoaded)
{
    PutTwoDays();
    // The descriptor and the folder listing are read before any archive.
    config.GetArchives().GetRemoteListing();
    // Three failures in a row meet the answers yes, yes, no, which makes three attempts and three
    // questions, all about the first day.
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("Нет ответа от контроллера"), 3);
    answers = {true, true, false};
    view.SetPeriod(At(2026, 12, 16), At(2026, 12, 14));
    EXPECT_EQ(questions, QStringList(3, "Не удалось загрузить архив за 14.12.2026. Повторить попытку?"));
    // No ends the whole load: the later days are not tried, and nothing had been loaded before the
    // failure.
    EXPECT_TRUE(view.LoadedDays().isEmpty());

    questions.clear();
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("Нет ответа от контроллера"), 1);
    // The answers are used up, so the question is answered No and the reload reports failure.
    EXPECT_FALSE(view.Reload(false, false));
    EXPECT_EQ(questions.size(), 1);

    questions.clear();
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("Нет ответа от контроллера"), 1);
    answers = {true};
    // The single failure is followed by a yes. The second attempt succeeds, and the remaining days
    // load without another question.
    EXPECT_TRUE(view.Reload(false, false));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(view.LoadedDays(), QStringList({"261214", "261215", "261216"}));
}

TEST_F(ArchViewData, CopyAndTextFileOfTwoRows)
{
    PutTwoDays();
    // The start at 09:00 cuts off the midnight value of 14.12, and the end lets in the one at
    // midnight of 15.12.
    view.SetPeriod(At(2026, 12, 15), At(2026, 12, 14, 9));
    view.AddSignal(Measure(1, "P"));
    view.AddSignal(Measure(3, "Ток фазы"));
    ASSERT_EQ(view.ColumnCount(), 4);
    // Three heading lines come first: the date, the time, and a third that is empty because no
    // stamp has a fraction of a second.
    EXPECT_EQ(view.CopyText(view.AllValueCells(), true),
              "\t14.12.26\t14.12.26\t15.12.26\n"
              "\t10:00:00\t12:00:00\t00:00:00\n"
              "\t\t\t\n"
              "Счетчик 1.P.кВт\t1,5\t\t2\n"
              "Счетчик 1.Ток фазы.кВт\t1000000\t8\t\n");
    // The range reads left, top, right, bottom: columns 2 to 3 of row 2, a value of 8 and an empty
    // cell.
    EXPECT_EQ(view.CopyText({2, 2, 3, 2}, false), "8\t\n");

    const QString path = home.Path() + "table.txt";
    view.SaveAsText(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each column is padded to its widest text: the names take 22 characters and the values 10.
    // Lines end with CRLF and the file is encoded in Windows-1251.
    EXPECT_EQ(Decode1251(file.readAll()),
              "                      |14.12.26  |14.12.26  |15.12.26  |\r\n"
              "                      |10:00:00  |12:00:00  |00:00:00  |\r\n"
              "                      |          |          |          |\r\n"
              "Счетчик 1.P.кВт       |1,5       |          |2         |\r\n"
              "Счетчик 1.Ток фазы.кВт|1000000   |8         |          |\r\n");
    EXPECT_THROW(view.SaveAsText(home.Path() + "missing/dir/table.txt"), EVX730Excetion);
}

TEST_F(ArchViewData, HintsShowTheArchiveDayInTheExtendedModeAndTheStatus)
{
    PutTwoDays();
    view.SetPeriod(At(2026, 12, 16), At(2026, 12, 14));
    view.AddSignal(Measure(1, "P"));
    EXPECT_EQ(view.CellHint(1, 1), "Статус: 0x1");
    EXPECT_EQ(view.CellHint(2, 1), "");
    ExclusiveMode = true;
    // The extended mode adds the archive day and the record's place in that day's file: 1.5 is the
    // second record of 14.12, and the value 2 is the first of 15.12.
    EXPECT_EQ(view.CellHint(1, 1), "Архив 14.12.2026; зап №2\n\nСтатус: 0x1");
    EXPECT_EQ(view.CellHint(2, 1), "Архив 15.12.2026; зап №1");
    // Column 5 lies outside the table and gives an empty hint instead of an error.
    EXPECT_EQ(view.CellHint(5, 1), "");
    view.SetCompletenessMode(true);
    // In the completeness mode the same cell has no hint, even with the extended mode on.
    EXPECT_EQ(view.CellHint(1, 1), "");
}

TEST_F(ArchViewData, SearchNamesAndStampHeaders)
{
    view.AddRow({4, -1, "Счетчик А", 0, "Счетчик А"});
    view.AddRow({2, -1, "Счетчик Б", 0, "Счетчик Б"});
    EXPECT_EQ(view.FindDeviceRow("Б"), 1);
    // The search is case-sensitive: the lower-case word finds nothing, while the capitalised one
    // does.
    EXPECT_EQ(view.FindDeviceRow("счетчик"), -1);
    // Both names contain the word, yet the answer is the row of "Счетчик Б", although that row was
    // added second.
    EXPECT_EQ(view.FindDeviceRow("Счетчик"), 1);
    // Leftover microseconds add a third line of six digits, so 250 is written as 000250. A stamp
    // on a whole second has two lines.
    EXPECT_EQ(TArchViewData::FormatStampHeader(Micro(2026, 12, 14, 10) + 250),
              "14.12.26\n10:00:00\n000250");
    EXPECT_EQ(TArchViewData::FormatStampHeader(Micro(2026, 1, 2)), "02.01.26\n00:00:00");

    // Each character that is not allowed in a file name, and the tab, is replaced by one
    // underscore.
    EXPECT_EQ(SafeFileNamePart(QString("a/b\\c:d*e?f\"g<h>i|j") + QChar(9) + "k"), "a_b_c_d_e_f_g_h_i_j_k");
    view.SetFileWord("Просмотр-данных");
    // The name begins with the date of the fixed clock and ends with the file word and the
    // extension.
    EXPECT_TRUE(view.SuggestedFileName(".txt").startsWith("2026-12-16--"));
    EXPECT_TRUE(view.SuggestedFileName(".txt").endsWith("-Просмотр-данных.txt"));
    QStringList texts;
    MVKStatusToStringList(12, texts, 0, 0, 0xAB, 0);
    // Of the four status values passed, only the nonzero one leaves a line in the list.
    EXPECT_EQ(texts, QStringList("Статус: 0xAB"));
}
