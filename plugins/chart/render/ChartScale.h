#pragma once
// Value scales: the data range of the series and the axis range and steps that fit a plot of a
// given length (the finest step whose labels do not overlap). Pure functions: non-finite values
// are left out, an empty range is repaired, no loop depends on the data.
#include <functional>
#include <string>
#include <vector>

namespace qzchart {

enum ScaleMode : int { kScaleLinear = 0, kScaleLog = 1, kScaleDate = 2 };
enum Stacking : int { kClustered = 0, kStacked = 1, kProportional = 2 };

// Date units of a date scale's steps (the step itself is a count of them).
enum DateUnit : int { kDateDays = 2, kDateWeeks = 3, kDateMonths = 4, kDateYears = 5 };

struct AxisScale {
  int scaleMode = kScaleLinear;
  bool autoMinimum = true, autoMaximum = true, autoMinorStep = true, autoMajorStep = true;
  double dataMinimum = 0, dataMaximum = 1;
  double axisMinimum = 0, axisMaximum = 1;
  int minorUnit = 1, majorUnit = 1;
  double minorStep = 0.2, majorStep = 1;
  double pixelsPerUnit = 1;
};

// values[s][c]: series s, category c (already decimal exponents for a logarithmic scale).
void ComputeDataRange(const std::vector<std::vector<double>>& values, int stacking, AxisScale& scale);
// labelsOverlap, when given, answers for the current scale (it replaces minimumSpacing).
void ComputeScale(double plotLength, double minimumSpacing, AxisScale& scale,
                  const std::function<bool(const AxisScale&)>& labelsOverlap = nullptr);
// The major tick values from the minimum to the maximum; none when the step cannot give a
// sensible count (0, negative, not finite, or more than maxTicks).
std::vector<double> MajorTicks(const AxisScale& scale, int maxTicks = 1000);
// The minor tick values the same way (none past maxTicks).
std::vector<double> MinorTicks(const AxisScale& scale, int maxTicks = 1000);
// How far one major step reaches from the axis minimum, in the scale's units.
double MajorStepLength(const AxisScale& scale);
double PowerOfTen(double x, int n);

// Dates on a value scale are the data's date values: year x 372 + (month - 1) x 31 + day - 1.
// Stepping goes through the calendar (every fourth year a leap year), so the day is kept: 31
// January plus a month is 3 March. Units other than days, weeks and months count years; a
// count below 1 steps by 1.
struct CalendarDate {
  int day = 1, month = 1, year = 0;
};
CalendarDate DateOfValue(double value);
double ValueOfDate(const CalendarDate& date);
double AddDateInterval(double value, int unit, int count);
// A date tick's label, as the data's dates read: month/day/year.
std::string DateTickText(double value);
double SubtractDateInterval(double value, int unit, int count);

}  // namespace qzchart
