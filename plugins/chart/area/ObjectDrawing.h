#pragma once
// Drawing an area's objects into a port: the dispatch by kind, pens and fills from their paint
// styles, rectangles with their corners, polygons, arcs by segments, lines with arrowheads,
// texts (through a 100 % picture at other scales), pictures, bitmaps and graphs, rotation
// through an image cache, groups, the outline and hit-drawing modes, the exclusive-or feedback
// of tracking, and the picture comments a recording carries.
#include <functional>
#include <string>

#include "platform/vuzorere/quickdraw/QDPort.h"
#include "plugins/chart/area/ObjectGeometry.h"
#include "plugins/chart/document/ChartOffscreen.h"

namespace qzchart {

// The rotated image of a text, picture or bitmap, kept until its object changes.
struct ObjectImageCache {
  OffscreenBitmap image;  // at 100 %
  bool failed = false;    // too large or not made: the object shows its box
};

// Picture comment kinds.
enum CommentKind : int16_t {
  kCommentGroupBegin = 140, kCommentGroupEnd = 141, kCommentBitsBegin = 142, kCommentBitsEnd = 143,
  kCommentTextBegin = 150, kCommentTextEnd = 151, kCommentTextCentre = 154, kCommentPolyBegin = 160,
  kCommentPolyEnd = 161, kCommentPolyClosed = 165, kCommentArrowEnd = 170, kCommentArrowStart = 171,
  kCommentArrowBoth = 172, kCommentArrowDone = 173, kCommentLineWidth = 182, kCommentPostScriptBegin = 190,
  kCommentPostScriptEnd = 191, kCommentRotationBegin = 200, kCommentRotationEnd = 201,
  kCommentRotationCentre = 202
};

struct DrawState {
  vuzorere::QDPort* port = nullptr;
  ChartView view;
  int16_t outlineDepth = 0;  // below 0: outlines only
  bool hitDrawing = false;   // every pen and fill solid black
  bool hitTesting = false;   // pens at least 2 points wide
  int16_t penInset = 0;
  bool showContents = true;
  // Drawing the hidden copy of a turned object: pictures play as their hidden copies.
  bool hidden = false;
  // The label of a bound picture field ("??" when the host cannot name it).
  std::function<std::string(int16_t table, int16_t field)> fieldLabel;

  bool Outline() const { return outlineDepth < 0; }
  bool Recording() const { return port && port->IsRecording(); }
};

// The state for a document drawn at a scale, the origin corner (the extent's top-left moved by
// the ruler origin) at pixel (0, 0).
DrawState DocumentDrawState(vuzorere::QDPort& port, const ChartDocument& d, Fixed scale = kFixedOne);
ChartView DocumentView(const ChartDocument& d, Fixed scale = kFixedOne);

void DrawObject(DrawState& s, ChartObject& o);
// Every object (groups entered) whose box meets the rectangle.
void DrawObjectsInRect(DrawState& s, const DocRect& r, ObjectList& list);
void DrawOutlined(DrawState& s, ChartObject& o);
// The tracking outline, drawn in exclusive-or: drawn twice it leaves the pixels as they were.
void DrawObjectXor(DrawState& s, bool boundsOnly, ChartObject& o);

// The picture with every operation in the hidden mode and its fills painted with their pattern:
// recorded, it stays in the recording for a printer, while a playback shows nothing of it.
vuzorere::QDPicture ReplayHidden(const vuzorere::QDPicture& picture);

// The object's pixel rectangle (the box of its turned corners when rotated), and with its pen.
vuzorere::QDRect ObjectPixelRect(const DrawState& s, const ChartObject& o);
vuzorere::QDRect ObjectPixelRectWithPen(const DrawState& s, const ChartObject& o);
vuzorere::QDRect ObjectInvalRect(const DrawState& s, const ChartObject& o);

// The arrowhead of a line of that pen width at `tip` coming from `from`: the base's two corners
// and its centre, (y, x). A line of no length points its heads to the right.
struct ArrowHeadPoints {
  DocPoint corner1, corner2, base;
};
ArrowHeadPoints ArrowHead(int32_t penWidth, DocPoint from, DocPoint tip);

}  // namespace qzchart
