#pragma once
// What the painter's parts share: reals turned into device coordinates and sums kept in range.
#include <cstdint>

#include "legacy/toolbox/core/OldTypes.h"
#include "platform/win32/gdi/Gdi.h"

namespace oldbox::paint {

// Toward zero, held to the 32-bit range (NaN gives 0).
inline sLONG Trunc(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return sLONG(v);
}

inline sLONG Add(sLONG a, sLONG b) {
  const int64_t s = int64_t(a) + b;
  return s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : sLONG(s);
}

// A copy of the region with its rectangles scaled by the factors about its bounds' corner, the
// corner moved to (left, top); the caller deletes it. Null for a handle that is no region.
win32::HRGN ScaledRegionCopy(win32::HRGN source, double fx, double fy, sLONG left, sLONG top);

}  // namespace oldbox::paint
