#include "platform/pictor/VRegion.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace nexa {

namespace {

using Span = VRegion::Span;
using Band = VRegion::Band;

// Whole coordinates stay well inside 32 bits so that edges can be subtracted safely.
constexpr GReal kCoordLimit = 1 << 28;
// Shapes are rasterised row by row: one taller than this gives nothing rather than exhaust memory.
constexpr GReal kMaxShapeRows = 1 << 20;

sLONG ToCoord(GReal v) {
  if (!(v > -kCoordLimit)) return -sLONG(kCoordLimit);
  if (v > kCoordLimit) return sLONG(kCoordLimit);
  return sLONG(v);
}

std::vector<Span> CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, bool (*keep)(bool, bool)) {
  // Walk the edges of both lists in order, switching membership at each.
  std::vector<sLONG> edges;
  edges.reserve((a.size() + b.size()) * 2);
  for (const Span& s : a) edges.insert(edges.end(), {s.left, s.right});
  for (const Span& s : b) edges.insert(edges.end(), {s.left, s.right});
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<Span> out;
  size_t ia = 0, ib = 0;
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    const sLONG x0 = edges[i], x1 = edges[i + 1];
    while (ia < a.size() && a[ia].right <= x0) ++ia;
    while (ib < b.size() && b[ib].right <= x0) ++ib;
    const bool ina = ia < a.size() && a[ia].left <= x0;
    const bool inb = ib < b.size() && b[ib].left <= x0;
    if (!keep(ina, inb)) continue;
    if (!out.empty() && out.back().right == x0)
      out.back().right = x1;
    else
      out.push_back({x0, x1});
  }
  return out;
}

bool KeepUnion(bool a, bool b) { return a || b; }
bool KeepIntersect(bool a, bool b) { return a && b; }
bool KeepSubtract(bool a, bool b) { return a && !b; }
bool KeepXor(bool a, bool b) { return a != b; }

void PutLE32(uBYTE* p, uLONG v) {
  for (int i = 0; i < 4; ++i) p[i] = uBYTE(v >> (8 * i));
}
uLONG GetLE32(const uBYTE* p) { return uLONG(p[0]) | uLONG(p[1]) << 8 | uLONG(p[2]) << 16 | uLONG(p[3]) << 24; }

constexpr uLONG kRgnHeaderSize = 32;
constexpr uLONG kRdhRectangles = 1;

}  // namespace

VRegion::VRegion(const VRect& rect) {
  VRect r(rect);
  r.NormalizeToInt();
  const sLONG left = ToCoord(r.GetLeft()), top = ToCoord(r.GetTop());
  const sLONG right = ToCoord(r.GetRight()), bottom = ToCoord(r.GetBottom());
  if (right > left && bottom > top) SetBands({{top, bottom, {{left, right}}}});
}

VRegion::VRegion(sLONG left, sLONG top, sLONG width, sLONG height)
    : VRegion(VRect(GReal(left), GReal(top), GReal(width), GReal(height))) {}

VRegion VRegion::FromRows(sLONG top, std::vector<std::vector<Span>>&& rows) {
  std::vector<Band> bands;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].empty()) continue;
    bands.push_back({top + sLONG(i), top + sLONG(i) + 1, std::move(rows[i])});
  }
  VRegion r;
  r.SetBands(std::move(bands));
  return r;
}

VRegion VRegion::FromOval(const VRect& bounds, const VRect* rowsWithin) {
  return FromRoundRect(bounds, bounds.GetWidth(), bounds.GetHeight(), rowsWithin);
}

VRegion VRegion::FromRoundRect(const VRect& bounds, GReal ovalWidth, GReal ovalHeight, const VRect* rowsWithin) {
  VRect b(bounds);
  b.NormalizeToInt();
  if (b.IsEmpty() || b.GetWidth() > kCoordLimit) return {};
  GReal first = b.GetTop(), last = b.GetBottom();
  if (rowsWithin) {
    first = std::max(first, std::floor(rowsWithin->GetTop()));
    last = std::min(last, std::ceil(rowsWithin->GetBottom()));
  }
  if (!(last > first) || last - first > kMaxShapeRows) return {};
  const GReal rx = std::clamp(ovalWidth, GReal(0), b.GetWidth()) / 2;
  const GReal ry = std::clamp(ovalHeight, GReal(0), b.GetHeight()) / 2;
  const sLONG top = sLONG(first);
  std::vector<std::vector<Span>> rows(size_t(last - first));
  for (size_t i = 0; i < rows.size(); ++i) {
    const GReal cy = first + GReal(i) + 0.5;  // pixel centre
    GReal inset = 0;
    // Inside a corner band, the corner ellipse narrows the row.
    GReal dy = 0;
    if (cy < b.GetTop() + ry) dy = b.GetTop() + ry - cy;
    else if (cy > b.GetBottom() - ry) dy = cy - (b.GetBottom() - ry);
    if (dy > 0 && ry > 0) {
      const GReal t = dy / ry;
      inset = rx - rx * std::sqrt(std::max(GReal(0), 1 - t * t));
    }
    const sLONG left = sLONG(std::lround(b.GetLeft() + inset));
    const sLONG right = sLONG(std::lround(b.GetRight() - inset));
    if (right > left) rows[i].push_back({left, right});
  }
  return FromRows(top, std::move(rows));
}

VRegion VRegion::FromPolygon(const VPolygon& polygon, bool alternate) {
  const std::vector<VPoint>& pts = polygon.GetPoints();
  if (pts.size() < 3) return {};
  VRect b = polygon.GetBounds();
  b.NormalizeToInt();
  if (b.IsEmpty() || b.GetHeight() > kMaxShapeRows || b.GetWidth() > kCoordLimit) return {};
  const sLONG top = sLONG(b.GetTop());
  std::vector<std::vector<Span>> rows(size_t(b.GetHeight()));
  std::vector<std::pair<GReal, int>> crossings;
  for (size_t i = 0; i < rows.size(); ++i) {
    const GReal y = b.GetTop() + GReal(i) + 0.5;
    crossings.clear();
    for (size_t k = 0; k < pts.size(); ++k) {
      const VPoint& p0 = pts[k];
      const VPoint& p1 = pts[(k + 1) % pts.size()];
      if (p0.GetY() == p1.GetY()) continue;
      const bool down = p1.GetY() > p0.GetY();
      const GReal ylo = down ? p0.GetY() : p1.GetY(), yhi = down ? p1.GetY() : p0.GetY();
      if (y < ylo || y >= yhi) continue;
      const GReal x = p0.GetX() + (y - p0.GetY()) * (p1.GetX() - p0.GetX()) / (p1.GetY() - p0.GetY());
      crossings.push_back({x, down ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end());
    if (alternate) {
      // Inside between each odd crossing and the next.
      for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
        const sLONG left = sLONG(std::lround(crossings[k].first));
        const sLONG right = sLONG(std::lround(crossings[k + 1].first));
        if (right <= left) continue;
        if (!rows[i].empty() && rows[i].back().right >= left)
          rows[i].back().right = std::max(rows[i].back().right, right);
        else
          rows[i].push_back({left, right});
      }
      continue;
    }
    int winding = 0;
    for (size_t k = 0; k < crossings.size(); ++k) {
      const int before = winding;
      winding += crossings[k].second;
      if (before == 0 && winding != 0 && k + 1 < crossings.size()) {
        // Find where the winding number comes back to zero.
        size_t j = k + 1;
        int w = winding;
        for (; j < crossings.size(); ++j) {
          w += crossings[j].second;
          if (w == 0) break;
        }
        if (j == crossings.size()) break;
        const sLONG left = sLONG(std::lround(crossings[k].first));
        const sLONG right = sLONG(std::lround(crossings[j].first));
        if (right > left) {
          if (!rows[i].empty() && rows[i].back().right >= left)
            rows[i].back().right = std::max(rows[i].back().right, right);
          else
            rows[i].push_back({left, right});
        }
        winding = 0;
        k = j;
      }
    }
  }
  return FromRows(top, std::move(rows));
}

void VRegion::SetBands(std::vector<Band>&& bands) {
  fBands.clear();
  for (Band& b : bands) {
    if (b.spans.empty() || b.bottom <= b.top) continue;
    if (!fBands.empty() && fBands.back().bottom == b.top && fBands.back().spans == b.spans) {
      fBands.back().bottom = b.bottom;
      continue;
    }
    fBands.push_back(std::move(b));
  }
  if (fBands.empty()) {
    fBounds = VRect();
    return;
  }
  sLONG left = INT_MAX, right = INT_MIN;
  for (const Band& b : fBands) {
    left = std::min(left, b.spans.front().left);
    right = std::max(right, b.spans.back().right);
  }
  fBounds = VRect::FromEdges(left, fBands.front().top, right, fBands.back().bottom);
}

void VRegion::Combine(const VRegion& other, Op op) {
  bool (*keep)(bool, bool) = op == Op::Union       ? KeepUnion
                             : op == Op::Intersect ? KeepIntersect
                             : op == Op::Subtract  ? KeepSubtract
                                                   : KeepXor;
  std::vector<sLONG> ys;
  for (const Band& b : fBands) ys.insert(ys.end(), {b.top, b.bottom});
  for (const Band& b : other.fBands) ys.insert(ys.end(), {b.top, b.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  static const std::vector<Span> kNone;
  std::vector<Band> out;
  size_t ia = 0, ib = 0;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    const sLONG y0 = ys[i], y1 = ys[i + 1];
    while (ia < fBands.size() && fBands[ia].bottom <= y0) ++ia;
    while (ib < other.fBands.size() && other.fBands[ib].bottom <= y0) ++ib;
    const std::vector<Span>& sa = ia < fBands.size() && fBands[ia].top <= y0 ? fBands[ia].spans : kNone;
    const std::vector<Span>& sb = ib < other.fBands.size() && other.fBands[ib].top <= y0 ? other.fBands[ib].spans : kNone;
    std::vector<Span> spans = CombineSpans(sa, sb, keep);
    if (!spans.empty()) out.push_back({y0, y1, std::move(spans)});
  }
  SetBands(std::move(out));
}

void VRegion::Union(const VRegion& other) { Combine(other, Op::Union); }
void VRegion::Intersect(const VRegion& other) { Combine(other, Op::Intersect); }
void VRegion::Subtract(const VRegion& other) { Combine(other, Op::Subtract); }
void VRegion::Xor(const VRegion& other) { Combine(other, Op::Xor); }

void VRegion::Offset(sLONG dx, sLONG dy) {
  if (fBands.empty()) return;
  const VRect& b = fBounds;
  const int64_t limit = int64_t(kCoordLimit);
  if (b.GetLeft() + dx >= -limit && b.GetRight() + dx <= limit && b.GetTop() + dy >= -limit &&
      b.GetBottom() + dy <= limit) {
    for (Band& band : fBands) {
      band.top += dy;
      band.bottom += dy;
      for (Span& s : band.spans) {
        s.left += dx;
        s.right += dx;
      }
    }
    fBounds.Offset(dx, dy);
    return;
  }
  // Moved past the coordinate limits: what goes beyond them is cut off there.
  auto clamp = [&](int64_t v) { return sLONG(std::clamp<int64_t>(v, -limit, limit)); };
  std::vector<Band> moved;
  for (const Band& band : fBands) {
    Band m;
    m.top = clamp(int64_t(band.top) + dy);
    m.bottom = clamp(int64_t(band.bottom) + dy);
    for (const Span& s : band.spans) {
      const Span n{clamp(int64_t(s.left) + dx), clamp(int64_t(s.right) + dx)};
      if (n.right > n.left) m.spans.push_back(n);
    }
    moved.push_back(std::move(m));
  }
  SetBands(std::move(moved));
}

void VRegion::GetRects(std::vector<VRect>& out) const {
  out.clear();
  for (const Band& b : fBands)
    for (const Span& s : b.spans) out.push_back(VRect::FromEdges(s.left, b.top, s.right, b.bottom));
}

sLONG VRegion::CountRects() const {
  size_t n = 0;
  for (const Band& b : fBands) n += b.spans.size();
  return sLONG(n);
}

bool VRegion::Contains(const VPoint& point) const {
  const sLONG x = ToCoord(std::floor(point.GetX())), y = ToCoord(std::floor(point.GetY()));
  for (const Band& b : fBands) {
    if (y < b.top) return false;
    if (y >= b.bottom) continue;
    for (const Span& s : b.spans)
      if (x >= s.left && x < s.right) return true;
    return false;
  }
  return false;
}

bool VRegion::Overlaps(const VRect& rect) const {
  VRegion r(*this);
  r.Intersect(rect);
  return !r.IsEmpty();
}

bool VRegion::operator==(const VRegion& o) const {
  if (fBands.size() != o.fBands.size()) return false;
  for (size_t i = 0; i < fBands.size(); ++i)
    if (fBands[i].top != o.fBands[i].top || fBands[i].bottom != o.fBands[i].bottom || fBands[i].spans != o.fBands[i].spans)
      return false;
  return true;
}

void VRegion::ToRegionData(std::vector<uBYTE>& out) const {
  std::vector<VRect> rects;
  GetRects(rects);
  out.assign(kRgnHeaderSize + rects.size() * 16, 0);
  uBYTE* p = out.data();
  PutLE32(p, kRgnHeaderSize);
  PutLE32(p + 4, kRdhRectangles);
  PutLE32(p + 8, uLONG(rects.size()));
  PutLE32(p + 12, uLONG(rects.size() * 16));
  PutLE32(p + 16, uLONG(sLONG(fBounds.GetLeft())));
  PutLE32(p + 20, uLONG(sLONG(fBounds.GetTop())));
  PutLE32(p + 24, uLONG(sLONG(fBounds.GetRight())));
  PutLE32(p + 28, uLONG(sLONG(fBounds.GetBottom())));
  p += kRgnHeaderSize;
  for (const VRect& r : rects) {
    PutLE32(p, uLONG(sLONG(r.GetLeft())));
    PutLE32(p + 4, uLONG(sLONG(r.GetTop())));
    PutLE32(p + 8, uLONG(sLONG(r.GetRight())));
    PutLE32(p + 12, uLONG(sLONG(r.GetBottom())));
    p += 16;
  }
}

bool VRegion::FromRegionData(const void* data, VSize size) {
  if (!data || size < kRgnHeaderSize) return false;
  const auto* p = static_cast<const uBYTE*>(data);
  const uLONG headerSize = GetLE32(p), type = GetLE32(p + 4), count = GetLE32(p + 8);
  if (headerSize != kRgnHeaderSize || type != kRdhRectangles) return false;
  if (count > (size - kRgnHeaderSize) / 16) return false;  // the block must hold every rectangle
  // Unions in pairs, so that many rectangles cost n log n rather than n squared.
  std::vector<VRegion> parts;
  p += kRgnHeaderSize;
  for (uLONG i = 0; i < count; ++i, p += 16) {
    const sLONG left = sLONG(GetLE32(p)), top = sLONG(GetLE32(p + 4));
    const sLONG right = sLONG(GetLE32(p + 8)), bottom = sLONG(GetLE32(p + 12));
    if (right > left && bottom > top) parts.emplace_back(VRect::FromEdges(left, top, right, bottom));
  }
  while (parts.size() > 1) {
    std::vector<VRegion> next;
    for (size_t i = 0; i < parts.size(); i += 2) {
      if (i + 1 < parts.size()) parts[i].Union(parts[i + 1]);
      next.push_back(std::move(parts[i]));
    }
    parts.swap(next);
  }
  *this = parts.empty() ? VRegion() : std::move(parts[0]);
  return true;
}

void VRegion::ToHandle(std::vector<uBYTE>& out) const {
  std::vector<uBYTE> block;
  ToRegionData(block);
  out.resize(4 + block.size());
  PutLE32(out.data(), kHandleTag);
  std::memcpy(out.data() + 4, block.data(), block.size());
}

bool VRegion::FromHandle(const void* data, VSize size) {
  if (!data || size < 4 || GetLE32(static_cast<const uBYTE*>(data)) != kHandleTag) return false;
  return FromRegionData(static_cast<const uBYTE*>(data) + 4, size - 4);
}

}  // namespace nexa
