#include "resources/VQzWindowPlacement.h"

#include <algorithm>
#include <cmath>

using namespace nexa;

namespace {

// One axis: the window's start and length in the area's [start, start + length).
void PlaceAxis(sLONG kind, GReal offset, GReal areaStart, GReal areaLength, bool vertical, GReal& start,
               GReal& length) {
  switch (kind) {
    case 0: start = areaStart + offset; break;
    case 1: start = areaStart + (areaLength - length) / 2 + offset; break;
    case 2: start = areaStart + areaLength - offset - length; break;
    case 3:
      start = areaStart + offset;
      length = std::max<GReal>(0, areaLength - 2 * offset);
      break;
    case 5: break;
    default:
      start = vertical ? areaStart + std::max<GReal>(0, areaLength - length) / 3 : areaStart + (areaLength - length) / 2;
      break;
  }
}

}  // namespace

VRect VQzWindowPlacement::Enlarged(const VRect& bounds) const {
  VRect out = bounds;
  GReal width = 0, height = 0;
  if (GetMinimumWidth(width) && out.GetWidth() < width) out.SetWidth(width);
  if (GetMinimumHeight(height) && out.GetHeight() < height) out.SetHeight(height);
  return out;
}

VRect VQzWindowPlacement::DefaultBounds(const VRect& fallbackSize, const VRect& workingArea) const {
  GReal width = fallbackSize.GetWidth(), height = fallbackSize.GetHeight();
  GetPreferredWidth(width);
  GetPreferredHeight(height);
  return Place(Enlarged(VRect(workingArea.GetX(), workingArea.GetY(), width, height)), workingArea);
}

VRect VQzWindowPlacement::Place(const VRect& window, const VRect& workingArea) const {
  GReal x = window.GetX(), y = window.GetY(), width = window.GetWidth(), height = window.GetHeight();
  PlaceAxis(fHorizontalKind, fHorizontalOffset, workingArea.GetX(), workingArea.GetWidth(), false, x, width);
  PlaceAxis(fVerticalKind, fVerticalOffset, workingArea.GetY(), workingArea.GetHeight(), true, y, height);
  // Whole pixels, and moved only by more than a rounding step.
  VRect placed = window;
  auto moved = [](GReal a, GReal b) { return std::fabs(a - b) > 0.000001; };
  if (moved(x, window.GetX()) || moved(y, window.GetY())) placed.SetPosTo(std::floor(x), std::floor(y));
  if (moved(width, window.GetWidth())) placed.SetWidth(std::floor(width));
  if (moved(height, window.GetHeight())) placed.SetHeight(std::floor(height));
  return placed;
}
