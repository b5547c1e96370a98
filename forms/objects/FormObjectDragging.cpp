#include "forms/objects/FormObjectDragging.h"

#include <algorithm>
#include <vector>

#include "forms/VFormContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/saisierec.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VSystemDragAndDrop.h"
#include "platform/fenestra/VWindow.h"
#include "platform/winsys/WindowServer.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"

using namespace nexa;

namespace {

// Takes every event while the press waits to become a drag or a click: nothing else may act on
// the window meanwhile.
class DragDetector : public IEventDispatcher {
 public:
  explicit DragDetector(const VPoint& pressed) : fPressed(pressed) {}
  bool DispatchEvent(VEvent* event) override {
    auto* mouse = dynamic_cast<VMouseEvent*>(event);
    if (!mouse) return true;
    // The events that came with the one that decided are still handed here: a release among
    // them ends the drag there (the moves before it do not matter).
    if (mouse->GetKind() == kEventMouseUp && !fRelease) {
      fRelease = VRefPtr<VMouseEvent>(mouse);
      fDone = true;
    } else if (!fDone && mouse->GetKind() == kEventMouseMoved &&
               VSystemDragAndDrop::IsDragGesture(fPressed, mouse->GetGlobalPosition())) {
      fDragged = fDone = true;
    }
    return true;
  }
  VPoint fPressed;
  bool fDone = false, fDragged = false;
  VRefPtr<VMouseEvent> fRelease;
};

// The form of a controller whose methods may run now: in the process that shows it.
bool RunsHere(const saisierec* controller) {
  return controller && controller->GetFormContext() && controller->ownerProcess == CurrentProcessNumber();
}


}  // namespace

bool DetectDrag(VMouseEvent* press, VRefPtr<VMouseEvent>* outRelease) {
  if (!press || !GetWindowServer()) return false;
  DragDetector detector(press->GetGlobalPosition());
  // What followed the press may already wait in this process's queue (the window's events reach
  // the form's process through it): a release there makes the press a click, and must not be
  // left for the object to find after it took the mouse.
  TakeQueuedToolboxEvents([&detector](VEvent* event, bool& done) {
    auto* mouse = dynamic_cast<VMouseEvent*>(event);
    if (!mouse || (mouse->GetKind() != kEventMouseUp && mouse->GetKind() != kEventMouseMoved)) return false;
    detector.DispatchEvent(event);
    done = detector.fDone;
    return true;
  });
  if (!detector.fDone) {
    VSystemDragAndDrop::SetDetectingGesture(true);
    VApplication::RunModalWhileSomeoneActs([&detector] { return detector.fDone; }, nullptr, &detector);
    VSystemDragAndDrop::SetDetectingGesture(false);
  }
  if (outRelease) *outRelease = detector.fRelease;
  return detector.fDragged;
}

VFormMouseEvent FormMouseEventOf(VMouseEvent* event) {
  VFormMouseEvent mouse;
  mouse.where.h = sWORD(event->GetPosition().GetX());
  mouse.where.v = sWORD(event->GetPosition().GetY());
  mouse.clickCount = event->GetClickCount();
  mouse.rightButton = event->IsRightButton();
  mouse.altKey = event->IsAlternateKeyDown();
  mouse.shiftKey = event->IsShiftKeyDown();
  mouse.controlKey = event->IsControlKeyDown();
  mouse.native = event;
  return mouse;
}

namespace {

// The drop released over an object, for the form's process to hand to the object's methods
// once the toolkit's loop is over.
struct PendingDrop {
  VFormObject* object = nullptr;
  VRefPtr<VScrap> scrap;
  sLONG answer = 0;
  VPoint global;  // where it was let go
};

PendingDrop& Pending() {
  static PendingDrop pending;
  return pending;
}

// Set while a form object's drag runs: other drags (a list's, another program's) are not form
// objects' to take.
bool gFormDragRunning = false;

}  // namespace

// No method runs while the toolkit carries the drag: its loop may be carried on by another
// process's fiber, and a method that yields there would let the drag end under it. The object
// shows itself as a target when it takes drops; its methods decide at the drop.
bool VFormObjectDropTarget::DoCanAcceptDrag(VMouseEvent*, VSystemDragAndDrop* drag) {
  return drag && gFormDragRunning && fObject->DoCanAcceptDrag(drag->GetScrap(), true);
}

void VFormObjectDropTarget::DoDragEnter(VMouseEvent*, VSystemDragAndDrop* drag, sLONG& answer) {
  fObject->DoDragEnter(drag->GetScrap(), &answer);
  if (fObject->SetDropHighlight(true)) fObject->Invalidate(false, false);
}

void VFormObjectDropTarget::DoDragOver(VMouseEvent*, VSystemDragAndDrop*, sLONG&) {}

void VFormObjectDropTarget::DoDragLeave(VMouseEvent*, VSystemDragAndDrop* drag) { fObject->DoDragLeave(drag->GetScrap()); }

void VFormObjectDropTarget::DoReceiveDrag(VMouseEvent* event, VSystemDragAndDrop* drag, sLONG& answer) {
  if (!gFormDragRunning) return;
  PendingDrop& pending = Pending();
  pending.object = fObject;
  pending.scrap = VRefPtr<VScrap>(drag->GetScrap());
  pending.answer = answer;
  if (event) pending.global = event->GetGlobalPosition();
  if (fObject->SetDropHighlight(false)) fObject->Invalidate(false, false);
}

void RunFormObjectDrag(VSystemDragAndDrop* drag, VMouseEvent* press, VMouseEvent* release, sLONG allowed) {
  Pending() = PendingDrop();
  gFormDragRunning = true;
  if (release)
    DropAtRelease(drag, release, allowed);
  else
    drag->DoDragDrop(press, allowed);
  gFormDragRunning = false;
  RunPendingDrop();
}

void DropAtRelease(VSystemDragAndDrop* drag, VMouseEvent* release, sLONG allowed) {
  IDropable* target = VSystemDragAndDrop::FindDropTarget(release->GetGlobalPosition(), VWindow());
  if (!target || !target->CanAcceptDrag(release, drag)) return;
  sLONG answer = allowed;
  target->DragEnter(release, drag, answer);
  target->DragOver(release, drag, answer);
  if (answer & allowed) target->ReceiveDrag(release, drag, answer);
}

namespace {

// The drop handed to the object's methods: they hear of the drag passing over (21) and, when
// they take it, of the drop (16).
void DeliverDrop(VFormObject* object, VScrap* scrap, sLONG answer, const VPoint& global) {
  VDragAndDrop::SetScrap(scrap);
  object->TrackDragPosition(global);
  object->DoDragOver(scrap, &answer);
  object->DoReceiveDrag(scrap, &answer);
  VDragAndDrop::SetScrap(nullptr);
}

// A drop on a form of another process, taken by that process as one of its events: its methods
// run there. The form may have closed meanwhile; then, or while its methods are already inside
// an event, the drop is dropped.
class VQzEvent_ReceiveDrag : public VQzEvent {
 public:
  VQzEvent_ReceiveDrag(saisierec* controller, VFormObject* object, VScrap* scrap, sLONG answer, const VPoint& global)
      : VQzEvent(kQzDropTag, kQzHighLevelEvent),
        fController(controller),
        fRecord(object->GetRecord()),
        fObject(object),
        fScrap(scrap),
        fAnswer(answer),
        fGlobal(global) {}

 protected:
  bool DoHandle() override {
    VFormObject* object = FindObject();
    if (object && fController->eventNesting == 0) DeliverDrop(object, fScrap.Get(), fAnswer, fGlobal);
    return true;
  }

 private:
  static constexpr OsType kQzDropTag = MakeOsType('d', 'r', 'o', 'p');
  // The object, only when its form is still shown by this process (pointers compared before any
  // is followed).
  VFormObject* FindObject() const {
    const std::vector<saisierec*> open = GetProcessControllers(CurrentProcessNumber());
    if (std::find(open.begin(), open.end(), fController) == open.end()) return nullptr;
    VFormContext* form = fController->GetFormContext();
    if (!form) return nullptr;
    for (VObjectRecord* r = form->GetCurrentObjects(); r; r = form->GetNextRecord(r, false))
      if (r == fRecord) return GetRecordFormObject(r) == fObject ? fObject : nullptr;
    return nullptr;
  }

  saisierec* fController;
  VObjectRecord* fRecord;
  VFormObject* fObject;
  VRefPtr<VScrap> fScrap;
  sLONG fAnswer;
  VPoint fGlobal;
};

}  // namespace

void RunPendingDrop() {
  PendingDrop pending = Pending();
  Pending() = PendingDrop();
  if (!pending.object) return;
  saisierec* controller = pending.object->GetInputController();
  if (!controller || !controller->GetFormContext()) return;
  if (RunsHere(controller)) {
    DeliverDrop(pending.object, pending.scrap.Get(), pending.answer, pending.global);
    return;
  }
  // The drag's process does not wait for the other one's methods.
  auto event = VRefPtr<VQzEvent>::Adopt(
      new VQzEvent_ReceiveDrag(controller, pending.object, pending.scrap.Get(), pending.answer, pending.global));
  PostEventToProcess(event.Get(), controller->ownerProcess);
}

IDropable* VFormDropLocator::LocateDropable(const VPoint& global) {
  VFormContext* form = fController ? fController->GetFormContext() : nullptr;
  VWindow window = VWindow::FindByNativeWindow(WindowID(fController ? fController->GetNativeWindow() : 0));
  if (!form || window.IsNull()) return nullptr;
  VPoint local = global;
  window.GlobalToLocal(local);
  VFormPoint where;
  where.h = sWORD(local.GetX());
  where.v = sWORD(local.GetY());
  VFormObject* found = nullptr;
  for (VObjectRecord* r = form->GetCurrentObjects(); r; r = form->GetNextRecord(r, false)) {
    VFormObject* object = GetRecordFormObject(r);
    if (object && !object->IsHidden() && object->HitTest(where, -1)) found = object;
  }
  return found ? found->GetDropTarget() : nullptr;
}

void RegisterFormDropLocator(WindowID window, saisierec* controller) {
  VWindow found = VWindow::FindByNativeWindow(window);
  if (controller)
    IDropableLocator::Register(found, VRefPtr<IDropableLocator>::Adopt(new VFormDropLocator(controller)).Get());
  else
    IDropableLocator::Unregister(found);
}
