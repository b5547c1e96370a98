#include "forms/input/VQzEventDispatcher.h"

#include "forms/input/DialQzRec.h"

#include <map>

#include "forms/input/InputForms.h"
#include "forms/input/saisierec_list.h"
#include "forms/saisierec.h"
#include "platform/fundus/VSystem.h"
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

VQzFormWindowEvent::VQzFormWindowEvent(WindowID window, bool active)
    : VQzEvent(kQzMouseTag, kQzActivateEvent), fNativeWindow(window), fActivation(active ? 1 : 2) {}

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
  // Releases of keys do nothing in a form; they go no further.
  if (kind != kEventMouseDown && kind != kEventMouseUp && kind != kEventMouseMoved && kind != kEventKeyDown &&
      kind != kEventMouseWheel)
    return true;
  if (kind == kEventMouseDown || kind == kEventKeyDown) {
    QzEventRecord record;
    record.what = kind == kEventMouseDown ? kQzMouseDown : kQzKeyDown;
    record.when = nexa::VSystem::GetCurrentTicks();
    NotifyInputEvent(record);
  }
  RouteFormWindowEvent(event->GetNativeWindow(), event);
  return true;
}

namespace {

// Handled at once in the process that shows the form, else posted to it.
void RoutePostedEvent(WindowID window, VQzFormWindowEvent* posted) {
  saisierec* controller = GetWindowFormController(window);
  if (!controller) return;
  if (controller->ownerProcess == CurrentProcessNumber())
    HandleFormWindowEvent(controller, posted);
  else
    PostEventToProcess(posted, controller->ownerProcess);
}

}  // namespace

void RouteFormWindowEvent(WindowID window, VEvent* event) {
  auto posted = VRefPtr<VQzFormWindowEvent>::Adopt(new VQzFormWindowEvent(window, event));
  RoutePostedEvent(window, posted.Get());
}

void RouteFormWindowActivation(WindowID window, bool active) {
  auto posted = VRefPtr<VQzFormWindowEvent>::Adopt(new VQzFormWindowEvent(window, active));
  RoutePostedEvent(window, posted.Get());
}

bool HandleFormWindowEvent(saisierec* given, VQzEvent* event) {
  auto* formEvent = dynamic_cast<VQzFormWindowEvent*>(event);
  if (!formEvent) return false;
  saisierec* controller = GetWindowFormController(formEvent->GetNativeWindow());
  // The window closed meanwhile, or it shows another process's form.
  if (!controller || controller->ownerProcess != (given ? given->ownerProcess : CurrentProcessNumber())) return false;
  bool handled = true;
  // A list of records handles its rows itself.
  auto* list = dynamic_cast<saisierec_list*>(controller);
  if (formEvent->GetActivation())
    controller->Activate(formEvent->GetActivation() == 1, true);
  else if (!formEvent->GetToolboxEvent())
    list ? list->HandleListCloseBox() : controller->HandleCloseBox();
  else
    handled = list ? list->DispatchListEvent(formEvent->GetToolboxEvent())
                   : controller->DispatchEvent(formEvent->GetToolboxEvent());
  // Taken now: the end of a form shown while its method goes on deletes its controller.
  DialQzRec* record = controller->dialogRecord;
  // A form shown while its method goes on has no loop of its own to end it.
  if (controller->modeless) AfterModelessStep(controller);
  // A dialog left open by its code hears of each event of its window through its record.
  if (record && IsDialogRecordRegistered(record)) CallDialogRecordCallback(record, event);
  return handled;
}
