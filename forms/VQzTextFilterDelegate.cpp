#include "forms/VQzTextFilterDelegate.h"

using nexa::sLONG;
using nexa::VString;

namespace {

// The view's directed edits: forward, backward, or neither.
sLONG MaskDirection(sLONG direction) {
  return direction == nexa::eTextEditForward ? 1 : direction == nexa::eTextEditBackward ? -1 : 0;
}

}  // namespace

VQzTextFilterDelegate::~VQzTextFilterDelegate() { ReleaseRefAndClear(fMask); }

const VString& VQzTextFilterDelegate::SetFilter(const VString& filter, VDBLanguageContext* context, sLONG option) {
  ReleaseRefAndClear(fMask);
  // The text belongs to the mask it came with; no mask, no text.
  fText.Clear();
  if (!filter.IsEmpty()) fMask = NewEntryFilterMask(filter, context, fText, option);
  return fText;
}

void VQzTextFilterDelegate::SetMask(VEntryFilterMask* mask) {
  if (mask) mask->Retain();
  ReleaseRefAndClear(fMask);
  fMask = mask;
  fText.Clear();
}

VEntryFilterMask* VQzTextFilterDelegate::GetMask() const {
  if (fMask) fMask->Retain();
  return fMask;
}

sLONG VQzTextFilterDelegate::GetFilteredText(const VString& input, VString& output) const {
  if (!fMask || (fMask->CountGroups() == 1 && !fMask->GetGroup(0)->HasEditablePositions())) {
    output = input;
    return output.GetLength();
  }
  output.Clear();
  for (sLONG g = 0; g < fMask->CountGroups(); ++g) {
    const VEditFilterGroupMask* group = fMask->GetGroup(g);
    if (!group->HasEditablePositions()) continue;
    for (sLONG p = group->fStart; p <= group->fEnd && p < input.GetLength(); ++p) output.AppendUniChar(input[p]);
  }
  return output.GetLength();
}

void VQzTextFilterDelegate::FilterEdit(VString& text, sLONG& start, sLONG& end, const VString& typed,
                                       sLONG direction) {
  if (fMask) EnterText(fMask, text, start, end, typed, MaskDirection(direction));
}

void VQzTextFilterDelegate::AdjustSelection(sLONG& start, sLONG& end, sLONG direction) {
  if (fMask) ::AdjustSelection(fMask, start, end, MaskDirection(direction));
}

bool VQzTextFilterDelegate::HasNoFilter() const { return !fMask || fMask->IsEmpty(); }

bool VQzTextFilterDelegate::HasEditableGroups() const {
  if (HasNoFilter()) return false;
  for (sLONG g = 0; g < fMask->CountGroups(); ++g)
    if (fMask->GetGroup(g)->HasEditablePositions()) return true;
  return false;
}
