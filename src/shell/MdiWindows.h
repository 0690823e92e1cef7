#pragma once

#include <Qt>

class QMdiArea;

// Tiles the child windows that are neither hidden nor minimized in one row
// or column: Qt::Vertical stacks them top to bottom, each the area's full
// width; Qt::Horizontal puts them side by side, each its full height.
void TileMdiChildren(QMdiArea& area, Qt::Orientation orientation);

// Closes every child window: each from the second in activation order on,
// then the active one, so that the active one goes last. A child that
// refuses to close stays.
void CloseAllMdiChildren(QMdiArea& area);
