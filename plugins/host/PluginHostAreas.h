#pragma once
// The host's services for plug-in areas: change notifiers attached to an area, redrawing and
// measuring an area of the calling form, its drag-and-drop settings and drags from it. An area
// is named by the 32-bit reference the host gave it, in the handle field (in long1 for the
// drag settings' 540-543).
#include <functional>

#include "plugins/sdk/QzPluginInterface.h"

class calcblock;
struct VDragDropSettings;
namespace nexa {
class VString;
}

// True when the selector is one of these services (the block then holds the answer).
bool DispatchAreaSelector(int16_t selector, QzHostCallBlock* block, calcblock* calc);

// What the form's objects do for the areas whose command takes the form's parameters (legacy
// views among them), installed by the forms: an area is named by the reference it keeps.
struct PluginAreaObjectActions {
  // The area is drawn again (at once when asked); false for no such area.
  std::function<bool(int32_t reference, bool now)> redraw;
  // Whether the area takes drags.
  std::function<bool(int32_t reference)> acceptsDrag;
  // The drag-and-drop settings of the area of that reference on a form (made when `make`);
  // null for no such area there, or none yet.
  std::function<VDragDropSettings*(int32_t reference, void* form, bool make)> dragSettings;
  // The area's own boolean option; false for no such area on the form.
  std::function<bool(int32_t reference, void* form, bool on)> setOption;
  // A drag from the area of the form that is handling a press: the drag test from that press,
  // then the drag carrying the text; the drop's effect, or -1 when no drag started.
  std::function<int32_t(void* form, const nexa::VString& text, int32_t content)> startDrag;
};
void SetPluginAreaObjectActions(const PluginAreaObjectActions& actions);
const PluginAreaObjectActions& GetPluginAreaObjectActions();
