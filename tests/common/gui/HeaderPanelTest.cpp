/*
 * Checks the texts, colours and layout of a header that shows a controller's name beside a load
 * time. The time source is replaced, so the expected text is fixed, and the layout is measured on
 * a window that is really shown.
 */
#include "HeaderPanel.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

TEST(HeaderPanel, NamesTheControllerAndTheLoadTimeInWhiteBoldOnGrey)
{
    const TDateTime loaded = *TDateTime::FromDateTime(QDate(2026, 3, 7), QTime(9, 5, 4));
    // The fixed time must be in place before ShowUpdateTimeNow reads the clock, and it holds until
    // this object leaves the scope.
    TScopedNowSource now([loaded] { return loaded; });
    THeaderPanel header;
    header.SetDevName("VX730 №12", "Подстанция 5");
    header.ShowUpdateTimeNow();
    EXPECT_EQ(header.pnlDevName()->text(), "VX730 №12 - Подстанция 5");
    EXPECT_EQ(header.pnlUpdateTime()->text(), "07.03.2026 09:05:04");
    for (QLabel* panel : {header.pnlDevName(), header.pnlUpdateTime()}) {
        EXPECT_TRUE(panel->font().bold());
        EXPECT_EQ(panel->palette().color(QPalette::WindowText), QColor(Qt::white));
        EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(128, 128, 128));
    }
    header.ClearUpdateTime();
    EXPECT_TRUE(header.pnlUpdateTime()->text().isEmpty());
}

TEST(HeaderPanel, ALongControllerNameLeavesTheTimeReadable)
{
    THeaderPanel header;
    // Three hundred letters cannot fit in 320 pixels, so the name has to give way.
    header.SetDevNameText(QString(300, u'Ж'));
    header.SetUpdateTime(*TDateTime::FromDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)));
    header.resize(320, 30);
    header.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&header));
    const int needed = header.pnlUpdateTime()->fontMetrics().horizontalAdvance(header.pnlUpdateTime()->text());
    EXPECT_GE(header.pnlUpdateTime()->contentsRect().width(), needed);
    // QRect::right() is left + width - 1, so labels that just touch still satisfy this.
    EXPECT_LE(header.pnlDevName()->geometry().right(), header.pnlUpdateTime()->geometry().left());
    EXPECT_LE(header.pnlUpdateTime()->geometry().right(), header.width());
}
