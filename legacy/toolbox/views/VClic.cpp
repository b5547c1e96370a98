#include "legacy/toolbox/views/VClic.h"

#include "legacy/toolbox/views/VMouseTracker.h"

namespace oldbox {

VClic::VClic() {
  VMouseTracker& tracker = VMouseTracker::Get();
  tracker.GetMouse(fScreenX, fScreenY);
  fX = fScreenX, fY = fScreenY;
  fTicks = tracker.GetTicks();
  fButtonUp = !tracker.IsButtonDown();
  fCommand = tracker.IsControlDown();
  fOption = tracker.IsAltDown();
  fShift = tracker.IsShiftDown();
  fContext = fCommand;
}

VClic::VClic(sLONG x, sLONG y, bool buttonUp, sLONG clickCount) : fX(x), fY(y), fClickCount(clickCount), fButtonUp(buttonUp) {}

}  // namespace oldbox
