#pragma once

#include <functional>

class QWidget;

// For tests of the real dialogs: once the next modal window is up (within five
// seconds), runs the action on it from inside its modal loop. The action must
// close it; one that does not is followed by a failure and a forced reject,
// so that the test never waits for a user.
void DriveNextModal(std::function<void(QWidget& modal)> action);
