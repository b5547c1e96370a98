#include "plugins/chart/area/GraphObjects.h"

#include <algorithm>

#include "plugins/chart/render/ChartGraphs.h"

namespace qzchart {

namespace {
constexpr int16_t kMaxFramePixels = 7776;
}  // namespace

void SyncGraphObjectBounds(ChartObject& o) {
  if (o.Kind() != kGraph || !o.graph) return;
  const GraphRecord& g = *o.graph;
  const int32_t w = int32_t(g.I16(graph::kFrame + 6)) - g.I16(graph::kFrame + 2);
  const int32_t h = int32_t(g.I16(graph::kFrame + 4)) - g.I16(graph::kFrame);
  DocRect b = o.Bounds();
  b[2] = Saturate32(int64_t(b[0]) - int64_t(h) * 1024);
  b[3] = Saturate32(int64_t(b[1]) + int64_t(w) * 1024);
  o.SetBounds(b);
}

void RefreshGraphObject(ChartObject& o) {
  if (o.Kind() != kGraph || !o.graph) return;
  LayoutGraph(*o.graph);
  MarkModified(o);
  SyncGraphObjectBounds(o);
}

void SetGraphObjectRect(bool fit, const DocRect& r, ChartObject& o) {
  o.SetBounds(r);
  if (o.graph) {
    GraphRecord& g = *o.graph;
    // The chart's frame keeps its top-left; its size is the rectangle's in pixels at 100 %.
    const int16_t h = int16_t(std::clamp<int64_t>((int64_t(r[0]) - r[2]) / 1024, 1, kMaxFramePixels));
    const int16_t w = int16_t(std::clamp<int64_t>((int64_t(r[3]) - r[1]) / 1024, 1, kMaxFramePixels));
    g.SetI16(graph::kFrame + 4, int16_t(g.I16(graph::kFrame) + h));
    g.SetI16(graph::kFrame + 6, int16_t(g.I16(graph::kFrame + 2) + w));
    g.rec[graph::kLayoutDirty] = 1;
    if (!fit) g.rec[graph::kSizing] = 1;
    SyncGraphObjectBounds(o);
  }
  MarkModified(o);
}

bool FitGraphs(uint8_t sizingMode, const DocRect& r, ObjectList& list) {
  bool changed = false;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    ChartObject& o = **it;
    if (o.Kind() == kGraph && o.graph && o.graph->rec[graph::kSizing] == sizingMode) {
      SetGraphObjectRect(true, r, o);
      changed = true;
    } else if (o.Kind() == kGroup && FitGraphs(sizingMode, r, o.members)) {
      MarkModified(o);
      RecomputeBounds(o);
      changed = true;
    }
  }
  return changed;
}

bool IsPictureBound(const ChartObject& o) {
  return o.Kind() == kPicture && I16(o, field::kFieldTable) > 0 && I16(o, field::kFieldNumber) > 0;
}

void GetPictureBinding(const ChartObject& o, int16_t& table, int16_t& fieldNumber) {
  table = I16(o, field::kFieldTable);
  fieldNumber = I16(o, field::kFieldNumber);
}

void SetPictureBinding(ChartObject& o, int16_t table, int16_t fieldNumber) {
  SetI16(o, field::kFieldTable, table);
  SetI16(o, field::kFieldNumber, fieldNumber);
  MarkModified(o);
}

}  // namespace qzchart
