#include "plugins/chart/model/ChartView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qzchart {

using vuzorere::QDClamp16;
using vuzorere::QDPoint;
using vuzorere::QDRect;

namespace {
constexpr size_t kZoomHistoryLimit = 2730;
constexpr int32_t kScrollStep = 4096;
constexpr int32_t kBarUnit = 8;

int32_t RoundDouble(double v) { return Saturate32(std::llround(std::clamp(v, -2147483648.0, 2147483647.0))); }

// A sine or cosine kept to 1/1024: half a step added to the magnitude, then masked.
Fixed ToTenBits(Fixed v) {
  const int32_t m = (std::abs(v) + 32) & ~63;
  return v < 0 ? -m : m;
}
}  // namespace

bool IsIdentity(const ChartTransform& t) {
  return t.a == kFixedOne && t.d == kFixedOne && t.b == 0 && t.c == 0 && t.tx == 0 && t.ty == 0;
}

void RecomputeIdentity(ChartTransform& t) { t.identity = IsIdentity(t); }

void RotateTransform(ChartTransform& t, Fixed angleDegrees) {
  const Fixed radians = FixDiv(angleDegrees, kFixedDegreesPerRadian);
  const Fixed s = ToTenBits(Fixed(FracSin(radians) >> 14)), c = ToTenBits(Fixed(FracCos(radians) >> 14));
  auto turn = [&](Fixed& first, Fixed& second) {
    const Fixed f = Saturate32(int64_t(FixMul(first, c)) - FixMul(second, s));
    const Fixed g = Saturate32(int64_t(FixMul(first, s)) + FixMul(second, c));
    first = f;
    second = g;
  };
  turn(t.a, t.b);
  turn(t.c, t.d);
  turn(t.tx, t.ty);
  RecomputeIdentity(t);
}

void TranslateTransform(ChartTransform& t, int32_t dh, int32_t dv) {
  t.tx = Saturate32(int64_t(t.tx) + dh);
  t.ty = Saturate32(int64_t(t.ty) + dv);
  RecomputeIdentity(t);
}

bool InvertTransform(const ChartTransform& t, ChartTransform& out) {
  if (t.identity) {
    out = t;
    return true;
  }
  Fixed m[3][3] = {{t.a, t.b, 0}, {t.c, t.d, 0}, {t.tx, t.ty, kFixedOne}};
  Fixed inv[3][3] = {{kFixedOne, 0, 0}, {0, kFixedOne, 0}, {0, 0, kFixedOne}};
  for (int col = 0; col < 3; ++col) {
    if (m[col][col] == 0) {
      int row = col + 1;
      while (row < 3 && m[row][col] == 0) ++row;
      if (row == 3) return false;
      std::swap(m[row], m[col]);
      std::swap(inv[row], inv[col]);
    }
    const Fixed pivot = m[col][col];
    for (int k = 0; k < 3; ++k) {
      m[col][k] = FixDiv(m[col][k], pivot);
      inv[col][k] = FixDiv(inv[col][k], pivot);
    }
    for (int row = 0; row < 3; ++row) {
      if (row == col || m[row][col] == 0) continue;
      const Fixed f = m[row][col];
      for (int k = 0; k < 3; ++k) {
        m[row][k] = Saturate32(int64_t(m[row][k]) - FixMul(f, m[col][k]));
        inv[row][k] = Saturate32(int64_t(inv[row][k]) - FixMul(f, inv[col][k]));
      }
    }
  }
  ChartTransform r;
  r.a = inv[0][0];
  r.b = inv[0][1];
  r.c = inv[1][0];
  r.d = inv[1][1];
  r.tx = inv[2][0];
  r.ty = inv[2][1];
  RecomputeIdentity(r);
  out = r;
  return true;
}

DocPoint ApplyTransform(const ChartTransform& t, DocPoint pt) {
  if (t.identity) return pt;
  const int32_t x = pt[1], y = pt[0];
  const int64_t h = int64_t(FixMul(t.a, x)) + FixMul(t.c, y) + t.tx;
  const int64_t v = int64_t(FixMul(t.b, x)) + FixMul(t.d, y) + t.ty;
  return {Saturate32(v), Saturate32(h)};
}

void ChartView::ResetView() {
  penSizeUnits = 0;
  originH = originV = 0;
  scrollH = scrollV = 0;
  SetScale(kFixedOne);
  transform = ChartTransform{};
}

void ChartView::SetScale(Fixed s) {
  scale = s;
  scaleH64 = scaleV64 = Saturate32(int64_t(s) << 6);
}

void ChartView::MultiplyScale(Fixed f) { SetScale(FixMul(scale, f)); }

int32_t ChartView::U2P(int32_t u, bool vertical) const {
  if (AtFullSize()) {
    const int32_t m = int32_t((std::abs(int64_t(u)) + 256) >> 10);
    return u < 0 ? -m : m;
  }
  return FixedRound(FixMul(u, vertical ? scaleV64 : scaleH64));
}

int32_t ChartView::P2U(int32_t p, bool vertical) const {
  if (AtFullSize()) return Saturate32(int64_t(p) * 1024);
  return FixDiv(IntToFixed(int16_t(std::clamp(p, -32768, 32767))), vertical ? scaleV64 : scaleH64);
}

int32_t ChartView::LengthToPixelsWide(int32_t u) const {
  if (AtFullSize()) return U2P(u);
  return RoundDouble(double(u) * (scaleH64 / 65536.0) / 65536.0);
}

int32_t ChartView::PixelsToLengthWide(int32_t p) const {
  if (std::abs(p) < 32768) return P2U(p);
  return RoundDouble(double(p) / (scaleH64 / 65536.0) * 65536.0);
}

int32_t ChartView::DocToPixelWide(int32_t at, bool horizontal) const {
  const int32_t units = Saturate32(horizontal ? int64_t(at) - scrollH : int64_t(scrollV) - at);
  const int32_t wide = LengthToPixelsWide(units);
  const int32_t pixels = std::abs(wide) < 32767 ? U2P(units, !horizontal) : wide;
  return Saturate32(int64_t(horizontal ? originH : originV) + pixels);
}

int32_t ChartView::PixelToDocWide(int32_t pixel, bool horizontal) const {
  const int64_t from = horizontal ? int64_t(pixel) - originH : int64_t(originV) - pixel;
  return Saturate32(int64_t(horizontal ? scrollH : scrollV) + PixelsToLengthWide(Saturate32(from)));
}

Fixed ChartView::LengthToFixedPixels(int32_t u) const {
  return AtFullSize() ? Saturate32(int64_t(u) << 6) : FixMul(u, scaleH64);
}

int32_t ChartView::FixedPixelsToLength(Fixed f) const { return AtFullSize() ? f >> 6 : FixDiv(f, scaleH64); }

Fixed ChartView::DocHToFixedPixel(int32_t h) const {
  return Saturate32((int64_t(originH) << 16) + LengthToFixedPixels(Saturate32(int64_t(h) - scrollH)));
}
Fixed ChartView::DocVToFixedPixel(int32_t v) const {
  return Saturate32((int64_t(originV) << 16) + LengthToFixedPixels(Saturate32(int64_t(scrollV) - v)));
}
int32_t ChartView::FixedPixelToDocH(Fixed f) const {
  return Saturate32(int64_t(scrollH) + FixedPixelsToLength(Saturate32(int64_t(f) - (int64_t(originH) << 16))));
}
int32_t ChartView::FixedPixelToDocV(Fixed f) const {
  return Saturate32(int64_t(scrollV) + FixedPixelsToLength(Saturate32((int64_t(originV) << 16) - f)));
}

QDPoint ChartView::DocPointToPixel(DocPoint pt) const {
  return QDPoint{QDClamp16(DocVToPixel(pt[0])), QDClamp16(DocHToPixel(pt[1]))};
}
DocPoint ChartView::PixelToDocPoint(QDPoint pt) const { return {PixelToDocV(pt.v), PixelToDocH(pt.h)}; }

QDRect ChartView::DocRectToPixelRect(const DocRect& r) const {
  return QDRect{QDClamp16(DocVToPixel(r[0])), QDClamp16(DocHToPixel(r[1])), QDClamp16(DocVToPixel(r[2])),
                QDClamp16(DocHToPixel(r[3]))};
}
DocRect ChartView::PixelRectToDocRect(const QDRect& r) const {
  return {PixelToDocV(r.top), PixelToDocH(r.left), PixelToDocV(r.bottom), PixelToDocH(r.right)};
}
QDRect ChartView::DocRectToPixelRectAt100(const DocRect& r) const {
  ChartView v = *this;
  v.SetScale(kFixedOne);
  return v.DocRectToPixelRect(r);
}
DocRect ChartView::PixelRectToDocRectAt100(const QDRect& r) const {
  ChartView v = *this;
  v.SetScale(kFixedOne);
  return v.PixelRectToDocRect(r);
}

QDPoint ChartView::DrawPoint(DocPoint pt) const {
  const DocPoint t = TransformPoint(pt);
  return QDPoint{QDClamp16(DocVToPixel(t[0]) - halfPenPixels), QDClamp16(DocHToPixel(t[1]) - halfPenPixels)};
}

void ChartView::SetPenSizeUnits(int32_t u) {
  penSizeUnits = u;
  if (thinPenDepth < 0) {
    penPixels = 1;
    halfPenPixels = 0;
    return;
  }
  int32_t d = AtFullSize() ? U2P(u) : FixedRound(FixMul(u, scaleH64));
  d = std::clamp(d, 1, 32767);
  penPixels = int16_t(d);
  halfPenPixels = int16_t((d - 1) >> 1);
}

void ChartView::BeginThinPen() {
  --thinPenDepth;
  penPixels = 1;
  halfPenPixels = 0;
}

void ChartView::EndThinPen() {
  if (++thinPenDepth == 0) SetPenSizeUnits(penSizeUnits);
}

void ChartView::LayOutArea() {
  QDRect c = areaRect;
  if (chrome.areaMode != 1) {
    if (chrome.hScrollBar) c.bottom = int16_t(c.bottom - (chrome.scrollBarWidth - 1));
    if (chrome.vScrollBar) c.right = int16_t(c.right - (chrome.scrollBarWidth - 1));
    if (chrome.vRuler) c.left = int16_t(c.left + 24);
    if (chrome.paletteButton || chrome.toolButtons) c.top = int16_t(c.top + 27);
    if (chrome.hRuler) c.top = int16_t(c.top + 16);
  }
  contentRect = c;
  originH = c.left;
  originV = c.top;
}

void ChartView::UpdateScrollBars() {
  auto bar = [&](int64_t whole, int64_t shown, int64_t offset, ScrollBarState& s) {
    if (shown < whole) {
      const int32_t half = LengthToPixelsWide(Saturate32((whole - shown) / 2));
      s.maximum = int16_t(std::clamp((half + kBarUnit - 1) / kBarUnit, 0, 32767));
      s.minimum = int16_t(-s.maximum);
    } else {
      s.minimum = s.maximum = 0;
    }
    s.value = int16_t(std::clamp<int64_t>(s.minimum + LengthToPixelsWide(Saturate32(offset)) / kBarUnit, -32768, 32767));
  };
  bar(int64_t(extent[3]) - extent[1], ContentWidthUnits(), int64_t(scrollH) - extent[1], hBar);
  bar(int64_t(extent[0]) - extent[2], ContentHeightUnits(), int64_t(extent[0]) - scrollV, vBar);
}

void ChartView::ScrollBy(int32_t dh, int32_t dv) {
  zoomHistory.clear();
  dh = std::clamp(dh, -kScrollStep, kScrollStep);
  dv = std::clamp(dv, -kScrollStep, kScrollStep);
  scrolledH += dh;
  scrolledV += dv;
  scrollH = Saturate32(int64_t(scrollH) + PixelsToLengthWide(dh));
  scrollV = Saturate32(int64_t(scrollV) - PixelsToLengthWide(dv));
  invalid.push_back(contentRect);
}

void ChartView::ScrollByBars(int32_t dh, int32_t dv) {
  auto step = [](ScrollBarState& s, int32_t delta) {
    const int32_t to = std::clamp<int32_t>(s.value + delta / kBarUnit, s.minimum, s.maximum);
    const int32_t moved = to - s.value;
    s.value = int16_t(to);
    return moved * kBarUnit;
  };
  const int32_t h = step(hBar, dh), v = step(vBar, dv);
  if (h || v) ScrollBy(h, v);
}

void ChartView::ShowDocPoint(bool centre, int32_t h, int32_t v) {
  const int64_t w = int64_t(extent[3]) - extent[1], ht = int64_t(extent[0]) - extent[2];
  const int64_t c = ContentWidthUnits(), dd = ContentHeightUnits();
  int64_t newH, newV;
  if (w < c) newH = extent[1];
  else newH = std::clamp<int64_t>(centre ? h - c / 2 : h, extent[1], extent[3] - c);
  if (ht < dd) newV = extent[0];
  else newV = std::clamp<int64_t>(centre ? v + dd / 2 : v, extent[2] + dd, extent[0]);
  scrollH = Saturate32(newH);
  scrollV = Saturate32(newV);
  invalid.push_back(contentRect);
  UpdateScrollBars();
}

void ChartView::RememberView() {
  for (auto& e : zoomHistory)
    if (e[0] == scale) {
      e = {scale, scrollH, scrollV};
      return;
    }
  if (zoomHistory.size() < kZoomHistoryLimit) zoomHistory.push_back({scale, scrollH, scrollV});
}

void ChartView::ZoomToScale(int32_t h, int32_t v, Fixed newScale) {
  for (const auto& e : zoomHistory)
    if (e[0] == newScale) {
      SetScale(newScale);
      scrollH = e[1];
      scrollV = e[2];
      invalid.push_back(contentRect);
      UpdateScrollBars();
      return;
    }
  if (newScale == kFixedOne) SetScale(kFixedOne);
  else MultiplyScale(FixDiv(newScale, scale));
  SetScale(newScale);
  ShowDocPoint(true, h, v);
}

Fixed ChartView::ZoomToFitScale() const {
  const int64_t cw = int64_t(contentRect.Width()) << 6, ch = int64_t(contentRect.Height()) << 6;
  const DocRect page = PageRect();
  // The page in 64ths of a pixel at 100 %, with 72 pixels of margin (1.125 in 64ths).
  const int64_t pw = (int64_t(page[3]) - page[1]) / 16 + 72 * 64;
  const int64_t ph = (int64_t(page[0]) - page[2]) / 16 + 72 * 64;
  if (pw <= 0 || ph <= 0 || (cw >= pw && ch >= ph)) return kFixedOne;
  const Fixed fh = Saturate32((cw << 16) / pw), fv = Saturate32((ch << 16) / ph);
  return std::min({fh, fv, kFixedOne});
}

void ChartView::ZoomToFit() {
  const Fixed s = ZoomToFitScale();
  if (s <= 0) return;
  SetScale(s);
  invalid.push_back(contentRect);
  UpdateScrollBars();
}

DocRect ChartView::PageRect() const {
  DocRect p = extent;
  if (int64_t(extent[3]) - extent[1] < pageWidth) {
    p[1] = -pageWidth / 2;
    p[3] = p[1] + pageWidth;
  }
  if (int64_t(extent[0]) - extent[2] < pageHeight) {
    p[0] = pageHeight / 2;
    p[2] = p[0] - pageHeight;
  }
  p[0] = Saturate32(int64_t(p[0]) + int64_t(pageMargins[0]) * 1024);
  p[1] = Saturate32(int64_t(p[1]) - int64_t(pageMargins[1]) * 1024);
  p[2] = Saturate32(int64_t(p[2]) - int64_t(pageMargins[2]) * 1024);
  p[3] = Saturate32(int64_t(p[3]) + int64_t(pageMargins[3]) * 1024);
  return p;
}

std::pair<int16_t, int16_t> PenWidthFraction(Fixed width) {
  uint32_t w = uint32_t(std::max(width, 0)) & ~0x3Fu;
  if (w == 0) return {0, 1};
  int i = 0;
  while (!(w & (1u << i))) ++i;
  const int shift = 16 - i;
  if (shift <= 0) return {int16_t(std::min<uint32_t>(w >> 16, 32767)), 1};
  return {int16_t(std::min<uint32_t>(w >> i, 32767)), int16_t(1 << shift)};
}

bool DocRectsMeet(const DocRect& a, const DocRect& b) {
  return a[3] >= b[1] && b[3] >= a[1] && a[0] >= b[2] && b[0] >= a[2];
}

DocRect InsetDocRect(DocRect r, int32_t dh, int32_t dv) {
  return {Saturate32(int64_t(r[0]) - dv), Saturate32(int64_t(r[1]) + dh), Saturate32(int64_t(r[2]) + dv),
          Saturate32(int64_t(r[3]) - dh)};
}

DocRect ExtendDocRect(DocRect r, DocPoint pt) {
  return {std::max(r[0], pt[0]), std::min(r[1], pt[1]), std::min(r[2], pt[0]), std::max(r[3], pt[1])};
}

DocPoint RotatePointAbout(DocPoint pt, DocPoint centre, int32_t degrees) {
  ChartTransform t;
  TranslateTransform(t, -centre[1], -centre[0]);
  RotateTransform(t, IntToFixed(degrees));
  TranslateTransform(t, centre[1], centre[0]);
  return ApplyTransform(t, pt);
}

DocRect PointListBounds(const std::vector<DocPoint>& points) {
  if (points.empty()) return {};
  DocRect r{points[0][0], points[0][1], points[0][0], points[0][1]};
  for (const auto& p : points) r = ExtendDocRect(r, p);
  return r;
}

}  // namespace qzchart
