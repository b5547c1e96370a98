#include "forms/render/VI_Tracker.h"

#include <algorithm>
#include <cstdlib>

#include "forms/render/GCVI_Handler.h"
#include "forms/render/IVIControl.h"
#include "forms/render/VI_BevelInfoBlock.h"
#include "forms/render/VI_ValueTrackers.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::sLONG;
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

bool VI_Tracker::IsHoldDue() const {
  return fHoldDetection && !fDone && Elapsed(VSystem::GetCurrentTicks(), fStartTicks) > kDoubleClickTicks;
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
    case kDrawRadioPicture: return new VI_Tracker_RadioImage(obj);
    case kDrawBooleanField: return new VI_Tracker_BoolObj(obj);
    case kDrawPictureButton: return new VI_Tracker_FlipFlop(obj);
    case kDrawTabControl: return obj.infoBlock ? new VI_Tracker_TabControl(obj) : nullptr;
    case kDrawBevelButton: {
      const auto* block = static_cast<const VI_BevelInfoBlock*>(obj.infoBlock);
      if (block && !block->IsTracked()) return nullptr;
      if (!block || !block->parsed || block->style == 1) return new VI_Tracker_3DFrame(obj);
      if (obj.objectType == 18) return new VI_Tracker_Bevel(obj);
      return new VI_Tracker_StickyBevel(obj);
    }
    case kDrawThermometer:
    case kDrawRuler:
    case kDrawDial: return obj.infoBlock ? new VI_Tracker_ThermoDial(obj) : nullptr;
    case kDrawScrollBar: return obj.infoBlock ? new VI_Tracker_ScrollBar(obj) : nullptr;
    case kDrawStepper: return obj.infoBlock ? new VI_Tracker_Stepper(obj) : nullptr;
    default: return nullptr;
  }
}

// --- bevel buttons --------------------------------------------------------------------------------

namespace {

// The pop-up part pressed with the option that opens its menu at once: the press ends there.
bool PopupPressed(VIObj& obj, bool popupOption, VI_Point point) {
  const auto* block = static_cast<const VI_BevelInfoBlock*>(obj.infoBlock);
  if (!block || block->popupKind == 0 || !popupOption || block->HitTestPopup(point.h, point.v) != 2) return false;
  obj.trackResult = 2;
  obj.trackState = kTrackPopupPressed;
  return true;
}

}  // namespace

void VI_Tracker_Bevel::MouseDown(VI_Point point) {
  const auto* block = static_cast<const VI_BevelInfoBlock*>(fObj.infoBlock);
  if (block && !block->IsTracked()) {
    fDone = true;
    return;
  }
  if (PopupPressed(fObj, fPopupOption, point)) {
    Redraw();
    fDone = fCommitNow = true;
  }
}

void VI_Tracker_StickyBevel::MouseDown(VI_Point point) {
  if (PopupPressed(fObj, fPopupOption, point)) {
    Redraw();
    fDone = fCommitNow = true;
    return;
  }
  VI_Tracker_RadioCheck::MouseDown(point);
}

void VI_Tracker_3DFrame::MouseDown(VI_Point point) {
  fToggle = fObj.objectType == 19 || fObj.objectType == 20;
  fSavedValue = sWORD(fObj.value);
  fStart = point;
  fStartTicks = VSystem::GetCurrentTicks();
  // A press starts armed for a hold when the control asks for hold detection.
  fHoldArmed = fHoldDetection;
}

void VI_Tracker_3DFrame::MouseEnter(VI_Point) {
  if (fToggle) {
    fObj.value = fSavedValue == 0 ? 1 : 0;
  } else {
    if (fObj.value != 0) return;
    fObj.trackState = kTrackPressed;
    fObj.value = 1;
  }
  Redraw();
}

void VI_Tracker_3DFrame::MouseMoveInside(VI_Point point) {
  if (!fHoldArmed) return;
  if (std::abs(point.h - fStart.h) > 2 || std::abs(point.v - fStart.v) > 2) {
    fHoldArmed = false;
  } else if (Elapsed(VSystem::GetCurrentTicks(), fStartTicks) > kDoubleClickTicks) {
    fDone = true;
    fObj.hitFlag = 1;
    fObj.value = 1;
  }
}

void VI_Tracker_3DFrame::MouseExit(VI_Point) {
  fHoldArmed = false;
  if (fToggle) {
    fObj.value = fSavedValue;
  } else {
    if (fObj.value == 0) return;
    fObj.trackState = kTrackRest;
    fObj.value = 0;
  }
  Redraw();
}

void VI_Tracker_3DFrame::MouseUp(VI_Point point) {
  const bool hit = Inside(point);
  fObj.hitFlag = fObj.trackResult = hit ? 1 : 0;
  if (fToggle && fObj.trackResult == 1) {
    fObj.value = fSavedValue == 0 ? 1 : 0;
  } else {
    fObj.trackState = kTrackRest;
    fObj.value = 0;
  }
  Redraw();
}

// --- radio pictures ---------------------------------------------------------------------------------

void VI_Tracker_RadioImage::MouseDown(VI_Point) {
  fSavedValue = sWORD(fObj.value);
  fObj.value = fSavedValue == 0 ? 1 : 0;
}

void VI_Tracker_RadioImage::MouseUp(VI_Point point) {
  fObj.trackState = kTrackRest;
  const bool hit = Inside(point);
  fObj.hitFlag = fObj.trackResult = hit ? 1 : 0;
  fObj.value = hit ? (fSavedValue == 0 ? 1 : 0) : fSavedValue;
  fObj.trackState = hit ? kTrackHover : kTrackRest;
  Redraw();
}

// --- picture buttons --------------------------------------------------------------------------------

void VI_Tracker_FlipFlop::MouseDown(VI_Point) {
  bool opensAtOnce = false;
  if (fObj.control) fObj.control->GetPictureButtonSettings(fColumns, fRows, fOptions, opensAtOnce);
  fInitialValue = fObj.value;
  if (opensAtOnce) {
    fDone = fCommitNow = true;
    fObj.trackResult = 1;
    return;
  }
  if (fColumns * fRows == 2 && (fOptions & 0x10)) fObj.value = 1;
}

void VI_Tracker_FlipFlop::Advance(bool held) {
  if (held && !(fOptions & 0x03)) return;
  sLONG n = fColumns * fRows;
  if (n == 1) n = 2;
  sLONG usable = fOptions & 0x80 ? n - 1 : n;
  bool two = usable == 2;
  if ((fOptions & 0x10) && usable > 2) {
    --usable;
    two = usable == 2;
  }
  sLONG next = fObj.value + 1;
  if (!two && !(fOptions & 0x02)) {
    if (!(fOptions & 0x01))
      next = fObj.control && fObj.control->IsShiftKeyDown() ? fInitialValue - 1 : fInitialValue + 1;
    next = std::clamp<sLONG>(next, 0, std::max<sLONG>(usable - 1, 0));
  } else if (fOptions & 0x02) {
    if (next >= usable) next = 0;
    if (next < 0) next = usable - 1;
    next = std::clamp<sLONG>(next, 0, std::max<sLONG>(usable - 1, 0));
  } else {
    next = fObj.value != 1 ? 1 : 0;
  }
  if (next == fObj.value) return;
  fObj.value = next;
  Redraw();
}

void VI_Tracker_FlipFlop::MouseExit(VI_Point) {
  fObj.value = fInitialValue;
  Redraw();
}

void VI_Tracker_FlipFlop::MouseUp(VI_Point point) {
  const bool hit = Inside(point);
  Redraw();
  fObj.hitFlag = fObj.trackResult = hit ? 1 : 0;
}

// --- tab controls ------------------------------------------------------------------------------------

void VI_Tracker_TabControl::MouseDown(VI_Point point) {
  if (!fObj.infoBlock) return;
  // The tabs are measured on a scratch context: the press is resolved before anything is drawn.
  nexa::VRefPtr<nexa::VGraphicContext> scratch =
      nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::CreateBitmapGraphicContext(1, 1));
  if (!scratch) return;
  scratch->BeginUsingContext();
  scratch->SaveContext();
  fPainter->ApplyFont(scratch.Get(), fObj);
  fPainter->TrackTabClick(scratch.Get(), fObj, point.h, point.v);
  scratch->RestoreContext();
  scratch->EndUsingContext();
  fObj.trackResult = 1;
  fDone = fCommitNow = true;
}

// --- boolean fields -----------------------------------------------------------------------------------

void VI_Tracker_BoolObj::MouseDown(VI_Point point) {
  nexa::VString falseText, trueText;
  fTwoLabels = fObj.GetBooleanTexts(falseText, trueText);
  if (fTwoLabels) {
    nexa::VRect part;
    fPressedPart = fPainter->HitTestPart(fObj, point.h, point.v, &part);
    fObj.SetBounds(part);
  }
  VI_Tracker_RadioCheck::MouseDown(point);
}

void VI_Tracker_BoolObj::MouseEnter(VI_Point) {
  fObj.trackState = !fTwoLabels ? kTrackPressed : fPressedPart == 8 ? kTrackTrueLabel : kTrackFalseLabel;
  Redraw();
}

void VI_Tracker_BoolObj::MouseExit(VI_Point) {
  fObj.trackState =
      !fTwoLabels ? kTrackPressedOutside : fPressedPart == 8 ? kTrackTrueLabelOutside : kTrackFalseLabelOutside;
  Redraw();
}

void VI_Tracker_BoolObj::MouseUp(VI_Point point) {
  if (fTwoLabels) fObj.drawKind = kDrawRadioButton;
  VI_Tracker_RadioCheck::MouseUp(point);
}
