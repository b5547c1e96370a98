#pragma once
// The pixels of a QuickDraw picture made of one pixel map: the first 0x0098 (indexed, with its
// colour table) or 0x009A (direct, 16 or 32 bits) opcode, unpacked. The bytes come from outside,
// so every size is checked against them; maps past 64 million pixels are refused before any
// room is taken.
#include <vector>

#include "legacy/toolbox/core/OldTypes.h"

namespace oldbox {

struct VPictPixels {
  sLONG width = 0, height = 0;
  std::vector<uBYTE> bgra;  // rows top-down, 4 bytes a pixel (blue, green, red, 255)
};

// 0; -2, no pixel map in the picture; -1, the picture or its map is cut short or does not hold
// together (out is then empty).
sLONG ReadPictPixels(const uBYTE* pict, sLONG size, VPictPixels& out);

// The pixels as a picture of one 32-bit pixel map, framed at their size (the handle's form:
// header in the machine's order); the writer's answer (0 when written).
sLONG WritePictFromPixels(const VPictPixels& pixels, std::vector<uBYTE>& out);

}  // namespace oldbox
