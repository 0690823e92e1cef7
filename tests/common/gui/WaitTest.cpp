/*
 * Checks the wait window that ShowWaitForm and HideWaitForm share through a count of open
 * requests: the first request opens it, and it closes a delay after the last one ends. The fixture
 * installs a FakeMainFormUI that records the calls disabling and enabling the main window and the
 * abort requests. Closing runs on a timer, so the tests let events run with qWaitFor or qWait
 * before they look at the result.
 */
#include "Wait.h"

#include "DialogService.h"
#include "FakeMainFormUI.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "QtTestPrinters.h"
#include "V730Exception.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Every test starts and must end with no wait window and no open request.
class Wait : public ::testing::Test
{
protected:
    FakeMainFormUI MainForm;
    // Declared after MainForm and so destroyed before it, which keeps the guard from outliving the
    // object it installed.
    TScopedGlobal<IMainFormUI*> Installed{MainFormUI, &MainForm};

    // Runs before the fixture's members are destroyed, so a close still pending from the test's
    // last HideWaitForm finishes while MainForm exists. A request left open makes the wait time
    // out and the test fail.
    void TearDown() override
    {
        EXPECT_TRUE(QTest::qWaitFor([] { return WaitForm() == nullptr; }, 2000)) << "the wait window stayed open";
    }

    // Waits for the window to close and returns how long that took.
    static qint64 MsUntilClosed(const QElapsedTimer& since)
    {
        EXPECT_TRUE(QTest::qWaitFor([] { return WaitForm() == nullptr; }, 2000));
        return since.elapsed();
    }
};

} // namespace

TEST_F(Wait, OpensOnTopWithoutBeingModalAndDisablesTheMainWindow)
{
    QMainWindow mainWindow;
    TScopedGlobal<QWidget*> owner(MainFormWindow, &mainWindow);
    ShowWaitForm(QStringLiteral("Чтение данных."), true);
    TWaitForm* form = WaitForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Ожидание");
    EXPECT_EQ(form->Text(), "Чтение данных.");
    EXPECT_EQ(form->CancelButton()->text(), "Отмена");
    EXPECT_FALSE(form->CancelButton()->isHidden());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isModal());
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form->parentWidget(), &mainWindow);
    EXPECT_EQ(MainForm.EnableUICalls, QList<bool>{false});
    HideWaitForm();
    // The form is a child of the local mainWindow, so it has to close here, before that window is
    // destroyed at the end of the test.
    EXPECT_TRUE(QTest::qWaitFor([] { return WaitForm() == nullptr; }, 2000));
}

TEST_F(Wait, NestedRequestsCloseItOnceAfterTheDelay)
{
    ShowWaitForm(QStringLiteral("Чтение данных."), true);
    TWaitForm* form = WaitForm();
    ShowWaitForm(QStringLiteral("Чтение списка файлов"), false);
    EXPECT_EQ(WaitForm(), form);
    EXPECT_EQ(form->Text(), "Чтение данных.");  // the open window keeps its text and button
    EXPECT_FALSE(form->CancelButton()->isHidden());

    // Ends one of two requests. Waiting twice the delay shows that no close timer was started
    // while the other is open.
    HideWaitForm();
    QTest::qWait(TWaitForm::kCloseDelayMs * 2);
    EXPECT_EQ(WaitForm(), form);

    // WaitForm() turns null at closing, which does not prove deletion; the QPointer does.
    const QPointer<TWaitForm> watched(form);
    QElapsedTimer sinceLastHide;
    // Started before the hide request, so the measured time cannot come out shorter than the delay
    // itself.
    sinceLastHide.start();
    HideWaitForm();
    EXPECT_GE(MsUntilClosed(sinceLastHide), TWaitForm::kCloseDelayMs);
    EXPECT_EQ(MainForm.EnableUICalls, (QList<bool>{false, true}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 2000)) << "the closed window is freed";
}

TEST_F(Wait, AShowRequestWithinTheDelayKeepsTheWindow)
{
    ShowWaitForm(QStringLiteral("Чтение данных."), true);
    TWaitForm* form = WaitForm();
    HideWaitForm();  // the close timer runs
    ShowWaitForm(QStringLiteral("Запись данных."), true);
    // Long enough for the first timer to have fired. The single false recorded below shows that
    // the main window was not enabled in between.
    QTest::qWait(TWaitForm::kCloseDelayMs * 2);
    EXPECT_EQ(WaitForm(), form);
    EXPECT_EQ(MainForm.EnableUICalls, QList<bool>{false});

    QElapsedTimer sinceLastHide;
    sinceLastHide.start();
    HideWaitForm();
    EXPECT_GE(MsUntilClosed(sinceLastHide), TWaitForm::kCloseDelayMs);
    EXPECT_EQ(MainForm.EnableUICalls, (QList<bool>{false, true}));
}

TEST_F(Wait, CancelAsksForTheAbortOnce)
{
    ShowWaitForm(QStringLiteral("Чтение данных."), true);
    TWaitForm* form = WaitForm();
    QPushButton* cancel = form->CancelButton();

    QTest::mousePress(cancel, Qt::LeftButton);  // the press alone cancels
    EXPECT_EQ(MainForm.AbortRequests, QList<bool>{true});
    EXPECT_EQ(form->Text(), "Разрыв соединения...");
    EXPECT_FALSE(cancel->isEnabled());
    QTest::mouseRelease(cancel, Qt::LeftButton);

    QTest::mouseClick(cancel, Qt::LeftButton);
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_EQ(MainForm.AbortRequests, QList<bool>{true});
    EXPECT_EQ(WaitForm(), form);  // the operation's own end closes it
    EXPECT_TRUE(form->isVisible());

    // The request recorded by the button is what makes the running operation stop: its next
    // CheckAbort throws.
    EXPECT_THROW(MainForm.CheckAbort(), EVX730AbortUserExcetion);
    HideWaitForm();
}

TEST_F(Wait, EscCancelsOnlyWhenTheButtonIsShown)
{
    ShowWaitForm(QStringLiteral("Модем положить трубку"), false);
    QTest::keyClick(WaitForm(), Qt::Key_Escape);
    EXPECT_TRUE(MainForm.AbortRequests.isEmpty());
    EXPECT_TRUE(WaitForm()->isVisible());
    HideWaitForm();
    // The first window must be gone before the next request. Otherwise that request would join it,
    // the window would stay without its button, and Esc would again do nothing.
    ASSERT_TRUE(QTest::qWaitFor([] { return WaitForm() == nullptr; }, 2000));

    ShowWaitForm(QStringLiteral("Инициализация модема"), true);
    QTest::keyClick(WaitForm(), Qt::Key_Escape);
    EXPECT_EQ(MainForm.AbortRequests, QList<bool>{true});
    EXPECT_TRUE(WaitForm()->isVisible());
    HideWaitForm();
}

TEST_F(Wait, WorksWithoutAMainWindow)
{
    TScopedGlobal<IMainFormUI*> none(MainFormUI, nullptr);
    ShowWaitForm(QStringLiteral("Чтение данных."), true);
    ASSERT_NE(WaitForm(), nullptr);
    EXPECT_EQ(WaitForm()->parentWidget(), nullptr);
    // Cancelling has to work with no main form to pass the abort request to.
    WaitForm()->Cancel();
    HideWaitForm();
    EXPECT_TRUE(QTest::qWaitFor([] { return WaitForm() == nullptr; }, 2000));
    // The fixture's MainForm still exists but is not installed during this test, so it must have
    // recorded nothing.
    EXPECT_TRUE(MainForm.EnableUICalls.isEmpty());
}
