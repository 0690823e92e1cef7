/*
 * Opens the clock window the way the menu does, over a fake controller and a fixed PC time, and
 * checks the difference shown, the popup, the dialogs and the rules for opening and closing. A
 * first reading of the clock has to succeed before there is a window. Dialog handlers are queued
 * ahead and run while an action is triggered, and what was written is then read back from the
 * controller.
 */
#include "FormDateAndTime.h"

#include "DateAndTimeFixture.h"
#include "DateAndTimeRowsModel.h"
#include "FormSmoothCorrValue.h"
#include "NewTimeDlg.h"
#include "QtTestPrinters.h"
#include "V730Exception.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>

#include <memory>

namespace {

using Op = FakeController::Op;

class FormDateAndTimeTest : public DateAndTimeFixture
{
protected:
    // The caller owns the window, which goes away at the end of the test, before the fixture. If
    // the opener gives none, the cast passes null through and the result is an empty pointer.
    std::unique_ptr<TFormDateAndTime> open()
    {
        auto* window = dynamic_cast<TFormDateAndTime*>(ShowDateAndTimeForm());
        if (window)
            window->show();
        return std::unique_ptr<TFormDateAndTime>(window);
    }
};

} // namespace

TEST_F(FormDateAndTimeTest, OpensAsTheMenuOpensItAndShowsTheDifference)
{
    // The offset is in milliseconds: 3600000 + 120000 + 3000 + 45 is 1 hour, 2 minutes, 3 seconds
    // and 45 ms. Added to the PC's 10:20:30 it gives the 11:22:33.045 checked below.
    Controller.SetClock(At(3723045));
    const auto window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Дата и время");
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(window->Panel3->text(), "УСПД");
    // Only the first two lines of the label are compared; what follows them is left open.
    EXPECT_EQ(window->Label1->text().split('\n').mid(0, 2),
              QStringList({"  Дельта (Контроллер - ЭВМ) = + 1 час. 2 мин. 3 сек. 45 мс.",
                           "  Контроллер идет вперед ЭВМ."}));
    // The tester watches the model from here on and aborts the run if it breaks the rules of Qt's
    // item models.
    QAbstractItemModelTester tester(window->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(window->dxDBGrid1->model()->index(0, 2).data().toString(), "11:22:33.045");

    // The toolbar's refresh reads the clock again.
    Controller.SetClock(At(-500));
    window->Refresh();
    // A controller that is behind gets a minus sign, followed by the parts without a sign.
    EXPECT_TRUE(window->Label1->text().startsWith("  Дельта (Контроллер - ЭВМ) = - 0 сек. 500 мс."));

    // The popup over FTP: only the dialog commands.
    Controller.AccessProtocol = 2;
    // The items are enabled or disabled here, so this has to run after the protocol has changed.
    window->PopupMenu1Popup();
    EXPECT_FALSE(window->mnuSetTimeNoCheck->isEnabled());
    EXPECT_FALSE(window->mnuSetTimeSmoothNoCheck->isEnabled());
    EXPECT_TRUE(window->mnuSetTimeCheck->isEnabled());
    EXPECT_TRUE(window->mnuSetTimeSmoothCheck->isEnabled());
    QStringList items;
    for (QAction* item : window->PopupMenu1->actions())
        items << item->text();
    EXPECT_EQ(items, QStringList({"Записать время ЭВМ без проверки ", "Задать время на контроллере...",
                                  "Плавная коррекция по времени ЭВМ", "Задать время для плавной коррекции..."}));
}

TEST_F(FormDateAndTimeTest, TheDialogsSetTheClockAndTheCorrection)
{
    const auto window = open();
    ASSERT_NE(window, nullptr);
    // Queued before the trigger, because the dialog opens and ends inside it. The returned number
    // stands for the dialog's result.
    Boxes.AnswerNextDialog([](QDialog& dialog) {
        // A cast to a reference throws if another dialog came up, so a wrong one cannot go
        // unnoticed.
        auto& newTime = dynamic_cast<TNewTimeDlg&>(dialog);
        EXPECT_EQ(newTime.windowTitle(), "Новые время и дата");
        EXPECT_EQ(newTime.MaskEdit1->text(), "10:20:30") << "proposed from the PC's clock";
        EXPECT_EQ(newTime.MaskEdit2->text(), "15.03.24");
        newTime.MaskEdit1->setText("23:59:58");
        newTime.MaskEdit2->setText("31.12.25");
        return int(QDialog::Accepted);
    });
    window->mnuSetTimeCheck->trigger();
    // The two-digit year 25 is read as 2025.
    EXPECT_EQ(Controller.Clock().ToQDateTime().toString("dd.MM.yyyy hh:mm:ss"), "31.12.2025 23:59:58");
    EXPECT_FALSE(Controller.LastClockWriteChecked());

    // A date that is none: the error is shown and nothing is written.
    const int sets = Controller.CallCount(Op::SetDateTime);
    // Only the date is replaced; day 32 and month 13 are both out of range, while the proposed
    // time stays valid.
    Boxes.AnswerNextDialog([](QDialog& dialog) {
        dynamic_cast<TNewTimeDlg&>(dialog).MaskEdit2->setText("32.13.25");
        return int(QDialog::Accepted);
    });
    window->mnuSetTimeCheck->trigger();
    EXPECT_EQ(Controller.CallCount(Op::SetDateTime), sets);

    Boxes.AnswerNextDialog([](QDialog& dialog) {
        auto& smooth = dynamic_cast<TfrmSmoothCorrValue&>(dialog);
        EXPECT_EQ(smooth.txtValue->minimum(), -2100);
        EXPECT_EQ(smooth.txtValue->maximum(), 2100);
        smooth.txtValue->setValue(-0.5);
        return int(QDialog::Accepted);
    });
    window->mnuSetTimeSmoothCheck->trigger();
    // The value entered is multiplied by a million on its way to the controller: -0.5 becomes
    // -500000.
    EXPECT_EQ(Controller.TimeCorrection(), -500000);
    EXPECT_EQ(Boxes.Boxes().last().Text, "Время записано успешно!");

    Boxes.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    window->mnuSetTimeSmoothCheck->trigger();
    // Still the one call from the accepted dialog, so the rejected one sent nothing.
    EXPECT_EQ(Controller.CallCount(Op::SetTimeCorrection), 1);
}

TEST_F(FormDateAndTimeTest, StaysOpenWhileTheFastAutoQueryRuns)
{
    const auto window = open();
    ASSERT_NE(window, nullptr);
    MainForm.SharedState.AutoQueryRunning = true;
    MainForm.SharedState.AutoQueryFast = true;
    EXPECT_FALSE(window->close());
    // AutoQueryRunning stays true, so a running query alone does not hold the window; it takes
    // both flags.
    MainForm.SharedState.AutoQueryFast = false;
    EXPECT_TRUE(window->close());
}

TEST_F(FormDateAndTimeTest, AFailedFirstReadOpensNoWindow)
{
    // A refused reading opens no window and shows no box, while the exception below also opens
    // none but is reported in one box.
    Controller.RefuseNext(Op::GetDateTime);
    EXPECT_EQ(open(), nullptr);
    EXPECT_TRUE(Boxes.Boxes().isEmpty());

    Controller.FailNext(Op::GetDateTime, EVX730Excetion("Ошибка связи с контроллером"));
    EXPECT_EQ(open(), nullptr);
    ASSERT_EQ(Boxes.Boxes().size(), 1);
    EXPECT_TRUE(Boxes.Boxes()[0].Text.startsWith("Не удалось прочитать время.")) << Boxes.Boxes()[0].Text.toStdString();
}
