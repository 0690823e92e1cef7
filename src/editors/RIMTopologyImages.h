#pragma once

#include <QIcon>

// The one image list of the RIM topology lists. Each role has its own
// picture, so that a repeater, a plain meter, a route, a level whose meters
// lead nowhere, a level without a node and the sixteen slot masks of a node
// never look alike.
enum TRIMImage : int
{
    imgRIMMeter = 0,
    imgRIMRepeater = 1,
    imgRIMRoute = 2,
    imgRIMLevelNoRepeater = 3,
    imgRIMLevelNoNode = 4,
    imgRIMNodeMask0 = 5,  // up to imgRIMNodeMask0 + 15
    imgRIMImageCount = imgRIMNodeMask0 + 16,
};

// The node picture of a slot mask (bits 1, 2, 4, 8 of slots 1 to 4).
inline int RIMNodeMaskImage(int mask) { return imgRIMNodeMask0 + (mask & 15); }

// The picture of an image index; a null icon outside the list.
QIcon RIMTopologyIcon(int image);
