// The object's side of the form events: its method, the events it raises, the edit commands,
// the mouse and the focus.
#include <cstring>

#include "database/VQzDatabase.h"
#include "forms/FormEvents.h"
#include "forms/VEntryFilterMask.h"
#include "forms/VFormContext.h"
#include "forms/VScriptRef.h"
#include "forms/objects/VFormObject.h"
#include "forms/saisierec.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {
// The edit commands as four-character codes.
constexpr nexa::uLONG kCommandUndo = 0x554E444F;       // "UNDO"
constexpr nexa::uLONG kCommandRedo = 0x5245444F;       // "REDO"
constexpr nexa::uLONG kCommandCut = 0x43555420;        // "CUT "
constexpr nexa::uLONG kCommandCopy = 0x434F5059;       // "COPY"
constexpr nexa::uLONG kCommandPaste = 0x50415354;      // "PAST"
constexpr nexa::uLONG kCommandClear = 0x434C4552;      // "CLER"
constexpr nexa::uLONG kCommandSelectAll = 0x534C414C;  // "SLAL"
constexpr sLONG kCursorArrow = 26;
}  // namespace

sWORD VFormObject::CallObjectMethod(sLONG event, sLONG* outResult) {
  if (outResult) *outResult = 0;
  VScriptRef* ref = GetScriptRef();
  sLONG delivered = event;
  if (!ref || !ref->IsEventEnabled(event, &delivered) || !fContext) return 0;
  VQzDatabase* database = fContext->GetDatabase();
  if (!database) return 0;
  nexa::VString name;
  GetName(name);
  return database->RunFormMethodCode(fContext->GetLanguageContext(), fContext, this, fContext->GetTable(),
                                     ref->GetMethodID(), delivered, outResult, fContext->GetMethodPath(name));
}

bool VFormObject::IsEventEnabled(sLONG event, sLONG* outDelivered) const {
  VScriptRef* ref = const_cast<VFormObject*>(this)->GetScriptRef();
  if (outDelivered) *outDelivered = event;
  return ref && ref->IsEventEnabled(event, outDelivered);
}

sLONG VFormObject::RaiseEvent(sLONG event, sLONG, bool, bool) {
  if (!fContext) return 0;
  saisierec* controller = GetInputController();
  bool wasLeaving = controller && controller->leaving;
  if (controller && event == kFormEventLosingFocus) controller->leaving = true;
  sLONG result = CallFormEventMethods(controller, *fContext, fRecord, event);
  if (controller && event == kFormEventLosingFocus) controller->leaving = wasLeaving;
  return result;
}

sLONG VFormObject::RaiseAfterEdit() {
  if (!IsEntryAllowed(0)) return 0;
  return RaiseEvent(kFormEventAfterEdit, 0, true, true);
}

bool VFormObject::Cut() {
  Copy();
  Clear();
  return true;
}

bool VFormObject::DoEditCommand(nexa::uLONG code) {
  switch (code) {
    case kCommandUndo: return Undo();
    case kCommandRedo: return Redo();
    case kCommandCut: return Cut();
    case kCommandCopy: return Copy();
    case kCommandPaste: return Paste();
    case kCommandClear: return Clear();
    case kCommandSelectAll: return SelectAll();
    default: return false;
  }
}

void VFormObject::GetEditCommandStates(uint8_t*, bool* outUseDefaults) {
  if (outUseDefaults) *outUseDefaults = true;
}

void VFormObject::GetEditCommandStatesWithOverrides(uint8_t* states) {
  bool useDefaults = true;
  GetEditCommandStates(states, &useDefaults);
  if (!useDefaults || !fEditCommandOverrides) return;
  for (int i = 1; i <= 40; ++i)
    if (fEditCommandOverrides[i] != 255) states[i] = fEditCommandOverrides[i];
}

void VFormObject::SetEditCommandOverrides(const uint8_t block[41]) {
  if (!fEditCommandOverrides) fEditCommandOverrides = new uint8_t[41];
  std::memcpy(fEditCommandOverrides, block, 41);
}

// --- the mouse ---------------------------------------------------------------------------------

void VFormObject::HandleMouseEnter(const VFormPoint& point, sLONG) {
  fCursor = kCursorArrow;
  MouseEnter(point);
}

void VFormObject::HandleMouseLeave(const VFormPoint& point) {
  fCursor = kCursorArrow;
  MouseLeave(point);
}

void VFormObject::MouseEnter(const VFormPoint&) {
  if (!fHot) {
    fHot = true;
    fHotPart = 1;
    Invalidate(false, false);
  }
  RaiseEvent(kFormEventMouseEnter, 0, true, true);
}

void VFormObject::MouseMove(const VFormPoint&) { RaiseEvent(kFormEventMouseMove, 0, true, true); }

void VFormObject::MouseLeave(const VFormPoint&) {
  if (fHot) {
    fHot = false;
    fHotPart = -1;
    Invalidate(false, false);
  }
  RaiseEvent(kFormEventMouseLeave, 0, true, true);
}

bool VFormObject::StopTracking() {
  saisierec* controller = GetInputController();
  return controller ? controller->SetTrackingObject(nullptr) : false;
}

// --- the focus ---------------------------------------------------------------------------------

sLONG VFormObject::GotFocus(sLONG) { return RaiseEvent(kFormEventGettingFocus, 0, true, true); }

bool VFormObject::LostFocus(bool raiseEvent) {
  if (!raiseEvent) return true;
  RaiseEvent(kFormEventLosingFocus, 0, true, true);
  return true;
}

bool VFormObject::GiveFocus(sLONG cause) {
  saisierec* controller = GetInputController();
  if (!controller) return false;
  controller->SetCurrentObject(fRecord);
  GotFocus(cause);
  controller->focusChanged = controller->needsUpdate = true;
  return true;
}

bool VFormObject::ActivateForClick() {
  saisierec* controller = GetInputController();
  if (!controller || IsControllerCurrentObject()) return true;
  if (!CanTakeFocusAt(1, -1)) return true;  // clicks reach objects that take no focus
  if (VFormObject* current = GetRecordFormObject(controller->GetCurrentObject()))
    if (!current->TakeFocusAway(true, false)) return false;
  return GiveFocus(1);
}

bool VFormObject::TakeFocusAway(bool validate, bool) {
  bool answer = true;
  if (validate) {
    if (fFocusLossGuard) return false;
    fFocusLossGuard = true;
    answer = CanLoseFocus(true);
    fFocusLossGuard = false;
  }
  saisierec* controller = GetInputController();
  if (controller && controller->GetCurrentObject() == fRecord && answer) {
    answer = LostFocus(validate);
    if (answer) {
      controller->SetCurrentObject(nullptr);
      controller->focusChanged = controller->needsUpdate = true;
      if (fEntryFilterMask) {
        fEntryFilterMask->Release();
        fEntryFilterMask = nullptr;
      }
    }
  }
  return answer;
}

bool VFormObject::CanFocusAt(sLONG) const {
  if (!GetInputController() || IsHidden()) return false;
  if (!IsOnCurrentPage()) return false;
  return IsActiveKind();
}

bool VFormObject::CanTakeFocusAt(sLONG cause, sLONG row) const { return CanFocusAt(row) && CanTakeFocus(cause); }

bool VFormObject::IsFocusedAndActive() const { return IsControllerCurrentObject() && !IsDrawnInAnotherRow(); }

void VFormObject::WindowActivated(bool active, bool focused) { DoWindowActivated(active, focused); }
