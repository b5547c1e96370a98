#pragma once
// The legacy rectangle: four signed 16-bit values top, left, bottom, right; the bottom and right
// edges lie outside. Stored in this order wherever records and chunks hold bounds.
#include <utility>

#include "platform/fundus/Kernel.h"

struct LegacyRect {
  nexa::sWORD top = 0;
  nexa::sWORD left = 0;
  nexa::sWORD bottom = 0;
  nexa::sWORD right = 0;

  bool operator==(const LegacyRect&) const = default;
  // The same rectangle with top <= bottom and left <= right.
  LegacyRect Normalized() const {
    LegacyRect r = *this;
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.left > r.right) std::swap(r.left, r.right);
    return r;
  }
};
