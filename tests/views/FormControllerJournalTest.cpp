/*
 * Checks the journal windows for clock changes, the time correction and the GPRS state, each
 * opened by a kind number and a caption. A test first puts files or settings into the controller
 * and queues an answer for the dialog that the opening may raise, then opens the window and reads
 * its title, labels and grid. The answer has to be queued first, because the date dialog runs
 * inside the opening call. The clock is fixed as long as the fixture lives, which makes the dates
 * in titles and panels predictable.
 */
#include "FormControllerJournal.h"

#include "ControllerJournalFixture.h"
#include "FormSelectDate.h"
#include "QtTestPrinters.h"

#include <QCalendarWidget>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

#include <memory>

namespace {

class FormControllerJournalTest : public ControllerJournalFixture
{
protected:
    // Hands the window to the test, which destroys it when its pointer goes out of scope. A
    // cancelled date dialog gives null, which is passed on without being shown.
    std::unique_ptr<TForm12> open(int kind, const QString& caption)
    {
        auto* window = dynamic_cast<TForm12*>(ShowControllerJournal(kind, caption));
        if (window)
            window->show();
        return std::unique_ptr<TForm12>(window);
    }
    TScopedNowSource Now {[] { return *TDateTime::FromDateTime(QDate(2020, 9, 13), QTime(8, 0)); }};
};

} // namespace

TEST_F(FormControllerJournalTest, TheClockJournalAsksForTheDayAndNamesItInTheCaption)
{
    // The file name carries the day, so the record shows up for the 12th and not for the 13th that
    // the dialog starts with.
    Controller.PutFile("/usr/moravel/store/arh_20200912.xml",
                       "<tag N=\"self\\EVD\" S=\"20200912020903250000\" V=\"3600\" C=\"1009\"/>\r\n");
    Boxes.AnswerNextDialog([](QDialog& dialog) {
        auto& picker = dynamic_cast<TForm14&>(dialog);
        EXPECT_EQ(picker.windowTitle(), "Выбор даты");
        EXPECT_EQ(picker.Date(), QDate(2020, 9, 13)) << "today to begin with";
        picker.MonthCalendar1->setSelectedDate(QDate(2020, 9, 12));
        return int(QDialog::Accepted);
    });
    const auto window = open(11, "Изменение даты и времени");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Изменение даты и времени за 12 сентября 2020 года");
    EXPECT_EQ(window->StancName->text(), "Подстанция 5");
    EXPECT_EQ(window->Panel3->text(), "13.09.20 08:00:00");
    EXPECT_TRUE(window->isEnabled());
    const QAbstractItemModel* grid = window->dxDBGrid1->model();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->index(0, 3).data().toString(), "Установка времени (смещение 3600 c)");
    EXPECT_EQ(window->dxDBGrid1->columnWidth(0), 20);

    // The refresh keeps the day.
    window->Refresh();
    EXPECT_EQ(grid->rowCount(), 1);
    // One title in total: the opening asked for the day, the refresh did not ask again.
    EXPECT_EQ(Boxes.DialogTitles().size(), 1);

    MainForm.OperationRunning = true;
    EXPECT_FALSE(window->close());
    MainForm.OperationRunning = false;
    EXPECT_TRUE(window->close());
}

TEST_F(FormControllerJournalTest, TheCorrectionIsEditedInTheGridAndWritten)
{
    ASSERT_EQ(Controller.SetTimeCorrection(-1500000), 0);
    const auto window = open(17, "Корректировка времени");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Корректировка времени");
    QAbstractItemModel* grid = window->dxDBGrid1->model();
    EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), "Интервал на который нужно скорректировать время");
    // The correction is kept in microseconds and split over two columns: 1500000 is 1 s and 500
    // ms, with the sign in front of the seconds.
    EXPECT_EQ(grid->index(0, 1).data().toString(), "- 00:00:01");
    EXPECT_EQ(grid->index(0, 2).data().toString(), "500");
    ASSERT_TRUE(grid->setData(grid->index(0, 2), "250"));
    window->Write();
    // Editing the milliseconds leaves sign and seconds alone: -(1000000 + 250 * 1000) = -1250000.
    EXPECT_EQ(Controller.TimeCorrection(), -1250000);
    EXPECT_EQ(Boxes.Boxes().last().Text, "Дельта коррекции записана успешно!!!");
}

TEST_F(FormControllerJournalTest, GprsStateHidesItsTrafficColumnsAndACancelledDayOpensNothing)
{
    Controller.PutFile("/tmp/tags.xml", "<tag N=\"self\\GPRS\\State\\DI\" R=\"20200912010000000000\" V=\"0\"/>\r\n");
    const auto window = open(14, "Состояние GPRS-соединения");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->dxDBGrid1->isColumnHidden(4));
    EXPECT_TRUE(window->dxDBGrid1->isColumnHidden(5));
    EXPECT_FALSE(window->dxDBGrid1->isColumnHidden(3));
    EXPECT_EQ(window->dxDBGrid1->model()->index(0, 2).data().toString(), "GPRS соединение отсутствует");

    // Kind 13 asks for a day, while kind 14 above opened with no answer queued. Cancelling is
    // silent: no window and no message box.
    Boxes.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_EQ(open(13, "Журнал GPRS"), nullptr);
    EXPECT_TRUE(Boxes.Boxes().isEmpty());
}
