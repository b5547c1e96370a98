#include "forms/objects/controls/VFormObject_ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "forms/render/VI_Tracker.h"
#include "forms/saisierec.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::VRect;
using nexa::VString;

VI_ScrollBarInfoBlock& VFormObject_ScrollBar::Block() const {
  // Rebuilt in place: a tracker holds the address for the length of a press.
  VI_ScrollBarInfoBlock fresh(const_cast<VFormObject_ScrollBar*>(this));
  fresh.trackLength = fBlock.trackLength;
  fBlock = fresh;
  return fBlock;
}

VFormObject_ScrollBar::Scale VFormObject_ScrollBar::GetScale() const {
  const VI_ScrollBarInfoBlock& b = Block();
  Scale scale;
  scale.minimum = b.minimum;
  scale.maximum = std::max(b.maximum, b.minimum);
  scale.line = b.lineStep;
  scale.page = b.pageStep;
  scale.visible = std::clamp<sLONG>(b.pageSize, 0, scale.maximum - scale.minimum);
  scale.live = b.live;
  return scale;
}

sLONG VFormObject_ScrollBar::GetLargestValue() const {
  // The visible amount is counted from the maximum alone: a scale that does not start at 0
  // still reaches its end.
  return Block().GetLargest();
}

sLONG VFormObject_ScrollBar::GetScrollValue() const {
  return std::clamp(GetValueAsLong(), GetScale().minimum, GetLargestValue());
}

bool VFormObject_ScrollBar::IsVertical() const { return Block().vertical; }

VRect VFormObject_ScrollBar::GetPartRect(sLONG part) const { return Block().GetPartRect(part); }

sLONG VFormObject_ScrollBar::FindPartAt(const VFormPoint& where) const { return Block().GetPartAt(where.h, where.v); }

bool VFormObject_ScrollBar::SetScrollValue(sLONG value) {
  value = std::clamp(value, GetScale().minimum, GetLargestValue());
  if (value == GetValueAsLong()) return false;
  SetLongValue(value);
  Invalidate(false, false);
  return true;
}

void VFormObject_ScrollBar::Draw(nexa::VGraphicContext* context, sLONG) {
  if (!context || IsHidden()) return;
  VIObj base;
  FillDrawingState(base);
  if (base.GetPainter()->DrawsKind(kDrawScrollBar)) {
    base.Draw(context);
    return;
  }
  VIObj track = base;
  track.SetKind(kDrawRectangle, base.state & kVIEnabled);
  VRect bounds;
  GetWindowBounds(bounds);
  track.SetBounds(bounds);
  track.backColor = VQzColor(238, 238, 238);
  track.Draw(context);
  // The part the tracker holds down shows pressed.
  sLONG pressed = kNone;
  switch (base.trackState) {
    case kTrackFirstArrow: pressed = kLessArrow; break;
    case kTrackSecondArrow: pressed = kMoreArrow; break;
    case kTrackThumb: pressed = kThumb; break;
    default: break;
  }
  const bool vertical = IsVertical();
  for (sLONG part : {kLessArrow, kMoreArrow, kThumb}) {
    VIObj face = base;
    face.SetKind(kDrawPushButton, base.state & kVIEnabled);
    face.SetBounds(GetPartRect(part));
    face.title = VString(part == kThumb ? "" : part == kLessArrow ? (vertical ? "\u25B2" : "\u25C0")
                                                                  : (vertical ? "\u25BC" : "\u25B6"));
    face.state &= ~nexa::uLONG(kVIFocusRing);
    face.trackState = part == pressed ? kTrackPressed : kTrackRest;
    face.Draw(context);
  }
}

void VFormObject_ScrollBar::MouseDown(const VFormMouseEvent& event) {
  if (event.rightButton && ShowContextMenu(event.where, 0)) return;
  saisierec* controller = GetInputController();
  if (!controller || IsReadOnly()) return;
  controller->lastClickDouble = event.clickCount == 2;
  fValueAtPress = GetValueAsLong();
  fPressing = true;
  if (!StartTracker(event)) fPressing = false;
  Invalidate(false, false);
}

void VFormObject_ScrollBar::MouseUp(const VFormMouseEvent& event) {
  if (!fPressing) {
    StopTracking();
    return;
  }
  fPressing = false;
  EndTracker(event);
  StopTracking();
  Invalidate(false, false);
  // A press that moved the value is a click.
  if (GetValueAsLong() != fValueAtPress) RaiseClick(event.clickCount == 2 ? kFormEventDoubleClick : kFormEventClick);
}

bool VFormObject_ScrollBar::MouseWheel(const VFormWheelEvent& event) {
  if (IsReadOnly() || !IsEnabled()) return false;
  const double notches = IsVertical() ? event.deltaY : (event.deltaX != 0 ? event.deltaX : event.deltaY);
  const sLONG steps = sLONG(std::lround(notches));
  if (steps == 0) return false;
  const Scale scale = GetScale();
  if (!SetScrollValue(GetScrollValue() + steps * scale.line)) return false;
  RaiseClick(kFormEventClick);
  return true;
}
