#include "forms/render/VI_Tracker.h"

#include <cstdlib>

#include "forms/render/GCVI_Handler.h"
#include "forms/render/IVIControl.h"
#include "forms/render/VI_ValueTrackers.h"
#include "platform/fundus/VSystem.h"

using nexa::sWORD;
using nexa::uLONG;
using nexa::VSystem;

namespace {
// The system's double-click time, in ticks.
constexpr uLONG kDoubleClickTicks = 30;

uLONG Elapsed(uLONG from, uLONG to) { return from > to ? from - to : to - from; }
}  // namespace

VI_Tracker::VI_Tracker(const VIObj& obj) : fPainter(obj.GetPainter()), fObj(obj) { Reset(); }

void VI_Tracker::Reset() {
  fRepeatDelay = 8;
  fDone = fHoldDetection = fPopupOption = fHoldDetected = fBegun = fInside = fCommitNow = false;
  if (fObj.control) {
    const uLONG options = fObj.control->GetControlOptions();
    fHoldDetection = options & 0x80;
    fPopupOption = options & 0x40;
  }
}

void VI_Tracker::Redraw() {
  if (fObj.control) fObj.control->InvalidateControl();
}

bool VI_Tracker::BeginTracking(VI_Point point, sWORD clickCount, bool rightButton) {
  fBegun = false;
  fStart = fLast = fCurrent = point;
  fRightButton = rightButton;
  fStartTicks = fLastEventTicks = VSystem::GetCurrentTicks();
  fObj.clickCount = clickCount;
  fObj.trackResult = 0;
  MouseDown(point);
  if (!fDone) {
    TrackMouse(point);
    if (fObj.control && !fObj.control->CaptureMouse(true)) {
      MouseUp(point);
      fDone = fCommitNow = fBegun = true;
      return false;
    }
  } else if (fObj.control) {
    fObj.control->CaptureMouse(false);
  }
  fBegun = true;
  return !fDone;
}

bool VI_Tracker::CheckHold(VI_Point point) {
  if (!fHoldDetection) return false;
  if (std::abs(point.h - fStart.h) > 2 || std::abs(point.v - fStart.v) > 2) {
    fHoldDetection = false;
    return fHoldDetected;
  }
  if (Elapsed(VSystem::GetCurrentTicks(), fStartTicks) > kDoubleClickTicks) {
    fDone = fHoldDetected = true;
    return true;
  }
  return fHoldDetected;
}

void VI_Tracker::TrackMouse(VI_Point point) {
  const bool in = Inside(point);
  fCurrent = point;
  const uLONG now = VSystem::GetCurrentTicks();
  void (VI_Tracker::*operation)(VI_Point) = nullptr;
  if (in && fInside) {
    if (CheckHold(point)) {
      fInside = true;
      fLast = point;
      return;
    }
    if (point == fLast) {
      if (Elapsed(now, fLastEventTicks) < fRepeatDelay) {
        fLast = point;
        return;
      }
      operation = &VI_Tracker::MouseStillInside;
    } else {
      operation = &VI_Tracker::MouseMoveInside;
    }
  } else if (in) {
    operation = &VI_Tracker::MouseEnter;
  } else if (fInside) {
    operation = &VI_Tracker::MouseExit;
  } else if (point == fLast) {
    if (Elapsed(now, fLastEventTicks) < fRepeatDelay) {
      fLast = point;
      return;
    }
    operation = &VI_Tracker::MouseStillOutside;
  } else {
    operation = &VI_Tracker::MouseMoveOutside;
  }
  (this->*operation)(point);
  fLastEventTicks = now;
  fInside = in;
  fLast = point;
}

// --- push buttons --------------------------------------------------------------------------------

void VI_Tracker_PushButton::MouseEnter(VI_Point) {
  fObj.trackState = kTrackPressed;
  Redraw();
}

void VI_Tracker_PushButton::MouseExit(VI_Point) {
  fObj.trackState = kTrackPressedOutside;
  Redraw();
}

void VI_Tracker_PushButton::MouseUp(VI_Point point) {
  const bool hit = Inside(point);
  fObj.trackState = fHoldDetected ? kTrackPressed : hit ? kTrackHover : kTrackRest;
  Redraw();
  fObj.trackResult = hit ? 1 : 0;
  fObj.hitFlag = hit ? 1 : 0;
}

// --- radio buttons and check boxes ---------------------------------------------------------------

void VI_Tracker_RadioCheck::MouseDown(VI_Point) {
  if (fRightButton) {
    fObj.trackResult = 1;
    fDone = fCommitNow = true;
  }
  fSavedValue = sWORD(fObj.value);
}

void VI_Tracker_RadioCheck::MouseEnter(VI_Point) {
  fObj.trackState = kTrackPressed;
  Redraw();
}

void VI_Tracker_RadioCheck::MouseExit(VI_Point) {
  fObj.trackState = kTrackPressedOutside;
  Redraw();
}

void VI_Tracker_RadioCheck::MouseUp(VI_Point point) {
  fObj.trackState = kTrackRest;
  const bool hit = Inside(point);
  fObj.hitFlag = fObj.trackResult = hit ? 1 : 0;
  if (!hit)
    fObj.value = fSavedValue;
  else if (fObj.state & kVIThreeStates)
    fObj.value = fSavedValue < 2 ? fSavedValue + 1 : 0;
  else
    fObj.value = fSavedValue == 0 ? 1 : 0;
  fObj.trackState = fObj.trackResult == 1 ? kTrackHover : kTrackRest;
  Redraw();
}

// --- button grids --------------------------------------------------------------------------------

void VI_Tracker_ButtonGrid::MouseDown(VI_Point) {
  double columns, rows;
  fObj.GetFormatNumbers(columns, rows);
  fColumns = sWORD(columns);
  fRows = sWORD(rows);
  fInitialCell = fCurrentCell = sWORD(fObj.value);
}

void VI_Tracker_ButtonGrid::MouseEnter(VI_Point point) {
  const sWORD cell = sWORD(GCVI_Handler::GetGridCellAt(fObj.GetBounds(), fColumns, fRows, fInitialCell, point.h, point.v));
  if (cell == fCurrentCell) return;
  fCurrentCell = cell;
  fObj.value = cell;
  Redraw();
}

void VI_Tracker_ButtonGrid::MouseExit(VI_Point) {
  fCurrentCell = fInitialCell;
  fObj.value = fInitialCell;
  Redraw();
}

void VI_Tracker_ButtonGrid::MouseUp(VI_Point point) {
  fObj.value = fCurrentCell;
  fObj.hitFlag = fCurrentCell != fInitialCell ? 1 : 0;
  fObj.trackResult = Inside(point) ? 1 : 0;
}

VI_Tracker* VI_NewTracker(const VIObj& obj) {
  switch (obj.drawKind) {
    case kDrawPushButton:
    case kDrawHighlightButton: return new VI_Tracker_PushButton(obj);
    case kDrawRadioButton:
    case kDrawCheckBox: return new VI_Tracker_RadioCheck(obj);
    case kDrawButtonGrid: return new VI_Tracker_ButtonGrid(obj);
    case kDrawThermometer:
    case kDrawRuler:
    case kDrawDial: return obj.infoBlock ? new VI_Tracker_ThermoDial(obj) : nullptr;
    case kDrawScrollBar: return obj.infoBlock ? new VI_Tracker_ScrollBar(obj) : nullptr;
    case kDrawStepper: return obj.infoBlock ? new VI_Tracker_Stepper(obj) : nullptr;
    default: return nullptr;
  }
}
