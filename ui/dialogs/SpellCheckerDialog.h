#pragma once
// The program's one spell checker dialog: the misspelled word the spell checker's walk stands on,
// its guesses, and buttons that ignore, learn or replace it and move on. A text checked modally
// (the spell check command on a form's text entry) runs it until the walk reaches the end.
#include <vector>

#include "platform/fenestra/VSpellChecker.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class VQzDialog;

class VSpellCheckerDialog final : public nexa::VObject, public IQzDialogDelegate, public nexa::ISpellCheckerDialog {
 public:
  // nexa::ISpellCheckerDialog
  void ShowSpellDialog(bool show) override;
  bool IsSpellDialogVisible() override;
  bool RunModalSpellDialog() override;
  void SetSpellDialogMispelledWord(const nexa::VString& word, const std::vector<nexa::VString>& guesses,
                                   bool replacement) override;
  void SetSpellDialogBadGrammar(const nexa::VString& text, const std::vector<nexa::VString>& guesses,
                                nexa::sLONG start, nexa::sLONG end, const nexa::VString* comment) override;

  // IQzDialogDelegate
  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void DialogClosing(VQzDialog* dialog) override;
  void DialogDestroyed(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void ObjectSelectionChanged(VQzDialog* dialog, VFormObject* object) override;
  void HandleMouseEvent(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent* event) override;
  void ObjectDataChanged(VQzDialog* dialog, VFormObject* object) override;

  const nexa::VString& GetCurrentWord() const { return fWord; }

 private:
  void ShowWord(const nexa::VString& label, const nexa::VString& word, const std::vector<nexa::VString>& guesses,
                bool learnable);
  void SuggestionChosen(VQzDialog* dialog);

  nexa::VString fWord;
  nexa::VString fNotInDictionary, fBadGrammar, fTextToReplace, fReplaceWith, fSuggested;
};

// The delegate (made once, never deleted); makes the dialog when there is none.
VSpellCheckerDialog* GetSpellCheckerDialog();
// The dialog now, or null (tests).
VQzDialog* GetSpellDialogForTests();
bool IsSpellDialogShown();
// Shows the dialog as a floating panel while a text is being checked continuously, hides it
// otherwise; whether it shows.
bool ShowSpellPanel();
// Walks the misspelled words of the checker's text in the modal dialog; true when the walk
// reached the end of the text.
bool RunSpellDialog();
void HideSpellDialog();
// Closes and forgets the dialog.
void ReleaseSpellCheckerDialog();
// Set: the dialog closes by itself once the walk reaches the end.
void SetSpellDialogAutoClose(bool on);

// Switches the checker's continuous checking for a scope.
class stSpellCheckerContinuous {
 public:
  explicit stSpellCheckerContinuous(bool on);
  ~stSpellCheckerContinuous();
  stSpellCheckerContinuous(const stSpellCheckerContinuous&) = delete;
  stSpellCheckerContinuous& operator=(const stSpellCheckerContinuous&) = delete;

 private:
  bool fWasOn = false;
};
