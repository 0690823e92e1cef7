#pragma once

class QTabWidget;

// Shows or hides the tabs of every page of the page control, switches it to
// the flat look when asked (a flat page control stays flat), and keeps the
// active page.
void SetPageControlTabsVisible(QTabWidget& pageControl, bool visible, bool flat);
