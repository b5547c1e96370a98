#pragma once
// The controls a list box draws in cells instead of a value's text: a check box in the cells of
// a boolean column (a click toggles the value), and the disclosure mark of a break row.
#include "platform/pictor/VRect.h"

namespace nexa {
class VGraphicContext;
}

class VGridCheckBox {
 public:
  static constexpr nexa::GReal kBoxSize = 12;
  // The box centred vertically, at the cell's left with a margin.
  static nexa::VRect BoxRect(const nexa::VRect& cell);
  static void Draw(nexa::VGraphicContext* gc, const nexa::VRect& cell, bool checked, bool enabled, bool selected);
};

class VGridTreeItem {
 public:
  static constexpr nexa::GReal kMarkSize = 12;
  static nexa::VRect MarkRect(const nexa::VRect& cell);
  // A triangle pointing right (collapsed) or down (expanded).
  static void Draw(nexa::VGraphicContext* gc, const nexa::VRect& cell, bool collapsed, bool selected);
};
