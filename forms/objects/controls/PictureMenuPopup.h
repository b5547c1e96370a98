#pragma once
// The pop-up of a picture menu: the whole picture in a window of its own below the menu, the
// chosen cell framed, the cell under the mouse framed as it moves. A release on a cell chooses it;
// Escape, a press outside or a release outside after the first one closes it without a choice.
#include "platform/pictor/VPoint.h"
#include "platform/winsys/WindowServer.h"

struct VPictureButtonInfoBlock;

// Shows the grid at the global point over the owner window and tracks the mouse until a choice:
// the cell chosen (from 1), 0 when closed without one or when it could not show.
nexa::sLONG TrackPictureMenu(const VPictureButtonInfoBlock& info, const nexa::VPoint& global, nexa::WindowID owner,
                             nexa::sLONG marked);
