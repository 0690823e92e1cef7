/*
 * Changes the look of the tabs, then selects again the page that was current before.
 */
#include "PageControlTabs.h"

#include <QTabBar>
#include <QTabWidget>

void SetPageControlTabsVisible(QTabWidget& pageControl, bool visible, bool flat)
{
    const int active = pageControl.currentIndex();
    pageControl.tabBar()->setVisible(visible);
    if (flat)
        pageControl.setDocumentMode(true);
    pageControl.setCurrentIndex(active);
}
