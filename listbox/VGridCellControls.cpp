#include "listbox/VGridCellControls.h"

#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

VRect VGridCheckBox::BoxRect(const VRect& cell) {
  return VRect(cell.GetX() + 4, cell.GetY() + (cell.GetHeight() - kBoxSize) / 2, kBoxSize, kBoxSize);
}

void VGridCheckBox::Draw(VGraphicContext* gc, const VRect& cell, bool checked, bool enabled, bool selected) {
  if (!gc) return;
  const VRect box = BoxRect(cell);
  const VColor frame = enabled ? (selected ? VColor(255, 255, 255) : VColor(64, 64, 64)) : VColor(160, 160, 160);
  gc->SetFillColor(VColor(255, 255, 255));
  gc->FillRect(box);
  gc->SetFillColor(frame);
  gc->FillRect(VRect(box.GetX(), box.GetY(), box.GetWidth(), 1));
  gc->FillRect(VRect(box.GetX(), box.GetBottom() - 1, box.GetWidth(), 1));
  gc->FillRect(VRect(box.GetX(), box.GetY(), 1, box.GetHeight()));
  gc->FillRect(VRect(box.GetRight() - 1, box.GetY(), 1, box.GetHeight()));
  if (!checked) return;
  // The check: a short stroke down and a long one up, two pixels thick.
  gc->SetFillColor(enabled ? VColor(0, 0, 0) : VColor(160, 160, 160));
  const GReal x = box.GetX() + 2, y = box.GetY() + 5;
  for (sLONG i = 0; i < 3; ++i) gc->FillRect(VRect(x + i, y + i, 1, 2));
  for (sLONG i = 0; i < 5; ++i) gc->FillRect(VRect(x + 3 + i, y + 1 - i, 1, 2));
}

VRect VGridTreeItem::MarkRect(const VRect& cell) {
  return VRect(cell.GetX() + 1, cell.GetY() + (cell.GetHeight() - kMarkSize) / 2, kMarkSize, kMarkSize);
}

void VGridTreeItem::Draw(VGraphicContext* gc, const VRect& cell, bool collapsed, bool selected) {
  if (!gc) return;
  const VRect mark = MarkRect(cell);
  gc->SetFillColor(selected ? VColor(255, 255, 255) : VColor(80, 80, 80));
  // Drawn a line of pixels at a time so that it needs no path.
  for (sLONG i = 0; i < 5; ++i) {
    if (collapsed)
      gc->FillRect(VRect(mark.GetX() + 3 + i, mark.GetY() + 1 + i, 1, GReal(10 - 2 * i)));
    else
      gc->FillRect(VRect(mark.GetX() + 1 + i, mark.GetY() + 3 + i, GReal(10 - 2 * i), 1));
  }
}
