#pragma once

class QMdiArea;
class QWidget;

// Registers the editors' child windows that the model's property kinds open
// by class name ("TfrmRIMTopology"), placed in the main window's area, and
// their modal editors ("TfrmIECConfig"). Called once at start.
void RegisterEditorWindows(QMdiArea& area);

// A new device list window of the current configuration, not yet placed;
// null without a configuration or when its first load failed (the load
// showed why).
QWidget* OpenDeviceList();
