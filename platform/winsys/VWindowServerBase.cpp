#include "platform/winsys/VWindowServerBase.h"

#include <algorithm>
#include <cstdlib>

#include <cairo.h>

#include "platform/fundus/VSystem.h"

namespace nexa {

VWindowServerBase::~VWindowServerBase() = default;

VWindowServerBase::WindowRecord* VWindowServerBase::NewRecord(EWindowKind kind, const VRect& bounds,
                                                              const VString& title, WindowID parent) {
  VRect rect = bounds;
  rect.NormalizeToInt();
  auto surface = VRefPtr<VDrawSurface>::Adopt(
      VDrawSurface::Create(sLONG(std::max<GReal>(rect.GetWidth(), 1)), sLONG(std::max<GReal>(rect.GetHeight(), 1))));
  if (!surface) return nullptr;
  surface->Clear(VColor(255, 255, 255));
  auto record = std::make_unique<WindowRecord>();
  record->id = fNextID++;
  record->kind = kind;
  record->parent = parent;
  record->bounds = rect;
  record->title = title;
  record->surface = surface;
  WindowRecord* raw = record.get();
  fWindows[raw->id] = std::move(record);
  fStack.insert(fStack.begin(), raw->id);
  return raw;
}

void VWindowServerBase::DeleteRecord(WindowID window) {
  fStack.erase(std::remove(fStack.begin(), fStack.end(), window), fStack.end());
  fWindows.erase(window);
  if (fCapture == window) fCapture = 0;
  if (fLastDownWindow == window) fLastDownWindow = 0;
  // Events of a window that is gone reach nobody.
  fQueue.erase(std::remove_if(fQueue.begin(), fQueue.end(), [window](const WSEvent& e) { return e.window == window; }),
               fQueue.end());
}

VWindowServerBase::WindowRecord* VWindowServerBase::Find(WindowID window) const {
  auto it = fWindows.find(window);
  return it == fWindows.end() ? nullptr : it->second.get();
}

VWindowServerBase::WindowRecord* VWindowServerBase::FindByNative(uLONG8 native) const {
  for (const auto& [id, record] : fWindows)
    if (record->native == native) return record.get();
  return nullptr;
}

void VWindowServerBase::MoveToFront(WindowID window) {
  auto it = std::find(fStack.begin(), fStack.end(), window);
  if (it == fStack.end()) return;
  fStack.erase(it);
  fStack.insert(fStack.begin(), window);
}

bool VWindowServerBase::IsWindowVisible(WindowID window) const {
  const WindowRecord* r = Find(window);
  return r && r->visible;
}

VRect VWindowServerBase::GetWindowBounds(WindowID window) const {
  const WindowRecord* r = Find(window);
  return r ? r->bounds : VRect();
}

VString VWindowServerBase::GetWindowTitle(WindowID window) const {
  const WindowRecord* r = Find(window);
  return r ? r->title : VString();
}

WindowID VWindowServerBase::GetParentWindow(WindowID window) const {
  const WindowRecord* record = Find(window);
  return record ? record->parent : 0;
}

EWindowKind VWindowServerBase::GetWindowKind(WindowID window) const {
  const WindowRecord* r = Find(window);
  return r ? r->kind : EWindowKind::Document;
}

void VWindowServerBase::GetWindowsFrontToBack(std::vector<WindowID>& out) const {
  out.clear();
  for (WindowID id : fStack)
    if (IsWindowVisible(id)) out.push_back(id);
}

VDrawSurface* VWindowServerBase::GetBackSurface(WindowID window) const {
  const WindowRecord* r = Find(window);
  return r ? r->surface.Get() : nullptr;
}

bool VWindowServerBase::ResizeSurface(WindowRecord& record, sLONG width, sLONG height) {
  width = std::max<sLONG>(width, 1);
  height = std::max<sLONG>(height, 1);
  if (record.surface && record.surface->GetPixelWidth() == width && record.surface->GetPixelHeight() == height)
    return true;
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(width, height));
  if (!surface) return false;
  surface->Clear(VColor(255, 255, 255));
  if (record.surface) {
    cairo_t* cr = cairo_create(surface->GetCairoSurface());
    cairo_set_source_surface(cr, record.surface->GetCairoSurface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    surface->MarkDirty();
  }
  record.surface = surface;
  return true;
}

bool VWindowServerBase::ApplyBounds(WindowRecord& record, const VRect& bounds) {
  VRect rect = bounds;
  rect.NormalizeToInt();
  const bool resized = rect.GetWidth() != record.bounds.GetWidth() || rect.GetHeight() != record.bounds.GetHeight();
  if (resized && !ResizeSurface(record, sLONG(rect.GetWidth()), sLONG(rect.GetHeight()))) return false;
  record.bounds = rect;
  if (resized) {
    WSEvent e;
    e.type = EWSEventType::Resized;
    e.window = record.id;
    e.width = record.surface->GetPixelWidth();
    e.height = record.surface->GetPixelHeight();
    e.time = VSystem::GetMilliseconds();
    PushEvent(e);
  }
  return true;
}

WindowID VWindowServerBase::WindowAtPoint(sLONG globalX, sLONG globalY) const {
  for (WindowID id : fStack) {
    const WindowRecord* r = Find(id);
    if (r && r->visible && r->bounds.HitTest(VPoint(globalX, globalY))) return id;
  }
  return 0;
}

uLONG VWindowServerBase::TakeButtonsPressed(uLONG buttons) {
  const uLONG pressed = fPressedSinceAsked & buttons;
  fPressedSinceAsked &= ~buttons;
  return pressed;
}

bool VWindowServerBase::IsButtonReleaseQueued(uLONG buttons) {
  return std::any_of(fQueue.begin(), fQueue.end(), [buttons](const WSEvent& e) {
    return e.type == EWSEventType::MouseUp && e.button > 0 && e.button < 32 && (buttons & (1u << e.button)) != 0;
  });
}

void VWindowServerBase::PushEvent(WSEvent event) {
  if (event.type == EWSEventType::MouseDown) {
    if (event.button > 0 && event.button < 32) fPressedSinceAsked |= 1u << event.button;
    const bool again = event.window == fLastDownWindow && event.button == fLastDownButton &&
                       event.time - fLastDownTime <= kDoubleClickMs &&
                       std::abs(event.x - fLastDownX) <= kDoubleClickSlop &&
                       std::abs(event.y - fLastDownY) <= kDoubleClickSlop;
    fLastClickCount = again ? std::min<sLONG>(fLastClickCount + 1, 3) : 1;
    fLastDownWindow = event.window;
    fLastDownButton = event.button;
    fLastDownX = event.x;
    fLastDownY = event.y;
    fLastDownTime = event.time;
    event.clickCount = fLastClickCount;
  } else if (event.type == EWSEventType::MouseUp) {
    event.clickCount = event.button == fLastDownButton ? fLastClickCount : 1;
  }
  fQueue.push_back(std::move(event));
}

bool VWindowServerBase::PopEvent(WSEvent& out) {
  if (fQueue.empty()) return false;
  out = std::move(fQueue.front());
  fQueue.pop_front();
  return true;
}

}  // namespace nexa
