#pragma once
// A Unicode text laid out inside a rectangle and drawn in the graphic context's font and text
// colour: cut at its line ends, wrapped at spaces (a word wider than the rectangle at a
// character), each line aligned on its own. Lines that would start below the rectangle are left
// out; the first line is always drawn, cut at the rectangle's edges like everything drawn.
#include <string>
#include <vector>

#include "legacy/toolbox/core/OldTypes.h"
#include "platform/pictor/VGraphicContext.h"

namespace oldbox {

struct VShapeTextLine {
  std::u16string text;
  nexa::GReal x = 0, baseline = 0;
};

// alignment: 0 left, 1 centre, 2 right; any other value left.
std::vector<VShapeTextLine> LayoutTextInShape(nexa::VGraphicContext* gc, const std::u16string& text, sLONG alignment,
                                              const nexa::VRect& shape);
void DrawTextInShape(nexa::VGraphicContext* gc, const std::u16string& text, sLONG alignment, const nexa::VRect& shape);

}  // namespace oldbox
