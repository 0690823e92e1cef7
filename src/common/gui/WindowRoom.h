#pragma once

class QWidget;

// Room for what a window shows, so that a list, a property grid or a signal
// tree does not cut its texts. A window opens at the size it chose or wider,
// never beyond the main window's client area (a child window) or the screen
// (a dialog); the main window itself never moves. A pane whose divider the
// user dragged keeps the room the user gave it.

// A widget whose content decides how much room it needs: it claims that room
// once its window is laid out, and again when its content grows.
class IContentRoom
{
public:
    virtual void ClaimRoom() = 0;

protected:
    ~IContentRoom() = default;
};

// Called once the window is shown: every list of the window gets columns at
// least as wide as their captions and a sample of their cells, the window
// widens for them, and every IContentRoom of the window claims its room.
// From then on, a divider the user drags keeps its panes out of later claims.
void ClaimRoomForContents(QWidget& window);

// The content becomes width wide, as far as its window may grow: each
// splitter between the two hands the growth to the pane that holds the
// content.
void WidenWindowFor(QWidget& content, int width);

// The content becomes width wide by taking room from the other panes of its
// splitter, but its pane never more than half the splitter; when allowed,
// its window first widens as far as that half needs. False when the content
// shares no splitter with another shown pane.
bool WidenPaneFor(QWidget& content, int width, bool mayWidenWindow);
