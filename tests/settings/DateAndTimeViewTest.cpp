/*
 * Tests the window that compares the controller's clock with the PC's and sets or gradually
 * corrects the former. Two tests call the static text and correction functions with plain values.
 * The others run a view against a fake controller and a PC clock read from Pc, which a test can
 * move. Calls, message boxes and login prompts are counted, which tells a write that was never
 * tried from one that was refused.
 */
#include "DateAndTimeView.h"

#include "DateAndTimeFixture.h"
#include "DateAndTimeRowsModel.h"
#include "DialogService.h"
#include "QtTestPrinters.h"
#include "V730Exception.h"

#include <QAbstractItemModelTester>

namespace {

using Op = FakeController::Op;

class DateAndTimeViewTest : public DateAndTimeFixture
{
protected:
    // Counts how often the view asks to be closed, which it does when it gets no time from the
    // controller.
    DateAndTimeViewTest() { View.OnClose = [this] { ++Closes; }; }

    QStringList rows() const
    {
        QStringList texts;
        for (const TDateAndTimeView::TRow& row : View.Rows())
            texts << row.Device + "|" + row.Date + "|" + row.Time;
        return texts;
    }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const TMessageBoxRequest& box : Boxes.Boxes())
            texts << box.Text;
        return texts;
    }

    TDateAndTimeView View {&Root};
    int Closes = 0;
};

} // namespace

TEST(DateAndTimeText, SpellsTheDifferenceFromTheLargestUnitOn)
{
    TV730TimeZone zone;
    struct Row
    {
        qint64 ms;
        const char* first;
        const char* tail;
    };
    // 3723045 ms is 3600000 + 120000 + 3000 + 45, thus 1 hour, 2 minutes, 3 seconds and 45 ms. The
    // text starts at the largest unit that is not zero and then leaves none out, so two days also
    // show 0 hours and 0 minutes. Seconds and milliseconds appear even for no difference, which
    // has neither a sign nor a second line.
    const Row rows[] = {
        {3723045, "  Дельта (Контроллер - ЭВМ) = + 1 час. 2 мин. 3 сек. 45 мс.", "  Контроллер идет вперед ЭВМ."},
        {0, "  Дельта (Контроллер - ЭВМ) = 0 сек. 0 мс.", nullptr},
        {2 * 86400000LL + 5, "  Дельта (Контроллер - ЭВМ) = + 2 дн. 0 час. 0 мин. 0 сек. 5 мс.",
         "  Контроллер идет вперед ЭВМ."},
        {-500, "  Дельта (Контроллер - ЭВМ) = - 0 сек. 500 мс.", "  Контроллер отстает от ЭВМ."},
        {-61000, "  Дельта (Контроллер - ЭВМ) = - 1 мин. 1 сек. 0 мс.", "  Контроллер отстает от ЭВМ."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ms);
        QString expected = QString::fromUtf8(row.first);
        if (row.tail)
            expected += "\r\n" + QString::fromUtf8(row.tail);
        // A zone that has parsed no answer yet is shown as local time that cannot be set.
        expected += "\r\r\n  Зона времени: localtime (местное время)\r\n  Настройка зоны времени не поддерживается.";
        EXPECT_EQ(TDateAndTimeView::DeltaText(row.ms, zone), expected);
    }

    // With status 0 the text ends at the zone name; status 1 marks the name as unknown and adds a
    // line.
    zone.ParseResponse("[/tz/response]\r\nability=0\r\nname=Asia/Omsk\r\nstatus=0\r\n");
    EXPECT_TRUE(TDateAndTimeView::DeltaText(0, zone).endsWith("\r\r\n  Зона времени: Asia/Omsk"));
    zone.ParseResponse("[/tz/response]\r\nability=0\r\nname=Asia/Omsk\r\nstatus=1\r\n");
    EXPECT_TRUE(TDateAndTimeView::DeltaText(0, zone).endsWith(
        "  Зона времени: Asia/Omsk (неизвестная зона времени)\r\n  Действует зона времени без названия."));
}

TEST(DateAndTimeCorrection, IsTheDifferenceUpToThirtyFiveMinutes)
{
    const TDateTime wanted = DateAndTimeFixture::kPc;
    // TDateTime counts in days, hence the division by 86400. A negative argument puts the
    // controller ahead.
    const auto behind = [&](double seconds) { return TDateTime(wanted.Value() - seconds / 86400); };
    // The result is in microseconds. 40 minutes would be 2400000000, more than a signed 32-bit
    // number holds, so it is cut to 35 minutes, 2100000000, which still fits.
    EXPECT_EQ(TDateAndTimeView::CorrectionFor(wanted, behind(40 * 60)), 2100000000);
    EXPECT_EQ(TDateAndTimeView::CorrectionFor(wanted, behind(-40 * 60)), -2100000000);
    // A time kept as a fraction of days cannot hold every microsecond exactly, so a small
    // tolerance is allowed.
    EXPECT_NEAR(TDateAndTimeView::CorrectionFor(wanted, behind(10)), 10000000, 50);
    EXPECT_NEAR(TDateAndTimeView::CorrectionFor(wanted, behind(-2099.5)), -2099500000, 50);
    EXPECT_EQ(TDateAndTimeView::CorrectionFor(wanted, wanted), 0);
}

TEST_F(DateAndTimeViewTest, OpensWithTheZoneQueryAndShowsBothClocks)
{
    QStringList requests;
    Controller.SetPluginHandler([&](const QString& request, int number) {
        requests << QString::number(number) + ":" + request;
        return QString("[/tz/response]\r\nability=0\r\nname=Europe/Moscow\r\nstatus=0\r\n");
    });
    // 10:20:30.000 plus 1 hour, 2 minutes and 3.045 seconds gives the 11:22:33.045 expected below.
    Controller.SetClock(At(3723045));
    ASSERT_TRUE(View.Open());
    EXPECT_EQ(requests, QStringList({"3:[/tz/query]\r\ncmd=current"}));
    EXPECT_EQ(View.Description(), "УСПД");
    EXPECT_EQ(rows(), QStringList({"Контроллер|15.03.2024|11:22:33.045", "ЭВМ|15.03.2024|10:20:30.000"}));
    EXPECT_EQ(View.Text(), "  Дельта (Контроллер - ЭВМ) = + 1 час. 2 мин. 3 сек. 45 мс.\r\n"
                           "  Контроллер идет вперед ЭВМ.\r\r\n  Зона времени: Europe/Moscow");

    TDateAndTimeRowsModel model;
    // Attached before SetRows, so that the change of the row count is checked too.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetRows(View.Rows());
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Время");
    EXPECT_EQ(model.index(1, 0).data().toString(), "ЭВМ");
}

TEST_F(DateAndTimeViewTest, TakesTheFirstTimeFromTheZoneAnswerAndReadsTheClockLater)
{
    // 1710498030 s is 15.03.2024 10:20:30.
    Controller.SetPluginHandler([](const QString&, int) {
        return QString("[/tz/response]\r\nability=0\r\nname=UTC\r\nstatus=0\r\ndatetime=1710498031,5\r\n");
    });
    // The two sources differ in sign: the answer's 1710498031,5 is 1.5 s ahead of the PC, this
    // clock 0.5 s behind. The text therefore tells which of them was used.
    Controller.SetClock(At(-500));
    ASSERT_TRUE(View.Open());
    EXPECT_EQ(Controller.CallCount(Op::GetDateTime), 0);
    EXPECT_TRUE(View.Text().startsWith("  Дельта (Контроллер - ЭВМ) = + 1 сек. 500 мс.")) << View.Text().toStdString();

    View.Refresh();
    EXPECT_EQ(Controller.CallCount(Op::GetDateTime), 1);
    EXPECT_EQ(Controller.CallCount(Op::CallPlugin), 1) << "the zone is not asked again";
    EXPECT_TRUE(View.Text().startsWith("  Дельта (Контроллер - ЭВМ) = - 0 сек. 500 мс.\r\n  Контроллер отстает от ЭВМ."));
    EXPECT_EQ(Closes, 0);
}

TEST_F(DateAndTimeViewTest, AFailingZoneQueryKeepsTheLocalTimeAndNoTimeClosesTheWindow)
{
    // Open survives a failing zone query without a message box, since the clock can be shown
    // without the zone.
    Controller.FailNext(Op::CallPlugin, EVX730Excetion("Функция не поддерживается"));
    ASSERT_TRUE(View.Open());
    EXPECT_TRUE(View.Text().endsWith("  Зона времени: localtime (местное время)\r\n"
                                     "  Настройка зоны времени не поддерживается."));
    EXPECT_TRUE(Boxes.Boxes().isEmpty());

    Controller.RefuseNext(Op::GetDateTime);
    View.Refresh();
    EXPECT_EQ(Closes, 1);
    Controller.SetClock(TDateTime());
    EXPECT_FALSE(View.ReadAndShow()) << "a zero time is no time";

    // An exception of the clock read leaves Refresh, which is ready again.
    Controller.FailNext(Op::GetDateTime, EVX730Excetion("Ошибка связи с контроллером"));
    EXPECT_THROW(View.Refresh(), EVX730Excetion);
    // The busy mark has to be cleared on the way out of an exception too, or later calls of
    // Refresh would do nothing.
    EXPECT_FALSE(View.Busy());
}

TEST_F(DateAndTimeViewTest, WriteSetsThePcTimeThroughTheCheckedRegisterAfterTheLogin)
{
    View.Write();
    EXPECT_EQ(MainForm.LoginPrompts, 1);
    EXPECT_EQ(Controller.CallCount(Op::SetDateTime), 0) << "no login, no write";

    MainForm.LoginAccepted = true;
    // The fixture has set the controller's clock to the old Pc, so moving Pc by a second makes the
    // comparison below fail unless the write took place.
    Pc = At(1000);
    View.Write();
    EXPECT_EQ(Controller.CallCount(Op::SetDateTime), 1);
    EXPECT_TRUE(Controller.LastClockWriteChecked());
    EXPECT_EQ(Controller.Clock(), Pc);
    EXPECT_EQ(boxTexts(), QStringList({"Время записано успешно!"}));

    Controller.RefuseNext(Op::SetDateTime);
    View.Write();
    EXPECT_EQ(boxTexts().size(), 1) << "-12 reports nothing";
}

TEST_F(DateAndTimeViewTest, MenuCommandsSetTheClockOrCorrectIt)
{
    // "Записать время ЭВМ без проверки ": asked first; Cancel does nothing.
    Boxes.AnswerNextBox(IDCANCEL);
    View.SetTimeNoCheck();
    EXPECT_EQ(Controller.CallCount(Op::SetDateTime), 0);
    ASSERT_EQ(Boxes.Boxes().size(), 1);
    EXPECT_EQ(Boxes.Boxes()[0].Caption, "Предупреждение!!!");
    EXPECT_EQ(Boxes.Boxes()[0].Text, "Внимание, время будет записано в контроллер без проверки, продолжить?");
    EXPECT_EQ(Boxes.Boxes()[0].Flags, MB_OKCANCEL | MB_ICONQUESTION);
    Boxes.AnswerNextBox(IDOK);
    View.SetTimeNoCheck();
    EXPECT_FALSE(Controller.LastClockWriteChecked());
    EXPECT_EQ(Controller.Clock(), Pc);
    EXPECT_EQ(Boxes.Boxes().last().Text, "Время записано успешно!");

    // "Плавная коррекция по времени ЭВМ", the controller 40 minutes behind.
    Controller.SetClock(At(-40 * 60000));
    Boxes.AnswerNextBox(IDOK);
    View.SetTimeSmoothNoCheck();
    EXPECT_EQ(Controller.TimeCorrection(), 2100000000);
    Controller.SetClock(At(40 * 60000));
    Boxes.AnswerNextBox(IDOK);
    View.SetTimeSmoothNoCheck();
    EXPECT_EQ(Controller.TimeCorrection(), -2100000000);
    // A clock that cannot be read: the PC's time is set instead.
    Controller.RefuseNext(Op::GetDateTime);
    const int sets = Controller.CallCount(Op::SetDateTime);
    Boxes.AnswerNextBox(IDOK);
    View.SetTimeSmoothNoCheck();
    EXPECT_EQ(Controller.CallCount(Op::SetDateTime), sets + 1);
    EXPECT_EQ(Controller.Clock(), Pc);

    // The dialog commands ask nothing.
    const int boxes = int(Boxes.Boxes().size());
    View.SetTimeCheck("01.02.25", "03:04:05");
    EXPECT_EQ(Controller.Clock().ToQDateTime().toString("dd.MM.yyyy hh:mm:ss"), "01.02.2025 03:04:05");
    // The date is checked before anything is set or shown, so only the valid call before it adds a
    // message box.
    EXPECT_THROW(View.SetTimeCheck("31.02.25", "03:04:05"), EConvertError);
    EXPECT_EQ(Boxes.Boxes().size(), boxes + 1);

    // Seconds become whole microseconds: 1.5 gives 1500000, and 2100 is the limit of 35 minutes
    // again.
    const std::pair<double, qint32> smooth[] = {
        {-0.5, -500000}, {1.5, 1500000}, {2100, 2100000000}, {-2100, -2100000000}, {0.000001, 1}, {1.1, 1100000}};
    for (const auto& [seconds, micro] : smooth) {
        View.SetTimeSmoothCheck(seconds);
        EXPECT_EQ(Controller.TimeCorrection(), micro) << seconds;
    }
    // Taken anew, since the corrections in the loop may have shown boxes of their own.
    const qsizetype shown = Boxes.Boxes().size();
    Controller.RefuseNext(Op::SetTimeCorrection);
    View.SetTimeSmoothCheck(1);
    EXPECT_EQ(Boxes.Boxes().size(), shown) << "-12 reports nothing";
}

TEST_F(DateAndTimeViewTest, ThePcTimeCommandsNeedRegisters)
{
    for (const quint8 protocol : {0, 1, 3}) {
        Controller.AccessProtocol = protocol;
        EXPECT_TRUE(View.PcTimeCommandsEnabled()) << int(protocol);
    }
    Controller.AccessProtocol = 2;
    EXPECT_FALSE(View.PcTimeCommandsEnabled());
}

TEST_F(DateAndTimeViewTest, RefreshAndWriteDoNotNest)
{
    // With the login accepted, only the busy state can keep the nested Write from setting the
    // clock.
    MainForm.LoginAccepted = true;
    int nested = 0;
    // The view calls this while Refresh is still at work, so both inner calls must return at once.
    // Otherwise Refresh would call it again, without end.
    View.OnChanged = [&] {
        ++nested;
        View.Refresh();
        View.Write();
    };
    View.Refresh();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(Controller.CallCount(Op::GetDateTime), 1);
    EXPECT_EQ(Controller.CallCount(Op::SetDateTime), 0);
    EXPECT_FALSE(View.Busy());
}
