#pragma once

#include "Global.h"

#include <QString>

// The program-wide state. The main window sets it (the interface pointers when
// it is created, CurrentConfig when it creates the configuration root,
// ExclusiveMode from its settings); everyone else reads it. GUI thread only.
// Tests install values with TScopedGlobal (GlobalGuard.h), which puts the old
// value back.

// The configuration root; defined by the model layer.
class TV730Config;

// The main window's user-interface services; null until the main window is
// created.
extern IMainFormUI* MainFormUI;
// The main window's protocol facade; null until the main window is created.
extern IMainFormProtocol* MainFormProtocol;
// The current configuration root; null at start and after the main window
// frees it.
extern TV730Config* CurrentConfig;
// The extended (expert) mode; off at start.
extern bool ExclusiveMode;
// True while a local configuration file is edited instead of a connected
// controller.
extern bool LocalConfigMode;
// The selected controller's name, shown in the main window's caption; empty at
// start.
extern QString CurrentControllerName;
// The main window's shared state of the selected controller.
extern TSelectedState SelectedState;
// How many message-pumping waits of the modem channel are running; the main
// window refuses to close while it is above 0.
extern int ModemWaitDepth;
