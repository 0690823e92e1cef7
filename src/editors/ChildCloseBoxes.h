#pragma once

#include "ChildCloseRule.h"

#include <functional>

class QWidget;

// The close rule's question and error as message boxes owned by the window:
// Yes, No and Cancel, and a write that raised shown under "Предупреждение!!!"
// with its context line.
TChildCloseActions BoxCloseActions(QWidget* owner, std::function<bool()> write);

// The same, but a write that raised is shown under the window's own caption
// with its context line and the reason: for windows whose write talks to the
// controller, where the reason is what the user acts on.
TChildCloseActions TitledBoxCloseActions(QWidget* owner, std::function<bool()> write);
