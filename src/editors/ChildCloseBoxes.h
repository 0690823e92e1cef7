#pragma once

#include "ChildCloseRule.h"

#include <functional>

class QWidget;

// The close rule's question and error as message boxes owned by the window:
// Yes, No and Cancel, and a write that raised shown under "Предупреждение!!!"
// with its context line.
TChildCloseActions BoxCloseActions(QWidget* owner, std::function<bool()> write);
