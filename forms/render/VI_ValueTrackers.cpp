#include "forms/render/VI_ValueTrackers.h"

#include <algorithm>
#include <cmath>

#include "forms/render/GCVI_Handler.h"
#include "forms/render/GCVI_Handler_WindowsClassic.h"
#include "forms/render/IVIControl.h"
#include "forms/render/VI_ScrollBarInfoBlock.h"
#include "forms/render/VI_ThermoRulerInfoBlock.h"
#include "platform/fundus/VSystem.h"

using nexa::sLONG;

namespace {

nexa::uLONG TrackerElapsed(nexa::uLONG from, nexa::uLONG to) { return from > to ? from - to : to - from; }

// Event 20 for a live control, at every change.
void NotifyChange(const VIObj& obj, bool live) {
  if (live && obj.control) obj.control->RaiseControlEvent(kTrackerDataChangeEvent);
}

}  // namespace

// --- scroll bars ---------------------------------------------------------------------------------

VI_Tracker_ScrollBar::VI_Tracker_ScrollBar(const VIObj& obj)
    : VI_Tracker(obj), fBlock(static_cast<VI_ScrollBarInfoBlock*>(obj.infoBlock)) {}

sLONG VI_Tracker_ScrollBar::PartAt(VI_Point point) {
  // A painter that draws scroll bars itself finds the parts where it drew them.
  GCVI_Handler* painter = fObj.GetPainter();
  if (painter->DrawsKind(kDrawScrollBar)) return painter->HitTestPart(fObj, point.h, point.v, nullptr);
  return fBlock->GetPartAt(point.h, point.v);
}

void VI_Tracker_ScrollBar::MouseDown(VI_Point point) {
  fRepeatDelay = 2;
  fPressPoint = point;
  fValueAtPress = fBlock->GetValue();
  fLastPart = 0;
  fPressedPart = PartAt(point);
  if (fPressedPart == kPartNone) fDone = true;
}

void VI_Tracker_ScrollBar::MouseEnter(VI_Point point) {
  const sLONG part = PartAt(point);
  if (part == fLastPart) return;
  if (part == fPressedPart) {
    switch (part) {
      case kPartFirstArrow: Scroll(part, point, false); fObj.trackState = kTrackFirstArrow; break;
      case kPartSecondArrow: Scroll(part, point, false); fObj.trackState = kTrackSecondArrow; break;
      case kPartPageBefore: Scroll(part, point, false); fObj.trackState = kTrackPageBefore; break;
      case kPartPageAfter: Scroll(part, point, false); fObj.trackState = kTrackPageAfter; break;
      case kPartThumb: fObj.trackState = kTrackThumb; break;
      default: fObj.trackState = kTrackRest; break;
    }
  } else {
    fObj.trackState = fPressedPart == kPartFirstArrow    ? kTrackFirstArrowOutside
                      : fPressedPart == kPartSecondArrow ? kTrackSecondArrowOutside
                                                         : kTrackRest;
  }
  fLastPart = part;
  Redraw();
}

void VI_Tracker_ScrollBar::MouseMoveInside(VI_Point point) {
  if (fPressedPart == kPartThumb)
    Scroll(kPartThumb, point, true);
  else
    MouseEnter(point);
}

void VI_Tracker_ScrollBar::MouseMoveOutside(VI_Point point) {
  if (fPressedPart == kPartThumb) Scroll(kPartThumb, point, true);
}

void VI_Tracker_ScrollBar::MouseExit(VI_Point point) {
  // The thumb keeps following the mouse off the bar.
  if (fPressedPart == kPartThumb) Scroll(kPartThumb, point, false);
  fObj.trackState = fPressedPart == kPartFirstArrow    ? kTrackFirstArrowOutside
                    : fPressedPart == kPartSecondArrow ? kTrackSecondArrowOutside
                                                       : kTrackRest;
  if (fPressedPart == kPartThumb) fObj.trackState = kTrackThumb;
  fLastPart = 0;
  Redraw();
}

void VI_Tracker_ScrollBar::MouseStillInside(VI_Point point) {
  // A click is one step however long the system takes to see its release: the repeats begin
  // once the press has been held a while, then come every 2 ticks.
  if (TrackerElapsed(nexa::VSystem::GetCurrentTicks(), fStartTicks) < kScrollBarFirstRepeat) return;
  if (fPressedPart != kPartThumb && PartAt(point) == fPressedPart) Scroll(fPressedPart, point, true);
}

void VI_Tracker_ScrollBar::MouseUp(VI_Point) {
  fObj.trackState = kTrackRest;
  fObj.trackResult = 1;
  Redraw();
}

bool VI_Tracker_ScrollBar::Scroll(sLONG part, VI_Point point, bool redraw) {
  const sLONG v = fBlock->GetValue();
  const sLONG lowest = fBlock->minimum, highest = fBlock->GetLargest();
  sLONG n = v;
  switch (part) {
    case kPartFirstArrow: n = v - fBlock->lineStep; break;
    case kPartSecondArrow: n = v + fBlock->lineStep; break;
    case kPartPageBefore: n = v - fBlock->pageStep; break;
    case kPartPageAfter: n = v + fBlock->pageStep; break;
    case kPartThumb: {
      fBlock->GetPartRect(kPartThumb);  // the painter's track length for the current geometry
      if (fObj.GetPainter()->DrawsKind(kDrawScrollBar))
        fBlock->trackLength = GCVI_Handler_WindowsClassic::GetScrollBarGeometry(fObj).freeLength;
      // A bar whose thumb fills its track has nowhere to move it.
      if (fBlock->trackLength <= 0) return false;
      const sLONG d = fBlock->vertical ? point.v - fPressPoint.v : point.h - fPressPoint.h;
      const double moved = double(fBlock->GetRange()) * d / fBlock->trackLength;
      n = v + sLONG(std::trunc(fValueAtPress - v + moved));
      break;
    }
    default: break;
  }
  n = std::clamp(n, lowest, std::max(lowest, highest));
  if (n == v) return false;
  if (fObj.control) fObj.control->SetControlValue(n);
  fObj.value = fBlock->GetValue();
  fObj.realValue = fObj.value;
  if (redraw) Redraw();
  NotifyChange(fObj, fBlock->IsLive());
  return true;
}

// --- steppers ------------------------------------------------------------------------------------

VI_Tracker_Stepper::VI_Tracker_Stepper(const VIObj& obj)
    : VI_Tracker(obj), fBlock(static_cast<VI_ThermoRulerInfoBlock*>(obj.infoBlock)) {}

sLONG VI_Tracker_Stepper::PartAt(VI_Point point) const { return fPainter->HitTestPart(fObj, point.h, point.v, nullptr); }

void VI_Tracker_Stepper::MouseDown(VI_Point point) {
  fRepeatDelay = 60;
  fLastPart = 0;
  fPressedPart = PartAt(point);
  if (fPressedPart == kPartNone) fDone = true;
}

void VI_Tracker_Stepper::MouseEnter(VI_Point point) {
  if (PartAt(point) == fPressedPart) {
    if (fPressedPart == kPartFirstArrow) {
      Step(kPartFirstArrow, false);
      fObj.trackState = kTrackFirstArrow;
    } else if (fPressedPart == kPartSecondArrow) {
      Step(kPartSecondArrow, false);
      fObj.trackState = kTrackSecondArrow;
    } else {
      fObj.trackState = kTrackRest;
    }
    fLastPart = fPressedPart;
  } else {
    MouseExit(point);
    return;
  }
  Redraw();
}

void VI_Tracker_Stepper::MouseExit(VI_Point) {
  fObj.trackState = fPressedPart == kPartFirstArrow    ? kTrackFirstArrowOutside
                    : fPressedPart == kPartSecondArrow ? kTrackSecondArrowOutside
                                                       : kTrackRest;
  fLastPart = 0;
  Redraw();
}

void VI_Tracker_Stepper::MouseStillInside(VI_Point point) {
  // The first repeat comes after 60 ticks, the next ones every 8.
  fRepeatDelay = 8;
  if (PartAt(point) != fPressedPart) return;
  Step(fPressedPart, true);
  if (fObj.control) fObj.control->RefreshAfterChanges();
}

void VI_Tracker_Stepper::MouseUp(VI_Point) {
  fObj.trackState = kTrackRest;
  fObj.trackResult = 1;
  Redraw();
}

bool VI_Tracker_Stepper::Step(sLONG part, bool redraw) {
  const double v = fBlock->GetValue(true);
  double n = part == kPartFirstArrow ? v + fBlock->step : part == kPartSecondArrow ? v - fBlock->step : v;
  if (!fBlock->IsDate()) n = std::clamp(n, std::min(fBlock->minimum, fBlock->maximum), std::max(fBlock->minimum, fBlock->maximum));
  if (n == v) return false;
  fBlock->currentValue = n;
  if (fObj.control) fObj.control->SetControlValue(n);
  fObj.realValue = n;
  if (redraw) Redraw();
  NotifyChange(fObj, fBlock->IsLive());
  return true;
}

// --- thermometers, rulers and dials --------------------------------------------------------------

VI_Tracker_ThermoDial::VI_Tracker_ThermoDial(const VIObj& obj)
    : VI_Tracker(obj), fBlock(static_cast<VI_ThermoRulerInfoBlock*>(obj.infoBlock)) {}

bool VI_Tracker_ThermoDial::ApplyPoint(VI_Point point) {
  if (!fBlock->SetValueFromPoint(point.h, point.v)) return false;
  const double value = fBlock->GetValue(false);
  if (fObj.control) fObj.control->SetControlValue(value);
  fObj.realValue = value;
  return true;
}

void VI_Tracker_ThermoDial::Press(VI_Point point, bool thumbRule) {
  if (fBlock->IsHidden()) {
    ApplyPoint(point);
  } else if (!(thumbRule && fBlock->kind == 12 && fBlock->thumbRect.HitTest(nexa::VPoint(point.h, point.v)))) {
    // A press on a ruler's thumb keeps the value until the mouse moves.
    if (ApplyPoint(point)) Redraw();
  }
  NotifyChange(fObj, fBlock->IsLive());
}

void VI_Tracker_ThermoDial::MouseDown(VI_Point point) { Press(point, true); }

void VI_Tracker_ThermoDial::MouseEnter(VI_Point point) { Press(point, !fBegun); }

void VI_Tracker_ThermoDial::Follow(VI_Point point) {
  if (ApplyPoint(point) && !fBlock->IsHidden()) Redraw();
  NotifyChange(fObj, fBlock->IsLive());
}

void VI_Tracker_ThermoDial::MouseUp(VI_Point) {
  fObj.trackResult = 1;
  fObj.hitFlag = 1;
}
