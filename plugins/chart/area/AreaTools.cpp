#include "plugins/chart/area/AreaTools.h"

#include <algorithm>
#include <cstdlib>

#include "plugins/chart/document/ChartModel.h"

namespace qzchart {

namespace {

constexpr std::array<ToolRecord, kToolCount> kTools{{
    {0, 14500, 0, 0, 0, 0},
    {0, 14501, 1, 0, 0, 0},
    {2, 14502, 0, 0, 0, 0},
    {1, 14503, 0, 0, kRectangle, 0},
    {1, 14504, 0, 0, kRectangle, 20480},
    {1, 14505, 0, 0, kOval, 0},
    {2, 14506, 0, 1, 0, 0},
}};

int64_t Clamp32(int64_t v) { return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }

bool WithinLimit(const DocRect& limits, DocPoint pt, int64_t limit) {
  const int64_t top = std::max<int64_t>(limits[0], pt[0]), bottom = std::min<int64_t>(limits[2], pt[0]);
  const int64_t left = std::min<int64_t>(limits[1], pt[1]), right = std::max<int64_t>(limits[3], pt[1]);
  return right - left < limit && top - bottom < limit;
}

vuzorere::QDPattern PatternOfHex(const char* hex) {
  vuzorere::QDPattern p;
  for (int i = 0; i < 8; ++i) {
    const char pair[3] = {hex[2 * i], hex[2 * i + 1], 0};
    p.rows[i] = uint8_t(std::strtoul(pair, nullptr, 16));
  }
  return p;
}

}  // namespace

const ToolRecord& ToolOf(int tool) { return kTools[size_t(std::clamp(tool, 0, kToolCount - 1))]; }

void NoteClick(ClickState& s, uint32_t when, int16_t v, int16_t h, uint32_t interval) {
  const bool close = std::abs(int32_t(h) - s.lastH) <= 4 && std::abs(int32_t(v) - s.lastV) <= 4 &&
                     uint32_t(when - s.lastClickTime) <= interval;
  const bool afterTriple = s.tripleClick && close;
  const bool triple = s.doubleClick && close && !afterTriple;
  s.doubleClick = close && !triple && !afterTriple;
  s.tripleClick = triple;
  s.lastClickTime = when;
  s.lastV = v;
  s.lastH = h;
}

std::array<vuzorere::QDRect, 8> ToolButtonRects(const vuzorere::QDRect& frame, bool typeButtonShown) {
  std::array<vuzorere::QDRect, 8> r{};
  const int16_t top = int16_t(frame.top + 3);
  int32_t left = typeButtonShown ? frame.left + 33 : frame.left - 1;
  for (int i = 0; i < kToolCount; ++i) {
    if (i <= 1) left += 8;
    r[size_t(i)] = {top, int16_t(left), int16_t(top + 21), int16_t(left + 21)};
    left += 21;
  }
  r[7] = {top, int16_t(frame.left + 2), int16_t(top + 21), int16_t(frame.left + 34)};
  return r;
}

bool PointInQDRect(const vuzorere::QDRect& r, vuzorere::QDPoint pt) { return r.Contains(pt.h, pt.v); }

int ToolButtonAt(const std::array<vuzorere::QDRect, 8>& rects, const std::array<uint8_t, 7>& enabled,
                 vuzorere::QDPoint pt) {
  for (int i = 0; i < kToolCount; ++i)
    if (PointInQDRect(rects[size_t(i)], pt)) return enabled[size_t(i)] ? i : -1;
  return -1;
}

int32_t RoundToGrid(int32_t x, int32_t step) {
  if (step <= 0) return x;
  const int64_t magnitude = std::llabs(int64_t(x));
  // Within half a step (a tie included) the point stays on the line; past it, the next one out.
  const int64_t steps = magnitude * 2 <= step ? 0 : (magnitude * 2 - step + 2 * step - 1) / (2 * step);
  const int64_t rounded = steps * step;
  return int32_t(Clamp32(x < 0 ? -rounded : rounded));
}

void SnapToGrid(bool snap, int32_t step, int32_t originH, int32_t originV, int32_t& h, int32_t& v) {
  if (!snap || step <= 0) return;
  h = int32_t(Clamp32(int64_t(originH) + RoundToGrid(int32_t(Clamp32(int64_t(h) - originH)), step)));
  v = int32_t(Clamp32(int64_t(originV) - RoundToGrid(int32_t(Clamp32(int64_t(originV) - v)), step)));
}

void ConstrainTo45(int32_t anchorH, int32_t anchorV, int32_t& h, int32_t& v) {
  const int64_t d = std::llabs(int64_t(h) - anchorH), e = std::llabs(int64_t(v) - anchorV);
  const int64_t f = std::llabs(d - e);
  // 0.6 as the fixed-point factor 39321/65536.
  const int64_t dd = d * 39321 / 65536, ee = e * 39321 / 65536;
  if (f < dd || f < ee) {
    const int64_t m = std::max(d, e);
    h = int32_t(Clamp32(h >= anchorH ? anchorH + m : anchorH - m));
    v = int32_t(Clamp32(v >= anchorV ? anchorV + m : anchorV - m));
  } else if (d < e) {
    h = anchorH;
  } else {
    v = anchorV;
  }
}

bool WithinSizeLimit(const DocRect& limits, DocPoint pt) { return WithinLimit(limits, pt, int64_t(kSizeLimit) + 1); }
bool WithinScrollLimit(const DocRect& limits, DocPoint pt) { return WithinLimit(limits, pt, kScrollLimit); }

DocRect BoxFromDrag(DocPoint anchor, DocPoint mouse, bool square, bool widthLocked, bool heightLocked, DocRect box) {
  int64_t dh = int64_t(mouse[1]) - anchor[1], dv = int64_t(mouse[0]) - anchor[0];
  int64_t mh = std::min<int64_t>(std::llabs(dh), kSizeLimit), mv = std::min<int64_t>(std::llabs(dv), kSizeLimit);
  if (square) mh = mv = std::max(mh, mv);
  const int64_t cornerH = anchor[1] + (dh < 0 ? -mh : mh), cornerV = anchor[0] + (dv < 0 ? -mv : mv);
  if (!widthLocked) {
    box[1] = int32_t(Clamp32(std::min<int64_t>(anchor[1], cornerH)));
    box[3] = int32_t(Clamp32(std::max<int64_t>(anchor[1], cornerH)));
  }
  if (!heightLocked) {
    box[0] = int32_t(Clamp32(std::max<int64_t>(anchor[0], cornerV)));
    box[2] = int32_t(Clamp32(std::min<int64_t>(anchor[0], cornerV)));
  }
  return box;
}

DocRect MovedRect(const MoveDrag& m, DocPoint mouse, bool shiftDown) {
  auto snapCorner = [&](int64_t& left, int64_t& top) {
    int32_t h = int32_t(Clamp32(left)), v = int32_t(Clamp32(top));
    SnapToGrid(m.snap, m.step, m.startLeft, m.startTop, h, v);
    if (shiftDown) ConstrainTo45(m.startLeft, m.startTop, h, v);
    left = h;
    top = v;
  };
  int64_t left = int64_t(m.startLeft) + (int64_t(mouse[1]) - m.clickH);
  int64_t top = int64_t(m.startTop) + (int64_t(mouse[0]) - m.clickV);
  snapCorner(left, top);
  left = std::max<int64_t>(left, m.limits[1]);
  left = std::min<int64_t>(left, int64_t(m.limits[3]) - m.width);
  top = std::min<int64_t>(top, m.limits[0]);
  top = std::max<int64_t>(top, int64_t(m.limits[2]) + m.height);
  // The snap after holding keeps the way a multiple of the step where the limits allow it.
  int64_t heldLeft = left, heldTop = top;
  snapCorner(heldLeft, heldTop);
  if (heldLeft >= m.limits[1] && heldLeft + m.width <= m.limits[3]) left = heldLeft;
  if (heldTop <= m.limits[0] && heldTop - m.height >= m.limits[2]) top = heldTop;
  return {int32_t(Clamp32(top)), int32_t(Clamp32(left)), int32_t(Clamp32(top - m.height)),
          int32_t(Clamp32(left + m.width))};
}

DocRect ResizedRect(const DocRect& start, int hSide, int vSide, int32_t dh, int32_t dv, bool& capped) {
  int64_t top = start[0], left = start[1], bottom = start[2], right = start[3];
  if (hSide == 2) left += dh;
  if (hSide == 8) right += dh;
  if (left > right) std::swap(left, right);
  if (right - left > kSizeLimit) {
    capped = true;
    if (hSide == 2) left = right - kSizeLimit;
    else right = left + kSizeLimit;
  }
  if (vSide == 1) top += dv;
  if (vSide == 4) bottom += dv;
  if (top < bottom) std::swap(top, bottom);
  if (top - bottom > kSizeLimit) {
    capped = true;
    if (vSide == 1) top = bottom + kSizeLimit;
    else bottom = top - kSizeLimit;
  }
  return {int32_t(Clamp32(top)), int32_t(Clamp32(left)), int32_t(Clamp32(bottom)), int32_t(Clamp32(right))};
}

const std::array<vuzorere::QDPattern, 8>& MarchingAntsPatterns() {
  static const std::array<vuzorere::QDPattern, 8> patterns = {
      PatternOfHex("F87C3E1F8FC7E3F1"), PatternOfHex("7C3E1F8FC7E3F1F8"), PatternOfHex("3E1F8FC7E3F1F87C"),
      PatternOfHex("1F8FC7E3F1F87C3E"), PatternOfHex("8FC7E3F1F87C3E1F"), PatternOfHex("C7E3F1F87C3E1F8F"),
      PatternOfHex("E3F1F87C3E1F8FC7"), PatternOfHex("F1F87C3E1F8FC7E3")};
  return patterns;
}

RulerSteps RulerStepsAt(const ChartView& view) {
  RulerSteps s{51200, 50};
  const int32_t minimum = view.P2U(24);
  while (s.tick < minimum && s.tick < (1 << 29)) {
    s.tick *= 2;
    s.label *= 2;
  }
  return s;
}

}  // namespace qzchart
