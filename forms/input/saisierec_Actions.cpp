// Which standard actions (record moves, pages, edit commands...) the form's buttons may run now.
#include <array>

#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "forms/VFormContext.h"
#include "forms/VFormListContext.h"
#include "forms/input/FormMenus.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/objects/controls/VFormObject_WebView.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "platform/fenestra/VWindow.h"

using namespace nexa;

namespace {

constexpr uBYTE kUntouched = 255;

void SetStates(uBYTE* states, std::initializer_list<sLONG> actions, uBYTE value) {
  for (sLONG action : actions) states[action] = value;
}

}  // namespace

void saisierec::ComputeActionStates(uBYTE states[kActionStateCount]) const {
  for (sLONG i = 0; i < kActionStateCount; ++i) states[i] = kUntouched;
  VFormContext* form = GetFormContext();
  const sLONG page = form ? form->GetCurrentPage() : 0, last = GetPageCount();
  states[8] = states[11] = page < last ? 1 : 0;
  states[9] = states[10] = page > 1 ? 1 : 0;
  if (!form || !form->IsDialog()) {
    // Moving between records: not from a new record, nor outside a selection.
    VDBBaseContext* base = GetLanguageContext() ? GetLanguageContext()->GetBaseContext() : nullptr;
    VDBTableContext* table = base && GetTable() ? base->GetTableContext(GetTable(), false) : nullptr;
    if (table && GetEditedRecord() != -3 && GetTable()) {
      const sLONG position = table->GetSelectedRecordIndex(), count = table->GetSelectionCount();
      states[3] = states[6] = position + 1 < count ? 1 : 0;
      states[4] = states[5] = position > 0 ? 1 : 0;
      states[7] = editable ? 1 : 0;
    } else {
      SetStates(states, {3, 4, 5, 6, 7}, 0);
    }
    // The actions on rows need a list, and rows chosen in it for some.
    if (auto* list = dynamic_cast<VFormListContext*>(GetListContext())) {
      const bool chosen = !list->IsSelectionEmpty();
      SetStates(states, {12, 29, 30}, chosen ? 1 : 0);
      states[13] = chosen && editable ? 1 : 0;
      SetStates(states, {14, 28, 33}, editable ? 1 : 0);
    } else {
      SetStates(states, {12, 13, 14, 28, 29, 30, 33}, 0);
    }
  }
  states[23] = states[24] = states[26] = 1;
  SetStates(states, {25, 37, 38, 40}, 0);
  // The edit actions wait for an object that takes them.
  if (!GetCurrentObject()) {
    VWindow window = VWindow::FindByNativeWindow(WindowID(GetNativeWindow()));
    if (!window.IsNull() && window == VWindowMgr::Get()->GetFrontWindow())
      SetStates(states, {17, 18, 19, 20, 21, 22, 31, 34}, 0);
  }
}

bool saisierec::UpdateControlActionStates() {
  VFormContext* form = GetFormContext();
  if (!form) return false;
  uBYTE states[kActionStateCount];
  ComputeActionStates(states);
  bool changed = false;
  for (VObjectRecord* r = form->GetCurrentObjects(); r; r = form->GetNextRecord(r, false)) {
    auto* control = dynamic_cast<VFormObject_Control*>(GetRecordFormObject(r));
    const sLONG action = control ? control->GetButtonStyle() : 0;
    if (action <= 0 || action >= kActionStateCount || states[action] == kUntouched) continue;
    const bool enabled = states[action] != 0;
    if (control->IsEnabled() == enabled) continue;
    control->SetEnabled(enabled);
    changed = true;
  }
  if (changed) form->InvalidateRect(VRect(0, 0, 32767, 32767));
  return changed;
}

void saisierec::UpdateMenuActionStates() {
  needsUpdate = false;
  // Only the form that takes the process's events speaks for its menus.
  if (!GetFormContext() || !GetAcceptsEvents()) return;
  std::array<uBYTE, kActionStateCount> states;
  ComputeActionStates(states.data());
  states[0] = kUntouched;
  if (fMenuStatesKnown && states == fMenuStates) return;
  fMenuStates = states;
  fMenuStatesKnown = true;
  ApplyFormMenuActionStates(states);
}

VFormObject_WebView* saisierec::FindSingleWebArea() const {
  if (auto* focus = dynamic_cast<VFormObject_WebView*>(GetRecordFormObject(GetCurrentObject()))) return focus;
  VFormContext* form = GetFormContext();
  if (!form) return nullptr;
  VFormObject_WebView* found = nullptr;
  for (VFormObjectIterator it(form); VObjectRecord* r = it.GetCurrent(); it.Next()) {
    auto* area = dynamic_cast<VFormObject_WebView*>(GetRecordFormObject(r));
    if (!area) continue;
    if (found) return nullptr;
    found = area;
  }
  return found;
}
