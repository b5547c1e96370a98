#pragma once
// The painters' lines drawn dot by dot through an 8 x 8 pattern, and the end point a painter's
// line includes.
#include <cstdint>

#include "platform/win32/gdi/Gdi.h"

namespace oldbox {

// An 8 x 8 cell, one byte per row from the top; bit (x mod 8) of row (y mod 8), counted from the
// least significant bit, tells whether a device pixel is on.
bool PatternBitAt(const uint8_t pattern[8], int64_t x, int64_t y);

// The line from (x1, y1) up to, not including, (x2, y2) in device pixels, dot by dot: with
// drawing mode 0 every dot, in the line colour where the pattern is on and in the back colour
// elsewhere; with modes 1, 2 and 8 only the dots where it is on, in the line colour; nothing
// with other modes.
void DrawPatternLine(win32::HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t pattern[8],
                     int mode, win32::COLORREF line, win32::COLORREF back);

// A painter's line includes its end point: (x2, y2) moved one pixel further along the line.
void ExtendLineEnd(int32_t x1, int32_t y1, int32_t& x2, int32_t& y2);

}  // namespace oldbox
