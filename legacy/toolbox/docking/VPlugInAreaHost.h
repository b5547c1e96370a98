#pragma once
// The host of legacy plug-in views in the plug-in areas of forms: an area command hands it the
// parameters of each of its area's events (forms/objects/controls/PluginAreaEvents.h). At the
// init event it makes the plug-in view of the class registered under the area variable's name,
// in a toolbox window of its own that stands for the form's window; every event then reaches
// the view's HandleAreaEvent as the 16-byte record, with that window's port current. An update
// draws the window over the area's rectangle and copies the area's pixels into the offscreen
// the form hands over. The deinit event deletes the view.
#include <map>
#include <memory>
#include <string>

#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VPlugIn;
struct VAreaRecord;

class VPlugInAreaHost {
 public:
  using Factory = VPlugIn* (*)(VAreaRecord& area);

  // Later registrations of a name replace earlier ones.
  static void RegisterClass(const std::string& name, Factory factory);
  static void UnregisterClass(const std::string& name);

  // The seven parameters of an area command: the event, the area's rectangle, the area
  // variable's name, the area reference, a second value, the object's name and the event's
  // block (the offscreen of a drawing, the drag of a drag event).
  static void HandleAreaCommand(void* const parameters[7]);

  // The view of an area reference, null for none.
  static VPlugIn* FindView(sLONG reference);
  static sLONG CountViews();
};

}  // namespace oldbox
