#include "forms/input/VSaisierecContentView.h"

#include "forms/VFormContext.h"
#include "forms/objects/FormObjectPasses.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "platform/fenestra/VStyledTextEditView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

VFormFrame::VFormFrame(VObjectRecord* record, const VRect& bounds) : VFrame(bounds), fRecord(record) {}
VFormFrame::~VFormFrame() = default;

VSaisierecContentView::VSaisierecContentView(saisierec* controller) : fController(controller) {}

VSaisierecContentView::~VSaisierecContentView() = default;

void VSaisierecContentView::RebuildFrames() {
  // The form's frames go; a menu bar across the top stays.
  for (sLONG i = CountChildren() - 1; i >= 0; --i)
    if (dynamic_cast<VFormFrame*>(GetChild(i))) RemoveChild(GetChild(i));
  VFormContext* form = fController ? fController->GetFormContext() : nullptr;
  if (!form) return;
  // Page 0's objects, then the current page's: the form's own order, the later ones on top.
  for (VObjectRecord* record = form->GetCurrentObjects(); record; record = form->GetNextRecord(record, false)) {
    VFormObject* object = GetRecordFormObject(record);
    if (!object || object->IsHidden()) continue;
    VRect bounds;
    object->GetWindowBounds(bounds);
    auto frame = VRefPtr<VFormFrame>::Adopt(new VFormFrame(record, bounds));
    frame->SetName(record->name);
    AddChild(frame.Get());
  }
}

void VSaisierecContentView::DrawInvalidRegion() {
  VFormContext* form = fController ? fController->GetFormContext() : nullptr;
  if (!form) return;
  UpdateFormObjects(*form);
  VRect invalid = form->TakeInvalidRect();
  if (invalid.GetWidth() <= 0 || invalid.GetHeight() <= 0) return;
  invalid.NormalizeToInt();
  InvalidateRect(invalid);
}

bool VSaisierecContentView::DoComposition(const VString& text, sLONG caret) {
  if (!fController) return false;
  auto* entry = dynamic_cast<VFormObject_TextEdit*>(GetRecordFormObject(fController->GetCurrentObject()));
  if (!entry || !entry->IsEditing() || !entry->GetTextView()) return false;
  const bool shown = entry->GetTextView()->DoComposition(text, caret);
  entry->MarkForRedraw(false);
  return shown;
}

void VSaisierecContentView::DoDraw(VGraphicContext* gc, const VRect& updateRect) {
  VContentView::DoDraw(gc, updateRect);
  VFormContext* form = fController ? fController->GetFormContext() : nullptr;
  if (!form || !form->IsLoaded()) return;
  fLastUpdate = updateRect;
  ++fDrawCount;
  form->Draw(gc, updateRect);
  if (VFormObject* focus = GetRecordFormObject(fController->GetCurrentObject())) focus->DrawFocus(gc);
}
