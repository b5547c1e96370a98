#pragma once
// The passes of a form over all its objects: their preparation once the form is loaded, the
// update pass, and their drawing.
#include "platform/fundus/Kernel.h"

namespace nexa {
class VGraphicContext;
class VMouseEvent;
}
class VFormContext;

// Every object applies its stored properties and is loaded on its page.
void PrepareFormObjects(VFormContext& context);
// Every object flushes its pending redraw into the form's invalid area.
void UpdateFormObjects(VFormContext& context);
// The objects of the current page and of page 0, in record order (the later ones on top).
void DrawFormObjects(VFormContext& context, nexa::VGraphicContext* graphicContext);
// A turn of the wheel goes to the topmost object under the mouse that scrolls by it; false when
// none did (the window may scroll instead).
bool DispatchWheelToFormObjects(VFormContext& context, nexa::VMouseEvent* event);
