// Drawing on a device context's pixels: shapes rasterised to regions of whole pixels, lines
// stepped pixel by pixel, copies pixel by pixel, each pixel mixed through the raster operation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/win32/gdi/GdiPrivate.h"

namespace win32 {

namespace {

LONG Mod(int64_t v, LONG m) {
  const int64_t r = v % m;
  return LONG(r < 0 ? r + m : r);
}

// 8 x 8 hatches: whether the pixel of the cell is on the hatch.
bool HatchBit(int hatch, LONG x, LONG y) {
  switch (hatch) {
    case HS_HORIZONTAL: return y == 0;
    case HS_VERTICAL: return x == 0;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x + y == 7;
    case HS_CROSS: return x == 0 || y == 0;
    case HS_DIAGCROSS: return x == y || x + y == 7;
    default: return false;
  }
}

bool Rop3UsesPattern(uint8_t t) { return (t >> 4) != (t & 0xF); }
bool Rop3UsesSource(uint8_t t) { return ((t >> 2) & 0x33) != (t & 0x33); }

template <class F>
void ForEachPixel(const nexa::VRegion& region, F&& f) {
  for (const nexa::VRegion::Band& band : region.GetBands())
    for (LONG y = band.top; y < band.bottom; ++y)
      for (const nexa::VRegion::Span& span : band.spans)
        for (LONG x = span.left; x < span.right; ++x) f(x, y);
}

// The region clipped to where the DC draws.
bool IsOneRect(const nexa::VRegion& r) { return r.GetBands().size() == 1 && r.GetBands()[0].spans.size() == 1; }

nexa::VRegion Visible(DeviceContext* dc, nexa::VRegion region) {
  const nexa::VRegion drawable = dc->Drawable();
  // A rectangle on an unclipped (or rectangle-clipped) target, the most common case, is cut
  // without the general combination of bands.
  if (IsOneRect(region) && IsOneRect(drawable)) {
    const nexa::VRect& a = region.GetBounds();
    const nexa::VRect& b = drawable.GetBounds();
    const LONG l = std::max(LONG(a.GetLeft()), LONG(b.GetLeft())), t = std::max(LONG(a.GetTop()), LONG(b.GetTop()));
    const LONG r = std::min(LONG(a.GetRight()), LONG(b.GetRight()));
    const LONG bo = std::min(LONG(a.GetBottom()), LONG(b.GetBottom()));
    return r > l && bo > t ? nexa::VRegion(l, t, r - l, bo - t) : nexa::VRegion();
  }
  region.Intersect(drawable);
  return region;
}

nexa::VRegion EdgesRegionNo(int64_t l, int64_t t, int64_t r, int64_t b) { return EdgesRegion(l, t, r, b, false); }

bool PenIsNull(const Pen* pen) { return !pen || (pen->style & PS_STYLE_MASK) == PS_NULL; }

// Wider than any target: a wider pen would only cost more rows to rasterise.
constexpr int kMaxPenWidth = 1 << 15;
int PenWidth(const Pen* pen) { return std::clamp(pen->width, 1, kMaxPenWidth); }

bool IsThin(const Pen* pen) { return pen->width <= 1; }

// The dash runs of a cosmetic style (on, off, on, off...), empty for solid.
std::vector<int> DashRuns(UINT style) {
  switch (style & PS_STYLE_MASK) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE: return {1, 1};
    default: return {};
  }
}

// The brush a pen paints with.
const Brush& PenBrush(const Pen* pen) { return pen->brush; }

void PutMixed(PixelBuffer& t, LONG x, LONG y, COLORREF c, int rop2) {
  t.Put(x, y, rop2 == R2_COPYPEN ? c : MixRop2(rop2, c, t.Get(x, y)));
}

// Thin lines: the points from a to b, b left out, as Bresenham steps them.
template <class F>
void StepLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, F&& f) {
  const int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int64_t err = dx + dy;
  int64_t x = x0, y = y0;
  while (x != x1 || y != y1) {
    if (!f(x, y)) return;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
}

// A thin line on the target; dashOffset carries a style's phase from one segment to the next.
void ThinLine(DeviceContext* dc, const Pen* pen, POINT a, POINT b, int& dashOffset) {
  PixelBuffer* t = dc->Target();
  cairo_t* page = PrinterPageOf(dc);
  if (!t && !page) return;
  PrinterPixels paper(dc);
  const nexa::VRegion drawable = dc->Drawable();
  const nexa::VRect& bounds = drawable.GetBounds();
  if (drawable.IsEmpty()) return;
  const bool simpleClip = drawable.CountRects() == 1;
  const std::vector<int> runs = DashRuns(pen->style);
  int total = 0;
  for (int r : runs) total += r;
  const int rop2 = dc->state.rop2;
  // A line far longer than the target is first cut to the target's neighbourhood, so that
  // stepping it costs no more than the target's size (its dash phase then starts there).
  int64_t x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
  if (std::max(std::llabs(x1 - x0), std::llabs(y1 - y0)) > 65536) {
    const double left = bounds.GetLeft() - 2, top = bounds.GetTop() - 2;
    const double right = bounds.GetRight() + 2, bottom = bounds.GetBottom() + 2;
    double t0 = 0, t1 = 1;
    const double ddx = double(x1 - x0), ddy = double(y1 - y0);
    auto cut = [&](double p, double q) {
      if (p == 0) return q >= 0;
      const double r = q / p;
      if (p < 0) t0 = std::max(t0, r);
      else t1 = std::min(t1, r);
      return t0 <= t1;
    };
    if (!cut(-ddx, double(x0) - left) || !cut(ddx, right - double(x0)) || !cut(-ddy, double(y0) - top) ||
        !cut(ddy, bottom - double(y0)))
      return;
    const int64_t nx0 = x0 + int64_t(std::lround(t0 * ddx)), ny0 = y0 + int64_t(std::lround(t0 * ddy));
    const int64_t nx1 = x0 + int64_t(std::lround(t1 * ddx)), ny1 = y0 + int64_t(std::lround(t1 * ddy));
    x0 = nx0, y0 = ny0, x1 = nx1, y1 = ny1;
  }
  StepLine(x0, y0, x1, y1, [&](int64_t x, int64_t y) {
    bool on = true;
    if (total) {
      int phase = dashOffset % total, k = 0;
      while (phase >= runs[size_t(k)]) phase -= runs[size_t(k++)];
      on = (k % 2) == 0;
      ++dashOffset;
    }
    const LONG px = LONG(x), py = LONG(y);
    const bool inside = simpleClip ? px >= bounds.GetLeft() && py >= bounds.GetTop() && px < bounds.GetRight() &&
                                         py < bounds.GetBottom()
                                   : drawable.Contains(nexa::VPoint(px + 0.5, py + 0.5));
    if (!inside) return true;
    COLORREF c = pen->color;
    if (!on) {
      if (dc->state.bkMode != OPAQUE) return true;
      c = dc->state.bkColor;
    } else if (PenBrush(pen).style != BS_SOLID && !BrushColorAt(dc, PenBrush(pen), px, py, c)) {
      return true;
    }
    if (page) {
      if (PrinterMix(rop2, c, c)) paper.Put(px, py, c);
    } else {
      PutMixed(*t, px, py, c, rop2);
    }
    return true;
  });
}

// Only what can show is rasterised: a wide pen far off the target (as a metafile's coordinates
// may put it) would cost a band for each row of its whole extent. `area` holds the target with a
// margin, so that the pixels inside the target are the same as without the cut.
struct StrokeArea {
  nexa::VRect bounds;
  bool Misses(const nexa::VRect& piece) const { return !bounds.Overlaps(piece); }
  void AddOval(nexa::VRegion& out, const nexa::VRect& oval) const {
    if (!Misses(oval)) out.Union(nexa::VRegion::FromOval(oval, &bounds));
  }
  // A convex outline, cut to the area first (each side of the area in turn).
  void AddConvex(nexa::VRegion& out, const nexa::VPolygon& shape) const {
    if (Misses(shape.GetBounds())) return;
    std::vector<nexa::VPoint> points = shape.GetPoints();
    const double edges[4] = {bounds.GetLeft(), bounds.GetTop(), bounds.GetRight(), bounds.GetBottom()};
    for (int side = 0; side < 4 && !points.empty(); ++side) {
      auto inside = [&](const nexa::VPoint& p) {
        const double v = side % 2 ? p.GetY() : p.GetX();
        return side < 2 ? v >= edges[side] : v <= edges[side];
      };
      std::vector<nexa::VPoint> kept;
      for (size_t i = 0; i < points.size(); ++i) {
        const nexa::VPoint& p = points[i];
        const nexa::VPoint& q = points[(i + 1) % points.size()];
        if (inside(p)) kept.push_back(p);
        if (inside(p) != inside(q)) {
          const double pv = side % 2 ? p.GetY() : p.GetX(), qv = side % 2 ? q.GetY() : q.GetX();
          const double t = (edges[side] - pv) / (qv - pv);
          kept.emplace_back(p.GetX() + t * (q.GetX() - p.GetX()), p.GetY() + t * (q.GetY() - p.GetY()));
        }
      }
      points = std::move(kept);
    }
    if (points.size() < 3) return;
    nexa::VPolygon cut;
    for (const nexa::VPoint& p : points) cut.AddPoint(p);
    out.Union(nexa::VRegion::FromPolygon(cut));
  }
};

// The pixels a wide pen covers along a segment, with the end caps asked for.
void WideSegment(nexa::VRegion& out, const StrokeArea& area, const Pen* pen, POINT a, POINT b, bool capStart,
                 bool capEnd) {
  const double w = PenWidth(pen), half = w / 2;
  const double ax = a.x + 0.5, ay = a.y + 0.5, bx = b.x + 0.5, by = b.y + 0.5;
  double dx = bx - ax, dy = by - ay;
  const double length = std::hypot(dx, dy);
  const UINT cap = pen->style & PS_ENDCAP_MASK;
  auto disc = [&](double cx, double cy) { area.AddOval(out, nexa::VRect(cx - half, cy - half, w, w)); };
  if (length == 0) {
    if (cap != PS_ENDCAP_FLAT) disc(ax, ay);
    return;
  }
  dx /= length, dy /= length;
  double sx = ax, sy = ay, ex = bx, ey = by;
  if (cap == PS_ENDCAP_SQUARE) {
    if (capStart) sx -= dx * half, sy -= dy * half;
    if (capEnd) ex += dx * half, ey += dy * half;
  }
  const double nx = -dy * half, ny = dx * half;
  nexa::VPolygon body;
  body.AddPoint(sx + nx, sy + ny);
  body.AddPoint(ex + nx, ey + ny);
  body.AddPoint(ex - nx, ey - ny);
  body.AddPoint(sx - nx, sy - ny);
  area.AddConvex(out, body);
  if (cap == PS_ENDCAP_ROUND) {
    if (capStart) disc(ax, ay);
    if (capEnd) disc(bx, by);
  }
}

// What fills the outer side of a wide pen's corner at b, between the segments from a and to c:
// a disc (round), a wedge cut straight across (bevel), or one out to where the outer edges meet
// (mitre) unless that point lies farther than GDI's limit of ten half-widths.
void WideJoin(nexa::VRegion& out, const StrokeArea& area, const Pen* pen, POINT a, POINT b, POINT c, UINT join) {
  const double half = PenWidth(pen) / 2.0;
  if (join == PS_JOIN_ROUND) {
    const double w = PenWidth(pen);
    area.AddOval(out, nexa::VRect(b.x + 0.5 - half, b.y + 0.5 - half, w, w));
    return;
  }
  const bool mitre = join == PS_JOIN_MITER;
  double d1x = double(b.x) - a.x, d1y = double(b.y) - a.y, d2x = double(c.x) - b.x, d2y = double(c.y) - b.y;
  const double l1 = std::hypot(d1x, d1y), l2 = std::hypot(d2x, d2y);
  if (l1 == 0 || l2 == 0) return;
  d1x /= l1, d1y /= l1, d2x /= l2, d2y /= l2;
  const double cross = d1x * d2y - d1y * d2x, dot = d1x * d2x + d1y * d2y;
  if (std::fabs(cross) < 1e-12) return;  // straight on, or turned right back
  // The outer side is away from the turn.
  const double side = cross > 0 ? -1 : 1;
  const double n1x = -d1y * half * side, n1y = d1x * half * side, n2x = -d2y * half * side, n2y = d2x * half * side;
  const double px = b.x + 0.5, py = b.y + 0.5;
  nexa::VPolygon wedge;
  wedge.AddPoint(px, py);
  wedge.AddPoint(px + n1x, py + n1y);
  constexpr double kMitreLimit = 10;
  // The meeting point lies (n1 + n2) / (1 + cos) from the corner, 1 / cos(angle / 2) half-widths.
  if (mitre && 1 + dot > 2 / (kMitreLimit * kMitreLimit))
    wedge.AddPoint(px + (n1x + n2x) / (1 + dot), py + (n1y + n2y) / (1 + dot));
  wedge.AddPoint(px + n2x, py + n2y);
  area.AddConvex(out, wedge);
}

// Strokes a polyline (device units) with the DC's pen.
void StrokePoints(DeviceContext* dc, const std::vector<POINT>& points, bool closed) {
  Pen* pen = CurrentPen(dc);
  if (PenIsNull(pen) || points.empty()) return;
  const size_t n = points.size();
  const size_t segments = closed ? n : n - 1;
  if (IsThin(pen)) {
    int dash = 0;
    for (size_t i = 0; i < segments; ++i) ThinLine(dc, pen, points[i], points[(i + 1) % n], dash);
    return;
  }
  nexa::VRegion covered;
  StrokeArea area{dc->Drawable().GetBounds()};
  area.bounds.Inset(-2, -2);
  const UINT join = pen->style & PS_JOIN_MASK;
  for (size_t i = 0; i < segments; ++i) {
    const bool first = i == 0 && !closed, last = i + 1 == segments && !closed;
    WideSegment(covered, area, pen, points[i], points[(i + 1) % n], first, last);
  }
  if (n == 1) WideSegment(covered, area, pen, points[0], points[0], true, true);
  // Joins between distinct corners: a repeated point (a closed outline that ends where it
  // started) joins its neighbours.
  std::vector<POINT> corners;
  for (const POINT& p : points)
    if (corners.empty() || p.x != corners.back().x || p.y != corners.back().y) corners.push_back(p);
  if (closed && corners.size() > 1 && corners.back().x == corners.front().x && corners.back().y == corners.front().y)
    corners.pop_back();
  const size_t m = corners.size();
  for (size_t i = closed ? 0 : 1; m > 2 && i < (closed ? m : m - 1); ++i)
    WideJoin(covered, area, pen, corners[(i + m - 1) % m], corners[i], corners[(i + 1) % m], join);
  PaintRegion(dc, covered, PenBrush(pen), dc->state.rop2);
}

POINT DevicePoint(DeviceContext* dc, int64_t x, int64_t y) { return POINT{dc->DX(x), dc->DY(y)}; }

// Rectangle edges in device units, ordered.
struct Box {
  int64_t l, t, r, b;
};
Box DeviceBox(DeviceContext* dc, int left, int top, int right, int bottom) {
  Box box{dc->DX(left), dc->DY(top), dc->DX(right), dc->DY(bottom)};
  if (box.l > box.r) std::swap(box.l, box.r);
  if (box.t > box.b) std::swap(box.t, box.b);
  return box;
}

// The outer edge of a frame drawn with a pen of width w: centred on the outline, or inside it.
Box OuterBox(const Box& b, const Pen* pen) {
  const int w = PenWidth(pen);
  if ((pen->style & PS_STYLE_MASK) == PS_INSIDEFRAME) return b;
  return Box{b.l - (w - 1) / 2, b.t - (w - 1) / 2, b.r + w / 2, b.b + w / 2};
}

// Fills a shape and frames it: inner is what the brush covers, ring what the pen covers.
void FillAndFrame(DeviceContext* dc, const nexa::VRegion& inner, const nexa::VRegion& ring) {
  if (Brush* brush = CurrentBrush(dc); brush && brush->style != BS_NULL)
    PaintRegion(dc, inner, *brush, dc->state.rop2);
  if (Pen* pen = CurrentPen(dc); !PenIsNull(pen)) PaintRegion(dc, ring, PenBrush(pen), dc->state.rop2);
}

// Each shape is made only in the rows of `within`, where the device can draw.
nexa::VRegion MakeRect(const Box& b, double, double, const nexa::VRect&) { return EdgesRegionNo(b.l, b.t, b.r, b.b); }
nexa::VRegion MakeOval(const Box& b, double, double, const nexa::VRect& within) {
  if (b.r <= b.l || b.b <= b.t) return {};
  return nexa::VRegion::FromOval(EdgesRect(b.l, b.t, b.r, b.b), &within);
}
nexa::VRegion MakeRoundRect(const Box& b, double cw, double ch, const nexa::VRect& within) {
  if (b.r <= b.l || b.b <= b.t) return {};
  return nexa::VRegion::FromRoundRect(EdgesRect(b.l, b.t, b.r, b.b), cw, ch, &within);
}

using ShapeMaker = nexa::VRegion (*)(const Box&, double cornerW, double cornerH, const nexa::VRect& within);

// A box painted in a brush: a solid one on a 32-bit target, unclipped or clipped to a
// rectangle, fills its rows straight away; anything else goes through its region.
void PaintBox(DeviceContext* dc, const Box& b, const Brush& brush, int rop2) {
  PixelBuffer* t = PrinterPageOf(dc) ? nullptr : dc->Target();
  const bool rectClip = !dc->state.hasClip || dc->state.clip.IsEmpty() ||
                        (dc->state.clip.GetBands().size() == 1 && dc->state.clip.GetBands()[0].spans.size() == 1);
  if (!t || brush.style != BS_SOLID || rop2 != R2_COPYPEN || t->bitsPerPixel != 32 || !rectClip) {
    PaintRegion(dc, EdgesRegionNo(b.l, b.t, b.r, b.b), brush, rop2);
    return;
  }
  int64_t l = std::max<int64_t>(b.l, 0), top = std::max<int64_t>(b.t, 0);
  int64_t r = std::min<int64_t>(b.r, t->width), bottom = std::min<int64_t>(b.b, t->height);
  if (dc->state.hasClip) {
    const nexa::VRect& c = dc->state.clip.GetBounds();
    if (dc->state.clip.IsEmpty()) return;
    l = std::max<int64_t>(l, int64_t(c.GetLeft())), top = std::max<int64_t>(top, int64_t(c.GetTop()));
    r = std::min<int64_t>(r, int64_t(c.GetRight())), bottom = std::min<int64_t>(bottom, int64_t(c.GetBottom()));
  }
  if (r <= l || bottom <= top) return;
  const uint8_t alpha = t->premultiplied ? 0xFF : 0;
  const uint32_t v = uint32_t(alpha) << 24 | uint32_t(GetRValue(brush.color)) << 16 |
                     uint32_t(GetGValue(brush.color)) << 8 | GetBValue(brush.color);
  for (int64_t y = top; y < bottom; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(t->Row(LONG(y)));
    std::fill(row + l, row + r, v);
  }
  dc->Touched();
}

BOOL DrawShape(HDC h, int left, int top, int right, int bottom, ShapeMaker make, double cw, double ch) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return false;
  if (dc->meta) {
    MetaBounds(dc, left, top, int64_t(right) - 1, int64_t(bottom) - 1);
    if (make == MakeRect) MetaRecord(dc, EMR_RECTANGLE, {left, top, right, bottom});
    else if (make == MakeOval) MetaRecord(dc, EMR_ELLIPSE, {left, top, right, bottom});
    else MetaRecord(dc, EMR_ROUNDRECT, {left, top, right, bottom, int32_t(cw), int32_t(ch)});
    return true;
  }
  const Box box = DeviceBox(dc, left, top, right, bottom);
  Pen* pen = CurrentPen(dc);
  Brush* brush = CurrentBrush(dc);
  const bool filled = brush && brush->style != BS_NULL;
  if (make == MakeRect) {
    // A rectangle is painted as boxes: its inside, and its frame as four disjoint bars.
    if (PenIsNull(pen)) {
      // Without a pen, the shape is one pixel smaller on the right and at the bottom.
      if (filled) PaintBox(dc, Box{box.l, box.t, box.r - 1, box.b - 1}, *brush, dc->state.rop2);
    } else {
      const Box outer = OuterBox(box, pen);
      const int w = PenWidth(pen);
      const Box inner{outer.l + w, outer.t + w, outer.r - w, outer.b - w};
      const Brush& bar = PenBrush(pen);
      if (inner.r > inner.l && inner.b > inner.t) {
        if (filled) PaintBox(dc, inner, *brush, dc->state.rop2);
        for (const Box& b : {Box{outer.l, outer.t, outer.r, inner.t}, Box{outer.l, inner.b, outer.r, outer.b},
                             Box{outer.l, inner.t, inner.l, inner.b}, Box{inner.r, inner.t, outer.r, inner.b}})
          PaintBox(dc, b, bar, dc->state.rop2);
      } else {
        PaintBox(dc, outer, bar, dc->state.rop2);
      }
    }
    dc->Touched();
    return true;
  }
  const nexa::VRect within = dc->Drawable().GetBounds();
  if (PenIsNull(pen)) {
    const Box smaller{box.l, box.t, box.r - 1, box.b - 1};
    FillAndFrame(dc, make(smaller, cw, ch, within), {});
  } else {
    const Box outer = OuterBox(box, pen);
    const int w = PenWidth(pen);
    const Box inner{outer.l + w, outer.t + w, outer.r - w, outer.b - w};
    nexa::VRegion innerRegion = make(inner, std::max(cw - 2 * w, 0.0), std::max(ch - 2 * w, 0.0), within);
    nexa::VRegion ring = make(outer, cw, ch, within);
    ring.Subtract(innerRegion);
    FillAndFrame(dc, innerRegion, ring);
  }
  dc->Touched();
  return true;
}

// A region given in logical units, in device units.
nexa::VRegion DeviceRegion(DeviceContext* dc, const nexa::VRegion& logical) {
  nexa::VRegion r = logical;
  r.Offset(ClampOffset(dc->OffsetX()), ClampOffset(dc->OffsetY()));
  return r;
}

// The pixels p of r that start a run of n pixels of r along (dx, dy): intersections of shifted
// copies, the run doubling each time, so that the work grows with log(n).
nexa::VRegion RunsAlong(const nexa::VRegion& r, int64_t n, LONG dx, LONG dy) {
  nexa::VRegion result, power = r;  // power: the starts of runs of 'length' pixels
  int64_t reached = 0, length = 1;
  for (int64_t rest = n; rest > 0; rest >>= 1) {
    if (rest & 1) {
      if (reached == 0) {
        result = power;
      } else {
        nexa::VRegion moved = power;
        moved.Offset(ClampOffset(-dx * reached), ClampOffset(-dy * reached));
        result.Intersect(moved);
      }
      reached += length;
      if (result.IsEmpty()) break;
    }
    if (rest > 1) {
      nexa::VRegion shifted = power;
      shifted.Offset(ClampOffset(-dx * length), ClampOffset(-dy * length));
      power.Intersect(shifted);
      length *= 2;
    }
  }
  return result;
}

// The region less its border of the given thickness: the pixels whose neighbours up to that far
// across, and those up to that far up and down, are all in it (a cross, as GDI frames regions).
nexa::VRegion Eroded(const nexa::VRegion& r, int width, int height) {
  nexa::VRegion across = r, upDown = r;
  if (width > 0) {
    across = RunsAlong(r, 2 * int64_t(width) + 1, 1, 0);
    across.Offset(width, 0);
  }
  if (height > 0) {
    upDown = RunsAlong(r, 2 * int64_t(height) + 1, 0, 1);
    upDown.Offset(0, height);
  }
  across.Intersect(upDown);
  return across;
}

}  // namespace

bool BrushColorAt(const DeviceContext* dc, const Brush& brush, LONG x, LONG y, COLORREF& out) {
  const DCState& s = dc->state;
  switch (brush.style) {
    case BS_SOLID: out = brush.color; return true;
    case BS_HATCHED:
      if (HatchBit(brush.hatch, Mod(int64_t(x) - s.brushOrigin.x, 8), Mod(int64_t(y) - s.brushOrigin.y, 8))) {
        out = brush.color;
        return true;
      }
      if (s.bkMode != OPAQUE) return false;
      out = s.bkColor;
      return true;
    case BS_PATTERN: {
      if (!brush.pattern) return false;
      const PixelBuffer& p = brush.pattern->pixels;
      const LONG px = Mod(int64_t(x) - s.brushOrigin.x, p.width), py = Mod(int64_t(y) - s.brushOrigin.y, p.height);
      if (p.IsMonochrome()) {
        // A monochrome pattern paints its 0 bits in the text colour and its 1 bits in the
        // background colour.
        const int bit = (p.Row(py)[px >> 3] >> (7 - (px & 7))) & 1;
        out = bit ? s.bkColor : s.textColor;
      } else {
        out = p.Get(px, py);
      }
      return true;
    }
    default: return false;
  }
}

void PaintRegion(DeviceContext* dc, const nexa::VRegion& region, const Brush& brush, int rop2) {
  if (PrinterPageOf(dc)) {
    if (rop2 != R2_NOP) PrinterPaintRegion(dc, Visible(dc, region), brush, rop2);
    return;
  }
  PixelBuffer* t = dc->Target();
  if (!t || brush.style == BS_NULL || rop2 == R2_NOP) return;
  const nexa::VRegion visible = Visible(dc, region);
  if (visible.IsEmpty()) return;
  if (brush.style == BS_SOLID && rop2 == R2_COPYPEN && t->bitsPerPixel == 32) {
    const uint8_t alpha = t->premultiplied ? 0xFF : 0;
    const uint32_t v = uint32_t(alpha) << 24 | uint32_t(GetRValue(brush.color)) << 16 |
                       uint32_t(GetGValue(brush.color)) << 8 | GetBValue(brush.color);
    for (const nexa::VRegion::Band& band : visible.GetBands())
      for (LONG y = band.top; y < band.bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(t->Row(y));
        for (const nexa::VRegion::Span& span : band.spans) std::fill(row + span.left, row + span.right, v);
      }
  } else {
    ForEachPixel(visible, [&](LONG x, LONG y) {
      COLORREF c;
      if (BrushColorAt(dc, brush, x, y, c)) PutMixed(*t, x, y, c, rop2);
    });
  }
  dc->Touched();
}

void PaintRegionRop3(DeviceContext* dc, const nexa::VRegion& region, const Brush* brush, uint8_t rop3) {
  PixelBuffer* t = dc->Target();
  const bool usesPattern = Rop3UsesPattern(rop3);
  if (usesPattern && (!brush || brush->style == BS_NULL)) return;
  if (rop3 == 0xF0 && brush) {
    PaintRegion(dc, region, *brush, R2_COPYPEN);
    return;
  }
  if (PrinterPageOf(dc)) {
    // Over white paper, pixel by pixel where a pattern makes the colours differ.
    PrinterPixels paper(dc);
    ForEachPixel(Visible(dc, region), [&](LONG x, LONG y) {
      COLORREF p = 0;
      if (usesPattern && !BrushColorAt(dc, *brush, x, y, p)) return;
      paper.Put(x, y, MixRop3(rop3, p, 0, RGB(255, 255, 255)));
    });
    return;
  }
  if (!t) return;
  ForEachPixel(Visible(dc, region), [&](LONG x, LONG y) {
    COLORREF p = 0;
    if (usesPattern && !BrushColorAt(dc, *brush, x, y, p)) return;
    t->Put(x, y, MixRop3(rop3, p, 0, t->Get(x, y)));
  });
  dc->Touched();
}

// ---- Lines and paths.

BOOL MoveToEx(HDC h, int x, int y, POINT* old) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return false;
  if (old) *old = dc->state.position;
  dc->state.position = POINT{x, y};
  if (dc->meta) MetaRecord(dc, EMR_MOVETOEX, {x, y});
  if (dc->inPath) dc->path.push_back(PathFigure{{DevicePoint(dc, x, y)}, false});
  return true;
}

BOOL GetCurrentPositionEx(HDC h, POINT* out) {
  DeviceContext* dc = LiveDC(h);
  if (!dc || !out) return false;
  *out = dc->state.position;
  return true;
}

BOOL LineTo(HDC h, int x, int y) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return false;
  const POINT from = DevicePoint(dc, dc->state.position.x, dc->state.position.y), to = DevicePoint(dc, x, y);
  if (dc->meta) {
    MetaBounds(dc, dc->state.position.x, dc->state.position.y, x, y);
    MetaRecord(dc, EMR_LINETO, {x, y});
  }
  dc->state.position = POINT{x, y};
  if (dc->inPath) {
    if (dc->path.empty() || dc->path.back().closed) dc->path.push_back(PathFigure{{from}, false});
    dc->path.back().points.push_back(to);
    return true;
  }
  StrokePoints(dc, {from, to}, false);
  dc->Touched();
  return true;
}

BOOL Polyline(HDC h, const POINT* points, int count) {
  DeviceContext* dc = LiveDC(h);
  if (!dc || !points || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (dc->meta) MetaPoints(dc, EMR_POLYLINE16, EMR_POLYLINE, points, count);
  std::vector<POINT> device;
  for (int i = 0; i < count; ++i) device.push_back(DevicePoint(dc, points[i].x, points[i].y));
  if (dc->inPath) {
    dc->path.push_back(PathFigure{std::move(device), false});
    return true;
  }
  StrokePoints(dc, device, false);
  dc->Touched();
  return true;
}

BOOL PolylineTo(HDC h, const POINT* points, UINT count) {
  DeviceContext* dc = LiveDC(h);
  if (!dc || !points) return false;
  for (UINT i = 0; i < count; ++i)
    if (!LineTo(h, points[i].x, points[i].y)) return false;
  return true;
}

BOOL BeginPath(HDC h) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return false;
  if (dc->meta) MetaRecord(dc, EMR_BEGINPATH, {});
  dc->inPath = true;
  dc->pathEnded = false;
  dc->path.clear();
  return true;
}

BOOL EndPath(HDC h) {
  DeviceContext* dc = LiveDC(h);
  if (!dc || !dc->inPath) return false;
  if (dc->meta) MetaRecord(dc, EMR_ENDPATH, {});
  dc->inPath = false;
  dc->pathEnded = true;
  return true;
}

BOOL AbortPath(HDC h) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return false;
  if (dc->meta) MetaRecord(dc, EMR_ABORTPATH, {});
  dc->inPath = false;
  dc->pathEnded = false;
  dc->path.clear();
  return true;
}

BOOL CloseFigure(HDC h) {
  DeviceContext* dc = LiveDC(h);
  if (!dc || !dc->inPath || dc->path.empty()) return false;
  if (dc->meta) MetaRecord(dc, EMR_CLOSEFIGURE, {});
  dc->path.back().closed = true;
  return true;
}

namespace {
// The figures filled as one shape by the fill mode: each is walked from the first one's start
// and back along the same line, so that the bridges cross nothing twice in one direction and
// the figures' crossings count together (a figure inside another winds or alternates with it).
nexa::VRegion FiguresRegion(const std::vector<PathFigure>& figures, bool alternate) {
  nexa::VPolygon all;
  const PathFigure* anchor = nullptr;
  for (const PathFigure& f : figures) {
    if (f.points.size() < 3) continue;
    if (!anchor) anchor = &f;
    const POINT a = anchor->points.front(), start = f.points.front();
    all.AddPoint(a.x, a.y);
    for (const POINT& q : f.points) all.AddPoint(q.x, q.y);
    all.AddPoint(start.x, start.y);
  }
  return nexa::VRegion::FromPolygon(all, alternate);
}

BOOL UsePath(HDC h, bool fill, bool stroke) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return false;
  // Only an ended path is drawn, once.
  if (dc->inPath || !dc->pathEnded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  dc->pathEnded = false;
  if (dc->meta) MetaRecord(dc, fill && stroke ? EMR_STROKEANDFILLPATH : fill ? EMR_FILLPATH : EMR_STROKEPATH, {});
  if (fill) {
    const nexa::VRegion filled = FiguresRegion(dc->path, dc->state.polyFillMode == ALTERNATE);
    if (Brush* brush = CurrentBrush(dc)) PaintRegion(dc, filled, *brush, dc->state.rop2);
  }
  if (stroke)
    for (const PathFigure& f : dc->path) StrokePoints(dc, f.points, f.closed || fill);
  dc->path.clear();
  dc->Touched();
  return true;
}
}  // namespace

BOOL StrokePath(HDC h) { return UsePath(h, false, true); }
BOOL FillPath(HDC h) { return UsePath(h, true, false); }
BOOL StrokeAndFillPath(HDC h) { return UsePath(h, true, true); }

BOOL LineDDA(int x1, int y1, int x2, int y2, LINEDDAPROC proc, intptr_t data) {
  if (!proc) return false;
  StepLine(x1, y1, x2, y2, [&](int64_t x, int64_t y) {
    proc(int(x), int(y), data);
    return true;
  });
  return true;
}

// ---- Shapes.

BOOL Rectangle(HDC h, int left, int top, int right, int bottom) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return false;
  Pen* pen = CurrentPen(dc);
  if (!dc->meta && !PenIsNull(pen) && IsThin(pen) && !DashRuns(pen->style).empty()) {
    // A styled frame is stepped as four lines so that its dashes run round the rectangle.
    const Box b = DeviceBox(dc, left, top, right, bottom);
    if (Brush* brush = CurrentBrush(dc)) PaintRegion(dc, EdgesRegionNo(b.l + 1, b.t + 1, b.r - 1, b.b - 1), *brush, dc->state.rop2);
    const LONG l = LONG(b.l), t = LONG(b.t), r = LONG(b.r) - 1, bo = LONG(b.b) - 1;
    StrokePoints(dc, {POINT{l, t}, POINT{r, t}, POINT{r, bo}, POINT{l, bo}}, true);
    dc->Touched();
    return true;
  }
  return DrawShape(h, left, top, right, bottom, MakeRect, 0, 0);
}

BOOL Ellipse(HDC h, int left, int top, int right, int bottom) {
  return DrawShape(h, left, top, right, bottom, MakeOval, 0, 0);
}

BOOL RoundRect(HDC h, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  return DrawShape(h, left, top, right, bottom, MakeRoundRect, std::abs(ellipseWidth), std::abs(ellipseHeight));
}

BOOL Polygon(HDC h, const POINT* points, int count) {
  DeviceContext* dc = LiveDC(h);
  if (!dc || !points || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (dc->meta) {
    MetaPoints(dc, EMR_POLYGON16, EMR_POLYGON, points, count);
    return true;
  }
  std::vector<POINT> device;
  nexa::VPolygon polygon;
  for (int i = 0; i < count; ++i) {
    device.push_back(DevicePoint(dc, points[i].x, points[i].y));
    polygon.AddPoint(device.back().x, device.back().y);
  }
  if (Brush* brush = CurrentBrush(dc))
    PaintRegion(dc, nexa::VRegion::FromPolygon(polygon, dc->state.polyFillMode == ALTERNATE), *brush, dc->state.rop2);
  StrokePoints(dc, device, true);
  dc->Touched();
  return true;
}

int FillRect(HDC h, const RECT* rect, HBRUSH hb) {
  DeviceContext* dc = LiveDC(h);
  auto* brush = LiveObject<Brush>(hb, OBJ_BRUSH);
  if (!dc || !rect || !brush) return 0;
  const nexa::VRegion area =
      EdgesRegionNo(dc->DX(rect->left), dc->DY(rect->top), dc->DX(rect->right), dc->DY(rect->bottom));
  if (dc->meta) MetaRegion(dc, EMR_FILLRGN, area, hb, 0, 0, 0);
  PaintRegion(dc, area, *brush, R2_COPYPEN);
  return 1;
}

int FrameRect(HDC h, const RECT* rect, HBRUSH hb) {
  DeviceContext* dc = LiveDC(h);
  auto* brush = LiveObject<Brush>(hb, OBJ_BRUSH);
  if (!dc || !rect || !brush) return 0;
  if (dc->meta) {
    MetaRegion(dc, EMR_FRAMERGN,
               EdgesRegionNo(dc->DX(rect->left), dc->DY(rect->top), dc->DX(rect->right), dc->DY(rect->bottom)), hb, 1,
               1, 0);
    return 1;
  }
  nexa::VRegion ring = EdgesRegionNo(dc->DX(rect->left), dc->DY(rect->top), dc->DX(rect->right), dc->DY(rect->bottom));
  ring.Subtract(EdgesRegionNo(dc->DX(rect->left) + 1, dc->DY(rect->top) + 1, dc->DX(rect->right) - 1,
                           dc->DY(rect->bottom) - 1));
  PaintRegion(dc, ring, *brush, R2_COPYPEN);
  return 1;
}

BOOL InvertRect(HDC h, const RECT* rect) {
  DeviceContext* dc = LiveDC(h);
  if (!dc || !rect) return false;
  const nexa::VRegion area =
      EdgesRegionNo(dc->DX(rect->left), dc->DY(rect->top), dc->DX(rect->right), dc->DY(rect->bottom));
  if (dc->meta) MetaRegion(dc, EMR_INVERTRGN, area, nullptr, 0, 0, 0);
  PaintRegionRop3(dc, area, nullptr, uint8_t(DSTINVERT >> 16));
  return true;
}

BOOL FillRgn(HDC h, HRGN region, HBRUSH hb) {
  DeviceContext* dc = LiveDC(h);
  const nexa::VRegion* r = GetRegionOf(region);
  auto* brush = LiveObject<Brush>(hb, OBJ_BRUSH);
  if (!dc || !r || !brush) return false;
  if (dc->meta) MetaRegion(dc, EMR_FILLRGN, DeviceRegion(dc, *r), hb, 0, 0, 0);
  PaintRegion(dc, DeviceRegion(dc, *r), *brush, R2_COPYPEN);
  return true;
}

BOOL PaintRgn(HDC h, HRGN region) {
  DeviceContext* dc = LiveDC(h);
  const nexa::VRegion* r = GetRegionOf(region);
  if (!dc || !r) return false;
  if (dc->meta) MetaRegion(dc, EMR_PAINTRGN, DeviceRegion(dc, *r), nullptr, 0, 0, 0);
  if (Brush* brush = CurrentBrush(dc)) PaintRegion(dc, DeviceRegion(dc, *r), *brush, dc->state.rop2);
  return true;
}

BOOL FrameRgn(HDC h, HRGN region, HBRUSH hb, int width, int height) {
  DeviceContext* dc = LiveDC(h);
  const nexa::VRegion* r = GetRegionOf(region);
  auto* brush = LiveObject<Brush>(hb, OBJ_BRUSH);
  if (!dc || !r || !brush || width < 0 || height < 0) return false;
  if (dc->meta) {
    MetaRegion(dc, EMR_FRAMERGN, DeviceRegion(dc, *r), hb, width, height, 0);
    return true;
  }
  const nexa::VRegion device = DeviceRegion(dc, *r);
  nexa::VRegion frame = device;
  // A frame wider than the region is the region itself.
  const nexa::VRect& b = device.GetBounds();
  frame.Subtract(Eroded(device, std::min<int>(width, LONG(b.GetWidth())), std::min<int>(height, LONG(b.GetHeight()))));
  PaintRegion(dc, frame, *brush, dc->state.rop2);
  return true;
}

BOOL InvertRgn(HDC h, HRGN region) {
  DeviceContext* dc = LiveDC(h);
  const nexa::VRegion* r = GetRegionOf(region);
  if (!dc || !r) return false;
  if (dc->meta) MetaRegion(dc, EMR_INVERTRGN, DeviceRegion(dc, *r), nullptr, 0, 0, 0);
  PaintRegionRop3(dc, DeviceRegion(dc, *r), nullptr, uint8_t(DSTINVERT >> 16));
  return true;
}

COLORREF SetPixel(HDC h, int x, int y, COLORREF color) {
  DeviceContext* dc = LiveDC(h);
  if (dc && dc->meta) {
    MetaBounds(dc, x, y, x, y);
    MetaRecord(dc, EMR_SETPIXELV, {x, y, int32_t(color & 0xFFFFFF)});
    return color & 0xFFFFFF;
  }
  if (dc && PrinterPageOf(dc)) {
    const LONG dx = dc->DX(x), dy = dc->DY(y);
    if (!dc->Drawable().Contains(nexa::VPoint(dx + 0.5, dy + 0.5))) return CLR_INVALID;
    PrinterPixels(dc).Put(dx, dy, color);
    return color & 0xFFFFFF;
  }
  PixelBuffer* t = dc ? dc->Target() : nullptr;
  if (!t) return CLR_INVALID;
  const LONG dx = dc->DX(x), dy = dc->DY(y);
  if (!dc->Drawable().Contains(nexa::VPoint(dx + 0.5, dy + 0.5))) return CLR_INVALID;
  t->Put(dx, dy, color & 0xFFFFFF);
  dc->Touched();
  return t->Get(dx, dy);
}

BOOL SetPixelV(HDC h, int x, int y, COLORREF color) { return SetPixel(h, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC h, int x, int y) {
  DeviceContext* dc = LiveDC(h);
  PixelBuffer* t = dc ? dc->Target() : nullptr;
  if (!t) return CLR_INVALID;
  const LONG dx = dc->DX(x), dy = dc->DY(y);
  if (!dc->Drawable().Contains(nexa::VPoint(dx + 0.5, dy + 0.5))) return CLR_INVALID;
  return t->Get(dx, dy);
}

BOOL ExtFloodFill(HDC h, int x, int y, COLORREF color, UINT type) {
  DeviceContext* dc = LiveDC(h);
  if (dc && dc->meta) {
    MetaRecord(dc, EMR_EXTFLOODFILL, {x, y, int32_t(color), int32_t(type)});
    return true;
  }
  PixelBuffer* t = dc ? dc->Target() : nullptr;
  Brush* brush = dc ? CurrentBrush(dc) : nullptr;
  if (!t || !brush) return false;
  const nexa::VRegion drawable = dc->Drawable();
  const LONG sx = dc->DX(x), sy = dc->DY(y);
  auto inside = [&](LONG px, LONG py) { return drawable.Contains(nexa::VPoint(px + 0.5, py + 0.5)); };
  color &= 0xFFFFFF;
  auto fills = [&](LONG px, LONG py) {
    const COLORREF c = t->Get(px, py);
    return type == FLOODFILLSURFACE ? c == color : c != color;
  };
  if (!inside(sx, sy) || !fills(sx, sy)) return false;
  std::vector<uint8_t> seen(size_t(t->width) * size_t(t->height), 0);
  std::vector<std::pair<LONG, LONG>> todo{{sx, sy}}, filled;
  seen[size_t(sy) * size_t(t->width) + size_t(sx)] = 1;
  while (!todo.empty()) {
    const auto [px, py] = todo.back();
    todo.pop_back();
    filled.push_back({px, py});
    const std::pair<LONG, LONG> next[4] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
    for (const auto& [nx, ny] : next) {
      if (!t->Contains(nx, ny) || !inside(nx, ny)) continue;
      uint8_t& s = seen[size_t(ny) * size_t(t->width) + size_t(nx)];
      if (s || !fills(nx, ny)) continue;
      s = 1;
      todo.push_back({nx, ny});
    }
  }
  // Painted after the walk, so that the brush's own colour does not steer it.
  for (const auto& [px, py] : filled) {
    COLORREF c;
    if (BrushColorAt(dc, *brush, px, py, c)) t->Put(px, py, c);
  }
  dc->Touched();
  return true;
}

// ---- Copies.

namespace {

enum class CopyKind { Rop, Transparent, Blend };

struct CopyArgs {
  CopyKind kind = CopyKind::Rop;
  uint8_t rop3 = 0xCC;
  COLORREF transparent = 0;
  BLENDFUNCTION blend;
};

inline uint8_t Div255(uint32_t v) { return uint8_t((v + 127) / 255); }

BOOL Copy(HDC hd, int x, int y, int w, int h, HDC hs, int sx, int sy, int sw, int sh, const CopyArgs& args) {
  DeviceContext* dest = LiveDC(hd);
  if (!dest) return false;
  PixelBuffer* dt = dest->Target();
  const bool needsSource = args.kind != CopyKind::Rop || Rop3UsesSource(args.rop3);
  if (dest->meta) {
    DeviceContext* source = needsSource ? LiveDC(hs) : nullptr;
    if (needsSource && !source) return false;
    const uint32_t type = args.kind == CopyKind::Blend         ? EMR_ALPHABLEND
                          : args.kind == CopyKind::Transparent ? EMR_TRANSPARENTBLT
                          : needsSource && (sw != w || sh != h) ? EMR_STRETCHDIBITS
                                                               : EMR_BITBLT;
    const BLENDFUNCTION& b = args.blend;
    const uint32_t rop = args.kind == CopyKind::Blend
                             ? uint32_t(b.BlendOp) | uint32_t(b.BlendFlags) << 8 | uint32_t(b.SourceConstantAlpha) << 16 |
                                   uint32_t(b.AlphaFormat) << 24
                         : args.kind == CopyKind::Transparent ? args.transparent
                                                              : uint32_t(args.rop3) << 16;
    MetaCopy(dest, type, x, y, w, h, source, sx, sy, needsSource ? sw : w, needsSource ? sh : h, rop);
    return true;
  }
  DeviceContext* source = needsSource ? LiveDC(hs) : nullptr;
  PixelBuffer* st = source ? source->Target() : nullptr;
  const bool paper = PrinterPageOf(dest) != nullptr;
  if ((!dt && !paper) || (needsSource && !st)) return false;
  if (w == 0 || h == 0 || (needsSource && (sw == 0 || sh == 0))) return true;
  // Device rectangles; a negative size mirrors.
  int64_t dl = dest->DX(x), dtop = dest->DY(y), dw = w, dh = h;
  bool flipX = false, flipY = false;
  if (dw < 0) dl += dw, dw = -dw, flipX = !flipX;
  if (dh < 0) dtop += dh, dh = -dh, flipY = !flipY;
  int64_t sl = 0, stop = 0, sWidth = sw, sHeight = sh;
  if (needsSource) {
    sl = source->DX(sx), stop = source->DY(sy);
    if (sWidth < 0) sl += sWidth, sWidth = -sWidth, flipX = !flipX;
    if (sHeight < 0) stop += sHeight, sHeight = -sHeight, flipY = !flipY;
  }
  const nexa::VRegion visible = Visible(dest, EdgesRegionNo(dl, dtop, dl + dw, dtop + dh));
  if (visible.IsEmpty()) return true;
  // The source is read before anything is written: a copy within one bitmap may overlap.
  const nexa::VRect& vb = visible.GetBounds();
  const LONG vl = LONG(vb.GetLeft()), vt = LONG(vb.GetTop()), vw = LONG(vb.GetWidth()), vh = LONG(vb.GetHeight());
  std::vector<uint32_t> src;
  std::vector<uint8_t> srcValid;
  if (needsSource) {
    src.resize(size_t(vw) * size_t(vh));
    srcValid.resize(src.size());
    const bool destMono = dt && dt->IsMonochrome();
    const bool monoToColour = st->IsMonochrome() && !destMono;
    const bool colourToMono = !st->IsMonochrome() && destMono;
    for (LONG j = 0; j < vh; ++j) {
      const int64_t di = vt + j - dtop;
      int64_t sj = di * sHeight / dh;
      if (flipY) sj = sHeight - 1 - sj;
      for (LONG i = 0; i < vw; ++i) {
        const int64_t dx = vl + i - dl;
        int64_t si = dx * sWidth / dw;
        if (flipX) si = sWidth - 1 - si;
        const int64_t px = sl + si, py = stop + sj;
        const size_t k = size_t(j) * size_t(vw) + size_t(i);
        if (px < 0 || py < 0 || px >= st->width || py >= st->height) continue;
        srcValid[k] = 1;
        uint32_t v = st->GetARGB(LONG(px), LONG(py));
        if (monoToColour && args.kind == CopyKind::Rop) {
          // Black source pixels take the destination's text colour, white ones its background.
          const COLORREF c = (v & 0xFFFFFF) ? dest->state.bkColor : dest->state.textColor;
          v = 0xFF000000u | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
        } else if (colourToMono && args.kind == CopyKind::Rop) {
          // Pixels of the source's background colour become white, all others black.
          const COLORREF c = RGB(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
          v = c == (source->state.bkColor & 0xFFFFFF) ? 0xFFFFFFFFu : 0xFF000000u;
        }
        src[k] = v;
      }
    }
  }
  Brush* brush = CurrentBrush(dest);
  const bool usesPattern = args.kind == CopyKind::Rop && Rop3UsesPattern(args.rop3);
  const bool sourceAlpha = args.kind == CopyKind::Blend && (args.blend.AlphaFormat & AC_SRC_ALPHA) && st->bitsPerPixel == 32;
  const uint32_t constant = args.blend.SourceConstantAlpha;
  if (paper) {
    // One image over white paper: pixels left out stay transparent.
    std::vector<uint32_t> image(size_t(vw) * size_t(vh), 0);
    ForEachPixel(visible, [&](LONG px, LONG py) {
      const size_t k = size_t(py - vt) * size_t(vw) + size_t(px - vl);
      if (needsSource && !srcValid[k]) return;
      const uint32_t s = needsSource ? src[k] : 0;
      const COLORREF sc = RGB(uint8_t(s >> 16), uint8_t(s >> 8), uint8_t(s));
      COLORREF out = sc;
      uint32_t alpha = 255;
      switch (args.kind) {
        case CopyKind::Rop: {
          COLORREF p = 0;
          if (usesPattern && (!brush || !BrushColorAt(dest, *brush, px, py, p))) return;
          out = args.rop3 == 0xCC ? sc : MixRop3(args.rop3, p, sc, RGB(255, 255, 255));
          break;
        }
        case CopyKind::Transparent:
          if (sc == (args.transparent & 0xFFFFFF)) return;
          break;
        case CopyKind::Blend:
          alpha = sourceAlpha ? Div255((s >> 24) * constant) : constant;
          if (sourceAlpha && (s >> 24)) {
            // The source is premultiplied: its colour undone before the page blends it.
            auto un = [&](int shift) { return std::min<uint32_t>(((s >> shift) & 0xFF) * 255 / (s >> 24), 255); };
            out = RGB(uint8_t(un(16)), uint8_t(un(8)), uint8_t(un(0)));
          }
          break;
      }
      image[k] = alpha << 24 | uint32_t(GetRValue(out)) << 16 | uint32_t(GetGValue(out)) << 8 | GetBValue(out);
    });
    PrinterImage(dest, visible, vl, vt, vw, vh, image.data());
    return true;
  }
  ForEachPixel(visible, [&](LONG px, LONG py) {
    const size_t k = size_t(py - vt) * size_t(vw) + size_t(px - vl);
    if (needsSource && !srcValid[k]) return;
    const uint32_t s = needsSource ? src[k] : 0;
    const COLORREF sc = RGB(uint8_t(s >> 16), uint8_t(s >> 8), uint8_t(s));
    switch (args.kind) {
      case CopyKind::Rop: {
        COLORREF p = 0;
        if (usesPattern && (!brush || !BrushColorAt(dest, *brush, px, py, p))) return;
        dt->Put(px, py, args.rop3 == 0xCC ? sc : MixRop3(args.rop3, p, sc, dt->Get(px, py)));
        break;
      }
      case CopyKind::Transparent:
        if (sc != (args.transparent & 0xFFFFFF)) dt->Put(px, py, sc);
        break;
      case CopyKind::Blend: {
        const uint32_t d = dt->GetARGB(px, py);
        // Source channels premultiplied by their alpha (with AC_SRC_ALPHA) and by the constant.
        const uint32_t sa = sourceAlpha ? Div255((s >> 24) * constant) : constant;
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
          const uint32_t sv = Div255(((s >> shift) & 0xFF) * constant);
          const uint32_t dv = (d >> shift) & 0xFF;
          const uint32_t v = sourceAlpha ? sv + Div255(dv * (255 - sa)) : Div255(((s >> shift) & 0xFF) * constant + dv * (255 - constant));
          out |= std::min<uint32_t>(v, 255) << shift;
        }
        const uint32_t da = d >> 24;
        out |= uint32_t(std::min<uint32_t>(sa + Div255(da * (255 - sa)), 255)) << 24;
        if (dt->premultiplied) out |= 0xFF000000u;
        dt->PutARGB(px, py, out);
        break;
      }
    }
  });
  dest->Touched();
  return true;
}

}  // namespace

BOOL PatBlt(HDC h, int x, int y, int width, int height, uint32_t rop) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return false;
  if (dc->meta) {
    MetaCopy(dc, EMR_BITBLT, x, y, width, height, nullptr, 0, 0, width, height, rop);
    return true;
  }
  int64_t l = dc->DX(x), t = dc->DY(y), r = l + width, b = t + height;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  PaintRegionRop3(dc, EdgesRegionNo(l, t, r, b), CurrentBrush(dc), uint8_t(rop >> 16));
  return true;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, uint32_t rop) {
  CopyArgs args;
  args.rop3 = uint8_t(rop >> 16);
  return Copy(dest, x, y, width, height, source, sx, sy, width, height, args);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                uint32_t rop) {
  CopyArgs args;
  args.rop3 = uint8_t(rop >> 16);
  return Copy(dest, x, y, width, height, source, sx, sy, sw, sh, args);
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                    UINT transparent) {
  if (width < 0 || height < 0 || sw < 0 || sh < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  CopyArgs args;
  args.kind = CopyKind::Transparent;
  args.transparent = transparent;
  return Copy(dest, x, y, width, height, source, sx, sy, sw, sh, args);
}

BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend) {
  if (width < 0 || height < 0 || sw < 0 || sh < 0 || blend.BlendOp != AC_SRC_OVER) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  CopyArgs args;
  args.kind = CopyKind::Blend;
  args.blend = blend;
  return Copy(dest, x, y, width, height, source, sx, sy, sw, sh, args);
}

}  // namespace win32
