#pragma once

#include "WindowRegistry.h"

#include <QString>

#include <vector>

class TMainMenuModel;

// How a menu item opens its window.
struct TWindowCommand
{
    QString Item;
    QString ClassName;  // the class, or the routine that opens the window
    TWindowOpening Opening = TWindowOpening::Single;
    bool Captioned = false;  // the window takes the item's caption
    QString Argument;
    // The controller descriptor is read before the window opens (the
    // journals that need the controller's Storage folder).
    bool ReadDescriptorFirst = false;
    // The window shows its own errors; what escapes its opening is dropped.
    bool SwallowErrors = false;
};

// Every menu item that opens a window, with its opening rule.
const std::vector<TWindowCommand>& MainMenuWindows();

// Binds each window command whose class has a factory. Each command runs with
// the busy flag set, cleared when it ends, also by an error.
void BindWindowCommands(TMainMenuModel& model, TWindowRegistry& registry, bool& busy);
