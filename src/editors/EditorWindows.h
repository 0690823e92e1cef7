#pragma once

class QMdiArea;

// Registers the editors' child windows that the model's property kinds open
// by class name ("TfrmRIMTopology"), placed in the main window's area, and
// their modal editors ("TfrmIECConfig"). Called once at start.
void RegisterEditorWindows(QMdiArea& area);
