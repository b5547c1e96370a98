#include "plugins/chart/render/ChartScale.h"

#include <cmath>
#include <utility>

namespace qzchart {

double PowerOfTen(double x, int n) {
  double result = 1, base = x;
  unsigned k = n < 0 ? unsigned(-(long long)n) : unsigned(n);
  while (k) {
    if (k & 1) result *= base;
    base *= base;
    k >>= 1;
  }
  return n < 0 ? 1 / result : result;
}

void ComputeDataRange(const std::vector<std::vector<double>>& values, int stacking, AxisScale& scale) {
  bool any = false;
  double lo = 0, hi = 0;
  auto widen = [&](double v) {
    if (!std::isfinite(v)) return;
    if (!any) {
      lo = hi = v;
      any = true;
    }
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  };
  if (stacking == kClustered) {
    for (const auto& series : values)
      for (double v : series) widen(v);
  } else {
    size_t categories = 0;
    for (const auto& series : values) categories = std::max(categories, series.size());
    for (size_t c = 0; c < categories; ++c) {
      double positive = 0, negative = 0;
      for (const auto& series : values)
        if (c < series.size() && std::isfinite(series[c])) (series[c] > 0 ? positive : negative) += series[c];
      widen(positive);
      widen(negative);
    }
    if (stacking == kProportional) {
      lo = lo < 0 ? -100 : 0;
      hi = hi > 0 ? 100 : 0;
    }
  }
  if (std::fabs(lo) < 1e-99) lo = 0;
  if (std::fabs(hi) < 1e-99) hi = 0;
  if (lo == 0 && hi == 0) hi = 1;
  scale.dataMinimum = lo;
  scale.dataMaximum = hi;
}

namespace {

void Repair(AxisScale& s) {
  if (s.axisMaximum > s.axisMinimum) return;
  // Both ends given in the wrong order (a dialog stores them as entered): the axis runs between
  // them all the same.
  if (!s.autoMinimum && !s.autoMaximum && s.axisMaximum < s.axisMinimum) {
    std::swap(s.axisMinimum, s.axisMaximum);
    return;
  }
  if (s.autoMaximum || !s.autoMinimum) {
    if (s.autoMinimum) s.axisMinimum = s.dataMinimum;
    s.axisMaximum = s.axisMinimum + 1;
  } else {
    s.axisMinimum = s.axisMaximum - 1;
  }
}

void SetPixels(double plotLength, AxisScale& s) {
  const double span = s.axisMaximum - s.axisMinimum;
  s.pixelsPerUnit = span > 0 && std::isfinite(span) ? plotLength / span : 0;
}

}  // namespace

void ComputeScale(double plotLength, double minimumSpacing, AxisScale& s,
                  const std::function<bool(const AxisScale&)>& labelsOverlap) {
  if (!std::isfinite(s.dataMinimum)) s.dataMinimum = 0;
  if (!std::isfinite(s.dataMaximum)) s.dataMaximum = s.dataMinimum + 1;
  if (s.scaleMode == kScaleLog) {
    s.majorUnit = 1;
    s.majorStep = 1;
    if (s.autoMaximum) s.axisMaximum = std::ceil(s.dataMaximum);
    if (s.autoMinimum) s.axisMinimum = std::floor(s.dataMinimum);
    Repair(s);
    SetPixels(plotLength, s);
    if (labelsOverlap) labelsOverlap(s);
    s.minorUnit = 1;
    s.minorStep = s.majorStep / 5;
    return;
  }
  // Linear (date scales use the same steps on their day numbers).
  const double m = std::max(std::fabs(s.dataMinimum), std::fabs(s.dataMaximum));
  double f = 0.1;
  if (m != 0 && std::isfinite(m)) {
    f = PowerOfTen(10, int(std::trunc(std::log10(m))));
    if (m <= f) f /= 10;
  }
  static const double kMultipliers[] = {0.1, 0.2, 0.5, 1, 2, 5, 10};
  for (double multiplier : kMultipliers) {
    if (s.autoMajorStep) {
      s.majorUnit = 1;
      s.majorStep = f * multiplier;
    }
    const bool usableStep = s.majorStep > 0 && std::isfinite(s.majorStep);
    if (s.autoMaximum && usableStep) s.axisMaximum = std::ceil(s.dataMaximum / s.majorStep) * s.majorStep;
    if (s.autoMinimum && usableStep) s.axisMinimum = std::floor(s.dataMinimum / s.majorStep) * s.majorStep;
    Repair(s);
    SetPixels(plotLength, s);
    const bool overlap = labelsOverlap ? labelsOverlap(s) : minimumSpacing > s.pixelsPerUnit * s.majorStep;
    if (!overlap || !s.autoMajorStep) break;
  }
  if (s.autoMinorStep) {
    s.minorUnit = 1;
    s.minorStep = s.majorStep / 5;
  }
}

std::vector<double> MajorTicks(const AxisScale& s, int maxTicks) {
  std::vector<double> ticks;
  const double span = s.axisMaximum - s.axisMinimum;
  if (!(s.majorStep > 0) || !std::isfinite(s.majorStep) || !std::isfinite(span) || span < 0) return ticks;
  const double count = std::floor(span / s.majorStep + 1e-9);
  if (count > maxTicks) return ticks;
  for (int i = 0; i <= int(count); ++i) ticks.push_back(s.axisMinimum + i * s.majorStep);
  return ticks;
}

}  // namespace qzchart
