#pragma once
// Value scales: the data range of the series and the axis range and steps that fit a plot of a
// given length (the finest step whose labels do not overlap). Pure functions: non-finite values
// are left out, an empty range is repaired, no loop depends on the data.
#include <functional>
#include <vector>

namespace qzchart {

enum ScaleMode : int { kScaleLinear = 0, kScaleLog = 1, kScaleDate = 2 };
enum Stacking : int { kClustered = 0, kStacked = 1, kProportional = 2 };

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
double PowerOfTen(double x, int n);

}  // namespace qzchart
