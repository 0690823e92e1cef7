/*
 * Checks that hiding and showing the tabs of a tab widget leaves the current page alone, and that
 * the flat look, once set, survives.
 */
#include "PageControlTabs.h"

#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

TEST(PageControlTabs, TabsHideAndShowAndTheActivePageStays)
{
    QTabWidget pages;
    for (const char* caption : {"Общие", "Порты", "Модемы"})
        pages.addTab(new QWidget, QString::fromUtf8(caption));
    pages.setCurrentIndex(2);
    pages.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));

    SetPageControlTabsVisible(pages, false, true);
    // The short wait lets pending events run, so a tab bar that came back on a later layout pass
    // would be noticed.
    QTest::qWait(10);
    EXPECT_FALSE(pages.tabBar()->isVisible());
    EXPECT_TRUE(pages.documentMode());
    EXPECT_EQ(pages.currentIndex(), 2);

    pages.addTab(new QWidget, QStringLiteral("Журнал"));  // a page added later shows no tab either
    pages.hide();
    pages.show();
    EXPECT_FALSE(pages.tabBar()->isVisible());

    SetPageControlTabsVisible(pages, true, false);
    EXPECT_TRUE(pages.tabBar()->isVisible());
    EXPECT_TRUE(pages.documentMode());  // a flat page control stays flat
    EXPECT_EQ(pages.currentIndex(), 2);
}
