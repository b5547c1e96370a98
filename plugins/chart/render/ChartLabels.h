#pragma once
// The texts and places of a flat chart's labels as pure functions: axis numbers that keep to
// their room, the category labels an interval shows, the automatic interval, percentages, the
// text of a data label and where it stands beside its anchor.
#include <cstdint>
#include <string>

#include "platform/vuzorere/quickdraw/QuickDraw.h"

namespace qzchart {

// An axis number at the step's decimals; past about ten characters (very large or very small
// magnitudes) in scientific form with the step's significant digits, so "1e+300" and not 301
// digits.
std::string FormatAxisNumber(double value, double step);

// Whether category label k (from 1) of n is drawn at interval i: every label at 1; else the
// first of each interval when more than i/2 categories follow it, and always the last.
bool CategoryLabelDrawn(int32_t k, int32_t n, int32_t interval);
// The interval that keeps n labels, the largest extent along the axis of them, from
// overlapping in a length of the axis: 1 when they fit; n / fit + 1 otherwise.
int32_t AutoCategoryInterval(int32_t n, int32_t axisLength, int32_t largestExtent);

// A share as a percentage with two decimals, trailing zeros dropped: 12.5%, 100%; "0%" when
// there is no positive whole.
std::string PercentText(double part, double whole);

// Data label contents: 0 the value, 1 its percentage, 2 the category, 3 the value and its
// percentage, 4 the category and the value's percentage. The percentage follows on a new line
// ("\r") in orientation 0, else after a space, in parentheses unless it stands alone.
std::string DataLabelText(int content, int orientation, const std::string& valueText, const std::string& categoryText,
                          double value, double categoryMagnitude);

// Where a data label of size (w, h) stands beside its anchor. Positions: 1 beyond the value
// end (above a column, right of a bar), 2 before it, 3 inside at the end, 4 centred, 5 inside
// at the base, 6 centred on the category axis; a negative value swaps 1 with 2 and 3 with 5.
// In a vertical chart 8 and 9 stand left and right of the anchor and 10 under it.
vuzorere::QDRect PlaceDataLabel(const vuzorere::QDRect& anchor, int32_t w, int32_t h, int position, bool negative,
                                bool horizontal, int32_t axisPosition);

}  // namespace qzchart
