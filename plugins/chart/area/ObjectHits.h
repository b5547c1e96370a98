#pragma once
// Selection handles and hit testing: which object is under a pixel (read from a 16 x 1 bitmap
// that the object is drawn into, every pen and fill solid and pens at least 2 points wide),
// which handle, and which text a click edits.
#include "plugins/chart/area/ObjectDrawing.h"

namespace qzchart {

enum HandleMode : int { kHandlesBounds = 2, kHandlesReshape = 3 };

struct HandleHit {
  uint8_t hitCode = 0;  // 0 nothing, 3 a point handle, else the mode of a bounds handle
  uint8_t hitFlag = 0;
  ChartObject* hitObject = nullptr;
  int32_t handleY = 0, handleX = 0;  // world position of a bounds handle
  vuzorere::QDPoint handlePoint;     // its pixel position
  uint8_t edgesH = 0;                // 2 the left edge moves, 8 the right
  uint8_t edgesV = 0;                // 1 the top edge moves, 4 the bottom
  int16_t pointIndex = 0;            // from 1: a vertex, a line's or an arc's end
};

// The eight bounds handles: corners (turned with the object) and the middles between them, from
// the top-left clockwise.
std::array<vuzorere::QDPoint, 8> BoundsHandlePoints(const DrawState& s, const ChartObject& o);
void PaintHandle(DrawState& s, vuzorere::QDPoint at);
void DrawHandlesByKind(DrawState& s, int mode, ChartObject& o);
// Handles of the list's objects that meet the rectangle, in exclusive-or.
void DrawHandlesInRect(DrawState& s, const DocRect& r, int mode, ObjectList& list);

// The frontmost object under the pixel (a group for any of its members), or null.
ChartObject* ObjectAtPoint(DrawState& s, vuzorere::QDPoint pt, ObjectList& list);
bool HitObjectHandle(DrawState& s, vuzorere::QDPoint pt, ChartObject& o, int mode, HandleHit& hit);
bool HitHandleAt(DrawState& s, vuzorere::QDPoint pt, ObjectList& list, int mode, HandleHit& hit);
// The text a click at the world point edits: the current one within 6 points, else the
// frontmost unrotated text whose grown frame holds it.
ChartObject* TextObjectAt(DocPoint world, ChartObject* current, ObjectList& list);

}  // namespace qzchart
