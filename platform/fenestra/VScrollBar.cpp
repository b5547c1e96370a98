#include "platform/fenestra/VScrollBar.h"

#include <algorithm>

#include "platform/pictor/VGraphicContext.h"

namespace nexa {

VScrollBar::VScrollBar(const VRect& bounds, bool vertical) : VUserFrame(bounds), fVertical(vertical) {
  SetAcceptsFocus(false);
}
VScrollBar::~VScrollBar() = default;

void VScrollBar::SetRange(sLONG max, sLONG page) {
  fMax = std::max<sLONG>(max, 0);
  fPage = std::max<sLONG>(page, 1);
  fValue = std::clamp<sLONG>(fValue, 0, fMax);
  Invalidate();
}

void VScrollBar::SetValue(sLONG value) {
  value = std::clamp<sLONG>(value, 0, fMax);
  if (value == fValue) return;
  fValue = value;
  Invalidate();
  if (fAction) fAction(fValue);
}

VRect VScrollBar::GetThumbRect() const {
  const GReal track = TrackLength();
  const GReal whole = GReal(fMax) + fPage;
  const GReal length = std::max<GReal>(std::min<GReal>(track, track * fPage / whole), 12);
  const GReal start = fMax > 0 ? (track - length) * fValue / fMax : 0;
  const GReal across = fVertical ? GetBounds().GetWidth() : GetBounds().GetHeight();
  return fVertical ? VRect(2, start, across - 4, length) : VRect(start, 2, length, across - 4);
}

void VScrollBar::DoDraw(VGraphicContext* gc, const VRect&) {
  gc->SetFillColor(VColor(232, 232, 232));
  gc->FillRect(VRect(0, 0, GetBounds().GetWidth(), GetBounds().GetHeight()));
  if (fMax <= 0) return;
  gc->SetFillColor(fDragging ? VColor(110, 110, 110) : VColor(160, 160, 160));
  gc->FillRoundRect(GetThumbRect(), 3, 3);
}

bool VScrollBar::DoMouseDown(const VPoint& pos, VMouseEvent*) {
  if (fMax <= 0) return true;
  const VRect thumb = GetThumbRect();
  const GReal at = Along(pos);
  const GReal start = fVertical ? thumb.GetY() : thumb.GetX();
  const GReal length = fVertical ? thumb.GetHeight() : thumb.GetWidth();
  if (at < start) {
    SetValue(fValue - fPage);
  } else if (at >= start + length) {
    SetValue(fValue + fPage);
  } else {
    fDragging = true;
    fDragOffset = at - start;
    Invalidate();
  }
  return true;
}

bool VScrollBar::DoMouseMoved(const VPoint& pos, VMouseEvent*) {
  if (!fDragging) return false;
  const VRect thumb = GetThumbRect();
  const GReal length = fVertical ? thumb.GetHeight() : thumb.GetWidth();
  const GReal room = TrackLength() - length;
  if (room <= 0) return true;
  const GReal start = std::clamp<GReal>(Along(pos) - fDragOffset, 0, room);
  SetValue(sLONG(start * fMax / room + 0.5));
  return true;
}

bool VScrollBar::DoMouseUp(const VPoint& pos, VMouseEvent* event) {
  if (!fDragging) return false;
  DoMouseMoved(pos, event);
  fDragging = false;
  Invalidate();
  return true;
}

}  // namespace nexa
