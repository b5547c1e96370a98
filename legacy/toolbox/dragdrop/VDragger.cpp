#include "legacy/toolbox/dragdrop/VDragger.h"

#include "legacy/toolbox/dragdrop/VCursor.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/views/VMouseTracker.h"
#include "legacy/toolbox/views/VScrolledView.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/vuzorere/Windows.h"

namespace oldbox {

DragDropInfo::DragDropInfo(sWORD value, bool readKeys) : fValue(value) {
  if (!readKeys) return;
  VMouseTracker& tracker = VMouseTracker::Get();
  fShift = tracker.IsShiftDown();
  fAlt = tracker.IsAltDown();
  fControl = tracker.IsControlDown();
}

VFrame* VDropFrameLocator::FindFrame(void* nativeWindow, sLONG x, sLONG y) {
  VWindow* window = VWindow::FindWindow(nativeWindow);
  return window ? window->FindFrameAt(x, y) : nullptr;
}

VFrame* VDropFrameLocator::FindDropTarget(VDragger& dragger, void* nativeWindow, sLONG x, sLONG y) {
  VWindow* window = VWindow::FindWindow(nativeWindow);
  return window ? window->FindDropTarget(dragger, x, y) : nullptr;
}

namespace {
sLONG CursorShownNow() {
  VCursor* cursor = VCursor::GetProcessCursor();
  return cursor ? cursor->Get() : 0;
}
void ShowDragCursor(sLONG number) {
  if (VCursor* cursor = VCursor::GetProcessCursor()) cursor->Set(number, false);
}
}  // namespace

VDragger::VDragger(VFrame* source, const VClic& click) : fStartClick(click), fSource(source) {
  fStartX = click.GetX();
  fStartY = click.GetY();
  fDragCursorID = fRestoreCursorID = CursorShownNow();
}

VDragger::VDragger() {
  fDragCursorID = fRestoreCursorID = CursorShownNow();
  fTracking = true;
  fDrawsFeedback = false;
}

VDragger::~VDragger() {
  delete fLocator;
  delete fFeedbackShape;
}

void VDragger::SetAutoScrollView(VScrolledView* view, bool noHorizontal, bool noVertical) {
  fAutoScrollView = view;
  fNoHorizontalAutoScroll = noHorizontal;
  fNoVerticalAutoScroll = noVertical;
}

void VDragger::SetWatchedKeys(bool control, bool alt, bool shift) {
  fWatchControl = control, fWatchAlt = alt, fWatchShift = shift;
}

void VDragger::SetCursorID(sLONG number) {
  fDragCursorID = number;
  if (fTracking) ShowDragCursor(number);
}

void VDragger::SetTarget(VFrame* frame, sLONG x, sLONG y) {
  fTarget = frame;
  fTargetX = x, fTargetY = y;
}

void VDragger::SetLocator(VDropFrameLocator* locator) {
  if (locator == fLocator) return;
  delete fLocator;
  fLocator = locator;
}

void VDragger::SetFeedbackShape(VShape* shape) {
  if (shape == fFeedbackShape) return;
  delete fFeedbackShape;
  fFeedbackShape = shape;
}

VFrame* VDragger::LocateTarget(void* nativeWindow, sLONG x, sLONG y) {
  return fLocator ? fLocator->FindFrame(nativeWindow, x, y) : nullptr;
}

void VDragger::FindTarget() {
  vuzorere::WindowPtr window = nullptr;
  vuzorere::FindWindow(int16_t(fMouseX), int16_t(fMouseY), &window);
  if (!window) return;
  vuzorere::NativeWindow* native = vuzorere::GetNativeWindow(window);
  fTarget = LocateTarget(native, fMouseX - native->x, fMouseY - native->y);
  if (fTarget) {
    sLONG sx = 0, sy = 0;
    fTarget->GetScreenPosition(sx, sy);
    fTargetX = fMouseX - sx;
    fTargetY = fMouseY - sy;
  }
}

namespace {
// A frame's position of a kind: 1 window, 2 top window (the same here: windows have no parent
// windows), 3 screen; 0, 0 for others.
void PositionOfKind(const VFrame* frame, sLONG kind, sLONG& x, sLONG& y) {
  x = y = 0;
  if (!frame) return;
  if (kind == 1 || kind == 2) frame->GetWindowPosition(x, y);
  else if (kind == 3) frame->GetScreenPosition(x, y);
}
}  // namespace

void VDragger::GetStartPoint(sLONG& x, sLONG& y, sLONG kind) const {
  PositionOfKind(fSource, kind, x, y);
  x += fStartX, y += fStartY;
}

void VDragger::GetCurrentPoint(sLONG& x, sLONG& y, sLONG kind) const {
  if (fTarget) {
    PositionOfKind(fTarget, kind, x, y);
    x += fTargetX, y += fTargetY;
    return;
  }
  x = fMouseX, y = fMouseY;
  if (kind >= 0 && kind <= 2 && fSource) {
    if (const VWindow* window = const_cast<VFrame*>(fSource)->GetWindowFrame()) {
      x -= window->GetX();
      y -= window->GetY();
    }
  }
}

void VDragger::AutoScroll(sLONG dx, sLONG dy) {
  if (!fAutoScrollView) return;
  if (fDrawsFeedback) DrawFeedback(true);
  const uLONG packed = (uLONG(uWORD(dx)) << 16) | uWORD(dy);
  fAutoScrollView->Notify(nullptr, kMsgAutoScroll, reinterpret_cast<void*>(intptr_t(sLONG(packed))));
  if (fDrawsFeedback) DrawFeedback(false);
}

sLONG VDragger::AutoScrollAmount(sLONG p, sLONG low, sLONG high, sLONG lineBack, sLONG lineForward, sLONG pageBack,
                                 sLONG pageForward, bool fast) {
  if (fast) {
    if (p < low - 104) return -pageBack;
    if (p < low - 80) return -pageBack / 2;
    if (p < low - 56) return -pageBack / 4;
    if (p < low - 32) return -pageBack / 8;
    if (p < low) return -lineBack;
    if (p > high + 104) return pageForward;
    if (p > high + 80) return pageForward / 2;
    if (p > high + 56) return pageForward / 4;
    if (p > high + 32) return pageForward / 8;
    if (p > high) return lineForward;
    return 0;
  }
  if (p < low - 32) return -pageBack;
  if (p < low) return -lineBack;
  if (p > high + 32) return pageForward;
  if (p > high) return lineForward;
  return 0;
}

void VDragger::Step(sLONG screenX, sLONG screenY, DragDropInfo& info, bool fast) {
  const sLONG previousX = fMouseX, previousY = fMouseY;
  fMouseX = screenX;
  fMouseY = screenY;
  if (VScrolledView* view = fAutoScrollView) {
    sLONG left = 0, top = 0;
    view->GetScreenPosition(left, top);
    const sLONG right = left + view->GetWidth(), bottom = top + view->GetHeight();
    if (screenX < left || screenX >= right || screenY < top || screenY >= bottom) {
      sLONG ox = 0, oy = 0;
      view->GetScrollPosition(ox, oy);
      sLONG dx = 0, dy = 0;
      if (!fNoHorizontalAutoScroll) {
        dx = AutoScrollAmount(screenX, left, right, view->GetHorizontalLineStep(true), view->GetHorizontalLineStep(false),
                              view->GetHorizontalPageStep(true), view->GetHorizontalPageStep(false), fast);
        if ((dx < 0 && ox == 0) || (dx > 0 && ox + view->GetWidth() >= view->GetContentWidth())) dx = 0;
      }
      if (!fNoVerticalAutoScroll) {
        dy = AutoScrollAmount(screenY, top, bottom, view->GetVerticalLineStep(true), view->GetVerticalLineStep(false),
                              view->GetVerticalPageStep(true), view->GetVerticalPageStep(false), fast);
        if ((dy < 0 && oy == 0) || (dy > 0 && oy + view->GetHeight() >= view->GetContentHeight())) dy = 0;
      }
      if (dx != 0 || dy != 0) AutoScroll(dx, dy);
    }
  }
  VFrame* previous = fTarget;
  fTarget = nullptr;
  fTargetX = fTargetY = -1;
  FindTarget();
  const sLONG dx = fRightToLeft ? previousX - screenX : screenX - previousX;
  TrackTo(previous, fTarget, dx, screenY - previousY, info);
}

void VDragger::TrackMouse(bool fast) {
  if (!fLocator) fLocator = new VDropFrameLocator;
  fTracking = true;
  VMouseTracker& tracker = VMouseTracker::Get();
  sLONG sx = 0, sy = 0;
  if (fSource) {
    fSource->GetScreenPosition(sx, sy);
    auto* native = static_cast<vuzorere::NativeWindow*>(fSource->GetNativeWindow());
    fRightToLeft = native && native->rightToLeft;
  }
  fOriginX = fRightToLeft ? sx - fStartX : fStartX + sx;
  fOriginY = fStartY + sy;
  fMouseX = fOriginX, fMouseY = fOriginY;
  FindTarget();
  ShowDragCursor(fDragCursorID);
  DragDropInfo info(0, false);
  BeginDrag(info);
  DrawFeedback(false);
  bool control = fStartClick.fCommand, alt = fStartClick.fOption, shift = fStartClick.fShift;
  while (tracker.IsButtonDown() && !tracker.QuitOrdered()) {
    sLONG mx = 0, my = 0;
    tracker.GetMouse(mx, my);
    bool keyChanged = false;
    auto watch = [&](bool watched, bool now, bool& last) {
      if (watched && now != last) keyChanged = true;
      last = now;
    };
    watch(fWatchControl, tracker.IsControlDown(), control);
    watch(fWatchAlt, tracker.IsAltDown(), alt);
    watch(fWatchShift, tracker.IsShiftDown(), shift);
    if (mx != fMouseX || my != fMouseY || keyChanged) Step(mx, my, info, fast);
    tracker.Pass();
  }
  // A release that came between two passes leaves the pointer where the drag really ends.
  sLONG mx = 0, my = 0;
  tracker.GetMouse(mx, my);
  if (mx != fMouseX || my != fMouseY) Step(mx, my, info, fast);
  // Ended by the quit: dropped nowhere.
  if (tracker.QuitOrdered()) fTarget = nullptr;
  DrawFeedback(true);
  EndDrag(fTarget, info);
  if (fTarget) {
    VClic click(fTargetX, fTargetY);
    fTarget->MouseOver(click, true);
  } else {
    ShowDragCursor(fRestoreCursorID);
  }
  fTracking = false;
}

}  // namespace oldbox
