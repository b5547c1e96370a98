#pragma once
// A text view as the text the spell checker walks: its whole text, its selection, and words
// replaced as if typed (the view's filter and limit apply).
#include "platform/fenestra/VSpellChecker.h"

namespace nexa {

class VStyledTextEditView;

class VTextViewSpellDelegate final : public ISpellCheckerDelegate {
 public:
  explicit VTextViewSpellDelegate(VStyledTextEditView* view) : fView(view) {}
  void DoSpellingChanged() override;
  void SC_GetRange(sLONG& outStart, sLONG& outEnd) override;
  void SC_GetText(sLONG start, sLONG end, VString& outText) override;
  bool SC_IsReadOnly() override;
  void SC_ReplaceWord(sLONG start, sLONG end, const VString& text) override;
  void SC_Select(sLONG start, sLONG end) override;
  void SC_GetCurSelection(sLONG& outStart, sLONG& outEnd) override;

 private:
  VStyledTextEditView* fView;  // not owned; outlives the walk
};

// Makes a delegate the spell checker's for a scope, and puts the previous one back.
class StSpellCheckerDelegate {
 public:
  explicit StSpellCheckerDelegate(ISpellCheckerDelegate* delegate);
  ~StSpellCheckerDelegate();
  StSpellCheckerDelegate(const StSpellCheckerDelegate&) = delete;
  StSpellCheckerDelegate& operator=(const StSpellCheckerDelegate&) = delete;

 private:
  ISpellCheckerDelegate* fPrevious = nullptr;
};

}  // namespace nexa
