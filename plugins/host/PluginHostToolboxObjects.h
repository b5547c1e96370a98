#pragma once
// The legacy toolbox's services on the program's objects that the Unicode call block names: the
// events of processes (650-652, 678) and the key of one (616), the drop action of the drag being
// handled (633, 634), the variable a drag source names (635), a web area's native view (653), the
// program's international settings (660), the focus handed to a plug-in area (661) and the
// area's own flag (718). Areas are those of the calling form, by the reference the host gave them
// (in the second object slot).
#include <cstdint>
#include <functional>

#include "plugins/sdk/QzPluginInterface.h"

class calcblock;
namespace nexa {
class VString;
}

// What the form objects do for these services, installed by the forms.
struct ToolboxFormObjectActions {
  // The native view of the web area of that name on the form (null while it shows none): 0, or
  // -2 for no object of that name, -3 for an object that is not a web area.
  std::function<int16_t(void* form, const nexa::VString& name, void** outView)> webAreaView;
  // The area's own flag (its option byte); false for no such area on the form.
  std::function<bool(int32_t reference, void* form, bool* outFlag)> areaFlag;
  // The form's entry makes the area its current object.
  std::function<void(int32_t reference, void* form)> focusArea;
  // The form's entry is told that what the area holds changed.
  std::function<void(int32_t reference, void* form)> markAreaChanged;
};
void SetToolboxFormObjectActions(const ToolboxFormObjectActions& actions);
const ToolboxFormObjectActions& GetToolboxFormObjectActions();

// True when the selector is one of these services (the answer in the block).
bool DispatchToolboxObjectSelector(int16_t selector, QzHostCallBlockUni& block, calcblock* calc);

// 625-629, the work objects of the calling database's engine, which only the plug-ins' Unicode
// entry serves. The engine under the program's databases has no such objects, no operations on
// them and no file entries to list: 625 makes none (-1), 626 releases none (-1), 627 and 628
// find no object (-2), 629 checks its two flags (-2, -3) and answers the engine's failure (-4);
// each answers -1 without a database first. No address the plug-in gives is followed.
void RunEngineWorkObjectSelector(int16_t selector, QzHostCallBlockUni& block, calcblock* calc);
