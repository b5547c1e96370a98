// Everything of a three-dimensional graph that is not its data: the back wall, the side wall and
// the floor, the grid lines of the three axes, the labels, the titles and the legend, in a fixed
// back-to-front order around the data (nothing else hides anything). Each routine also draws
// its selection handles, hit-tests and measures on the same path as it draws.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugins/chart/document/ChartTexts.h"
#include "plugins/chart/render/Chart3D.h"
#include "plugins/chart/render/ChartGraphKit.h"
#include "plugins/chart/render/ChartGraphs.h"
#include "plugins/chart/render/ChartLabels.h"
#include "plugins/chart/render/ChartScale.h"

namespace qzchart {

using namespace vuzorere;
using namespace graph;
using namespace graph3d;

// --- the port --------------------------------------------------------------------------------

QDPoint Port3D::At(QDPoint p) const { return QDPoint{QDClamp16(p.v + dv), QDClamp16(p.h + dh)}; }
QDRect Port3D::At(const QDRect& r) const {
  return QDRect{QDClamp16(r.top + dv), QDClamp16(r.left + dh), QDClamp16(r.bottom + dv), QDClamp16(r.right + dh)};
}

bool Port3D::ApplyFill(const uint8_t* fill, QDPattern& pattern) {
  if (!fill || fill[0] == 0) return false;
  port.PenNormal();
  if (hit) {
    port.RGBForeColor(kColorBlack);
    pattern = kPatternBlack;
    return true;
  }
  pattern = StylePattern(fill);
  port.RGBForeColor(ColorFromPacked(GetAt<uint32_t>(fill, 2)));
  return true;
}

bool Port3D::ApplyLine(const uint8_t* line) {
  if (!line || line[0] == 0) return false;
  port.PenNormal();
  int w = LinePixels(line);
  if (hit) {
    port.RGBForeColor(kColorBlack);
    w = std::max(w, 3);
  } else {
    port.PenPat(StylePattern(line));
    port.RGBForeColor(ColorFromPacked(GetAt<uint32_t>(line, 2)));
  }
  port.PenSize(int16_t(std::min(w, 100)), int16_t(std::min(w, 100)));
  return true;
}

void Port3D::MoveTo(QDPoint p) {
  const QDPoint a = At(p);
  port.MoveTo(a.h, a.v);
}

void Port3D::LineTo(QDPoint p) {
  const QDPoint a = At(p);
  port.LineTo(a.h, a.v);
}

void Port3D::TracePolygon(const std::vector<QDPoint>& points) {
  if (points.empty()) return;
  // One framed polygon, not a line per side: the same pixels in a quarter of the operations (a
  // chart of 100,000 columns records 300,000 faces).
  std::vector<QDPoint> closed;
  closed.reserve(points.size() + 1);
  for (const QDPoint& p : points) closed.push_back(At(p));
  closed.push_back(closed.front());
  port.FramePoly(closed);
  port.MoveTo(closed.front().h, closed.front().v);
}

void Port3D::FillFramePolygon(const std::vector<QDPoint>& points, const uint8_t* fill, const uint8_t* line) {
  if (points.size() < 2) return;
  QDPattern pattern;
  if (ApplyFill(fill, pattern)) {
    std::vector<QDPoint> poly;
    poly.reserve(points.size() + 1);
    for (const QDPoint& p : points) poly.push_back(At(p));
    poly.push_back(poly.front());
    int64_t twiceArea = 0;
    for (size_t i = 1; skipEmptyFills && i < poly.size(); ++i)
      twiceArea += int64_t(poly[i - 1].h) * poly[i].v - int64_t(poly[i].h) * poly[i - 1].v;
    if (!skipEmptyFills || twiceArea != 0) port.FillPoly(poly, pattern);
  }
  if (ApplyLine(line)) TracePolygon(points);
  port.PenNormal();
}

void Port3D::Handle(QDPoint p) {
  const QDPoint a = At(p);
  port.PaintRect(QDRect{QDClamp16(a.v - 3), QDClamp16(a.h - 3), QDClamp16(a.v + 4), QDClamp16(a.h + 4)});
}

void Port3D::RectHandles(const QDRect& r) {
  if (r.IsEmpty()) return;
  const int32_t midH = (r.left + r.right) >> 1, midV = (r.top + r.bottom) >> 1;
  for (const int32_t v : {int32_t(r.top), midV, int32_t(r.bottom)})
    for (const int32_t h : {int32_t(r.left), midH, int32_t(r.right)})
      if (h != midH || v != midV) Handle(QDPoint{QDClamp16(v), QDClamp16(h)});
}

namespace {

bool Intersect(const QDRect& a, const QDRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The text style of a label or title record (at +2): font, size, face, colour; the label font
// where none is set.
void ApplyTextStyle3D(QDPort& port, const uint8_t* style) {
  SetLabelFont(port);
  if (GetAt<int16_t>(style, 0) > 0) port.TextFont(GetAt<int16_t>(style, 0));
  if (GetAt<int16_t>(style, 2) > 3) port.TextSize(std::min<int16_t>(GetAt<int16_t>(style, 2), 96));
  port.TextFace(style[4]);
  port.RGBForeColor(ColorFromPacked(GetAt<uint32_t>(style, 6)));
}

constexpr int32_t kNoCentre = INT32_MIN;

// A label's text placed in its box (centred on a 16.16 centre where one is given; else at the
// box's left, or ending at it for a label on the first side), drawn when asked; its rect.
QDRect DrawLabelText3D(Port3D& p, bool draw, const uint8_t* record, const QDRect& box, int32_t maxWidth,
                       int32_t centreH, int32_t centreV, int32_t A, int32_t L, const std::string& text) {
  if (text.empty()) return QDRect{};
  // Orientations 2 and 3 turn the text a quarter (reading upwards or downwards).
  const uint8_t orientation = record[1];
  const bool turned = orientation == 2 || orientation == 3;
  const int32_t W = p.port.TextWidth(text);
  const int32_t w = turned ? L : std::min<int32_t>(W, maxWidth), h = turned ? W + 2 : L;
  int32_t left = record[0] == 1 && centreH == kNoCentre && !turned ? box.right - w : box.left, top = box.top;
  if (centreH != kNoCentre) left = FixRound(Fixed(centreH - (w << 15)));
  if (centreV != kNoCentre) top = FixRound(Fixed(centreV - (h << 15)));
  const QDRect r{QDClamp16(top), QDClamp16(left), QDClamp16(top + h), QDClamp16(left + w)};
  if (!draw) return r;
  if (turned) {
    p.port.TextTurns(orientation == 2 ? 1 : 3);
    p.MoveTo(orientation == 2 ? QDPoint{QDClamp16(top + h - 1), QDClamp16(left + A)}
                              : QDPoint{QDClamp16(top + 1), QDClamp16(left + L - A)});
    p.port.DrawString(text);
    p.port.TextTurns(0);
    return r;
  }
  p.MoveTo(QDPoint{QDClamp16(top + A), QDClamp16(left)});
  p.port.DrawString(text);
  return r;
}

// The loop of the value labels and value grid lines: from the axis minimum by the major or
// minor step while within the maximum. A step that cannot advance takes one pass; no walk is
// longer than 32767. Dates step through the calendar, as on a flat chart: a month from 31
// January is 3 March, not 31 days on.
template <class F>
void WalkValues(const AxisScale& s, bool major, F&& each) {
  if (s.scaleMode == kScaleDate) {
    for (double value : major ? MajorTicks(s, 32767) : MinorTicks(s, 32767))
      if (!each(value)) return;
    return;
  }
  const double step = major ? s.majorStep : s.minorStep;
  double value = s.axisMinimum;
  const double last = s.axisMaximum;
  if (!std::isfinite(value) || !std::isfinite(last)) return;
  const bool advances = std::isfinite(step) && step > 0;
  for (int32_t n = 0; n < 32767 && value <= last; ++n) {
    if (!each(value)) return;
    if (!advances) return;
    const double next = value + step;
    if (next <= value) return;
    value = next;
  }
}

int32_t Offset3D(const AxisScale& s, double value) {
  const double e = (value - s.axisMinimum) * s.pixelsPerUnit;
  return std::isfinite(e) ? int32_t(std::clamp(std::trunc(e), -2e9, 2e9)) : 0;
}

QDPoint RaisedCorner(const View3D& v, int corner, int32_t e) {
  const int64_t vv = 2 * int64_t(v.centerV) - v.corners[corner][0] - e;
  return QDPoint{QDClamp16(FixRound(Fixed(std::clamp<int64_t>(vv, INT32_MIN, INT32_MAX)))),
                 QDClamp16(FixRound(v.corners[corner][1]))};
}

// A stored corner moved i steps (16.16 differences divided by n) towards another.
std::array<Fixed, 2> Stepped(const View3D& v, int from, int to, int32_t n, int32_t i, int32_t halfBack = 0) {
  const int64_t dv = (int64_t(v.corners[to][0]) - v.corners[from][0]) / n;
  const int64_t dh = (int64_t(v.corners[to][1]) - v.corners[from][1]) / n;
  const int64_t k = 2 * int64_t(i) - halfBack;  // in half steps
  return {Fixed(std::clamp<int64_t>(v.corners[from][0] + dv * k / 2, INT32_MIN, INT32_MAX)),
          Fixed(std::clamp<int64_t>(v.corners[from][1] + dh * k / 2, INT32_MIN, INT32_MAX))};
}

// The grid record (18 bytes: shown, line style at +2) of an axis's major or minor lines.
const uint8_t* GridRecord(const GraphRecord& g, size_t at) { return g.rec.data() + at; }

// The pen of grid lines: the line's width across them (a line of kind 0 is still drawn for a
// hit test, in the hit port's black).
void GridPen3D(Port3D& port, const uint8_t* line, bool across) {
  if (!port.ApplyLine(line)) {
    port.port.PenNormal();
    port.port.RGBForeColor(kColorBlack);
  }
  int w = LinePixels(line);
  w = std::min(port.hit ? std::max(w, 3) : w, 100);
  across ? port.port.PenSize(int16_t(w), 1) : port.port.PenSize(1, int16_t(w));
}

// A walk of grid lines: three moving corners joined by two lines each.
bool DrawGridWalk3D(Port3D& port, const GraphRecord& g, size_t record, int mode, int32_t n,
                    const std::array<std::array<int, 2>, 3>& edges, const std::function<bool()>& covered) {
  const uint8_t* r = GridRecord(g, record);
  if (r[0] == 0 || (mode == kDraw3D && r[2] == 0) || n <= 0) return false;
  const View3D v = GetView3D(g);
  if (mode != kHandles3D) GridPen3D(port, r + 2, true);
  bool found = false;
  for (int32_t i = 0; i <= n && !found; ++i) {
    QDPoint pts[3];
    for (int k = 0; k < 3; ++k) pts[k] = ToScreenPoint(Stepped(v, edges[k][0], edges[k][1], n, i), v);
    if (mode == kHandles3D) {
      for (const QDPoint& p : pts) port.Handle(p);
      continue;
    }
    port.MoveTo(pts[0]);
    port.LineTo(pts[1]);
    port.LineTo(pts[2]);
    if (mode == kHit3D && covered && covered()) found = true;
  }
  port.port.PenNormal();
  return found;
}

int32_t CountOf(const DataArray& a) { return std::max(a.count, 0); }

}  // namespace

QDRect LabelRect3D(const GraphRecord& g, int axis) { return RecordRect3D(g, LabelRecord(axis) + 18); }
QDRect TitleRect3D(const GraphRecord& g, int axis) { return RecordRect3D(g, TitleRecord(axis) + 18); }

// --- walls -----------------------------------------------------------------------------------

std::array<QDPoint, 4> WallCorners3D(const View3D& v, int wall) {
  static const int kCorners[3][4] = {{kBackBottomLeft, kBackTopLeft, kBackTopRight, kBackBottomRight},
                                     {kFrontTopLeft, kBackTopLeft, kBackBottomLeft, kFrontBottomLeft},
                                     {kFrontBottomLeft, kBackBottomLeft, kBackBottomRight, kFrontBottomRight}};
  std::array<QDPoint, 4> out;
  for (int i = 0; i < 4; ++i) out[size_t(i)] = CornerPoint(v, kCorners[wall][i]);
  return out;
}

void DrawWall3D(Port3D& port, const GraphRecord& g, int wall) {
  const auto c = WallCorners3D(GetView3D(g), wall);
  const uint8_t* r = g.rec.data() + WallRecord(wall);
  port.FillFramePolygon(std::vector<QDPoint>(c.begin(), c.end()), r + 16, r);
  port.port.RGBForeColor(kColorBlack);
}

// --- grid lines ------------------------------------------------------------------------------

bool DrawValueGridLines3D(Port3D& port, const GraphRecord& g, int mode, int level, const std::function<bool()>& covered) {
  const uint8_t* r = g.rec.data() + kGrid + 36 + 18 * size_t(level);
  if (r[0] == 0 || (mode == kDraw3D && r[2] == 0)) return false;
  if (mode != kHandles3D) GridPen3D(port, r + 2, false);
  const View3D v = GetView3D(g);
  const AxisScale s = GetAxisScale(g);
  bool found = false;
  WalkValues(s, level != 0, [&](double value) {
    const int32_t e = Offset3D(s, value);
    const QDPoint a = RaisedCorner(v, kFrontBottomLeft, e), b = RaisedCorner(v, kBackBottomLeft, e),
                  c = RaisedCorner(v, kBackBottomRight, e);
    if (mode == kHandles3D) {
      port.Handle(a);
      port.Handle(b);
      port.Handle(c);
      return true;
    }
    port.MoveTo(a);
    port.LineTo(b);
    port.LineTo(c);
    if (mode == kHit3D && covered && covered()) found = true;
    return !found;
  });
  port.port.PenNormal();
  return found;
}

bool DrawCategoryGridLines3D(Port3D& port, const GraphRecord& g, int mode, const std::function<bool()>& covered) {
  const int32_t n = CountOf(g.categories) - (g.rec[kCategoriesOnTicks] ? 1 : 0);
  return DrawGridWalk3D(port, g, kGrid + 18, mode, n,
                        {{{kFrontBottomLeft, kFrontBottomRight}, {kBackBottomLeft, kBackBottomRight},
                          {kBackTopLeft, kBackTopRight}}},
                        covered);
}

bool DrawSeriesGridLines3D(Port3D& port, const GraphRecord& g, int mode, const std::function<bool()>& covered) {
  const int32_t n = CountOf(g.seriesNames) - (g.rec[kSeriesOnTicks] ? 1 : 0);
  return DrawGridWalk3D(port, g, kGrid + 72 + 18, mode, n,
                        {{{kFrontBottomRight, kBackBottomRight}, {kFrontBottomLeft, kBackBottomLeft},
                          {kFrontTopLeft, kBackTopLeft}}},
                        covered);
}

// --- labels ----------------------------------------------------------------------------------

namespace {

// The labels of the category axis (along the front floor edge) or of the series axis (along the
// right floor edge).
int32_t DrawEdgeLabels3D(Port3D& port, GraphRecord& g, bool series, int mode, bool* outHit, QDPoint point,
                         QDRect* outUnion) {
  if (outHit) *outHit = false;
  if (outUnion) *outUnion = QDRect{};
  const size_t at = LabelRecord(series ? 2 : 0);
  const DataArray& names = series ? g.seriesNames : g.categories;
  const int32_t n = CountOf(names);
  // Hidden labels, or none, measure as an empty rect that the titles and the plot ignore.
  if (g.rec[at] == 0 || n <= 0) {
    if (outUnion) PutRecordRect3D(g, at + 18, QDRect{});
    return 1;
  }
  const QDColor saved = port.port.ForeColor();
  ApplyTextStyle3D(port.port, g.rec.data() + at + 2);
  const QDFontInfo info = port.port.GetFontInfo();
  const int32_t A = info.ascent, L = info.ascent + info.descent;
  const bool onTicks = g.rec[series ? kSeriesOnTicks : kCategoriesOnTicks] != 0;
  const int32_t d = std::max(onTicks ? n - 1 : n, 1);
  int32_t k = g.rec[series ? kSeriesInterval : kCategoryInterval];
  if (k <= 0) k = 1;
  k = std::min(k, n);
  const bool autoInterval = g.rec[series ? kAutoSeriesInterval : kAutoCategoryInterval] != 0;
  if (mode == kMeasure3D && autoInterval) k = 1;
  const View3D v = GetView3D(g);
  const int from = series ? kFrontBottomRight : kFrontBottomLeft, to = series ? kBackBottomRight : kFrontBottomRight;
  const uint8_t savedPosition = g.rec[at];
  QDRect all;
  int32_t widest = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const bool shown = k == 1 || ((i - 1) % k == 0 && k / 2 < n - i) || i == n;
    const std::string text = CutText(names.Text(i - 1), 255);
    QDRect r;
    if (!series) {
      // Categories: a box between the edge's points around the label's place.
      const QDPoint P = ToScreenPoint(Stepped(v, from, to, d, i - 1, onTicks ? 1 : 0), v);
      const QDPoint Q = ToScreenPoint(Stepped(v, from, to, d, i, onTicks ? 1 : 0), v);
      const int32_t top = std::max(P.v, Q.v) + 5, left = std::min(P.h, Q.h), right = std::max(P.h, Q.h);
      const QDRect box{QDClamp16(top), QDClamp16(left), QDClamp16(top + L), QDClamp16(right)};
      r = DrawLabelText3D(port, shown && mode == kDraw3D, g.rec.data() + at, box, right - left,
                          int32_t((int64_t(left) + right) << 15), kNoCentre, A, L, text);
    } else {
      // Series: each label at its point, beside the edge, in the middle of its interval.
      const QDPoint P = ToScreenPoint(Stepped(v, from, to, d, i - 1, onTicks ? 0 : -1), v);
      const QDRect box{QDClamp16(P.v + 5), QDClamp16(P.h + 5), QDClamp16(P.v + 5), QDClamp16(P.h + 5)};
      if (g.rec[at] != 0) g.rec[at] = 2;
      r = DrawLabelText3D(port, shown && mode == kDraw3D, g.rec.data() + at, box, 32767, kNoCentre, kNoCentre, A, L,
                          text);
      g.rec[at] = savedPosition ? 1 : 0;
    }
    if (r.IsEmpty()) continue;
    widest = std::max(widest, r.Width());
    if (mode == kHandles3D && shown) port.RectHandles(r);
    if (mode == kHit3D && shown && r.Contains(point.h, point.v)) {
      if (outHit) *outHit = true;
      break;
    }
    if (mode == kMeasure3D) all = UnionRect3D(all, r);
  }
  if (series) g.rec[at] = savedPosition;
  int32_t interval = 1;
  if (mode == kMeasure3D && autoInterval && widest > 0) {
    const int32_t f = all.Width() / widest;
    if (f < n) interval = f == 0 ? 255 : n / f + 1;
  }
  if (outUnion) {
    *outUnion = all;
    PutRecordRect3D(g, at + 18, all);
  }
  port.port.RGBForeColor(saved);
  return interval;
}

}  // namespace

int32_t DrawCategoryLabels3D(Port3D& port, GraphRecord& g, int mode, bool* outHit, QDPoint point, QDRect* outUnion) {
  return DrawEdgeLabels3D(port, g, false, mode, outHit, point, outUnion);
}

int32_t DrawSeriesLabels3D(Port3D& port, GraphRecord& g, int mode, bool* outHit, QDPoint point, QDRect* outUnion) {
  return DrawEdgeLabels3D(port, g, true, mode, outHit, point, outUnion);
}

void DrawValueLabels3D(Port3D& port, GraphRecord& g, bool draw, bool* outOverlap, QDRect* outUnion) {
  if (outOverlap) *outOverlap = false;
  if (outUnion) *outUnion = QDRect{};
  const size_t at = LabelRecord(1);
  if (g.rec[at] == 0) {
    if (outUnion) PutRecordRect3D(g, at + 18, QDRect{});
    return;
  }
  const QDColor saved = port.port.ForeColor();
  ApplyTextStyle3D(port.port, g.rec.data() + at + 2);
  const QDFontInfo info = port.port.GetFontInfo();
  const int32_t A = info.ascent, L = info.ascent + info.descent;
  const View3D v = GetView3D(g);
  const AxisScale s = GetAxisScale(g);
  const int32_t hx = FixRound(v.corners[kFrontBottomLeft][1]) - 5;
  const int64_t base = 2 * int64_t(v.centerV) - v.corners[kFrontBottomLeft][0];
  QDRect all, previous;
  const bool autoStep = g.rec[kAutoMajor] != 0;
  WalkValues(s, true, [&](double value) {
    const int32_t vv = FixRound(Fixed(std::clamp<int64_t>(base - Offset3D(s, value), INT32_MIN, INT32_MAX)));
    const double shown = s.scaleMode == kScaleLog ? std::pow(10.0, value) : value;
    const std::string text = s.scaleMode == kScaleDate ? DateTickText(value)
                             : FormatTick(shown, s.scaleMode == kScaleLog ? shown : s.majorStep);
    const QDRect r = DrawLabelText3D(port, draw, g.rec.data() + at, QDRect{QDClamp16(vv), QDClamp16(hx), QDClamp16(vv), QDClamp16(hx)},
                                     32767, kNoCentre, int32_t(vv) << 16, A, L, text);
    if (!r.IsEmpty()) all = UnionRect3D(all, r);
    bool stop = false;
    if (outOverlap && !previous.IsEmpty() && Intersect(previous, r)) {
      *outOverlap = true;
      stop = autoStep;
    }
    previous = r;
    return !stop;
  });
  if (outUnion) {
    *outUnion = all;
    PutRecordRect3D(g, at + 18, all);
  }
  port.port.RGBForeColor(saved);
}

void DrawAxisTitle3D(Port3D& port, const GraphRecord& g, bool draw, int index, QDRect* outRect) {
  if (outRect) *outRect = QDRect{};
  const size_t at = TitleRecord(index);
  if (g.rec[at] == 0) return;
  const QDColor saved = port.port.ForeColor();
  ApplyTextStyle3D(port.port, g.rec.data() + at + 2);
  const QDFontInfo info = port.port.GetFontInfo();
  // The title texts follow each title's format in the record's text blocks.
  const size_t block = 4 + 2 * size_t(index);
  const std::string text = block < g.partBlocks.size() ? CutText(BlockText(g.partBlocks[block]), 255) : std::string();
  const QDRect box = RecordRect3D(g, at + 18);
  const QDRect r = DrawLabelText3D(port, draw, g.rec.data() + at, box, 32767, int32_t((int64_t(box.left) + box.right) << 15),
                                   kNoCentre, info.ascent, info.ascent + info.descent, text);
  if (outRect) *outRect = r;
  port.port.RGBForeColor(saved);
}

// --- the whole graph -------------------------------------------------------------------------

namespace {

// The offset that puts the bounds' top-left at the frame's (h, v).
Port3D PortAtFrame(QDPort& port, const GraphRecord& g, int16_t h, int16_t v) {
  const QDRect bounds = RecordRect3D(g, kBounds);
  return Port3D{port, h - bounds.left, v - bounds.top, false};
}

}  // namespace

void DrawChart3D(QDPort& port, GraphRecord& g, int16_t h, int16_t v) {
  const QDRect savedClip = port.GetClip();
  const int16_t font = port.GetTextFont(), size = port.GetTextSize();
  const uint8_t face = port.GetTextFace();
  Port3D p = PortAtFrame(port, g, h, v);
  port.PenNormal();
  port.RGBForeColor(kColorBlack);
  QDRect clip = p.At(RecordRect3D(g, kBounds));
  if (!savedClip.IsEmpty())
    clip = QDRect{std::max(clip.top, savedClip.top), std::max(clip.left, savedClip.left),
                  std::min(clip.bottom, savedClip.bottom), std::min(clip.right, savedClip.right)};
  port.ClipRect(clip);
  for (int wall = 0; wall < 3; ++wall) DrawWall3D(p, g, wall);
  DrawSeriesGridLines3D(p, g, kDraw3D, nullptr);
  DrawCategoryGridLines3D(p, g, kDraw3D, nullptr);
  DrawValueGridLines3D(p, g, kDraw3D, 0, nullptr);
  DrawValueGridLines3D(p, g, kDraw3D, 1, nullptr);
  DrawCategoryLabels3D(p, g, kDraw3D, nullptr, QDPoint{}, nullptr);
  DrawValueLabels3D(p, g, true, nullptr, nullptr);
  DrawSeriesLabels3D(p, g, kDraw3D, nullptr, QDPoint{}, nullptr);
  for (int axis = 0; axis < 3; ++axis) DrawAxisTitle3D(p, g, true, axis, nullptr);
  if (DataRoutine3D data = DataRoutineOf(g.Type())) {
    Hit3D none;
    data(p, g, kDraw3D, QDPoint{}, 0, none);
  }
  // The legend's rectangle is kept relative to the plot's top-left, which is (0, 0) here.
  // The graph's rectangle: its bounds' top-left stands at the frame's.
  const QDRect frame = FrameOf(g);
  const QDRect within{v, h, QDClamp16(v + frame.Height()), QDClamp16(h + frame.Width())};
  DrawLegend(port, g, p.At(QDRect{0, 0, 0, 0}), &within);
  savedClip.IsEmpty() ? port.NoClip() : port.ClipRect(savedClip);
  port.PenNormal();
  port.RGBForeColor(kColorBlack);
  port.TextFont(font);
  port.TextSize(size);
  port.TextFace(face);
}

void DrawSelection3D(QDPort& port, GraphRecord& g, int16_t h, int16_t v) {
  const int32_t selected = GetAt<int32_t>(g.rec.data(), kSelection);
  const int16_t part = int16_t(uint32_t(selected) >> 16), index = int16_t(selected & 0xFFFF);
  Port3D p = PortAtFrame(port, g, h, v);
  port.PenNormal();
  port.RGBForeColor(kColorBlack);
  port.PenMode(kPatXor);
  switch (part) {
    case 1:
      if (index >= 1 && index <= 3)
        for (const QDPoint& c : WallCorners3D(GetView3D(g), index - 1)) p.Handle(c);
      break;
    case 2: p.RectHandles(LegendRectOf(g, QDRect{0, 0, 0, 0})); break;
    case 4:
      if (index == 0) DrawCategoryLabels3D(p, g, kHandles3D, nullptr, QDPoint{}, nullptr);
      else if (index == 1) p.RectHandles(LabelRect3D(g, 1));
      else if (index == 2) DrawSeriesLabels3D(p, g, kHandles3D, nullptr, QDPoint{}, nullptr);
      break;
    case 5:
      if (index >= 0 && index <= 2) p.RectHandles(TitleRect3D(g, index));
      break;
    case 6:
      if (index == 0) DrawCategoryGridLines3D(p, g, kHandles3D, nullptr);
      else if (index == 1) DrawValueGridLines3D(p, g, kHandles3D, 1, nullptr);
      else if (index == 2) DrawSeriesGridLines3D(p, g, kHandles3D, nullptr);
      break;
    case 7:
      if (index == 1) DrawValueGridLines3D(p, g, kHandles3D, 0, nullptr);
      break;
    case 8:
      if (DataRoutine3D data = DataRoutineOf(g.Type())) {
        Hit3D none;
        data(p, g, kHandles3D, QDPoint{}, index, none);
      }
      break;
    default: break;
  }
  port.PenNormal();
}

}  // namespace qzchart
