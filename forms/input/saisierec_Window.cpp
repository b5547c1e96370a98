// The input form controller's side of its window: keys, clicks, the close box, idle calls and
// the focus moving between the form's objects.
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "forms/VFormContext.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fundus/VSystem.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

namespace {

constexpr sLONG kFocusNavigation = 2;
constexpr sLONG kFocusShortcut = 1;
constexpr sLONG kControlDefaultButton = 28;
constexpr uLONG kCommandCut = 0x43555420;    // 'CUT '
constexpr uLONG kCommandPaste = 0x50415354;  // 'PAST'
constexpr uLONG kCommandClear = 0x434C4552;  // 'CLER'
// Control and a letter: the edit commands of the standard edit menu.
constexpr std::pair<uLONG, uLONG> kEditShortcuts[] = {
    {'Z', 0x554E444F /* UNDO */}, {'X', kCommandCut},           {'C', 0x434F5059 /* COPY */},
    {'V', kCommandPaste},         {'A', 0x534C414C /* SLAL */}, {'Y', 0x5245444F /* REDO */},
};
// The modifiers that make a key another one (Caps Lock does not).
constexpr uLONG kKeyModifiers = kWSModShift | kWSModControl | kWSModAlt | kWSModMeta;

VFormObject* ObjectOf(VObjectRecord* record) { return record ? GetRecordFormObject(record) : nullptr; }

bool TakesFocus(VObjectRecord* record, sLONG mode) {
  VFormObject* object = ObjectOf(record);
  return object && object->CanTakeFocusAt(mode == 0 ? 2 : mode, -1);
}

VFormKeyEvent FormKeyOf(VKeyEvent* event) {
  VFormKeyEvent key;
  key.keyCode = sLONG(event->GetKeyCode());
  key.shiftKey = event->IsShiftKeyDown();
  const VString& text = event->GetText();
  if (!text.IsEmpty()) key.character = text.View()[0];
  if (key.keyCode == 0 && key.character) key.keyCode = sLONG(KeyCodeForCharacter(key.character));
  return key;
}

VFormMouseEvent FormMouseOf(VMouseEvent* event) {
  VFormMouseEvent mouse;
  mouse.where.h = sWORD(event->GetPosition().GetX());
  mouse.where.v = sWORD(event->GetPosition().GetY());
  mouse.clickCount = event->GetClickCount();
  mouse.rightButton = event->IsRightButton();
  mouse.altKey = event->IsAlternateKeyDown();
  mouse.shiftKey = event->IsShiftKeyDown();
  return mouse;
}

}  // namespace

bool saisierec::DispatchEvent(VEvent* event) {
  if (!event) return false;
  bool handled = true;
  BeginEventHandling(true);
  switch (event->GetKind()) {
    case kEventKeyDown: handled = HandleKeyDown(static_cast<VKeyEvent*>(event)); break;
    case kEventMouseDown: HandleMouseDown(static_cast<VMouseEvent*>(event)); break;
    case kEventMouseUp: HandleMouseUp(static_cast<VMouseEvent*>(event)); break;
    default: handled = false; break;
  }
  LeaveEventHandling(true);
  return handled;
}

// --- keys --------------------------------------------------------------------------------------

bool saisierec::HandleShortcutKey(VKeyEvent* event) {
  const uLONG key = event->GetKeyCode();
  if ((key != kKeyReturn && key != kKeyEnter) || (event->GetModifiers() & kKeyModifiers)) return false;
  VFormContext* form = GetFormContext();
  if (!form) return false;
  // Return and Enter press the default button, unless the focus is on a button that takes them.
  VObjectRecord* target = nullptr;
  if (auto* focus = dynamic_cast<VFormObject_Control*>(ObjectOf(GetCurrentObject()))) {
    sLONG kind = focus->GetControlKind();
    if (kind == 2 || kind == kControlDefaultButton) target = GetCurrentObject();
    if (kind == 11) return false;
  }
  for (VObjectRecord* r = form->GetCurrentObjects(); r && !target; r = form->GetNextRecord(r, false)) {
    auto* control = dynamic_cast<VFormObject_Control*>(ObjectOf(r));
    if (control && control->GetControlKind() == kControlDefaultButton && !control->IsHidden() && control->IsEnabled())
      target = r;
  }
  if (!target) return false;
  if (!SetFocusTo(target, kFocusShortcut)) return true;
  VFormObject* object = ObjectOf(target);
  VFormKeyEvent press = FormKeyOf(event);
  press.keyCode = kKeyReturn;
  return object->HandleKeyPreview(press);
}

bool saisierec::HandleKeyDown(VKeyEvent* event) {
  if (!AcceptsEvents() || !IsEntryEnabled()) return false;
  if (HandleShortcutKey(event)) return true;
  const uLONG key = event->GetKeyCode();
  const uLONG modifiers = event->GetModifiers() & kKeyModifiers;
  if (key == acceptKey && modifiers == acceptModifiers) {
    if (ValidateFocusChain(true)) {
      finished = true;
      cancelled = false;
      endType = kEndAccept;
      RaiseKeyAction();
      if (finished && !quiet && CheckMandatoryFields()) finished = false;
    }
    return true;
  }
  if (key == cancelKey && modifiers == cancelModifiers) {
    finished = cancelled = true;
    endType = kEndCancel;
    RaiseKeyAction();
    return true;
  }
  VFormObject* focus = ObjectOf(GetCurrentObject());
  // Without a menu bar shown, the edit menu's shortcuts reach the focus object as its commands.
  if (modifiers == kWSModControl) {
    for (const auto& [letter, code] : kEditShortcuts)
      if (key == letter) return HandleEditCommand(code);
  }
  if (!editable) return focus ? focus->HandleKeyDown(FormKeyOf(event)) : false;
  std::set<sLONG> navigation;
  if (focus)
    focus->GetFocusMoveKeys(navigation);
  else
    navigation = {kKeyTab, kKeyReturn, kKeyEnter};
  if (navigation.count(sLONG(key))) {
    MoveFocus(!event->IsShiftKeyDown(), kFocusNavigation);
    return true;
  }
  return focus ? focus->HandleKeyDown(FormKeyOf(event)) : false;
}

bool saisierec::HandleEditCommand(uLONG code) {
  VFormObject* focus = ObjectOf(GetCurrentObject());
  if (!focus || !focus->DoEditCommand(code)) return false;
  // A dialog's methods hear of a cut, paste or clear as of a key.
  if (GetFormContext() && GetFormContext()->IsDialog() &&
      (code == kCommandCut || code == kCommandPaste || code == kCommandClear))
    CallFormEventMethods(kFormEventAfterKey, nullptr, GetCurrentObject(), nullptr, true, nullptr, true);
  focusChanged = needsUpdate = true;
  return true;
}

// --- the mouse -----------------------------------------------------------------------------------

void saisierec::HandleMouseDown(VMouseEvent* event) {
  mouseDownTime = VSystem::GetCurrentTicks();
  if (!AcceptsEvents() || !IsEntryEnabled()) return;
  VFormContext* form = GetFormContext();
  if (!form) return;
  const VFormMouseEvent mouse = FormMouseOf(event);
  VFormObject* target = static_cast<VFormObject*>(GetTrackingObject());
  if (!target) {
    // The topmost object under the point that takes clicks.
    for (VObjectRecord* r = form->GetCurrentObjects(); r; r = form->GetNextRecord(r, false)) {
      VFormObject* object = ObjectOf(r);
      if (object && !object->IsHidden() && object->IsActiveKind() && object->HitTest(mouse.where, -1))
        target = object;
    }
  }
  if (target) target->MouseDownWithDrag(mouse, false);
  focusChanged = needsUpdate = true;
}

void saisierec::HandleMouseUp(VMouseEvent* event) {
  if (auto* tracking = static_cast<VFormObject*>(GetTrackingObject())) tracking->MouseUpForward(FormMouseOf(event));
}

// --- the close box and idle calls ---------------------------------------------------------------

bool saisierec::HandleCloseBox() {
  if (!AcceptsEvents()) return false;
  BeginEventHandling(true);
  VFormContext* form = GetFormContext();
  sLONG delivered = kFormEventCloseBox;
  if (form && IsFormEventEnabled(form->GetFormDefinition(), kFormEventCloseBox, &delivered) && form->GetFormMethod()) {
    // The form decides: it ends the entry itself (Cancel, Accept) or keeps it open.
    CallFormEventMethods(kFormEventCloseBox, nullptr, nullptr, nullptr, true, nullptr, true);
  } else {
    finished = cancelled = true;
    endType = kEndCancel;
    ValidateFocusChain(false);
  }
  LeaveEventHandling(true);
  return finished;
}

void saisierec::IdleStep() {
  if (!AcceptsEvents()) return;
  BeginEventHandling(true);
  if (HasDueTimer()) CallFormEventMethods(kFormEventTimer, nullptr, nullptr, nullptr, true, nullptr, true);
  LeaveEventHandling(true);
}

// --- the focus -----------------------------------------------------------------------------------

bool saisierec::ValidateFocusChain(bool validate) {
  VFormObject* focus = ObjectOf(GetCurrentObject());
  if (!focus) return true;
  if (validate) return focus->CanLoseFocus(true);
  focus->CanLoseFocus(false);
  return true;
}

bool saisierec::SetFocusTo(VObjectRecord* record, sLONG mode) {
  if (record == GetCurrentObject()) return true;
  if (VFormObject* current = ObjectOf(GetCurrentObject()))
    if (!current->TakeFocusAway(true, false)) return false;
  // The object that lost the focus may have ended the entry or moved the focus itself.
  if (finished || GetCurrentObject()) return !finished && GetCurrentObject() == record;
  VFormObject* object = ObjectOf(record);
  if (!object) return true;
  return object->GiveFocus(mode);
}

bool saisierec::MoveFocus(bool forward, sLONG mode) {
  VFormContext* form = GetFormContext();
  if (!form) return false;
  std::vector<VObjectRecord*> order;
  for (VObjectRecord* r = form->GetCurrentObjects(); r; r = form->GetNextRecord(r, false)) order.push_back(r);
  if (order.empty()) return false;
  VObjectRecord* start = GetCurrentObject();
  const size_t n = order.size();
  size_t at = std::find(order.begin(), order.end(), start) - order.begin();
  if (at == n) at = forward ? n - 1 : 0;
  // The next object (previous one) in the form's order that takes the focus, going round.
  for (size_t step = 1; step <= n; ++step) {
    VObjectRecord* r = order[forward ? (at + step) % n : (at + n - step % n) % n];
    if (r == start) break;
    if (TakesFocus(r, mode)) return SetFocusTo(r, mode);
  }
  return start ? ValidateFocusChain(true) : false;
}

void saisierec::RestoreFocus() {
  VFormContext* form = GetFormContext();
  if (!form) return;
  for (VObjectRecord* r = form->GetCurrentObjects(); r; r = form->GetNextRecord(r, false)) {
    VFormObject* object = ObjectOf(r);
    // Ready for entry: a text the user types into.
    if (dynamic_cast<VFormObject_TextEdit*>(object) && object->CanTakeFocusAt(2, -1)) {
      SetFocusTo(r, 0);
      return;
    }
  }
}
