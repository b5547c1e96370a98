#pragma once
// Every geometric change of an area's object: bounds and boxes (rotation included), moving,
// scaling, mapping onto a rectangle, resizing, rotating and aligning. The stored bounds, the
// kind's own geometry and what derives from them (image caches, group bounds) stay in step, and
// each change marks the object modified.
#include <memory>
#include <vector>

#include "plugins/chart/area/ObjectFields.h"

namespace qzchart {

using ObjectList = std::vector<std::unique_ptr<ChartObject>>;

// Change bits of the geometry operations.
constexpr uint32_t kChangedAligned = 0x3C0, kChangedRotated = 0x400, kChangedResized = 0x30003F0;
// The extent of a zero-width or zero-height target of MapObjectToRect.
constexpr int32_t kFlatExtent = 576;
constexpr int32_t kMinimumSide = 1024, kMaximumSide = 7962624;

// The base transform with the object's rotation about the centre of its bounds appended.
ChartTransform EnterObjectSpace(const ChartTransform& base, const ChartObject& o);
// The same about the centre as the base maps it (outlines that follow a drag in progress).
ChartTransform EnterMappedObjectSpace(const ChartTransform& base, const ChartObject& o);
// The four corners of the bounds (top-left, top-right, bottom-right, bottom-left), turned.
std::array<DocPoint, 4> RotatedCorners(const ChartObject& o);

DocRect ObjectBoundingBox(const ChartObject& o);
// The union of the entries' boxes; `start` when the list is empty.
DocRect ListBoundingBox(const ObjectList& list, const DocRect& start);
bool ObjectIntersectsRect(const DocRect& r, const ChartObject& o);

// 49 points of an arc's outline from its end back to its start, and for a wedge (closed, less
// than a full turn) the centre and the first point again.
std::vector<DocPoint> ArcOutlinePoints(int32_t centerX, int32_t centerY, int32_t radiusX, int32_t radiusY,
                                       int16_t startAngle, int16_t arcAngle, bool closed);
DocRect ArcBounds(const ChartObject& arc);
void RecomputeBounds(ChartObject& o);
void RecomputeBoundsDeep(ObjectList& list);

void MoveObjectBy(ChartObject& o, int32_t dx, int32_t dy);
DocRect ScaleRect(int32_t originX, int32_t originY, Fixed scaleX, Fixed scaleY, const DocRect& r);
void ScaleObject(int32_t originX, int32_t originY, Fixed scaleX, Fixed scaleY, bool& reBounded, ChartObject& o);
void ScaleArc(int32_t originX, int32_t originY, Fixed scaleX, Fixed scaleY, ChartObject& arc);
void SetObjectBounds(const DocRect& r, ChartObject& o);
void MapObjectToRect(const DocRect& r, ChartObject& o);

DocRect SetWidth(int32_t width, int anchor, DocRect r);
DocRect SetHeight(int32_t height, int anchor, DocRect r);
uint32_t ResizeObject(bool absolute, int anchorH, int anchorV, int32_t width, int32_t height, ChartObject& o);
uint32_t ResizeObjects(bool absolute, int anchorH, int anchorV, int32_t width, int32_t height, ObjectList& list);
void ScaleObjectSize(int anchorH, int anchorV, Fixed scaleX, Fixed scaleY, ChartObject& o);

void RotateObject(ChartObject& o, int32_t angle, bool absolute, bool aroundPoint, int32_t pointX, int32_t pointY);
uint32_t RotateObjects(bool absolute, int32_t angle, const std::vector<ChartObject*>& list);
DocPoint AlignmentReference(int modeH, int modeV, const DocRect& r);  // (y, x)
uint32_t AlignObjects(int modeH, int modeV, int32_t targetX, int32_t targetY, const std::vector<ChartObject*>& list);

// The rotation the entries share (groups by their members, negative angles plus 360): 0 with
// it, 1 when they differ (value 0), 2 when there is none.
int GroupRotation(const ObjectList& list, int16_t& value);

// Members as plain pointers, in list order.
std::vector<ChartObject*> Pointers(const ObjectList& list);

}  // namespace qzchart
