/*
 * Drives the modem dial window through its free functions while a fake main form records the
 * enabling of the main window and the abort requests. The globals for the main form and its window
 * are replaced for the life of the fixture and restored afterwards.
 */
#include "ModemDialForm.h"

#include "FakeMainFormUI.h"
#include "DialogService.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "PumpUntil.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class ModemDialFormTest : public ::testing::Test
{
protected:
    // The body runs before the members go, so a window left open by a failed assertion is closed
    // while ui and mainWindow still exist.
    ~ModemDialFormTest() override { CloseDialProgress(); }

    FakeMainFormUI ui;
    TScopedGlobal<IMainFormUI*> guard {MainFormUI, &ui};
    QWidget mainWindow;
    TScopedGlobal<QWidget*> windowGuard {MainFormWindow, &mainWindow};
};

TEST_F(ModemDialFormTest, OneWindowShowsTheAttemptAndDisablesTheMainWindow)
{
    ShowDialProgress(2, 2, 200);
    TForm9* form = DialProgressForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Процедура связи через модем"));
    EXPECT_EQ(form->Label1()->text(), QStringLiteral("Попытка №2 из 2-х"));
    EXPECT_EQ(form->GaugeS1()->maximum(), 200);
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form->parentWidget(), &mainWindow) << "centred over the main window";
    EXPECT_EQ(ui.EnableUICalls, QList<bool> {false});

    // A second call reuses the open window: the label keeps attempt 2 although 1 is passed.
    ShowDialProgress(1, 2, 50);
    EXPECT_EQ(DialProgressForm(), form);
    EXPECT_EQ(form->Label1()->text(), QStringLiteral("Попытка №2 из 2-х"));

    CloseDialProgress();
    EXPECT_EQ(DialProgressForm(), nullptr);
    EXPECT_EQ(ui.EnableUICalls, QList<bool>({false, true}));
    EXPECT_TRUE(ui.AbortRequests.isEmpty());
}

TEST_F(ModemDialFormTest, CancelAndEscapeAskTheDialToStop)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        ui.AbortRequests.clear();
        ShowDialProgress(1, 2, 200);
        // DialProgressForm() is null at once after the cancel, but the object goes only when
        // events are processed; QPointer shows that moment.
        QPointer<TForm9> form = DialProgressForm();
        ASSERT_NE(form, nullptr);
        if (escape)
            QTest::keyClick(form, Qt::Key_Escape);
        else
            form->SpeedButton1()->click();
        EXPECT_EQ(ui.AbortRequests, QList<bool> {true});
        EXPECT_EQ(DialProgressForm(), nullptr);
        EXPECT_TRUE(PumpUntil([&] { return form.isNull(); })) << "the window frees itself";
    }
}

} // namespace
