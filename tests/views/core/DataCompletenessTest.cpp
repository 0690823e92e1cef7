/*
 * Checks how archived meter records become daily completeness percentages. The fixture puts
 * devices, tags and day archives on the fake controller; TDataCompleteness then takes a period,
 * Compute reads the archives and fills the grid in view, and Column reads a grid column back as
 * text. A day runs up to and including its closing midnight, so its last record lies in the next
 * day's archive and its column carries the next date. The template tag list and the chosen period
 * outlive a single window, so tests have to set them rather than rely on defaults.
 */
#include "DataConfigFixture.h"

#include "ArchViewData.h"
#include "DataCompleteness.h"
#include "DateUtils.h"
#include "V730Archives.h"
#include "V730Exception.h"
#include "WQTagInfoList.h"

namespace {

// Adds the time of day to the date value. Both results are dereferenced unchecked, so the
// arguments must form a real date and time.
TDateTime At(int year, int month, int day, int hour = 0, int minute = 0)
{
    return TDateTime(TDateTime::FromDate(year, month, day)->Value() + TDateTime::FromTime(hour, minute, 0)->Value());
}

// Builds one archive line stamped in December 2026. Minutes and seconds come from one four-digit
// field: minute 30 gives 3000, so day 15 at 12:30 becomes 20261215123000.
QString Record(const char* name, int day, int hour, int minute)
{
    return QStringLiteral("<r N=\"%1\" V=\"1\" S=\"202612%2%3%4\"/>\r\n")
        .arg(QLatin1String(name))
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute * 100, 4, 10, QLatin1Char('0'));
}

// The half hours of a day from 00:30 to 23:30, the first `skip` left out.
QString Profile(const char* name, int day, int skip = 0)
{
    // half / 2 is the hour and half % 2 * 30 the minute: 1 gives 00:30 and 47 gives 23:30. That
    // makes 47 records, so a full day of 48 still needs the 00:00 record of the following day.
    QString text;
    for (int half = 1 + skip; half < 48; ++half)
        text += Record(name, day, half / 2, half % 2 * 30);
    return text;
}

} // namespace

class DataCompleteness : public DataConfigTest
{
protected:
    // The base constructor has already stored both of these paths with a single meter, and this
    // body runs after it, so the lists below take their place.
    DataCompleteness()
    {
        PutController("/usr/moravel/cfg/devices/list.ini",
                      "[devices/list]\r\nnextid=11\r\n"
                      "[devices/list/self]\r\ntype=1\r\ndescription=Контроллер\r\n"
                      "[devices/list/3]\r\ntype=1\r\ndescription=Счетчик 1\r\n"
                      "[devices/list/4]\r\ntype=1\r\ndescription=Счетчик 2\r\n"
                      "[devices/list/5]\r\ntype=1\r\ndescription=Счетчик 3\r\n"
                      "[devices/list/6]\r\ntype=1\r\ndescription=Счетчик 4\r\n"
                      "[devices/list/7]\r\ntype=1\r\ndescription=Без сбора\r\n");
        // Device 6 is the only one with two countable names, a profile and a fixed reading, so
        // each weighs half of its percentage. Device 7 has only a discrete input and nothing to
        // count.
        PutController("/usr/moravel/cfg/tags.ini",
                      "[/Tags]\r\n1=dev$3\\dt$30\\import\\a\\p\\AI\r\n2=dev$4\\dt$30\\import\\a\\p\\AI\r\n"
                      "3=dev$5\\dt$30\\import\\a\\p\\AI\r\n4=dev$6\\dt$30\\export\\r\\p\\AI\r\n"
                      "5=dev$6\\r$1\\fix\\import\\a\\e\\AI\r\n6=self\\dt$30\\import\\a\\p\\AI\r\n"
                      "7=dev$7\\i$1\\DI\r\n\r\n[/TagsOff]\r\n");
        // The template list is one object shared by the whole run, and a test below unticks some
        // of its names. Ticking them all here keeps the tests independent of their order.
        for (int i = 0; i < CompletenessTemplateTags().Count(); ++i)
            CompletenessTemplateTags().GetItem(i)->CheckState = kTagChecked;
    }
    void PutArchive(const char* day, const QString& text)
    {
        PutController(QStringLiteral("/usr/moravel/store/arh_") + QLatin1String(day) + QStringLiteral(".xml"), text);
    }
    // 15.12: device 3 complete, 4 one half hour short, 5 one value, 6 a
    // complete profile and no fixed reading.
    void PutDays()
    {
        // The 00:00 record of the 15th closes the 14th, so it must not add to device 3's day.
        // Device 5 has 1 of 48 values, which is 2 %.
        PutArchive("20261215", Record("dev$3\\dt$30\\import\\a\\p\\AI", 15, 0, 0)
                                   + Profile("dev$3\\dt$30\\import\\a\\p\\AI", 15)
                                   + Profile("dev$4\\dt$30\\import\\a\\p\\AI", 15, 1)
                                   + Record("dev$5\\dt$30\\import\\a\\p\\AI", 15, 12, 0)
                                   + Profile("dev$6\\dt$30\\export\\r\\p\\AI", 15)
                                   + Profile("self\\dt$30\\import\\a\\p\\AI", 15));
        // The midnight records complete the 15th: device 3 reaches 48 of 48, device 4 has 47 of
        // 48. Device 5's record at 00:30 already belongs to the 16th and must not raise its 2 %.
        PutArchive("20261216", Record("dev$3\\dt$30\\import\\a\\p\\AI", 16, 0, 0)
                                   + Record("dev$4\\dt$30\\import\\a\\p\\AI", 16, 0, 0)
                                   + Record("dev$6\\dt$30\\export\\r\\p\\AI", 16, 0, 0)
                                   + Record("dev$5\\dt$30\\import\\a\\p\\AI", 16, 0, 30));
    }
    // Joins the row name from column 0 with the cell of the given column, so one comparison checks
    // which rows exist, their order and their values. Row 0 is the heading and row 1 the total.
    QStringList Column(int column)
    {
        QStringList texts;
        for (int row = 0; row < view.RowCount(); ++row)
            texts << view.CellText(0, row) + u'=' + view.CellText(column, row);
        return texts;
    }

    // Pins the clock to noon on 16.12.2026, which makes preset 2, yesterday, run from the 15th to
    // the 16th, the day PutDays fills.
    TScopedNowSource now{[] { return At(2026, 12, 16, 12); }};
    TArchViewData view{config};
};

TEST_F(DataCompleteness, TemplateHoldsTheProfilesAndTheFixedReadingsOfNineTariffsOncePerRun)
{
    TWQTagInfoList& list = CompletenessTemplateTags();
    EXPECT_EQ(&list, &CompletenessTemplateTags());
    ASSERT_EQ(list.Count(), 58);
    EXPECT_NE(list.FindByName("dev$1\\dt$30\\export\\r\\p\\AI"), nullptr);
    // Tariff numbers start at 0, so the ninth is r$8 and r$9 must be missing.
    EXPECT_NE(list.FindByName("dev$1\\r$8\\fix\\abs\\r\\e\\AI"), nullptr);
    EXPECT_EQ(list.FindByName("dev$1\\r$9\\fix\\abs\\r\\e\\AI"), nullptr);
    // One device node stands for every device, and says so.
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.GetItem(i)->DeviceCaption(), "Все устройства") << i;
}

TEST_F(DataCompleteness, PresetsFollowTheCalendarWithWeeksFromMonday)
{
    struct TCase
    {
        int Preset;
        TDateTime From, To;
    };
    // 20.12.2026 is a Sunday.
    const TDateTime sunday = At(2026, 12, 20, 15, 30);
    // To is the midnight that ends the last day, so periods reaching today end on the 21st.
    // Presets 3 and 6 coincide only because a Sunday closes a week that starts on Monday; with
    // weeks from Sunday, preset 3 would begin on the 20th. Preset 7 spans 45 days.
    const TCase cases[] = {
        {0, At(2026, 12, 7), At(2026, 12, 14)},  {1, At(2026, 11, 1), At(2026, 12, 1)},
        {2, At(2026, 12, 19), At(2026, 12, 20)}, {3, At(2026, 12, 14), At(2026, 12, 21)},
        {4, At(2026, 12, 1), At(2026, 12, 21)},  {5, At(2026, 12, 20), At(2026, 12, 21)},
        {6, At(2026, 12, 14), At(2026, 12, 21)}, {7, At(2026, 11, 6), At(2026, 12, 21)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Preset);
        const auto period = CompletenessPresetPeriod(c.Preset, sunday);
        ASSERT_TRUE(period);
        EXPECT_EQ(period->From, c.From);
        EXPECT_EQ(period->To, c.To);
    }
    // Preset 8 is the hand-entered period, so no dates can be computed for it, yet it has a text:
    // nine texts for presets 0 to 8.
    EXPECT_FALSE(CompletenessPresetPeriod(8, sunday));
    // The month before January lies in the previous year.
    EXPECT_EQ(CompletenessPresetPeriod(1, At(2026, 1, 10))->From, At(2025, 12, 1));
    EXPECT_EQ(CompletenessPresetTexts().size(), 9);
    EXPECT_EQ(CompletenessPeriodText({At(2026, 12, 14), At(2026, 12, 21)}), "14.12.2026 00:00:00 - 21.12.2026 00:00:00");
}

TEST_F(DataCompleteness, AppliedPeriodsAreCheckedAndKeptForTheRun)
{
    {
        TDataCompleteness window(config, view);
        window.ChoosePreset(2);
        // Equal dates make an empty period and are refused like reversed ones. A refusal leaves
        // the chosen preset as it was.
        EXPECT_EQ(window.ApplyPeriod(QDate(2026, 12, 10), QDate(2026, 12, 10)), TDataCompleteness::TApply::Refused);
        EXPECT_EQ(window.ApplyPeriod(QDate(2026, 12, 11), QDate(2026, 12, 10)), TDataCompleteness::TApply::Refused);
        EXPECT_EQ(window.Preset(), 2);
        // These dates are what preset 2 already gives under the pinned clock, so there is nothing
        // to apply.
        EXPECT_EQ(window.ApplyPeriod(QDate(2026, 12, 15), QDate(2026, 12, 16)), TDataCompleteness::TApply::Unchanged);
        EXPECT_EQ(window.ApplyPeriod(QDate(2026, 12, 1), QDate(2026, 12, 10)), TDataCompleteness::TApply::Applied);
        window.ChoosePreset(8);
    }
    // The first window is gone by now, so the preset and the dates can only come from state kept
    // outside it.
    TDataCompleteness again(config, view);
    EXPECT_EQ(again.Preset(), 8);
    EXPECT_EQ(again.Period().From, At(2026, 12, 1));
    EXPECT_EQ(again.Period().To, At(2026, 12, 10));
    // Puts the kept choice back to preset 2, since it would otherwise last into later tests.
    again.ChoosePreset(2);
}

TEST_F(DataCompleteness, PercentagesPerDeviceAndDayWithTheTotalRow)
{
    PutDays();
    TDataCompleteness window(config, view);
    window.ChoosePreset(2);
    window.Compute();
    ASSERT_EQ(view.ColumnCount(), 2);
    // The column is stamped with the midnight that closes the day, so the data of the 15th stands
    // under the 16th.
    EXPECT_EQ(view.Columns()[0].Stamp, DateTimeToUnixMicro(At(2026, 12, 16)));
    // Fractions are cut: 47 / 48 is 97.9 % and shows as 97. The total is the mean over devices,
    // 249 / 4 = 62.25, shown as 62.
    EXPECT_EQ(Column(1), QStringList({"Устройства=16.12.26\n00:00:00", "Итого=62%", "Счетчик 1=100%",
                                      "Счетчик 2=97%", "Счетчик 3=2%", "Счетчик 4=50%"})) << Column(1).join(u'|').toStdString();
    int status = -1;
    // Arguments are column, then row. Row 2 is the complete device with status 0, row 3 the one at
    // 97 % with status 1.
    EXPECT_TRUE(view.GetCellStatus(1, 2, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(view.GetCellStatus(1, 3, status));
    EXPECT_EQ(status, 1);

    // The flag needs only FillGrid, not another Compute. Devices without countable names then
    // appear with an empty cell, not with 0 %.
    window.ShowAllDevices = true;
    window.FillGrid();
    EXPECT_EQ(Column(1), QStringList({"Устройства=16.12.26\n00:00:00", "Итого=62%", "Контроллер=", "Счетчик 1=100%",
                                      "Счетчик 2=97%", "Счетчик 3=2%", "Счетчик 4=50%", "Без сбора="})) << Column(1).join(u'|').toStdString();
}

TEST_F(DataCompleteness, UntickedNamesDoNotCountAndSmallSharesShowAsOne)
{
    PutArchive("20261215", Record("dev$6\\r$1\\fix\\import\\a\\e\\AI", 15, 10, 0)
                               + Record("dev$5\\dt$30\\import\\a\\p\\AI", 15, 12, 0));
    // Template names use dev$1 for every device. With both profile names unticked only the fixed
    // reading of device 6 counts, so the other devices drop out of the grid and the total.
    CompletenessTemplateTags().FindByName("dev$1\\dt$30\\export\\r\\p\\AI")->CheckState = kTagUnchecked;
    CompletenessTemplateTags().FindByName("dev$1\\dt$30\\import\\a\\p\\AI")->CheckState = kTagUnchecked;
    TDataCompleteness window(config, view);
    window.ChoosePreset(2);
    window.Compute();
    EXPECT_EQ(Column(1), QStringList({"Устройства=16.12.26\n00:00:00", "Итого=100%", "Счетчик 4=100%"})) << Column(1).join(u'|').toStdString();

    // 2 % and 0 % average to 1 %, shown as 1.
    CompletenessTemplateTags().FindByName("dev$1\\dt$30\\import\\a\\p\\AI")->CheckState = kTagChecked;
    // Now only the import profile counts, and device 6 has none. The mean of 0, 0 and 2 is 0.67,
    // which plain cutting would show as 0; a share above zero is raised to 1.
    CompletenessTemplateTags().FindByName("dev$1\\r$1\\fix\\import\\a\\e\\AI")->CheckState = kTagUnchecked;
    window.Compute();
    EXPECT_EQ(Column(1), QStringList({"Устройства=16.12.26\n00:00:00", "Итого=1%", "Счетчик 1=0%", "Счетчик 2=0%",
                                      "Счетчик 3=2%"})) << Column(1).join(u'|').toStdString();
}

TEST_F(DataCompleteness, DayRecordsCloseAtMidnightAndStayInsideThePeriod)
{
    TDevStatsList stats;
    stats.Build(config, CompletenessTemplateTags(), At(2026, 12, 14), At(2026, 12, 16));
    ASSERT_EQ(stats.DayCount(), 2);
    // Devices 3 to 6 are kept. The controller itself and device 7 are left out, as the lookups
    // below confirm.
    ASSERT_EQ(stats.Count(), 4);
    const int device = stats.IndexOf("6");
    ASSERT_GE(device, 0);
    EXPECT_EQ(stats.IndexOf("self"), -1);
    EXPECT_EQ(stats.IndexOf("7"), -1);
    // A record covers the time after one midnight up to and including the next. The opening
    // midnight of the period therefore has no record, 00:01 shares one with the following
    // midnight, and the closing midnight is still inside.
    EXPECT_EQ(stats.GetDayRecord(device, At(2026, 12, 14)), nullptr);
    EXPECT_EQ(stats.GetDayRecord(device, At(2026, 12, 14, 0, 1)), stats.GetDayRecord(device, At(2026, 12, 15)));
    EXPECT_NE(stats.GetDayRecord(device, At(2026, 12, 15, 0, 1)), stats.GetDayRecord(device, At(2026, 12, 15)));
    EXPECT_NE(stats.GetDayRecord(device, At(2026, 12, 16)), nullptr);
    EXPECT_EQ(stats.GetDayRecord(device, At(2026, 12, 16, 0, 1)), nullptr);

    stats.AddSample("dev$6\\r$1\\fix\\import\\a\\e\\AI", At(2026, 12, 14, 10));
    // Tariff 2 is not in device 6's tag list, so this sample must not count.
    stats.AddSample("dev$6\\r$2\\fix\\import\\a\\e\\AI", At(2026, 12, 15, 10));
    stats.AddSample("dev$6\\dt$30\\export\\r\\p\\AI", At(2026, 12, 15, 23, 30));
    // The fixed reading is there and the profile is empty: (100 + 0) / 2 = 50.
    EXPECT_EQ(stats.GetDayPercent(device, At(2026, 12, 15)), 50);
    // One half hour of 48 is 2 % and the fixed reading is missing, so the mean is 1. A day outside
    // the period gives 0 instead of failing.
    EXPECT_EQ(stats.GetDayPercent(device, At(2026, 12, 16)), 1);
    EXPECT_EQ(stats.GetDayPercent(device, At(2026, 12, 20)), 0);
    const auto* record = stats.GetDayRecord(device, At(2026, 12, 15, 12));
    // 23:30 is half hour 47 of the day, and 47 - 32 = 15 is the bit expected in this word.
    EXPECT_EQ((*record)[7], 1u << 15);
    EXPECT_EQ((*record)[9], 0u);
}

TEST_F(DataCompleteness, FailedDaysAskAndGarbledArchivesCountNothing)
{
    PutDays();
    // Replaces the archive of the 15th with broken markup. If its first line counted, device 3
    // would have 2 of 48 values, 4 %, instead of the 2 % it gets from the midnight record in the
    // next archive.
    PutArchive("20261215", "<r N=\"dev$3\\dt$30\\import\\a\\p\\AI\" S=\"20261215120000\"/>\r\n<r <r/>\r\n<x/>\r\n");
    // The configuration, the descriptor and the folder listing are read
    // before any archive.
    config.GetTagList();
    config.GetDevices();
    config.GetArchives().GetRemoteListing();
    QStringList questions;
    // The files loaded above are no longer fetched during Compute, so the injected failure hits an
    // archive download. Answering true repeats the download, and the single recorded question
    // shows that the second try succeeded.
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("Нет ответа от контроллера"), 1);
    TDataCompleteness window(config, view);
    window.SetRetryQuestion([&questions](const std::exception&, const QString& context) {
        questions << context;
        return true;
    });
    window.ChoosePreset(2);
    window.Compute();
    EXPECT_EQ(questions, QStringList("Не удалось загрузить архив за 15.12.2026. Повторить попытку?"));
    EXPECT_EQ(Column(1), QStringList({"Устройства=16.12.26\n00:00:00", "Итого=1%", "Счетчик 1=2%", "Счетчик 2=2%",
                                      "Счетчик 3=0%", "Счетчик 4=1%"})) << Column(1).join(u'|').toStdString();

    // Answering false does not raise an error. The devices stay listed at 0 %, without even the
    // midnight records that gave 2 % before.
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("Нет ответа от контроллера"), 1);
    window.SetRetryQuestion([](const std::exception&, const QString&) { return false; });
    window.Compute();
    EXPECT_EQ(Column(1), QStringList({"Устройства=16.12.26\n00:00:00", "Итого=0%", "Счетчик 1=0%", "Счетчик 2=0%",
                                      "Счетчик 3=0%", "Счетчик 4=0%"})) << Column(1).join(u'|').toStdString();
}
