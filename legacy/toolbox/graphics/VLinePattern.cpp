#include "legacy/toolbox/graphics/VLinePattern.h"

#include <cstdlib>

namespace oldbox {

bool PatternBitAt(const uint8_t pattern[8], int64_t x, int64_t y) {
  const int64_t row = ((y % 8) + 8) % 8, column = ((x % 8) + 8) % 8;
  return (pattern[row] >> column) & 1;
}

namespace {
struct Dots {
  win32::HDC dc;
  const uint8_t* pattern;
  int mode;
  win32::COLORREF line, back;
};

void PutDot(int x, int y, intptr_t data) {
  const Dots& d = *reinterpret_cast<const Dots*>(data);
  const bool on = PatternBitAt(d.pattern, x, y);
  if (on) win32::SetPixelV(d.dc, x, y, d.line);
  else if (d.mode == 0) win32::SetPixelV(d.dc, x, y, d.back);
}
}  // namespace

void DrawPatternLine(win32::HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t pattern[8],
                     int mode, win32::COLORREF line, win32::COLORREF back) {
  if (!pattern || (mode != 0 && mode != 1 && mode != 2 && mode != 8)) return;
  Dots dots{dc, pattern, mode, line, back};
  win32::LineDDA(x1, y1, x2, y2, PutDot, reinterpret_cast<intptr_t>(&dots));
}

void ExtendLineEnd(int32_t x1, int32_t y1, int32_t& x2, int32_t& y2) {
  // Saturated at the ends of the range rather than wrapped round.
  auto step = [](int32_t& v, bool up) {
    if (up && v < INT32_MAX) ++v;
    else if (!up && v > INT32_MIN) --v;
  };
  if (x1 == x2) {
    step(y2, y2 >= y1);
    return;
  }
  if (y1 == y2) {
    step(x2, x2 >= x1);
    return;
  }
  const int64_t dx = std::llabs(int64_t(x2) - x1), dy = std::llabs(int64_t(y2) - y1);
  const bool moveX = dx >= dy / 2, moveY = dy >= dx / 2;
  if (moveX) step(x2, x2 >= x1);
  if (moveY) step(y2, y2 >= y1);
}

}  // namespace oldbox
