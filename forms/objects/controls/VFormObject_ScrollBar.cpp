#include "forms/objects/controls/VFormObject_ScrollBar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "forms/saisierec.h"
#include "forms/themes/VIObj.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::VRect;
using nexa::VString;

namespace {

// The thumb never gets shorter than this, so that it can still be taken.
constexpr GReal kMinimumThumb = 8;

}  // namespace

VFormObject_ScrollBar::Scale VFormObject_ScrollBar::GetScale() const {
  VString format;
  GetFormat(format, 0);
  Scale scale;
  sLONG* fields[] = {&scale.minimum, &scale.maximum, &scale.line, &scale.page, &scale.visible};
  std::string text = format.ToUTF8();
  size_t at = 0;
  for (size_t i = 0; i <= 5 && at <= text.size(); ++i) {
    size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(at, end - at);
    if (!part.empty()) {
      const sLONG value = sLONG(std::strtol(part.c_str(), nullptr, 10));
      if (i < 5)
        *fields[i] = value;
      else
        scale.live = value != 0;
    }
    at = end + 1;
  }
  if (scale.maximum < scale.minimum) scale.maximum = scale.minimum;
  scale.visible = std::clamp<sLONG>(scale.visible, 0, scale.maximum - scale.minimum);
  return scale;
}

sLONG VFormObject_ScrollBar::GetLargestValue() const {
  const Scale scale = GetScale();
  // The visible amount is counted from the maximum alone: a scale that does not start at 0
  // still reaches its end.
  return std::max(scale.minimum, scale.maximum - scale.visible);
}

sLONG VFormObject_ScrollBar::GetScrollValue() const {
  return std::clamp(GetValueAsLong(), GetScale().minimum, GetLargestValue());
}

bool VFormObject_ScrollBar::IsVertical() const {
  VRect bounds;
  GetWindowBounds(bounds);
  return bounds.GetHeight() > bounds.GetWidth();
}

GReal VFormObject_ScrollBar::Along(const VFormPoint& where) const { return IsVertical() ? where.v : where.h; }

void VFormObject_ScrollBar::GetTrack(GReal& outStart, GReal& outLength, GReal& outThumb) const {
  VRect bounds;
  GetWindowBounds(bounds);
  const bool vertical = IsVertical();
  const GReal length = vertical ? bounds.GetHeight() : bounds.GetWidth();
  const GReal thickness = std::min(vertical ? bounds.GetWidth() : bounds.GetHeight(), length / 3);
  outStart = (vertical ? bounds.GetTop() : bounds.GetLeft()) + thickness;
  outLength = std::max<GReal>(length - 2 * thickness, 0);
  const Scale scale = GetScale();
  const sLONG span = scale.maximum - scale.minimum;
  outThumb = span > 0 && scale.visible > 0 ? outLength * scale.visible / span : thickness;
  outThumb = std::min(outLength, std::max(outThumb, kMinimumThumb));
}

VRect VFormObject_ScrollBar::GetPartRect(sLONG part) const {
  VRect bounds;
  GetWindowBounds(bounds);
  GReal start, length, thumb;
  GetTrack(start, length, thumb);
  const sLONG minimum = GetScale().minimum, range = GetLargestValue() - minimum;
  const GReal thumbAt = start + (range > 0 ? (length - thumb) * (GetScrollValue() - minimum) / range : 0);
  const GReal origin = IsVertical() ? bounds.GetTop() : bounds.GetLeft();
  const GReal end = origin + (IsVertical() ? bounds.GetHeight() : bounds.GetWidth());
  GReal from = 0, to = 0;
  switch (part) {
    case kLessArrow: from = origin, to = start; break;
    case kMoreArrow: from = start + length, to = end; break;
    case kLessPage: from = start, to = thumbAt; break;
    case kMorePage: from = thumbAt + thumb, to = start + length; break;
    case kThumb: from = thumbAt, to = thumbAt + thumb; break;
    default: return VRect();
  }
  if (IsVertical()) return VRect(bounds.GetLeft(), from, bounds.GetWidth(), to - from);
  return VRect(from, bounds.GetTop(), to - from, bounds.GetHeight());
}

sLONG VFormObject_ScrollBar::FindPartAt(const VFormPoint& where) const {
  const nexa::VPoint point(where.h, where.v);
  // The thumb first: it lies over the page areas' edges.
  for (sLONG part : {kThumb, kLessArrow, kMoreArrow, kLessPage, kMorePage}) {
    const VRect r = GetPartRect(part);
    if (r.GetWidth() > 0 && r.GetHeight() > 0 && r.HitTest(point)) return part;
  }
  return kNone;
}

bool VFormObject_ScrollBar::SetScrollValue(sLONG value) {
  value = std::clamp(value, GetScale().minimum, GetLargestValue());
  if (value == GetValueAsLong()) return false;
  SetLongValue(value);
  fChanged = true;
  Invalidate(false, false);
  return true;
}

void VFormObject_ScrollBar::Draw(nexa::VGraphicContext* context, sLONG) {
  if (!context || IsHidden()) return;
  VIObj base;
  FillDrawingState(base);
  VIObj track = base;
  track.SetKind(kDrawRectangle, base.state & kVIEnabled);
  VRect bounds;
  GetWindowBounds(bounds);
  track.SetBounds(bounds);
  track.backColor = VQzColor(238, 238, 238);
  track.Draw(context);
  const bool vertical = IsVertical();
  const char* titles[] = {"", vertical ? "\u25B2" : "\u25C0", vertical ? "\u25BC" : "\u25B6"};
  for (sLONG part : {kLessArrow, kMoreArrow, kThumb}) {
    VIObj face = base;
    face.SetKind(kDrawPushButton, base.state & kVIEnabled);
    face.SetBounds(GetPartRect(part));
    face.title = VString(part == kThumb ? "" : titles[part]);
    face.state &= ~nexa::uLONG(kVIPressed | kVIFocused);
    if (part == fPressedPart) face.state |= kVIPressed;
    face.Draw(context);
  }
}

void VFormObject_ScrollBar::MouseDown(const VFormMouseEvent& event) {
  if (event.rightButton && ShowContextMenu(event.where, 0)) return;
  saisierec* controller = GetInputController();
  if (!controller || IsReadOnly()) return;
  fPressedPart = FindPartAt(event.where);
  if (fPressedPart == kNone) return;
  fChanged = false;
  controller->lastClickDouble = event.clickCount == 2;
  controller->SetTrackingObject(this);
  const Scale scale = GetScale();
  const sLONG value = GetScrollValue();
  switch (fPressedPart) {
    case kLessArrow: SetScrollValue(value - scale.line); break;
    case kMoreArrow: SetScrollValue(value + scale.line); break;
    case kLessPage: SetScrollValue(value - scale.page); break;
    case kMorePage: SetScrollValue(value + scale.page); break;
    default: {
      const VRect thumb = GetPartRect(kThumb);
      fGrab = Along(event.where) - (IsVertical() ? thumb.GetTop() : thumb.GetLeft());
      break;
    }
  }
  Invalidate(false, false);
}

void VFormObject_ScrollBar::TrackMouse(const VFormPoint& where) {
  if (fPressedPart != kThumb) return;
  GReal start, length, thumb;
  GetTrack(start, length, thumb);
  const sLONG minimum = GetScale().minimum, range = GetLargestValue() - minimum;
  if (range <= 0 || length <= thumb) return;
  const GReal at = std::clamp<GReal>(Along(where) - fGrab - start, 0, length - thumb);
  const sLONG value = minimum + sLONG(std::lround(at * range / (length - thumb)));
  if (SetScrollValue(value) && GetScale().live) RaiseEvent(kFormEventDataChange, 0, true, true);
}

void VFormObject_ScrollBar::MouseUp(const VFormMouseEvent& event) {
  const sLONG pressed = fPressedPart;
  if (pressed == kThumb) TrackMouse(event.where);
  fPressedPart = kNone;
  StopTracking();
  Invalidate(false, false);
  // A press that moved the value is a click.
  if (pressed != kNone && fChanged) RaiseClick(event.clickCount == 2 ? kFormEventDoubleClick : kFormEventClick);
  fChanged = false;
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
