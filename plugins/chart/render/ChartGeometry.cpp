#include "plugins/chart/render/ChartGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qzchart {

using vuzorere::QDClamp16;
using vuzorere::QDPoint;
using vuzorere::QDRect;

Fixed FixFromDouble(double v) {
  if (!std::isfinite(v)) return 0;
  const double f = std::trunc(v * 65536.0);
  return Fixed(std::clamp(f, double(INT32_MIN), double(INT32_MAX)));
}

int32_t FixRound(Fixed v) {
  const int64_t x = v;
  return x >= 0 ? int32_t((x + 0x8000) >> 16) : -int32_t((-x + 0x8000) >> 16);
}

std::vector<QDRect> ComputeColumnRects(const ColumnLayout& L, const AxisScale& scale, double crossingValue,
                                       const std::vector<std::vector<double>>& values) {
  std::vector<QDRect> rects;
  const int32_t C = L.categories, S = L.series;
  if (C <= 0 || S <= 0 || int64_t(C) * S > 40'000'000) return rects;
  rects.reserve(size_t(C) * size_t(S));
  const double g = L.gapPercent / 100.0, o = L.overlapPercent / 100.0;
  const Fixed slot = Fixed((int64_t(L.plot.Width()) << 16) / C);
  const double W = (slot / 65536.0) / (g + 1 + (S - 1) * (1 - o));
  const Fixed H = FixFromDouble(g / 2 * W);
  const int32_t Wi = int32_t(W);
  const Fixed A = FixFromDouble(Wi - o * W);
  const Fixed WiFixed = Fixed(Wi) << 16;
  const int sign = L.reversedCategories ? -1 : 1;
  int64_t categoryStart = int64_t(L.reversedCategories ? L.plot.right : L.plot.left) << 16;
  const double ppu = std::isfinite(scale.pixelsPerUnit) ? scale.pixelsPerUnit : 0;
  auto lengthOf = [&](double v) -> int32_t {
    const double d = v - scale.axisMinimum;
    if (!(d > 0) || !std::isfinite(d)) return 0;
    return int32_t(std::min(d * ppu, 32767.0));
  };
  auto endOf = [&](double v) -> int32_t {
    const int32_t len = lengthOf(v);
    return L.reversedValues ? L.plot.top + len : L.plot.bottom - len;
  };
  const int32_t base = std::clamp<int32_t>(endOf(crossingValue), L.plot.top, L.plot.bottom);
  for (int32_t c = 0; c < C; ++c) {
    int64_t x = categoryStart + sign * int64_t(H);
    double positive = 0, negative = 0, magnitude = 0;
    if (L.stacking == kProportional)
      for (int32_t s = 0; s < S; ++s)
        if (size_t(c) < values[size_t(s)].size() && std::isfinite(values[size_t(s)][size_t(c)]))
          magnitude += std::fabs(values[size_t(s)][size_t(c)]);
    for (int32_t s = 0; s < S; ++s) {
      QDRect r;
      const int32_t a = FixRound(Fixed(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)));
      const int32_t b = FixRound(Fixed(std::clamp<int64_t>(x + sign * int64_t(WiFixed), INT32_MIN, INT32_MAX)));
      r.left = QDClamp16(std::min(a, b));
      r.right = QDClamp16(std::max(a, b));
      // A column narrower than a pixel (thousands of categories) still shows as one.
      if (r.right == r.left) r.right = QDClamp16(r.left + 1);
      x += sign * int64_t(A);
      const double v = size_t(c) < values[size_t(s)].size() ? values[size_t(s)][size_t(c)] : 0;
      int32_t end1 = base, end2 = base;
      if (L.stacking == kClustered) {
        end1 = std::isfinite(v) ? endOf(v) : base;
      } else if (std::isfinite(v)) {
        const double divisor = L.stacking == kProportional && magnitude > 0 ? magnitude / 100 : 1;
        double& sum = v > 0 ? positive : negative;
        end1 = endOf(sum / divisor);
        sum += v;
        end2 = endOf(sum / divisor);
      }
      r.top = QDClamp16(std::max<int32_t>(std::min(end1, end2), L.plot.top));
      r.bottom = QDClamp16(std::min<int32_t>(std::max(end1, end2), L.plot.bottom));
      rects.push_back(r);
    }
    categoryStart += sign * int64_t(slot);
  }
  return rects;
}

std::vector<std::vector<double>> StackSeries(const std::vector<std::vector<double>>& values, int stacking) {
  if (stacking == kClustered) return values;
  std::vector<std::vector<double>> piled = values;
  size_t categories = 0;
  for (const auto& series : values) categories = std::max(categories, series.size());
  for (size_t c = 0; c < categories; ++c) {
    double magnitude = 0;
    for (const auto& series : values)
      if (c < series.size() && std::isfinite(series[c])) magnitude += std::fabs(series[c]);
    const double divisor = stacking == kProportional && magnitude > 0 ? magnitude / 100 : 1;
    double positive = 0, negative = 0;
    for (size_t s = 0; s < values.size(); ++s) {
      if (c >= values[s].size() || !std::isfinite(values[s][c])) continue;
      double& sum = values[s][c] >= 0 ? positive : negative;
      sum += values[s][c];
      piled[s][c] = sum / divisor;
    }
  }
  return piled;
}

std::vector<PieSlice> ComputePieSlices(const std::vector<std::vector<double>>& values) {
  size_t n = 0;
  for (const auto& s : values) n = std::max(n, s.size());
  std::vector<double> sums(n, 0);
  double total = 0;
  for (const auto& s : values)
    for (size_t c = 0; c < s.size(); ++c)
      if (std::isfinite(s[c])) {
        sums[c] += std::fabs(s[c]);
        total += std::fabs(s[c]);
      }
  std::vector<PieSlice> slices(n);
  if (!(total > 0) || !std::isfinite(total)) return slices;
  const double k = 360.0 / total;
  double cumulative = 0;
  int previous = 0;
  for (size_t i = 0; i < n; ++i) {
    cumulative += sums[i];
    const int end = i + 1 < n ? std::clamp(int(std::trunc(cumulative * k)), previous, 360) : 360;
    slices[i].start = int16_t(previous);
    slices[i].arc = int16_t(end - previous);
    previous = end;
  }
  return slices;
}

QDPoint PiePoint(int32_t centreH, int32_t centreV, double radius, double portAngle) {
  const double t = (450 - portAngle) * std::numbers::pi / 180;
  return QDPoint{QDClamp16(centreV - std::llround(radius * std::sin(t))),
                 QDClamp16(centreH + std::llround(radius * std::cos(t)))};
}

std::vector<QDPoint> TraceWedge(int32_t centreH, int32_t centreV, int32_t radius, int start, int arc) {
  std::vector<QDPoint> points;
  const int n = std::max(20, std::abs(arc) * 48 / 360);
  const bool whole = std::abs(arc) >= 360;
  if (!whole) points.push_back(QDPoint{QDClamp16(centreV), QDClamp16(centreH)});
  for (int i = 0; i <= n; ++i) points.push_back(PiePoint(centreH, centreV, radius, start + double(arc) * i / n));
  points.push_back(points.front());
  return points;
}

namespace {
constexpr double kDegreesPerRadian = 57.275;

}  // namespace

QDPoint PolarPoint(int32_t centreH, int32_t centreV, double distance, double portAngle) {
  if (!std::isfinite(distance) || distance < 0) distance = 0;
  distance = std::min(distance, 30000.0);
  const double whole = std::isfinite(portAngle) ? std::trunc(std::fmod(portAngle, 360)) : 0;
  const double t = std::fmod(std::fmod(450 - whole, 360) + 360, 360) / kDegreesPerRadian;
  return QDPoint{QDClamp16(centreV - std::lround(distance * std::sin(t))),
                 QDClamp16(centreH + std::lround(distance * std::cos(t)))};
}

Regression LinearRegression(const std::vector<double>& xs, const std::vector<double>& ys) {
  Regression r;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  size_t n = 0;
  for (size_t i = 0; i < std::min(xs.size(), ys.size()); ++i) {
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) continue;
    sx += xs[i];
    sy += ys[i];
    ++n;
  }
  if (!n) return r;
  r.valid = true;
  const double mx = sx / double(n), my = sy / double(n);
  for (size_t i = 0; i < std::min(xs.size(), ys.size()); ++i) {
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) continue;
    sxx += (xs[i] - mx) * (xs[i] - mx);
    sxy += (xs[i] - mx) * (ys[i] - my);
  }
  r.meanX = mx;
  if (sxx == 0) {
    r.vertical = true;
    return r;
  }
  r.slope = sxy / sxx;
  r.intercept = my - r.slope * mx;
  return r;
}

namespace {

// One axis of a picture's placement: the copies' starts and their size.
std::vector<int32_t> PictureAxisStarts(int32_t low, int32_t high, int32_t natural, int align, int fit, int32_t limit,
                                       int32_t& size) {
  size = fit == 1 ? high - low : natural;
  std::vector<int32_t> starts;
  if (size <= 0) return starts;
  const bool tiled = fit == 2;
  int32_t start, step = size;
  if (align == 0) {
    start = low;
  } else if (align == 1) {
    start = ((low + high) >> 1) - (size >> 1);
    if (tiled)
      while (start > low) start -= size;
  } else {
    start = high - size;
    step = -size;
  }
  if (!tiled) return {start};
  if (step > 0)
    for (int32_t x = start; x < high && int32_t(starts.size()) < limit; x += step) starts.push_back(x);
  else
    for (int32_t x = start + size; low < x && int32_t(starts.size()) < limit; x += step) starts.push_back(x - size);
  return starts;
}

}  // namespace

std::vector<QDRect> PictureTiles(const QDRect& column, int32_t pw, int32_t ph, const PictureFit& fit, int32_t limit) {
  int32_t w = 0, h = 0;
  const auto xs = PictureAxisStarts(column.left, column.right, pw, fit.alignH, fit.fitH, limit, w);
  const auto ys = PictureAxisStarts(column.top, column.bottom, ph, fit.alignV, fit.fitV, limit, h);
  std::vector<QDRect> tiles;
  for (int32_t y : ys)
    for (int32_t x : xs) tiles.push_back(QDRect{QDClamp16(y), QDClamp16(x), QDClamp16(y + h), QDClamp16(x + w)});
  return tiles;
}

bool ArrowHeadAt(QDPoint previous, QDPoint current, XYArrowHead& out) {
  const double dh = double(previous.h) - current.h, dv = double(previous.v) - current.v;
  if (dh == 0 && dv == 0) return false;
  // The angle back along the line (atan of dv / dh, turned half a turn when dh < 0).
  const double t = std::atan2(dv, dh), c = std::cos(t), s = std::sin(t);
  const double l1 = 10 * 0.923879532, l2 = 10 * 0.382683432;
  out.tip = current;
  out.base = QDPoint{QDClamp16(current.v + int32_t(std::trunc(l1 * s))), QDClamp16(current.h + int32_t(std::trunc(l1 * c)))};
  out.wing1 = QDPoint{QDClamp16(out.base.v + int32_t(std::trunc(l2 * c))), QDClamp16(out.base.h - int32_t(std::trunc(l2 * s)))};
  out.wing2 = QDPoint{QDClamp16(out.base.v - int32_t(std::trunc(l2 * c))), QDClamp16(out.base.h + int32_t(std::trunc(l2 * s)))};
  return true;
}

}  // namespace qzchart
