// A layout object's text edited directly on the form: the in-place editor opened over its bounds,
// the edit commands forwarded to it, its text stored when the edit is committed.
#include "design/LayoutObject.h"
#include "design/VEditInPlace.h"
#include "design/VLayoutDocument.h"
#include "design/VarObject.h"
#include "platform/fenestra/VView.h"

using namespace nexa;

bool LayoutObject::BeginInPlaceEdit(VView* view) {
  if (inPlaceEditor || !HasEditableText()) return false;
  if (!view && document) view = document->frame;
  if (!view) return false;
  const LegacyRect n = bounds.Normalized();
  inPlaceEditor = new VEditInPlace(view, GetDrawingRect(0, 0), GetEditableText());
  // As large as the object's bounds at most.
  inPlaceEditor->SetMaxSize(n.right - n.left, n.bottom - n.top);
  inPlaceEditor->FinalizeInit();
  inPlaceEditor->SelectAll();
  inPlaceEditor->TakeFocus();
  return true;
}

void LayoutObject::EndInPlaceEdit(bool commit) {
  VEditInPlace* editor = inPlaceEditor;
  if (!editor) return;
  inPlaceEditor = nullptr;
  if (commit) {
    SetEditedText(editor->GetText());
    if (document) document->NoteModification();
  }
  editor->Destroy();
  editor->Release();
}

void LayoutObject::GetEditSelection(sLONG& start, sLONG& end) const {
  start = end = 0;
  if (inPlaceEditor) inPlaceEditor->GetSelection(start, end);
}

void LayoutObject::SetEditSelection(sLONG start, sLONG end) {
  if (inPlaceEditor) inPlaceEditor->Select(start, end);
}

void LayoutObject::SetEditText(const VString& text) {
  if (!inPlaceEditor) return;
  inPlaceEditor->SetText(text);
  inPlaceEditor->SelectAll();
}

void LayoutObject::EditSelectAll() {
  if (inPlaceEditor) inPlaceEditor->SelectAll();
}

bool LayoutObject::EditCut() { return inPlaceEditor && inPlaceEditor->Cut(); }
bool LayoutObject::EditCopy() { return inPlaceEditor && inPlaceEditor->Copy(); }
bool LayoutObject::EditPaste() { return inPlaceEditor && inPlaceEditor->Paste(); }
bool LayoutObject::EditClear() { return inPlaceEditor && inPlaceEditor->Clear(); }
bool LayoutObject::EditCanUndo() const { return inPlaceEditor && inPlaceEditor->CanUndo(); }
bool LayoutObject::EditCanRedo() const { return inPlaceEditor && inPlaceEditor->CanRedo(); }
bool LayoutObject::EditUndo() { return inPlaceEditor && inPlaceEditor->Undo(); }
bool LayoutObject::EditRedo() { return inPlaceEditor && inPlaceEditor->Redo(); }

void VarObject::SetEditedText(const VString& text) { SetFormatString(text); }

LayoutObject::~LayoutObject() { EndInPlaceEdit(false); }
