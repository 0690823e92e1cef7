#pragma once

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// Shows a window as a child of the main window's area, both freed when it
// closes. The area sizes a new frame from the window's size hint; a window
// that chose its own size (to fit its captions or rows) opens at that size,
// as far as the area shows it, and wider where its lists need the room
// (WindowRoom.h).
QMdiSubWindow* ShowInMdiArea(QMdiArea& area, QWidget& window);
