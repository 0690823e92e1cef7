/*
 * Checks the window that shows in percent how much of the expected half-hour data the controller's
 * archive holds. The fixture fixes the clock at noon on 16 December 2026 and gives a fake
 * controller two meters, their tags and two day files; the periods follow from that clock and the
 * percentages from those files. A refresh only starts the load, which completes later from the
 * event loop, so the test waits before it reads the grid. The map dialog is built from the filled
 * grid and hands the chosen cell back to it.
 */
#include "ControllerViewsEnvironment.h"

#include "ArchViewData.h"
#include "Cp1251.h"
#include "DateUtils.h"
#include "DialogService.h"
#include "FileUtils.h"
#include "FormDataCompleteness.h"
#include "FrameArchView.h"
#include "TestFiles.h"
#include "WQTagInfoList.h"

#include <QAbstractItemModelTester>
#include <QCalendarWidget>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// TDateTime counts in days, so the hour is added as a fraction: hour 12 adds 0.5.
TDateTime At(int year, int month, int day, int hour = 0)
{
    return TDateTime(TDateTime::FromDate(year, month, day)->Value() + hour / 24.0);
}

// Builds one archive record for a half-hour of a day in December 2026. Hours are half / 2, and the
// remainder gives 0000 or 3000 as minutes and seconds: half 1 becomes 003000, half 20 becomes
// 100000.
QString Half(const QString& name, int day, int half)
{
    return QStringLiteral("<r N=\"%1\" V=\"1\" S=\"202612%2%3%4\"/>\r\n")
        .arg(name)
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(half / 2, 2, 10, QLatin1Char('0'))
        .arg(half % 2 * 3000, 4, 10, QLatin1Char('0'));
}

class FormDataCompletenessTest : public ::testing::Test
{
protected:
    FormDataCompletenessTest()
    {
        UseShippedTypes("sub");
        EXPECT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/devices/types.ini",
                                   "[devices/types/1]\r\ntype=0\r\ndescription=Счётчик\r\n", false, false));
        // The folders named here are those under which the device list, the tags and the day files
        // are put below, so they have to change together.
        Put("/usr/moravel/primary.ini", "[Main]\r\nSoftwareType=VX730\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\n"
                                        "Storage=/usr/moravel/store/\r\n[Version]\r\nVersion=2.0.2.4\r\n");
        Put("/usr/moravel/cfg/devices/list.ini", "[devices/list]\r\nnextid=11\r\n"
                                                 "[devices/list/self]\r\ntype=1\r\ndescription=Контроллер\r\n"
                                                 "[devices/list/3]\r\ntype=1\r\ndescription=Счетчик 1\r\n"
                                                 "[devices/list/4]\r\ntype=1\r\ndescription=Счетчик 2\r\n");
        Put("/usr/moravel/cfg/tags.ini", "[/Tags]\r\n1=dev$3\\dt$30\\import\\a\\p\\AI\r\n"
                                         "2=dev$4\\dt$30\\import\\a\\p\\AI\r\n\r\n[/TagsOff]\r\n");
        QString day15;
        // The first meter gets halves 1 to 47 here, and its 48th value is 00:00 of the 16th in the
        // next day's file. A value thus counts for the half-hour that ends at its stamp, and a
        // full day needs both files.
        for (int half = 1; half < 48; ++half)
            day15 += Half("dev$3\\dt$30\\import\\a\\p\\AI", 15, half);
        // The second meter has a single value, at 10:00, so it reaches 1 of 48.
        day15 += Half("dev$4\\dt$30\\import\\a\\p\\AI", 15, 20);
        Put("/usr/moravel/store/arh_20261215.xml", day15);
        Put("/usr/moravel/store/arh_20261216.xml", Half("dev$3\\dt$30\\import\\a\\p\\AI", 16, 0));
        // Ticks every template tag, so the result does not depend on which of them were ticked
        // before.
        for (int i = 0; i < CompletenessTemplateTags().Count(); ++i)
            CompletenessTemplateTags().GetItem(i)->CheckState = kTagChecked;
    }
    // The texts hold Cyrillic descriptions, which the controller's files keep in code page 1251.
    void Put(const QString& path, const QString& text) { env.Controller.PutFile(path, Encode1251(text)); }

    // Declared before env, so the clock is fixed before the environment is built and until after
    // it is destroyed.
    TScopedNowSource now{[] { return At(2026, 12, 16, 12); }};
    TControllerViewsEnvironment env;
};

} // namespace

TEST_F(FormDataCompletenessTest, RefreshShowsTheLoadingTextThenFillsTheGridAndTheMapSelectsACell)
{
    TFrmDataCompleteness window(env.Root);
    // Preset 2 is set in the logic and in the combo box alike; with the clock on the 16th it means
    // the whole of the 15th.
    window.Logic().ChoosePreset(2);
    window.TimeFramePresets->setCurrentIndex(2);
    window.resize(900, 500);
    window.show();
    TframeArchView* frame = window.Frame();
    // The testers are attached before the refresh, so they also check the signals the models send
    // while the grid is being filled.
    QAbstractItemModelTester gridTester(frame->GridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester eventsTester(frame->EventsModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(window.TimeFrameEdit->text(), "15.12.2026 00:00:00 - 16.12.2026 00:00:00");
    EXPECT_TRUE(frame->pnlArchView->isVisible());
    EXPECT_EQ(frame->pnlArchView->text(), "Нет загруженных данных.");

    window.Refresh();
    // The load is still pending here, which is what lets the loading text be seen. Only the event
    // loop run by the wait below brings the data in.
    EXPECT_TRUE(window.Timer->isActive());
    EXPECT_EQ(frame->pnlArchView->text(), "Загрузка данных, подождите.");
    EXPECT_FALSE(frame->grdMeasurements->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Timer->isActive() && frame->grdMeasurements->isVisible(); }));
    ASSERT_EQ(frame->GridModel()->rowCount(), 4);
    ASSERT_EQ(frame->GridModel()->columnCount(), 2);
    const auto cell = [&](int row, int column) { return frame->GridModel()->index(row, column).data().toString(); };
    EXPECT_EQ(cell(1, 0), "Итого");
    // The total counts values and not meters: (48 + 1) of 96 is 51%. The rows below it are 48 of
    // 48, and 1 of 48, which rounds to 2%.
    EXPECT_EQ(cell(1, 1), "51%");
    EXPECT_EQ(cell(2, 1), "100%");
    EXPECT_EQ(cell(3, 1), "2%");
    EXPECT_EQ(frame->GridModel()->index(2, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(120, 255, 120));
    EXPECT_EQ(frame->GridModel()->index(3, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 64));
    EXPECT_EQ(frame->GridModel()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(173, 216, 230));

    env.Boxes.AnswerNextDialog([&](QDialog& dialog) {
        auto* map = dynamic_cast<TFrmCompnessBitmap*>(&dialog);
        EXPECT_NE(map, nullptr);
        // EXPECT_NE does not leave the lambda, so the null case has to return before the pointer
        // is used.
        if (!map)
            return int(QDialog::Rejected);
        map->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(map));
        EXPECT_FALSE(map->Image().isNull());
        const QString bitmap = env.Home.Path() + "map.bmp";
        map->SaveImage(bitmap);
        QFile saved(bitmap);
        EXPECT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.read(2), QByteArray("BM"));
        // The cell of row 2, column 1 lies at (1.5, 2.5) cells.
        const QSize image = map->Image().size();
        // The map has the grid's 2 columns and 4 rows, so 1.5 / 2 is 3/4 of the width and 2.5 / 4
        // is 5/8 of the height.
        QTest::mouseDClick(map->Image1, Qt::LeftButton, {}, QPoint(image.width() * 3 / 4, image.height() * 5 / 8));
        // The double click itself sets the dialog's result; passing it on lets the window go on to
        // select the cell.
        return map->result();
    });
    window.BitmapShowBtnClick();
    EXPECT_EQ(frame->grdMeasurements->currentIndex(), frame->GridModel()->index(2, 1));

    const QString workbook = env.Home.Path() + "grid.xls";
    frame->SaveToFile(workbook);
    QFile file(workbook);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The length is given because the bytes are not text. They tell a binary workbook from a text
    // table saved under the .xls name.
    EXPECT_TRUE(file.read(4) == QByteArray("\xD0\xCF\x11\xE0", 4));
}

TEST_F(FormDataCompletenessTest, AnEmptyGridHasNoMapAndAReversedPeriodIsRefused)
{
    TFrmDataCompleteness window(env.Root);
    window.BitmapShowBtnClick();
    ASSERT_EQ(env.Boxes.Boxes().size(), 1);
    EXPECT_EQ(env.Boxes.Boxes()[0].Text, "Нет данных для построения карты.");
    window.CalFrom->setSelectedDate(QDate(2026, 12, 10));
    window.CalTo->setSelectedDate(QDate(2026, 12, 9));
    window.btnPeriodApplyClick();
    // The list of boxes grows over the whole test, so the second message is at index 1.
    ASSERT_EQ(env.Boxes.Boxes().size(), 2);
    EXPECT_EQ(env.Boxes.Boxes()[1].Text, "Начало периода должно быть меньше конца.");
    // Only the end is moved; the start is still the 10th from the refused attempt.
    window.CalTo->setSelectedDate(QDate(2026, 12, 12));
    window.btnPeriodApplyClick();
    // Applying dates from the calendars switches the combo box to entry 8, and choosing a preset
    // afterwards replaces those dates: entry 5 is the current day.
    EXPECT_EQ(window.TimeFramePresets->currentIndex(), 8);
    EXPECT_EQ(window.TimeFrameEdit->text(), "10.12.2026 00:00:00 - 12.12.2026 00:00:00");
    window.TimeFramePresets->setCurrentIndex(5);
    EXPECT_EQ(window.TimeFrameEdit->text(), "16.12.2026 00:00:00 - 17.12.2026 00:00:00");
}
