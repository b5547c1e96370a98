// The box of the three-dimensional types seen in parallel projection: rotation about the
// vertical axis, tilt about the horizontal one, a scale that keeps the turned box in the plot,
// all in 16.16 fixed point so that a graph draws the same on every machine; and the layout that
// sizes the plot so that it, its labels, titles and legend fit the graph's frame.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

#include "plugins/chart/render/Chart3D.h"
#include "plugins/chart/render/ChartGraphKit.h"
#include "plugins/chart/render/ChartGraphs.h"

namespace qzchart {

using namespace vuzorere;
using namespace graph;
using namespace graph3d;

namespace {

Fixed Saturate(int64_t v) { return Fixed(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Halves away from zero, as every rounding of the chart code.
int64_t RoundShift(int64_t v, int shift) {
  const int64_t half = int64_t(1) << (shift - 1);
  return v >= 0 ? (v + half) >> shift : -((-v + half) >> shift);
}

// 57.275 in 16.16: the degrees per radian the charts have always divided by.
constexpr Fixed kDegreesPerRadianFixed = 0x00394668;

QDRect PlotOf(const GraphRecord& g) { return RecordRect3D(g, kPlotRect); }

}  // namespace

QDRect RecordRect3D(const GraphRecord& g, size_t at) {
  return QDRect{g.I16(at), g.I16(at + 2), g.I16(at + 4), g.I16(at + 6)};
}

void PutRecordRect3D(GraphRecord& g, size_t at, const QDRect& r) {
  g.SetI16(at, r.top);
  g.SetI16(at + 2, r.left);
  g.SetI16(at + 4, r.bottom);
  g.SetI16(at + 6, r.right);
}

QDRect UnionRect3D(const QDRect& a, const QDRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return QDRect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                std::max(a.right, b.right)};
}

bool Is3DType(uint8_t type) { return type >= 100 && type <= 105; }

View3D GetView3D(const GraphRecord& g) {
  View3D v;
  if (g.rec.size() >= kView + sizeof v) std::memcpy(&v, g.rec.data() + kView, sizeof v);
  return v;
}

void PutView3D(const View3D& v, GraphRecord& g) {
  if (g.rec.size() >= kView + sizeof v) std::memcpy(g.rec.data() + kView, &v, sizeof v);
}

Point3D RotatePoint3D(const Point3D& p, const View3D& v) {
  const Fixed cx = v.boxCenter[0], cy = v.boxCenter[1], cz = v.boxCenter[2];
  Point3D r = p;
  if (v.rotation != 0) {
    const int64_t dx = int64_t(p.x) - cx, dz = int64_t(p.z) - cz;
    const int64_t x = RoundShift(dx * v.cosRotation, 30) - RoundShift(dz * v.sinRotation, 30) + cx;
    const int64_t z = RoundShift(dx * v.sinRotation, 30) + RoundShift(dz * v.cosRotation, 30) + cz;
    r.x = Saturate(x);
    r.z = Saturate(z);
  }
  if (v.elevation != 0) {
    const int64_t dy = int64_t(p.y) - cy, dz = int64_t(r.z) - cz;
    r.y = Saturate(RoundShift(dy * v.cosElevation, 30) - RoundShift(dz * v.sinElevation, 30) + cy);
  }
  return r;
}

std::array<Fixed, 2> ScalePoint3D(const Point3D& rotated, const View3D& v) {
  const int64_t h = RoundShift((int64_t(rotated.x) - v.centerH) * v.scale, 16) + v.centerH;
  const int64_t vv = RoundShift((int64_t(rotated.y) - v.centerV) * v.scale, 16) + v.centerV;
  return {Saturate(vv), Saturate(h)};
}

QDPoint ToScreenPoint(const std::array<Fixed, 2>& scaled, const View3D& v) {
  const int64_t flipped = (int64_t(v.centerV) - scaled[0]) + v.centerV;
  return QDPoint{QDClamp16(RoundShift(flipped, 16)), QDClamp16(RoundShift(scaled[1], 16))};
}

QDPoint ProjectPoint3D(const Point3D& p, const View3D& v) { return ToScreenPoint(ScalePoint3D(RotatePoint3D(p, v), v), v); }

std::vector<QDPoint> ProjectPoints3D(const std::vector<Point3D>& points, const View3D& v) {
  std::vector<QDPoint> out;
  out.reserve(points.size());
  for (const Point3D& p : points) out.push_back(ProjectPoint3D(p, v));
  return out;
}

QDPoint CornerPoint(const View3D& v, int corner) {
  return ToScreenPoint({v.corners[corner][0], v.corners[corner][1]}, v);
}

void ComputeView3D(GraphRecord& g) {
  const QDRect plot = PlotOf(g);
  View3D v;
  const Fixed left = Fixed(plot.left + 1) << 16, right = Fixed(plot.right - 1) << 16, top = Fixed(plot.top + 1) << 16,
              bottom = Fixed(plot.bottom - 1) << 16;
  const Fixed w = right - left, h = bottom - top, depth = std::max(w, h);
  const Fixed cx = Fixed((int64_t(left) + right) >> 1), cy = Fixed((int64_t(top) + bottom) >> 1);
  v.rotation = Saturate(-int64_t(GetAt<int32_t>(g.rec.data(), kRotation)));
  v.elevation = Saturate(-int64_t(GetAt<int32_t>(g.rec.data(), kElevation)));
  v.boxCenter[0] = cx;
  v.boxCenter[1] = cy;
  v.boxCenter[2] = depth >> 1;
  const Fixed rr = FixDiv(v.rotation, kDegreesPerRadianFixed), re = FixDiv(v.elevation, kDegreesPerRadianFixed);
  v.sinRotation = FracSin(rr);
  v.cosRotation = FracCos(rr);
  v.sinElevation = FracSin(re);
  v.cosElevation = FracCos(re);
  v.xMin = cx - (w >> 1);
  v.xMax = v.xMin + w;
  v.yMin = cy - (h >> 1);
  v.yMax = v.yMin + h;
  v.zMin = 0;
  v.zMax = depth;
  const Point3D box[8] = {{v.xMin, v.yMax, v.zMin}, {v.xMin, v.yMin, v.zMin}, {v.xMax, v.yMin, v.zMin},
                          {v.xMax, v.yMax, v.zMin}, {v.xMin, v.yMax, v.zMax}, {v.xMin, v.yMin, v.zMax},
                          {v.xMax, v.yMin, v.zMax}, {v.xMax, v.yMax, v.zMax}};
  Point3D rotated[8];
  Fixed loX = INT32_MAX, hiX = INT32_MIN, loY = INT32_MAX, hiY = INT32_MIN;
  for (int i = 0; i < 8; ++i) {
    rotated[i] = RotatePoint3D(box[i], v);
    loX = std::min(loX, rotated[i].x);
    hiX = std::max(hiX, rotated[i].x);
    loY = std::min(loY, rotated[i].y);
    hiY = std::max(hiY, rotated[i].y);
  }
  v.scale = std::min(FixDiv(w, Saturate(int64_t(hiX) - loX)), FixDiv(h, Saturate(int64_t(hiY) - loY)));
  v.centerH = cx;
  v.centerV = cy;
  for (int i = 0; i < 8; ++i) {
    const auto s = ScalePoint3D(rotated[i], v);
    v.corners[i][0] = s[0];
    v.corners[i][1] = s[1];
  }
  PutView3D(v, g);
}

void ComputeValueScale3D(GraphRecord& g) {
  const View3D v = GetView3D(g);
  AxisScale s = GetAxisScale(g);
  const double length = double(v.corners[kFrontTopLeft][0]) - v.corners[kFrontBottomLeft][0];
  // Shown value labels keep apart by their own sizes, measured at each trial step; hidden ones
  // by the minimum spacing.
  std::function<bool(const AxisScale&)> labelsOverlap;
  if (g.rec[LabelRecord(1)] != 0) {
    labelsOverlap = [&g](const AxisScale& trial) {
      PutAxisScale(trial, g);
      QDPort measure;
      Port3D p{measure};
      bool overlap = false;
      DrawValueLabels3D(p, g, false, &overlap, nullptr);
      return overlap;
    };
  }
  ComputeScale(std::max(length, 65536.0), 16.0 * 65536, s, labelsOverlap);
  if (s.axisMaximum < s.axisMinimum) std::swap(s.axisMaximum, s.axisMinimum);
  PutAxisScale(s, g);
}

void Relayout3D(GraphRecord& g, int16_t width, int16_t height) {
  PutRecordRect3D(g, kPlotRect, QDRect{0, 0, height, width});
  PutView3D(View3D{}, g);
  ComputeView3D(g);
  ComputeValueScale3D(g);
  LayoutLabels3D(g);
  g.rec[kLayoutDirty] = 1;
}

void RelayoutAtPlotSize(GraphRecord& g) {
  const QDRect plot = PlotOf(g);
  Relayout3D(g, QDClamp16(std::max(plot.Width(), 10)), QDClamp16(std::max(plot.Height(), 10)));
}

namespace {

// Each title measured in a box of 100 x 100, then placed beside the box's front edges.
QDRect MeasureTitle3D(GraphRecord& g, int axis) {
  PutRecordRect3D(g, TitleRecord(axis) + 18, QDRect{0, 0, 100, 100});
  QDPort measure;
  Port3D p{measure};
  QDRect r;
  DrawAxisTitle3D(p, g, false, axis, &r);
  PutRecordRect3D(g, TitleRecord(axis) + 18, QDRect{});
  return r;
}

int32_t Centred(int32_t a, int32_t b, int32_t size) { return std::min(a, b) + ((std::max(a, b) - std::min(a, b) - size) >> 1); }

QDRect PlaceTitle3D(GraphRecord& g, int axis) {
  const QDRect m = MeasureTitle3D(g, axis);
  if (m.IsEmpty()) return QDRect{};
  const View3D v = GetView3D(g);
  const int32_t w = m.Width(), h = m.Height();
  int32_t top = 0, left = 0;
  switch (axis) {
    case 0: {
      const QDPoint P = CornerPoint(v, kFrontBottomLeft), Q = CornerPoint(v, kFrontBottomRight);
      const QDRect labels = LabelRect3D(g, 0);
      top = !labels.IsEmpty() ? labels.bottom + 4 : std::max(P.v, Q.v);
      left = Centred(P.h, Q.h, w);
      break;
    }
    case 1: {
      const QDPoint P = CornerPoint(v, kFrontBottomLeft), Q = CornerPoint(v, kFrontTopLeft);
      const QDRect labels = LabelRect3D(g, 1);
      top = Centred(P.v, Q.v, h);
      left = (!labels.IsEmpty() ? labels.left : std::min(P.h, Q.h)) - 4 - w;
      break;
    }
    default: {
      const QDPoint P = CornerPoint(v, kFrontBottomRight), Q = CornerPoint(v, kBackBottomRight);
      const QDRect labels = LabelRect3D(g, 2);
      top = Centred(P.v, Q.v, h);
      left = (!labels.IsEmpty() ? labels.right : std::max(P.h, Q.h)) + 4;
      break;
    }
  }
  const QDRect r{QDClamp16(top), QDClamp16(left), QDClamp16(top + h), QDClamp16(left + w)};
  PutRecordRect3D(g, TitleRecord(axis) + 18, r);
  return r;
}

bool LegendShown3D(const GraphRecord& g) { return g.rec[kLegend] != 0; }

}  // namespace

void LayoutLabels3D(GraphRecord& g) {
  QDPort measure;
  Port3D p{measure};
  QDRect B = PlotOf(g), U;
  int32_t interval = DrawCategoryLabels3D(p, g, kMeasure3D, nullptr, QDPoint{}, &U);
  B = UnionRect3D(B, U);
  if (g.rec[kAutoCategoryInterval]) g.rec[kCategoryInterval] = uint8_t(std::clamp(interval, 1, 255));
  DrawValueLabels3D(p, g, false, nullptr, &U);
  B = UnionRect3D(B, U);
  interval = DrawSeriesLabels3D(p, g, kMeasure3D, nullptr, QDPoint{}, &U);
  B = UnionRect3D(B, U);
  if (g.rec[kAutoSeriesInterval]) g.rec[kSeriesInterval] = uint8_t(std::clamp(interval, 1, 255));
  for (int axis = 0; axis < 3; ++axis) B = UnionRect3D(B, PlaceTitle3D(g, axis));
  // A hidden legend keeps its rectangle: one placed by hand comes back where it was.
  if (LegendShown3D(g)) {
    QDPort measure;
    const QDRect legend = PlaceLegend(g, MeasureLegendIn(measure, g, FrameOf(g)), B, 0, QDPoint{0, 0});
    const int32_t half = LegendHalfLine(g);
    B = UnionRect3D(B, legend.IsEmpty() ? legend : QDInsetRect(legend, -half, -half));
    for (size_t i = 0; i < 4; ++i) g.SetI16(kLegend + 6 + 2 * i, 0);
    if (!legend.IsEmpty()) PutRecordRect3D(g, kLegend + 6, legend);
  }
  PutRecordRect3D(g, kBounds, B);
}

void Margins3D(GraphRecord& g, int32_t& width, int32_t& height) {
  const QDRect plot = PlotOf(g);
  QDRect B = plot;
  if (g.rec[LabelRecord(1)]) B = UnionRect3D(B, LabelRect3D(g, 1));
  auto extend = [&](const QDRect& r, bool shown, bool down, bool right, bool leftward) {
    if (!shown || r.IsEmpty()) return;
    if (down && r.bottom > B.bottom) B.bottom = r.bottom;
    if (right && r.right > B.right) B.right = r.right;
    if (leftward && r.left < B.left) B.left = r.left;
  };
  extend(LabelRect3D(g, 0), g.rec[LabelRecord(0)] != 0, true, false, false);
  extend(LabelRect3D(g, 2), g.rec[LabelRecord(2)] != 0, false, true, false);
  extend(TitleRect3D(g, 0), g.rec[TitleRecord(0)] != 0, true, false, false);
  extend(TitleRect3D(g, 1), g.rec[TitleRecord(1)] != 0, false, false, true);
  extend(TitleRect3D(g, 2), g.rec[TitleRecord(2)] != 0, false, true, false);
  width = (plot.left - B.left) + (B.right - plot.right);
  height = (plot.top - B.top) + (B.bottom - plot.bottom);
  if (LegendShown3D(g)) {
    QDPort measure;
    const std::array<int32_t, 4> legend = LegendOutsets(g, MeasureLegendIn(measure, g, FrameOf(g)));
    width += legend[1] + legend[3];
    height += legend[0] + legend[2];
  }
}

void FitPlotToFrame3D(GraphRecord& g) {
  const QDRect frame = FrameOf(g), bounds = RecordRect3D(g, kBounds), plot = PlotOf(g);
  if (frame.IsEmpty()) return;
  int32_t mw = 0, mh = 0;
  Margins3D(g, mw, mh);
  int32_t width = plot.Width(), height = plot.Height();
  if (frame.Width() != bounds.Width()) width = std::max(frame.Width() - mw, 10);
  if (frame.Height() != bounds.Height()) height = std::max(frame.Height() - mh, 10);
  if (width != plot.Width() || height != plot.Height()) Relayout3D(g, QDClamp16(width), QDClamp16(height));
}

void Layout3DInFrame(GraphRecord& g) {
  const QDRect frame = FrameOf(g);
  const int16_t w = QDClamp16(std::max(frame.Width(), 10)), h = QDClamp16(std::max(frame.Height(), 10));
  Relayout3D(g, w, h);
  // The margins depend a little on the plot's size (label intervals, the box's corners): a
  // second pass settles them.
  for (int pass = 0; pass < 2; ++pass) {
    int32_t mw = 0, mh = 0;
    Margins3D(g, mw, mh);
    Relayout3D(g, QDClamp16(std::max(frame.Width() - mw, 10)), QDClamp16(std::max(frame.Height() - mh, 10)));
  }
}

}  // namespace qzchart
