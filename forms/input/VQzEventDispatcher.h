#pragma once
// The one dispatcher of the program's user events: an event of a form window is handled in the
// process that shows the form. When that is the running process it is handled at once; otherwise
// it is posted to that process's queue, whose form loop takes it in order.
#include "app/base/VQzEvent.h"
#include "platform/fenestra/VEvent.h"

class saisierec;

class VQzEventDispatcher : public nexa::IEventDispatcher {
 public:
  bool DispatchEvent(nexa::VEvent* event) override;
  // The dispatcher the program installs (VApplication::SetEventDispatcher).
  static VQzEventDispatcher* Get();
};

// A toolbox event of a form window, posted to the process that shows the form. A null toolbox
// event stands for the window's close box.
class VQzFormWindowEvent : public VQzEvent {
 public:
  VQzFormWindowEvent(nexa::WindowID window, nexa::VEvent* event);
  // The window became the active one (true) or stopped being it.
  VQzFormWindowEvent(nexa::WindowID window, bool active);
  nexa::WindowID GetNativeWindow() const { return fNativeWindow; }
  // 0 for a toolbox event or the close box; 1 activated, 2 deactivated.
  nexa::sLONG GetActivation() const { return fActivation; }
  nexa::VEvent* GetToolboxEvent() const override { return fEvent.Get(); }

 protected:
  ~VQzFormWindowEvent() override;
  bool DoHandle() override { return false; }  // the form loop handles it

 private:
  nexa::WindowID fNativeWindow;
  nexa::VRefPtr<nexa::VEvent> fEvent;
  nexa::sLONG fActivation = 0;
};

// The controller that shows its form in a window; null when none does.
saisierec* GetWindowFormController(nexa::WindowID window);
void SetWindowFormController(nexa::WindowID window, saisierec* controller);

// An event of the form loops: a form window's event goes to the controller of its window (when
// it belongs to this process); true when it was handled.
bool HandleFormWindowEvent(saisierec* controller, VQzEvent* event);
// Handles the toolbox event in the window's process: at once when it is the running one, else
// posted there. The close box comes as a null event.
void RouteFormWindowEvent(nexa::WindowID window, nexa::VEvent* event);
// The same for the window's activation and deactivation.
void RouteFormWindowActivation(nexa::WindowID window, bool active);
