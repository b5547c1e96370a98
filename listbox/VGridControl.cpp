#include "listbox/VGridControl.h"

#include <algorithm>

#include "platform/fundus/VValue.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

VGridControl::VGridControl(sLONG message) : fMessage(message) { fFont = VGridFont(); }

VGridControl::~VGridControl() = default;

void VGridControl::GetControlSize(sLONG& outWidth, sLONG& outHeight) const {
  outWidth = fControlWidth;
  outHeight = fControlHeight;
}

VRect VGridControl::GetContainer(bool local) const {
  const VRect& bounds = GetBounds();
  return local ? VRect(0, 0, bounds.GetWidth(), bounds.GetHeight()) : bounds;
}

void VGridControl::GetControlRect(VRect& outRect, bool local) const {
  VRect box = GetContainer(local);
  box.Inset(2, 2);
  sLONG width = 0, height = 0;
  GetControlSize(width, height);
  GReal x = box.GetX(), y = box.GetY();
  if (fHAlign == 1)
    x += GReal(sLONG(box.GetWidth() - width) / 2);
  else if (fHAlign == 2)
    x = box.GetRight() - width;
  if (fVAlign == 1 || fVAlign == 4)
    y += GReal(sLONG(box.GetHeight() - height) / 2);
  else if (fVAlign == 2)
    y = box.GetBottom() - height;
  outRect = VRect(x, y, width, height);
}

bool VGridControl::GetTitleRect(VRect& outRect, bool local) const {
  VRect box = GetContainer(local);
  box.Inset(2, 2);
  box.SetLeft(box.GetLeft() + fControlWidth + 3);
  outRect = box;
  return true;
}

bool VGridControl::TrackClick(VMouseEvent* event, const VPoint& point, sLONG row) {
  if (!IsEnabled()) return false;
  VPoint local = point;
  local.Offset(-GetBounds().GetX(), -GetBounds().GetY());
  if (!DoHitTest(local)) return false;
  return HandleCellClick(event, point, row);
}

sLONG VGridControl::HandleCellKey(VKeyEvent*) { return kKeyNotHandled; }

void VGridControl::SetValue(VValueSingle* value, bool adopt) {
  if (adopt)
    fValue.reset(value);
  else
    fValue.reset(value ? static_cast<VValueSingle*>(value->Clone()) : nullptr);
}

bool VGridControl::DoHitTest(const VPoint& local) const {
  VRect box;
  GetControlRect(box, true);
  return box.HitTest(local);
}

void VGridControl::DoDraw(VGraphicContext* gc, const VRect&) {
  if (!gc) return;
  VRect box;
  GetControlRect(box, true);
  gc->SetFillColor(VColor(0, 0, 0));
  gc->FillRect(VRect(box.GetX(), box.GetY(), box.GetWidth(), 1));
  gc->FillRect(VRect(box.GetX(), box.GetBottom() - 1, box.GetWidth(), 1));
  gc->FillRect(VRect(box.GetX(), box.GetY(), 1, box.GetHeight()));
  gc->FillRect(VRect(box.GetRight() - 1, box.GetY(), 1, box.GetHeight()));
}

VFrame* VGridControl::HitTest(const VPoint& parentPoint) {
  if (!IsVisible()) return nullptr;
  VPoint local = parentPoint;
  local.Offset(-GetBounds().GetX(), -GetBounds().GetY());
  return DoHitTest(local) ? this : nullptr;
}

void VGridControl::DrawInCell(VGraphicContext* gc, const VRect& cell) {
  if (!gc) return;
  SetBoundsQuietly(cell);
  gc->SaveContext();
  VAffineTransform move;
  move.Translate(cell.GetX(), cell.GetY());
  gc->ConcatTransform(move);
  const VRect local(0, 0, cell.GetWidth(), cell.GetHeight());
  gc->ClipRect(local);
  DoDraw(gc, local);
  gc->RestoreContext();
}

void VGridControl::SetTitle(const VString& title) {
  // Lent to every drawn cell: the same title keeps its measure.
  if (title.EqualToStringRaw(fTitle) && !fTitleSizeDirty) return;
  fTitle = title;
  fTitleSizeDirty = true;
}

void VGridControl::MeasureTitle(VGraphicContext* gc) {
  if (!fTitleSizeDirty || !gc) return;
  VRect bounds;
  gc->GetTextBounds(fTitle, bounds);
  fTitleWidth = sLONG(bounds.GetWidth() + 0.5);
  fTitleHeight = sLONG(bounds.GetHeight() + 0.5);
  fTitleSizeDirty = false;
}

void VGridControl::ShrinkRectBeside(VRect& ioRect) const {
  VRect box;
  GetControlRect(box, false);
  if (fHAlign == 0)
    ioRect.SetLeft(std::max(ioRect.GetLeft(), box.GetRight()));
  else if (fHAlign == 2)
    ioRect.SetRight(std::min(ioRect.GetRight(), box.GetLeft()));
}

void VGridControl::ShrinkRectAbove(VRect& ioRect) const {
  VRect box;
  GetControlRect(box, false);
  if (fVAlign == 0)
    ioRect.SetTop(std::max(ioRect.GetTop(), box.GetBottom()));
  else if (fVAlign == 2)
    ioRect.SetBottom(std::min(ioRect.GetBottom(), box.GetTop()));
}

void VGridControl::SendValueMessage(sLONG row, const VValueSingle& value) {
  // A copy: the sink may be destroyed with this control while it runs.
  const ValueSink sink = fSink;
  if (sink) sink(row, value);
}
