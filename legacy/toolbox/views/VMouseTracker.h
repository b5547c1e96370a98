#pragma once
// What the modal tracking loops of scroll bars and draggers read while the button is held:
// the button, the pointer on the screen, the modifiers and the ticks, and the one call that
// lets the window server and the host's other processes run between two passes. The standard
// tracker reads the display and pumps the application's modal loop; a program that replays
// recorded input installs its own.
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VMouseTracker {
 public:
  virtual ~VMouseTracker() = default;
  virtual bool IsButtonDown() = 0;
  virtual void GetMouse(sLONG& screenX, sLONG& screenY) = 0;
  virtual bool IsShiftDown() { return false; }
  virtual bool IsControlDown() { return false; }
  virtual bool IsAltDown() { return false; }
  virtual uLONG GetTicks() = 0;
  // One pass of the loop: events in, a slice to the host's processes.
  virtual void Pass() = 0;
  // The button pressed last is held and no release of it waits to be handled: a click whose
  // release is still queued is no longer down here, while the display may say it still is.
  virtual bool StillDown() { return IsButtonDown(); }
  // One pass of a wait on the person: as Pass, and what the program does while it waits for
  // events runs too (an event script plays its next action then: a hold is made of waits).
  virtual void PassWaiting() { Pass(); }
  // The application quits (the engine's delegate says): every modal loop of the toolbox ends
  // then, whatever the button and the keys do.
  virtual bool QuitOrdered();
  // Waits while the button stays down, at most that many ticks: true when it is still down then.
  bool StaysDownFor(uLONG ticks);

  // The tracker in use: the installed one, else the standard one.
  static VMouseTracker& Get();
  // Null puts the standard one back; the caller keeps ownership.
  static void Install(VMouseTracker* tracker);
};

}  // namespace oldbox
