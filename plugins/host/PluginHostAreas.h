#pragma once
// The host's services for plug-in areas: change notifiers attached to an area, and redrawing
// and measuring an area of the calling form. An area is named by the 32-bit reference the
// host gave it, in the handle field.
#include <functional>

#include "plugins/sdk/QzPluginInterface.h"

class calcblock;

// True when the selector is one of these services (the block then holds the answer).
bool DispatchAreaSelector(int16_t selector, QzHostCallBlock* block, calcblock* calc);

// What the form's objects do for the areas whose command takes the form's parameters (legacy
// views among them), installed by the forms: an area is named by the reference it keeps.
struct PluginAreaObjectActions {
  // The area is drawn again (at once when asked); false for no such area.
  std::function<bool(int32_t reference, bool now)> redraw;
  // Whether the area takes drags.
  std::function<bool(int32_t reference)> acceptsDrag;
};
void SetPluginAreaObjectActions(const PluginAreaObjectActions& actions);
const PluginAreaObjectActions& GetPluginAreaObjectActions();
