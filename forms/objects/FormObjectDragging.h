#pragma once
// Drags of form objects on the toolkit's drag and drop: detecting the drag gesture from a press,
// the drop target that hands the toolkit's calls to a form object, and the locator that finds
// the object of a form window under the mouse.
#include "platform/fenestra/IDropable.h"

struct VFormMouseEvent;
class saisierec;
class VFormObject;

// Waits, the button down, until the mouse leaves the drag threshold around the press (true) or
// is released (false; the release goes to outRelease when given, for the click to end with it).
// Without a window server, or with nobody left to move the mouse, false at once. A drag whose
// release came with the moves that started it answers true with that release.
bool DetectDrag(nexa::VMouseEvent* press, nexa::VRefPtr<nexa::VMouseEvent>* outRelease);

// A form object's mouse event from a window's (which it keeps, unretained, as its native event).
VFormMouseEvent FormMouseEventOf(nexa::VMouseEvent* event);

// The toolkit's view of one form object as a drop target for form objects' drags. The drop is
// kept for the process that ran the drag, which hands it to the object's methods once the drag
// is over (RunPendingDrop); other drags take no drops.
class VFormObjectDropTarget : public nexa::IDropable {
 public:
  explicit VFormObjectDropTarget(VFormObject* object) : fObject(object) {}

 protected:
  bool DoCanAcceptDrag(nexa::VMouseEvent* event, nexa::VSystemDragAndDrop* drag) override;
  void DoDragEnter(nexa::VMouseEvent* event, nexa::VSystemDragAndDrop* drag, nexa::sLONG& answer) override;
  void DoDragOver(nexa::VMouseEvent* event, nexa::VSystemDragAndDrop* drag, nexa::sLONG& answer) override;
  void DoDragLeave(nexa::VMouseEvent* event, nexa::VSystemDragAndDrop* drag) override;
  void DoReceiveDrag(nexa::VMouseEvent* event, nexa::VSystemDragAndDrop* drag, nexa::sLONG& answer) override;

 private:
  VFormObject* fObject;  // not owned: the object owns its target
};

// Finds the topmost shown object of the controller's form under a point of its window.
class VFormDropLocator : public nexa::IDropableLocator {
 public:
  explicit VFormDropLocator(saisierec* controller) : fController(controller) {}
  nexa::IDropable* LocateDropable(const nexa::VPoint& global) override;

 private:
  saisierec* fController;  // not owned; the form unregisters the locator before it goes
};

// Runs a drag that a form object started from the press (with the toolkit's loop, or dropped at
// once at a release that already came), then hands its drop to the object under the release.
void RunFormObjectDrag(nexa::VSystemDragAndDrop* drag, nexa::VMouseEvent* press, nexa::VMouseEvent* release,
                       nexa::sLONG allowed);

// A drag already released: dropped on the target under the release, as the toolkit's loop would.
void DropAtRelease(nexa::VSystemDragAndDrop* drag, nexa::VMouseEvent* release, nexa::sLONG allowed);

// The drop the last drag left over an object of a form: its methods hear of the drag passing over
// (21) and, when they take it, of the drop (16), and the value goes in. A form of another process
// gets it as an event of that process, which the drag does not wait for.
void RunPendingDrop();

// Registers a locator for the form window of the controller (none: unregisters it).
void RegisterFormDropLocator(nexa::WindowID window, saisierec* controller);
