#include "platform/fenestra/VTextViewSpellDelegate.h"

#include <algorithm>

#include "platform/fenestra/VStyledTextEditView.h"

namespace nexa {

void VTextViewSpellDelegate::DoSpellingChanged() { fView->DoSpellingChanged(); }

void VTextViewSpellDelegate::SC_GetRange(sLONG& outStart, sLONG& outEnd) {
  outStart = 0;
  outEnd = fView->GetText().GetLength();
}

void VTextViewSpellDelegate::SC_GetText(sLONG start, sLONG end, VString& outText) {
  const sLONG length = fView->GetText().GetLength();
  start = std::clamp<sLONG>(start, 0, length);
  end = std::clamp<sLONG>(end, start, length);
  outText = fView->GetText().GetSubString(start + 1, end - start);
}

bool VTextViewSpellDelegate::SC_IsReadOnly() { return fView->GetProperty(kTextReadOnly); }

void VTextViewSpellDelegate::SC_ReplaceWord(sLONG start, sLONG end, const VString& text) {
  fView->Select(start, end);
  fView->InsertText(text);
}

void VTextViewSpellDelegate::SC_Select(sLONG start, sLONG end) {
  fView->Select(start, end);
  fView->ScrollToSelection();
}

void VTextViewSpellDelegate::SC_GetCurSelection(sLONG& outStart, sLONG& outEnd) { fView->GetSelection(outStart, outEnd); }

StSpellCheckerDelegate::StSpellCheckerDelegate(ISpellCheckerDelegate* delegate) {
  if (VSpellChecker* checker = VSpellChecker::Get()) {
    fPrevious = checker->GetDelegate();
    checker->SetDelegate(delegate);
  }
}

StSpellCheckerDelegate::~StSpellCheckerDelegate() {
  if (VSpellChecker* checker = VSpellChecker::Get()) checker->SetDelegate(fPrevious);
}

}  // namespace nexa
