#include "platform/fenestra/VFrame.h"

#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VGraphicContext.h"

namespace nexa {

VFrame::VFrame() = default;
VFrame::VFrame(const VRect& bounds) : fBounds(bounds) {}
VFrame::~VFrame() = default;

VContentView* VFrame::GetTopFrame() const {
  const VFrame* frame = this;
  while (frame->fParent) frame = frame->fParent;
  return dynamic_cast<VContentView*>(const_cast<VFrame*>(frame));
}

VWindow VFrame::GetWindow() const {
  VContentView* top = GetTopFrame();
  return top ? top->GetWindow() : VWindow();
}

WindowID VFrame::GetNativeWindow() const { return GetWindow().GetNativeWindow(); }

bool VFrame::IsAncestorOf(const VFrame* frame) const {
  for (const VFrame* f = frame ? frame->fParent : nullptr; f; f = f->fParent)
    if (f == this) return true;
  return false;
}

void VFrame::SetBounds(const VRect& bounds) {
  if (bounds == fBounds) return;
  Invalidate();
  const VRect old = fBounds;
  fBounds = bounds;
  if (auto* view = dynamic_cast<VView*>(this); view && view->HasBackBuffer()) view->ClearBackBuffer();
  Invalidate();
  DoBoundsChanged(old);
}

void VFrame::SetPosition(GReal x, GReal y) {
  VRect bounds = fBounds;
  bounds.SetPosTo(x, y);
  SetBounds(bounds);
}

void VFrame::SetSize(GReal width, GReal height) {
  VRect bounds = fBounds;
  bounds.SetSizeTo(width, height);
  SetBounds(bounds);
}

VRect VFrame::GetWindowBounds() const {
  VRect rect(0, 0, fBounds.GetWidth(), fBounds.GetHeight());
  FrameToHwnd(rect);
  return rect;
}

void VFrame::FrameToHwnd(VPoint& point) const {
  for (const VFrame* f = this; f; f = f->fParent) point.Offset(f->fBounds.GetX(), f->fBounds.GetY());
}

void VFrame::HwndToFrame(VPoint& point) const {
  for (const VFrame* f = this; f; f = f->fParent) point.Offset(-f->fBounds.GetX(), -f->fBounds.GetY());
}

void VFrame::FrameToHwnd(VRect& rect) const {
  VPoint corner = rect.GetTopLeft();
  FrameToHwnd(corner);
  rect.SetPosTo(corner.GetX(), corner.GetY());
}

void VFrame::HwndToFrame(VRect& rect) const {
  VPoint corner = rect.GetTopLeft();
  HwndToFrame(corner);
  rect.SetPosTo(corner.GetX(), corner.GetY());
}

bool VFrame::IsVisible() const {
  for (const VFrame* f = this; f; f = f->fParent)
    if (!f->fVisible) return false;
  return true;
}

void VFrame::SetVisible(bool visible) {
  if (visible == fVisible) return;
  if (!visible) {
    Invalidate();
    GetWindow().ForgetFrame(this);
    if (IsFocused()) GetWindow().SetFocusFrame(nullptr);
  }
  fVisible = visible;
  Invalidate();
}

void VFrame::SetEnabled(bool enabled) {
  if (enabled == fEnabled) return;
  fEnabled = enabled;
  Invalidate();
}

void VFrame::Invalidate() { InvalidateRect(VRect(0, 0, fBounds.GetWidth(), fBounds.GetHeight())); }

void VFrame::InvalidateRect(const VRect& rect) {
  VWindow window = GetWindow();
  if (window.IsNull()) return;
  VRect inWindow = rect;
  FrameToHwnd(inWindow);
  // Views with a back buffer that hold this part draw it again too.
  for (VView* view = dynamic_cast<VView*>(this) ? static_cast<VView*>(this) : fParent; view; view = view->fParent) {
    if (!view->HasBackBuffer()) continue;
    VRect inView = inWindow;
    view->HwndToFrame(inView);
    view->BackBufferInvalidate(inView);
  }
  window.InvalidateRegion(VRegion(inWindow));
}

void VFrame::Update() { GetWindow().Update(); }

void VFrame::Draw(VGraphicContext* gc, const VRegion& windowRegion) {
  if (!fVisible) return;
  const VRect inWindow = GetWindowBounds();
  if (!windowRegion.Overlaps(inWindow)) return;
  VRegion part = windowRegion;
  part.Intersect(inWindow);
  VRect update = part.GetBounds();
  HwndToFrame(update);
  gc->SaveContext();
  VAffineTransform move;
  move.Translate(inWindow.GetX(), inWindow.GetY());
  gc->ConcatTransform(move);
  gc->ClipRect(VRect(0, 0, fBounds.GetWidth(), fBounds.GetHeight()));
  DoDraw(gc, update);
  gc->RestoreContext();
}

void VFrame::DoDraw(VGraphicContext*, const VRect&) {}

VFrame* VFrame::HitTest(const VPoint& parentPoint) {
  return fVisible && fBounds.HitTest(parentPoint) ? this : nullptr;
}

bool VFrame::MouseDown(const VPoint& pos, VMouseEvent* event) {
  if (!fEnabled) return false;
  if (DoMouseDown(pos, event)) return true;
  if (event->IsContextualMenuEvent()) return DoContextClick(pos, event);
  if (event->GetButton() == VMouseEvent::kMainButton) return DoClick(pos, event);
  return false;
}

bool VFrame::DoMouseDown(const VPoint&, VMouseEvent*) { return false; }
bool VFrame::DoMouseUp(const VPoint&, VMouseEvent*) { return false; }
bool VFrame::DoMouseMoved(const VPoint&, VMouseEvent*) { return false; }
void VFrame::DoMouseEnter(const VPoint&) {}
void VFrame::DoMouseLeave() {}
bool VFrame::DoClick(const VPoint&, VMouseEvent*) { return false; }
bool VFrame::DoContextClick(const VPoint&, VMouseEvent*) { return false; }

bool VFrame::MouseWheel(VMouseEvent* event) {
  for (VFrame* f = this; f; f = f->fParent)
    if (f->IsEnabled() && f->DoMouseWheel(event)) return true;
  return false;
}

bool VFrame::DoMouseWheel(VMouseEvent*) { return false; }

bool VFrame::DoKeyDown(VKeyEvent*) { return false; }

bool VFrame::DispatchKey(VKeyEvent* event) {
  for (VFrame* f = this; f; f = f->fParent)
    if (f->IsEnabled() && f->DoKeyDown(event)) return true;
  return false;
}

bool VFrame::TakeFocus() {
  if (!AcceptsFocus()) return false;
  VWindow window = GetWindow();
  if (window.IsNull()) return false;
  window.SetFocusFrame(this);
  return true;
}

void VFrame::LoseFocus() {
  if (IsFocused()) GetWindow().SetFocusFrame(nullptr);
}

bool VFrame::IsFocused() const {
  VWindow window = GetWindow();
  return !window.IsNull() && window.GetFocusFrame() == this;
}

void VFrame::DoFocusChanged(bool) { Invalidate(); }

bool VFrame::DoFrameMessage(sLONG) { return false; }

bool VFrame::Notify(sLONG message) {
  for (VFrame* f = fParent; f; f = f->fParent)
    if (f->DoFrameMessage(message)) return true;
  return false;
}

void VFrame::Destroy() {
  if (fParent) fParent->RemoveChild(this);
}

VUserFrame::VUserFrame() { SetAcceptsFocus(true); }
VUserFrame::VUserFrame(const VRect& bounds) : VFrame(bounds) { SetAcceptsFocus(true); }
VUserFrame::~VUserFrame() = default;

}  // namespace nexa
