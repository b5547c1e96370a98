#pragma once
// Pixel probes of a list box drawn in a headless window.
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VDrawSurface.h"

namespace nexa {

// Dark pixels in the rectangle of the window: text was drawn there.
inline sLONG DarkPixels(const VWindow& window, sLONG left, sLONG top, sLONG width, sLONG height) {
  const VDrawSurface& surface = *window.GetBackSurface();
  sLONG dark = 0;
  for (sLONG y = top; y < top + height; ++y)
    for (sLONG x = left; x < left + width; ++x) {
      const VColor c = surface.GetPixelColor(x, y);
      dark += c.GetRed() < 100 && c.GetGreen() < 100 && c.GetBlue() < 100;
    }
  return dark;
}

}  // namespace nexa
