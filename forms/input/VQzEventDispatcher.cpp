#include "forms/input/VQzEventDispatcher.h"

#include <map>

#include "forms/saisierec.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"

using namespace nexa;

namespace {

std::map<WindowID, saisierec*>& FormWindows() {
  static std::map<WindowID, saisierec*> windows;
  return windows;
}

sWORD LegacyKindOf(const VEvent* event) {
  if (!event) return kQzHighLevelEvent;
  switch (event->GetKind()) {
    case kEventMouseDown: return kQzMouseDown;
    case kEventMouseUp: return kQzMouseUp;
    case kEventKeyDown: return kQzKeyDown;
    default: return kQzNullEvent;
  }
}

}  // namespace

saisierec* GetWindowFormController(WindowID window) {
  auto it = FormWindows().find(window);
  return it == FormWindows().end() ? nullptr : it->second;
}

void SetWindowFormController(WindowID window, saisierec* controller) {
  if (controller)
    FormWindows()[window] = controller;
  else
    FormWindows().erase(window);
}

VQzFormWindowEvent::VQzFormWindowEvent(WindowID window, VEvent* event)
    : VQzEvent(event && (event->GetKind() == kEventKeyDown) ? kQzKeyTag : kQzMouseTag, LegacyKindOf(event)),
      fNativeWindow(window),
      fEvent(event) {}

VQzFormWindowEvent::~VQzFormWindowEvent() = default;

VQzEventDispatcher* VQzEventDispatcher::Get() {
  static VQzEventDispatcher dispatcher;
  return &dispatcher;
}

bool VQzEventDispatcher::DispatchEvent(VEvent* event) {
  if (!event) return false;
  saisierec* controller = GetWindowFormController(event->GetNativeWindow());
  if (!controller) return false;  // not a form window: the toolkit's own handling
  const uLONG kind = event->GetKind();
  // Moves and releases of keys do nothing in a form yet; they go no further.
  if (kind != kEventMouseDown && kind != kEventMouseUp && kind != kEventKeyDown) return true;
  RouteFormWindowEvent(event->GetNativeWindow(), event);
  return true;
}

void RouteFormWindowEvent(WindowID window, VEvent* event) {
  saisierec* controller = GetWindowFormController(window);
  if (!controller) return;
  if (controller->ownerProcess == CurrentProcessNumber()) {
    auto posted = VRefPtr<VQzFormWindowEvent>::Adopt(new VQzFormWindowEvent(window, event));
    HandleFormWindowEvent(controller, posted.Get());
    return;
  }
  auto posted = VRefPtr<VQzFormWindowEvent>::Adopt(new VQzFormWindowEvent(window, event));
  PostEventToProcess(posted.Get(), controller->ownerProcess);
}

bool HandleFormWindowEvent(saisierec* given, VQzEvent* event) {
  auto* formEvent = dynamic_cast<VQzFormWindowEvent*>(event);
  if (!formEvent) return false;
  saisierec* controller = GetWindowFormController(formEvent->GetNativeWindow());
  // The window closed meanwhile, or it shows another process's form.
  if (!controller || controller->ownerProcess != (given ? given->ownerProcess : CurrentProcessNumber())) return false;
  if (!formEvent->GetToolboxEvent()) return controller->HandleCloseBox() || true;
  return controller->DispatchEvent(formEvent->GetToolboxEvent());
}
