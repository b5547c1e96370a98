#include "forms/objects/controls/VFormFrame_Base.h"

#include "forms/saisierec.h"
#include "forms/render/VIObj.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::sLONG;
using nexa::VRect;

bool VHostedFrame::HitTest(const VFormPoint& point) const { return GetBounds().HitTest(nexa::VPoint(point.h, point.v)); }

VFormFrame_Base::VFormFrame_Base(VFormContext* context, VObjectRecord* record, sLONG page, VDataSource* source)
    : VFormObject_Control(context, record, page, source) {}

VFormFrame_Base::~VFormFrame_Base() { delete fFrame; }

void VFormFrame_Base::CopyFrameHostState(const VFormFrame_Base& other) {
  CopyStateFrom(other);
  fHorizontalScrollBar = other.fHorizontalScrollBar;
  fVerticalScrollBar = other.fVerticalScrollBar;
  fDrawBorder = other.fDrawBorder;
}

void VFormFrame_Base::SetScrollBars(sLONG horizontal, sLONG vertical, sLONG) {
  fHorizontalScrollBar = horizontal;
  fVerticalScrollBar = vertical;
}

void VFormFrame_Base::GetScrollBarModes(sLONG* outHorizontal, sLONG* outVertical) const {
  if (outHorizontal) *outHorizontal = fHorizontalScrollBar;
  if (outVertical) *outVertical = fVerticalScrollBar;
}

void VFormFrame_Base::GetScrollBars(bool* outHorizontal, bool* outVertical) const {
  if (outHorizontal) *outHorizontal = fHorizontalScrollBar != 0;
  if (outVertical) *outVertical = fVerticalScrollBar != 0;
}

// --- drawing -----------------------------------------------------------------------------------

void VFormFrame_Base::Draw(nexa::VGraphicContext* context, sLONG) {
  if (!fFrame || !context) return;
  VRect bounds;
  GetWindowBounds(bounds);
  context->SaveClip();
  context->ClipRect(bounds);
  fFrame->Draw(context, false);
  context->RestoreClip();
  if (fDrawBorder) DrawFocus(context);
}

bool VFormFrame_Base::DrawForPrint(nexa::VGraphicContext* context) {
  if (!fFrame || !context) return true;
  VRect bounds;
  GetWindowBounds(bounds);
  context->SaveClip();
  context->ClipRect(bounds);
  fFrame->Draw(context, true);
  context->RestoreClip();
  if (fDrawBorder) DrawFocus(context);
  return true;
}

void VFormFrame_Base::DrawFrameFocus(nexa::VGraphicContext* context, sLONG kind) {
  const bool focused = IsControllerCurrentObject() && IsFocusedAndActive();
  if (!context || (GetBorderStyle() == 0 && !focused)) return;
  VIObj obj;
  FillDrawingState(obj);
  obj.SetKind(kind, true);
  if (focused)
    obj.state |= kVIFocusRing;
  else
    obj.state &= ~nexa::uLONG(kVIFocusRing);
  obj.Draw(context);
}

void VFormFrame_Base::DrawFocus(nexa::VGraphicContext* context) { DrawFrameFocus(context, kDrawFrame); }

// --- mouse, wheel and keys ---------------------------------------------------------------------

void VFormFrame_Base::MouseDown(const VFormMouseEvent& event) {
  if (!fFrame) return;
  fFrame->MouseDown(event);
  saisierec* controller = GetInputController();
  // A press the controller does not let the object capture ends at once, so that the view
  // never stays pressed; so does a press already released.
  if (fFrame->TakePressReleased() || !controller || !controller->SetTrackingObject(this)) {
    VFormMouseEvent up = event;
    MouseUp(up);
  }
}

void VFormFrame_Base::MouseUp(const VFormMouseEvent& event) {
  if (!fFrame) return;
  fFrame->MouseUp(event);
  StopTracking();
}

namespace {

bool IsTracked(const VFormObject* object) {
  saisierec* controller = object->GetInputController();
  return controller && controller->GetTrackingObject() == object;
}

}  // namespace

void VFormFrame_Base::MouseEnter(const VFormPoint& point) {
  if (!fFrame) return;
  fFrame->MouseMoved(point);
  if (GetInputController() && !IsTracked(this)) VFormObject::MouseEnter(point);
}

void VFormFrame_Base::MouseLeave(const VFormPoint& point) {
  if (!fFrame) return;
  if (GetInputController() && !IsTracked(this)) VFormObject::MouseLeave(point);
}

void VFormFrame_Base::MouseMove(const VFormPoint& point) {
  if (!fFrame) return;
  fFrame->MouseMoved(point);
  if (GetInputController() && !IsTracked(this)) VFormObject::MouseMove(point);
}

void VFormFrame_Base::MouseMoveUnheard(const VFormPoint& point) {
  if (fFrame) fFrame->MouseMoved(point);
}

void VFormFrame_Base::TrackMouse(const VFormPoint& point) {
  if (fFrame) fFrame->HandleMouseCaptureIdle(point);
}

bool VFormFrame_Base::MouseWheel(const VFormWheelEvent& event) { return fFrame && fFrame->ScrollWheel(event); }

bool VFormFrame_Base::KeyDown(const VFormKeyEvent& event) { return fFrame && fFrame->KeyDown(event); }

// --- focus, idle, geometry ---------------------------------------------------------------------

sLONG VFormFrame_Base::GotFocus(sLONG) {
  if (!fFrame) return 0;
  fFrame->SwitchFocus(true);
  sLONG result = RaiseEvent(kFormEventGettingFocus, 0, true, true);
  Invalidate(false, false);
  return result;
}

bool VFormFrame_Base::LostFocus(bool) {
  if (!fFrame) return true;
  fFrame->SwitchFocus(false);
  RaiseEvent(kFormEventLosingFocus, 0, true, true);
  Invalidate(false, false);
  return true;
}

void VFormFrame_Base::BoundsChanged(const VRect&, const VRect& after) {
  if (fFrame && IsLoaded()) fFrame->SetBounds(after);
}

bool VFormFrame_Base::HitTest(const VFormPoint& point, sLONG mode) const {
  return fFrame && VFormObject_Control::HitTest(point, mode) && fFrame->HitTest(point);
}
