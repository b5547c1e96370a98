#include "platform/fenestra/VFrameDragger.h"

#include <cmath>

#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VScrollView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {

bool VDragger::Run(VMouseEvent* press) {
  IWindowServer* server = GetWindowServer();
  if (!server || fRunning || !press) return false;
  VRefPtr<VDragger> keep(this);
  if (!Begin(press)) return false;
  if (fWindow) server->CaptureMouse(fWindow);
  // A modal loop of its own: started from a press's handler, it takes what the loop around it
  // had still to handle (that click's release), and leaves it what comes after the release.
  VApplication::RunTrackingLoop([this, server] { return fDone || GetWindowServer() != server; }, this,
                                [this] { DoIdle(); }, fMaxWait);
  fRunning = false;
  if (GetWindowServer() == server && server->GetMouseCapture() == fWindow) server->ReleaseMouse();
  // The release was the dragger's: nothing tracks that press any more.
  if (VWindow window = VWindow::FindByNativeWindow(fWindow); !window.IsNull()) window.SetTrackingFrame(nullptr);
  if (!fDone) DoCancel();  // the window server went
  return fCompleted;
}

bool VDragger::Begin(VMouseEvent* press) {
  if ((fRunning && !fDone) || !press) return false;
  fStart = fMouse = fLast = press->GetGlobalPosition();
  fWindow = press->GetNativeWindow();
  fDone = fCompleted = false;
  if (!DoStart(press)) return false;
  fRunning = true;
  return true;
}

void VDragger::Stop(bool complete) {
  if (!fRunning || fDone) return;
  fDone = true;
  fCompleted = complete;
  if (complete)
    DoComplete(nullptr);
  else
    DoCancel();
}

VPoint VDragger::GetMouseDelta() {
  const VPoint delta(fMouse.GetX() - fLast.GetX(), fMouse.GetY() - fLast.GetY());
  fLast = fMouse;
  return delta;
}

bool VDragger::DispatchEvent(VEvent* event) {
  if (!fRunning || fDone) return true;
  if (auto* key = dynamic_cast<VKeyEvent*>(event)) {
    if (key->IsKeyDown() && key->GetKeyCode() == kKeyEscape) Stop(false);
    return true;
  }
  auto* mouse = dynamic_cast<VMouseEvent*>(event);
  if (!mouse) return false;
  fMouse = mouse->GetGlobalPosition();
  switch (mouse->GetKind()) {
    case kEventMouseMoved:
      DoMove(mouse);
      DoIdle();
      break;
    case kEventMouseUp:
      DoMove(mouse);
      fDone = fCompleted = true;
      DoComplete(mouse);
      break;
    default:
      break;
  }
  return true;
}

// ---- VAutoScrollDragger

VAutoScrollDragger::~VAutoScrollDragger() = default;

void VAutoScrollDragger::SetHost(VScrollView* host, bool horizontal, bool vertical) {
  fHost = VRefPtr<VFrame>(host);
  fHorizontal = horizontal;
  fVertical = vertical;
}

GReal VAutoScrollDragger::AutoScrollStep(GReal beyond, GReal page) {
  page = std::max<GReal>(page - 10, 1);
  if (beyond >= 104) return page;
  if (beyond >= 80) return std::floor(page / 2);
  if (beyond >= 56) return std::floor(page / 4);
  if (beyond >= 32) return std::floor(page / 8);
  return 0;
}

bool VAutoScrollDragger::AutoScroll() {
  auto* host = static_cast<VScrollView*>(fHost.Get());
  if (!host || host->GetWindow().IsNull()) return false;
  VRect r = host->GetWindowBounds();
  VPoint topLeft(r.GetX(), r.GetY());
  host->GetWindow().LocalToGlobal(topLeft);
  const VPoint& m = GetMousePoint();
  auto step = [](GReal pos, GReal start, GReal length) {
    if (pos < start) return -AutoScrollStep(start - pos, length);
    if (pos > start + length) return AutoScrollStep(pos - start - length, length);
    return GReal(0);
  };
  const GReal dx = fHorizontal ? step(m.GetX(), topLeft.GetX(), r.GetWidth()) : 0;
  const GReal dy = fVertical ? step(m.GetY(), topLeft.GetY(), r.GetHeight()) : 0;
  if (dx == 0 && dy == 0) return false;
  const GReal x = host->GetHorizontalScrollPosition(), y = host->GetScrollPosition();
  host->ScrollTo(x + dx, y + dy);
  return host->GetHorizontalScrollPosition() != x || host->GetScrollPosition() != y;
}

void VAutoScrollDragger::DoIdle() { AutoScroll(); }

// ---- VFrameDragger

VPoint VFrameDragger::GetMouseInFrame() const {
  VPoint p = GetMousePoint();
  if (!fFrame) return p;
  fFrame->GetWindow().GlobalToLocal(p);
  fFrame->HwndToFrame(p);
  return p;
}

}  // namespace nexa
