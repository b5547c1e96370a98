#include "plugins/chart/render/ChartScale.h"

#include <algorithm>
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

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days from 1 January of year 0 (day 1); the day is not checked against its month.
int64_t DayNumber(const CalendarDate& d) {
  if (d.day <= 0 || d.month <= 0 || d.year < 0) return 1;
  int64_t n = int64_t(d.year / 4) * 1461;
  static const int kYearStarts[4] = {0, 366, 366 + 365, 366 + 365 + 365};
  n += kYearStarts[d.year % 4];
  for (int m = 1; m < std::min(d.month, 12); ++m) n += kMonthDays[m - 1] + (m == 2 && d.year % 4 == 0);
  return n + d.day;
}

CalendarDate DateOfDayNumber(int64_t n) {
  CalendarDate d;
  if (n <= 0) return d;
  const int64_t q = (n - 1) / 1461;
  int64_t year = 4 * q;
  n -= 1461 * q;
  bool leap = true;
  if (n > 366) {
    ++year;
    n -= 366;
    leap = false;
    while (n > 365) {
      ++year;
      n -= 365;
    }
  }
  int month = 1;
  while (month < 12 && kMonthDays[month - 1] + (month == 2 && leap) < n) {
    n -= kMonthDays[month - 1] + (month == 2 && leap);
    ++month;
  }
  d.day = int(n);
  d.month = month;
  d.year = int(std::min<int64_t>(year, 32767));
  return d;
}

// Through the calendar: a 31 February becomes a day of March.
CalendarDate Normalised(const CalendarDate& d) { return DateOfDayNumber(DayNumber(d)); }

}  // namespace

CalendarDate DateOfValue(double value) {
  CalendarDate d;
  if (!std::isfinite(value) || value <= 0) return d;
  const int64_t n = int64_t(std::min(std::floor(value), 32767.0 * 372 + 371));
  d.year = int(n / 372);
  d.month = int(n % 372 / 31 + 1);
  d.day = int(n % 31 + 1);
  return d;
}

double ValueOfDate(const CalendarDate& d) { return double(d.year) * 372 + (d.month - 1) * 31 + (d.day - 1); }

std::string DateTickText(double value) {
  const CalendarDate d = DateOfValue(value);
  return std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year);
}

double AddDateInterval(double value, int unit, int count) {
  count = std::max(count, 1);
  CalendarDate d = DateOfValue(value);
  if (unit == kDateDays || unit == kDateWeeks)
    return ValueOfDate(DateOfDayNumber(DayNumber(d) + int64_t(count) * (unit == kDateWeeks ? 7 : 1)));
  int64_t months = int64_t(d.year) * 12 + (d.month - 1) + int64_t(count) * (unit == kDateMonths ? 1 : 12);
  months = std::min<int64_t>(months, 32767LL * 12 + 11);
  d.year = int(months / 12);
  d.month = int(months % 12 + 1);
  return ValueOfDate(Normalised(d));
}

double SubtractDateInterval(double value, int unit, int count) {
  count = std::max(count, 1);
  CalendarDate d = DateOfValue(value);
  if (unit == kDateDays || unit == kDateWeeks)
    return ValueOfDate(DateOfDayNumber(std::max<int64_t>(DayNumber(d) - int64_t(count) * (unit == kDateWeeks ? 7 : 1), 1)));
  const int64_t months = int64_t(d.year) * 12 + (d.month - 1) - int64_t(count) * (unit == kDateMonths ? 1 : 12);
  if (months < 0) return 0;
  d.year = int(months / 12);
  d.month = int(months % 12 + 1);
  return ValueOfDate(Normalised(d));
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

struct DateStep {
  int unit, count;
};
// Finest first: a day, a week, two weeks, 1, 2, 3, 4 and 6 months, then years.
constexpr DateStep kDateSteps[21] = {{kDateDays, 1},    {kDateWeeks, 1},   {kDateWeeks, 2},   {kDateMonths, 1},
                                     {kDateMonths, 2},  {kDateMonths, 3},  {kDateMonths, 4},  {kDateMonths, 6},
                                     {kDateYears, 1},   {kDateYears, 2},   {kDateYears, 5},   {kDateYears, 10},
                                     {kDateYears, 20},  {kDateYears, 50},  {kDateYears, 100}, {kDateYears, 200},
                                     {kDateYears, 500}, {kDateYears, 1000}, {kDateYears, 2000}, {kDateYears, 5000},
                                     {kDateYears, 10000}};

int StepCount(double step) { return std::isfinite(step) && step >= 1 ? int(std::min(step, 32767.0)) : 1; }

// The step of a date scale whose labels still overlap at the coarsest: it is taken as it is.
int LastResortStep(int years, const CalendarDate& from, const CalendarDate& to) {
  if (years >= 10000) return 17;
  if (years >= 1000) return 14;
  if (years >= 100) return 11;
  if (years >= 10) return 8;
  if (years >= 5) return 7;
  if (years >= 3) return 6;
  if (years >= 1) return 4;
  if (to.month - from.month >= 6) return 2;
  return from.month < to.month ? 1 : 0;
}

void ComputeDateScale(double plotLength, double minimumSpacing, AxisScale& s,
                      const std::function<bool(const AxisScale&)>& labelsOverlap) {
  const double startMinimum = s.autoMinimum ? std::floor(s.dataMinimum) : s.axisMinimum;
  const double startMaximum = s.autoMaximum ? std::ceil(s.dataMaximum) : s.axisMaximum;
  const CalendarDate from = DateOfValue(startMinimum), to = DateOfValue(startMaximum);
  const int years = to.year - from.year;
  int index = years >= 10000 ? 14 : years >= 1000 ? 11 : years >= 100 ? 8 : years >= 10 ? 7 : years >= 3 ? 1 : 0;
  bool lastResort = false;
  for (;;) {
    if (s.autoMajorStep) {
      if (index > 20) {
        index = LastResortStep(years, from, to);
        lastResort = true;
      }
      s.majorUnit = kDateSteps[index].unit;
      s.majorStep = kDateSteps[index].count;
      ++index;
    }
    const int count = StepCount(s.majorStep);
    if (s.autoMinimum) s.axisMinimum = SubtractDateInterval(startMinimum, s.majorUnit, count);
    if (s.autoMaximum) {
      // Whole steps from the minimum; a walk longer than any axis shows ends at the data.
      double end = s.axisMinimum;
      for (int n = 0; end < startMaximum; ++n) {
        const double next = AddDateInterval(end, s.majorUnit, count);
        if (n > 100000 || next <= end) {
          end = startMaximum;
          break;
        }
        end = next;
      }
      s.axisMaximum = end;
    }
    Repair(s);
    SetPixels(plotLength, s);
    const bool overlap = !lastResort && (labelsOverlap ? labelsOverlap(s) : minimumSpacing > MajorStepLength(s) * s.pixelsPerUnit);
    if (!overlap || !s.autoMajorStep) break;
  }
  if (s.autoMinorStep) {
    const int count = StepCount(s.majorStep);
    s.minorUnit = s.majorUnit;
    s.minorStep = count;
    if (s.majorUnit != kDateDays && s.majorUnit != kDateWeeks && s.majorUnit != kDateMonths && count <= 4) {
      s.minorUnit = kDateMonths;
      s.minorStep = count * 2;
    } else {
      for (int divisor : {7, 5, 3, 2})
        if (count % divisor == 0) {
          s.minorStep = count / divisor;
          break;
        }
    }
  }
}

}  // namespace

double MajorStepLength(const AxisScale& s) {
  if (s.scaleMode == kScaleDate) return AddDateInterval(s.axisMinimum, s.majorUnit, StepCount(s.majorStep)) - s.axisMinimum;
  return s.majorStep;
}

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
  if (s.scaleMode == kScaleDate) {
    ComputeDateScale(plotLength, minimumSpacing, s, labelsOverlap);
    return;
  }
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

namespace {

// From the minimum by whole date steps up to the maximum; none past maxTicks.
std::vector<double> DateTicks(const AxisScale& s, int unit, double step, int maxTicks) {
  std::vector<double> ticks;
  if (!std::isfinite(s.axisMinimum) || !std::isfinite(s.axisMaximum)) return ticks;
  for (double t = s.axisMinimum; t <= s.axisMaximum; t = AddDateInterval(t, unit, StepCount(step))) {
    if (int(ticks.size()) >= maxTicks || (!ticks.empty() && t <= ticks.back())) return {};
    ticks.push_back(t);
  }
  return ticks;
}

}  // namespace

std::vector<double> MinorTicks(const AxisScale& s, int maxTicks) {
  if (s.scaleMode == kScaleDate) return DateTicks(s, s.minorUnit, s.minorStep, maxTicks);
  std::vector<double> ticks;
  const double span = s.axisMaximum - s.axisMinimum;
  if (!(s.minorStep > 0) || !std::isfinite(s.minorStep) || !std::isfinite(span) || span < 0 || span / s.minorStep > maxTicks)
    return ticks;
  for (double t = s.axisMinimum; t <= s.axisMaximum + s.minorStep * 1e-9; t += s.minorStep) ticks.push_back(t);
  return ticks;
}

std::vector<double> MajorTicks(const AxisScale& s, int maxTicks) {
  if (s.scaleMode == kScaleDate) return DateTicks(s, s.majorUnit, s.majorStep, maxTicks);
  std::vector<double> ticks;
  const double span = s.axisMaximum - s.axisMinimum;
  if (!(s.majorStep > 0) || !std::isfinite(s.majorStep) || !std::isfinite(span) || span < 0) return ticks;
  const double count = std::floor(span / s.majorStep + 1e-9);
  if (count > maxTicks) return ticks;
  for (int i = 0; i <= int(count); ++i) ticks.push_back(s.axisMinimum + i * s.majorStep);
  return ticks;
}

}  // namespace qzchart
