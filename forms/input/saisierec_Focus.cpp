// The focus and the text selection that methods ask for, taken up once their step is over.
#include <algorithm>

#include "forms/VFormContext.h"
#include "forms/input/FocusByPart.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObjectRef.h"
#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "forms/saisierec.h"

using nexa::sLONG;
using nexa::uLONG;

namespace {

FocusPartResolver gFocusPartResolver = nullptr;

void Replace(nexa::VRefCountable*& slot, VFormObjectRef* reference) {
  if (reference) reference->Retain();
  if (slot) slot->Release();
  slot = reference;
}

// The first object of the form's current page (and every page's) that the reference matches.
VFormObject* FirstMatching(VFormContext* form, const VFormObjectRef* reference, bool focusable) {
  if (!form || !reference) return nullptr;
  for (VObjectRecord* r = form->GetCurrentObjects(); r; r = form->GetNextRecord(r, false)) {
    VFormObject* object = GetRecordFormObject(r);
    if (!object || !object->MatchesReference(reference)) continue;
    if (!focusable || object->CanTakeFocusAt(3, -1)) return object;
  }
  return nullptr;
}

}  // namespace

void SetFocusPartResolver(FocusPartResolver resolver) { gFocusPartResolver = resolver; }

void saisierec::RequestFocus(VFormObjectRef* reference, uLONG formSerial, sLONG element, bool useElement) {
  Replace(fPendingFocus, reference);
  fHasPendingFocus = true;
  fPendingFocusSerial = formSerial;
  fPendingElement = element;
  fPendingUsesElement = useElement;
}

void saisierec::RequestTextSelection(VFormObjectRef* reference, sLONG start, sLONG end) {
  Replace(fPendingSelection, reference);
  fPendingSelectionStart = start;
  fPendingSelectionEnd = end;
}

void saisierec::ApplyPendingFocus() {
  if (deliveryDepth > 0 || finished) return;
  VFormContext* form = GetFormContext();
  if (fHasPendingFocus) {
    fHasPendingFocus = false;
    auto* reference = static_cast<VFormObjectRef*>(fPendingFocus);
    fPendingFocus = nullptr;
    const bool ownForm = form && (fPendingFocusSerial == 0 || fPendingFocusSerial == form->GetSerialNumber());
    BeginEventHandling(true);
    if (!reference || reference->IsEmpty()) {
      if (ownForm) SetFocusTo(nullptr, 3);
    } else if (ownForm) {
      VFormObject* object = FirstMatching(form, reference, true);
      if (!object && gFocusPartResolver) object = gFocusPartResolver(form, reference);
      if (object) SetFocusTo(object->GetRecord(), 3);
    }
    LeaveEventHandling(true);
    if (reference) reference->Release();
  }
  if (auto* reference = static_cast<VFormObjectRef*>(fPendingSelection)) {
    fPendingSelection = nullptr;
    auto* edit = dynamic_cast<VFormObject_TextEdit*>(FirstMatching(form, reference, false));
    if (edit && edit->IsEditing()) {
      edit->SetSelection(fPendingSelectionStart, fPendingSelectionEnd);
      edit->MarkForRedraw(false);
    }
    reference->Release();
  }
}
