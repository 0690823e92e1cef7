#pragma once

class QWidget;

// Shows a window of this layer as a child of the main window's MDI area,
// freed when closed; without a main window (a harness) as a window of its own.
void ShowChildWindow(QWidget& window);
