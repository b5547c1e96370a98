#pragma once
// The three-dimensional chart types (100 to 105): a box seen in parallel projection, computed in
// 16.16 fixed point, its walls, grid lines, labels and titles drawn back to front around the
// data of the type, and the parts of such a graph that hit tests, selections and styles name.
// Internal to the chart renderer; the graph operations of ChartGraphs.h and ChartTips.h reach it.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vuzorere/quickdraw/QDPort.h"
#include "plugins/chart/document/ChartModel.h"
#include "plugins/chart/model/ChartFixed.h"
#include "plugins/chart/render/ChartGeometry.h"

namespace qzchart {


// --- the view --------------------------------------------------------------------------------
struct Point3D {
  Fixed x = 0, y = 0, z = 0;
};

enum Corner3D : int {
  kFrontTopLeft = 0, kFrontBottomLeft = 1, kFrontBottomRight = 2, kFrontTopRight = 3, kBackTopLeft = 4,
  kBackBottomLeft = 5, kBackBottomRight = 6, kBackTopRight = 7
};

// The view record as the graph keeps it at 802 (136 bytes, 32-bit fields in this order).
struct View3D {
  Fixed scale = 0, centerH = 0, centerV = 0, rotation = 0, elevation = 0;
  int32_t sinRotation = 0, cosRotation = 0, sinElevation = 0, cosElevation = 0;
  Fixed boxCenter[3] = {0, 0, 0};
  Fixed corners[8][2] = {};  // (v, h) of each corner, in Corner3D order
  Fixed xMin = 0, xMax = 0, yMax = 0, yMin = 0, zMin = 0, zMax = 0;
};
static_assert(sizeof(View3D) == 136, "the stored view record");

namespace graph3d {
constexpr size_t kRotation = 334, kElevation = 338, kView = 802, kCategoryInterval = 126, kSeriesInterval = 127,
                 kAutoCategoryInterval = 128, kAutoSeriesInterval = 129, kUndoKind = 290, kUndoFlags = 292,
                 kUndoPart = 294, kUndoIndex = 296, kUndoValue = 298, kGrid = 432, kLabels = 540, kTitles = 618,
                 kCategoriesOnTicks = 710, kSeriesOnTicks = 711, kWalls = 712, kOptions = 938;
// The label (26 bytes) and title (30 bytes) records of axis 0 category, 1 value, 2 series.
constexpr size_t LabelRecord(int axis) { return kLabels + 26 * size_t(axis); }
constexpr size_t TitleRecord(int axis) { return kTitles + 30 * size_t(axis); }
constexpr size_t WallRecord(int wall) { return kWalls + 30 * size_t(wall); }
}  // namespace graph3d

bool Is3DType(uint8_t type);
// A rectangle of the record at an offset, and the union of two that skips an empty one.
vuzorere::QDRect RecordRect3D(const GraphRecord& g, size_t at);
void PutRecordRect3D(GraphRecord& g, size_t at, const vuzorere::QDRect& r);
vuzorere::QDRect UnionRect3D(const vuzorere::QDRect& a, const vuzorere::QDRect& b);
View3D GetView3D(const GraphRecord& g);
void PutView3D(const View3D& v, GraphRecord& g);

void ComputeView3D(GraphRecord& g);
Point3D RotatePoint3D(const Point3D& p, const View3D& v);
// The scaled point as (v, h), and the screen point (v flipped about the centre, rounded).
std::array<Fixed, 2> ScalePoint3D(const Point3D& rotated, const View3D& v);
vuzorere::QDPoint ToScreenPoint(const std::array<Fixed, 2>& scaled, const View3D& v);
vuzorere::QDPoint ProjectPoint3D(const Point3D& p, const View3D& v);
std::vector<vuzorere::QDPoint> ProjectPoints3D(const std::vector<Point3D>& points, const View3D& v);
// A stored corner as a screen point.
vuzorere::QDPoint CornerPoint(const View3D& v, int corner);

// Layout: the plot at the size given (top-left at 0, 0), the view, the value scale and the labels.
void Relayout3D(GraphRecord& g, int16_t width, int16_t height);
void RelayoutAtPlotSize(GraphRecord& g);
void ComputeValueScale3D(GraphRecord& g);
void LayoutLabels3D(GraphRecord& g);
void Margins3D(GraphRecord& g, int32_t& width, int32_t& height);
// After a change: a plot whose frame changed in a direction takes the frame less the margins.
void FitPlotToFrame3D(GraphRecord& g);
// The plot from the frame as a new graph or a layout from scratch sees it.
void Layout3DInFrame(GraphRecord& g);

// --- drawing ---------------------------------------------------------------------------------
// A port with the graph's offset: the 3D code computes in plot coordinates (plot top-left at
// 0, 0). While `hit` is set everything draws solid black and lines at least 3 pixels wide.
struct Port3D {
  vuzorere::QDPort& port;
  int32_t dh = 0, dv = 0;
  bool hit = false;
  // A dense chart's faces seen edge on (or smaller than a pixel) fill nothing: they are not
  // recorded, only framed.
  bool skipEmptyFills = false;
  vuzorere::QDPoint At(vuzorere::QDPoint p) const;
  vuzorere::QDRect At(const vuzorere::QDRect& r) const;
  bool ApplyFill(const uint8_t* fill, vuzorere::QDPattern& pattern);
  bool ApplyLine(const uint8_t* line);
  void MoveTo(vuzorere::QDPoint p);
  void LineTo(vuzorere::QDPoint p);
  void TracePolygon(const std::vector<vuzorere::QDPoint>& points);
  // Fills and frames with per-series styles (entry `style` from 1); null arrays draw nothing.
  void FillFramePolygon(const std::vector<vuzorere::QDPoint>& points, const uint8_t* fill, const uint8_t* line);
  void Handle(vuzorere::QDPoint p);
  void RectHandles(const vuzorere::QDRect& r);
};

// The modes of the routines of the frame and of the data routines.
enum Mode3D : int { kDraw3D = 0, kHandles3D = 1, kHit3D = 2, kMeasure3D = 3 };

// What a data routine found under a point in mode 2.
struct Hit3D {
  int32_t style = 0;  // the face's style index (from 1), 0 for none
  int32_t category = 0, series = 0;
  vuzorere::QDRect box;
};

// A data routine of a type: draws (mode 0), draws the handles of style `index` (mode 1), or finds
// the face under `point` (mode 2, plot coordinates).
using DataRoutine3D = void (*)(Port3D& port, GraphRecord& g, int mode, vuzorere::QDPoint point, int32_t index,
                               Hit3D& hit);
DataRoutine3D DataRoutineOf(uint8_t type);
void DrawColumns3D(Port3D& port, GraphRecord& g, int mode, vuzorere::QDPoint point, int32_t index, Hit3D& hit);
void DrawLines3D(Port3D& port, GraphRecord& g, int mode, vuzorere::QDPoint point, int32_t index, Hit3D& hit);
void DrawAreas3D(Port3D& port, GraphRecord& g, int mode, vuzorere::QDPoint point, int32_t index, Hit3D& hit);
void DrawSurface3D(Port3D& port, GraphRecord& g, int mode, vuzorere::QDPoint point, int32_t index, Hit3D& hit);
void DrawTriangles3D(Port3D& port, GraphRecord& g, int mode, vuzorere::QDPoint point, int32_t index, Hit3D& hit);
void DrawSpikes3D(Port3D& port, GraphRecord& g, int mode, vuzorere::QDPoint point, int32_t index, Hit3D& hit);

// The whole graph with the frame's top-left at (h, v).
void DrawChart3D(vuzorere::QDPort& port, GraphRecord& g, int16_t h, int16_t v);
void DrawSelection3D(vuzorere::QDPort& port, GraphRecord& g, int16_t h, int16_t v);

// Frame routines (plot coordinates).
std::array<vuzorere::QDPoint, 4> WallCorners3D(const View3D& v, int wall);
void DrawWall3D(Port3D& port, const GraphRecord& g, int wall);
// Mode 0 draw, 1 handles, 2 draw and report the hit pixel through `covered`.
bool DrawValueGridLines3D(Port3D& port, const GraphRecord& g, int mode, int level, const std::function<bool()>& covered);
bool DrawCategoryGridLines3D(Port3D& port, const GraphRecord& g, int mode, const std::function<bool()>& covered);
bool DrawSeriesGridLines3D(Port3D& port, const GraphRecord& g, int mode, const std::function<bool()>& covered);
// Mode 0 draw, 1 handles, 2 hit test at `point`, 3 measure into `outUnion`; the automatic interval.
int32_t DrawCategoryLabels3D(Port3D& port, GraphRecord& g, int mode, bool* outHit, vuzorere::QDPoint point,
                             vuzorere::QDRect* outUnion);
int32_t DrawSeriesLabels3D(Port3D& port, GraphRecord& g, int mode, bool* outHit, vuzorere::QDPoint point,
                           vuzorere::QDRect* outUnion);
void DrawValueLabels3D(Port3D& port, GraphRecord& g, bool draw, bool* outOverlap, vuzorere::QDRect* outUnion);
void DrawAxisTitle3D(Port3D& port, const GraphRecord& g, bool draw, int index, vuzorere::QDRect* outRect);
vuzorere::QDRect LabelRect3D(const GraphRecord& g, int axis);
vuzorere::QDRect TitleRect3D(const GraphRecord& g, int axis);

// --- the procedures' shared handlers ---------------------------------------------------------
struct Type3D {
  uint8_t type;
  size_t optionBytes;
  int32_t minCategories, minSeries;
  int stylesPerSeries;
  std::array<int, 3> faceCodes;  // the selection's table (unused entries 0)
  bool tips;
};
const Type3D* Type3DOf(uint8_t type);

// Result codes.
constexpr int16_t kTooFewCategories = 27, kTooFewSeries = 29;

// The defaults of a new graph of the type (its options, tick flags and style arrays).
void CreateTypeData3D(GraphRecord& g);
// A saved option block: only the type's bytes are taken; the percentages are byte-swapped when
// the block comes from the other byte order.
void ReadTypeOptions3D(GraphRecord& g, const uint8_t* bytes, size_t size, bool swapOnRead);
int16_t CheckTypeData3D(const GraphRecord& g);
std::vector<int16_t> GetTypeOptions3D(const GraphRecord& g);
bool SetTypeOptions3D(GraphRecord& g, const std::vector<int16_t>& values);
// The style arrays at m styles per series (old styles kept block by block), the legend after.
void ResizeSeriesStyles3D(GraphRecord& g, int stylesPerSeries);

// Part addresses as the language names them, and the selection in that form.
struct Part3D {
  int16_t part = 0;
  int32_t index = 0;
  int faceCode = 0;
};
Part3D DecodePartAddress3D(int16_t part, int32_t value);
std::pair<int16_t, int32_t> EncodeSelection3D(const GraphRecord& g);

enum class Style3D { kLine, kFill, kText };
// Where the styles of an addressed part lie; a get reads the first, a set writes all (face code 0
// of a series writes each face set of it). None when the part has no such style.
std::vector<uint8_t*> StylesOf3D(GraphRecord& g, const Part3D& part, Style3D kind);
// Stores the undo of a style change (the whole old style) before the caller changes it.
void SaveStyleUndo3D(GraphRecord& g, const Part3D& part, Style3D kind, int16_t flags);
// The last change undone (a second undo redoes it); false when there was nothing to undo.
bool Undo3D(GraphRecord& g);
// Saves the legend's placement for undo and moves it by (dh, dv).
void MoveLegend3D(GraphRecord& g, int16_t dh, int16_t dv);

// The part under a point (from the frame's top-left): part << 16 | index, 0 for none.
int32_t HitTest3D(GraphRecord& g, int32_t h, int32_t v);
// The data element under a point (from the frame's top-left) as the tips name it.
Hit3D DataHit3D(GraphRecord& g, int32_t h, int32_t v);

}  // namespace qzchart
