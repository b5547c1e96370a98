#pragma once
// Bitmaps written as version 2 QuickDraw pictures: one pixel-map opcode over the whole bitmap,
// indexed depths packed row by row with their colour table, direct depths as red, green and blue
// planes. The result is a legacy picture handle's bytes: the size word and frame in the
// machine's order, the opcodes big-endian.
#include <vector>

#include "legacy/toolbox/core/OldTypes.h"

namespace oldbox {

struct VPictBitmap {
  // What the picture's frame and rectangles say; the pixel map's bounds are the bitmap's own.
  sLONG frameWidth = 0, frameHeight = 0;
  sLONG width = 0, height = 0;  // height as the rows count, positive
  sLONG depth = 0;
  sLONG stride = 0;  // bytes from one row to the next as the bitmap reports it
  const uBYTE* bits = nullptr;
  bool bottomUp = false;
  // RGBQUADs (blue, green, red, reserved) for the indexed depths.
  const uBYTE* colors = nullptr;
  sLONG colorCount = 0;
  // Entries past the colours given: a grey ramp from black, or black.
  bool greyRamp = false;
};

// 0 and the picture in out; -2 for a depth other than 1, 2, 4, 8, 16, 24 or 32, -1 for a
// description that does not hold together (out is then empty).
sLONG WritePictFromBitmap(const VPictBitmap& bitmap, std::vector<uBYTE>& out);

}  // namespace oldbox
