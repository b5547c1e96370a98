#include "ui/dialogs/SpellCheckerDialog.h"

#include <algorithm>
#include <mutex>

#include "app/base/VQzLocalizationManager.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/objects/VFormObject.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

std::recursive_mutex gLock;
VSpellCheckerDialog* gDelegate = nullptr;
VQzDialog* gDialog = nullptr;
bool gCreating = false;
bool gFirstShow = true;
bool gComplete = false;
bool gAutoClose = false;

const VString kFormName("SpellCheckerDialog");
const VString kWordVariable("vMispelledWord");
const VString kNewWordVariable("vNewWord");
const VString kSuggestions("vSuggestions");
const VString kSuggestionList("vListSuggestions");
const VString kWordComment("vCommentMispelledWord");
const VString kNewWordComment("vCommentNewWord");
const VString kSuggestionsComment("vCommentSuggestions");

VString Localized(const char* key, const char* fallback) {
  VString text;
  GetLocalizedStringByKeyString(VString(key), text);
  return text.EqualToStringRaw(VString(key)) ? VString(fallback) : text;
}

// The suggestions: a text array of the dialog's process.
VRefPtr<VDataSource_variable> SuggestionsVariable(VQzDialog* dialog) {
  return VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialog->GetLanguageContext(), 1, kSuggestions, 5));
}

void FillSuggestions(VQzDialog* dialog, const std::vector<VString>& guesses) {
  VRefPtr<VDataSource_variable> variable = SuggestionsVariable(dialog);
  VDataSource_array array(variable.Get());
  array.EnsureArrayKind(VT_ARRAY_TEXT, 0);
  array.DeleteElements(1, array.GetCount());
  for (const VString& guess : guesses) array.AppendText(guess);
  array.SetSelectedElement(guesses.empty() ? 0 : 1);
}

void EnableButtons(VQzDialog* dialog, bool learnable) {
  VSpellChecker* checker = VSpellChecker::Get();
  ISpellCheckerDelegate* text = checker ? checker->GetDelegate() : nullptr;
  const bool replaceable = text && !text->SC_IsReadOnly();
  dialog->SetObjectEnabled(VString("vIgnore"), false, learnable);
  dialog->SetObjectEnabled(VString("vLearn"), false, learnable);
  dialog->SetObjectEnabled(VString("vReplace"), false, replaceable);
  dialog->SetObjectEnabled(VString("vReplaceAlways"), false, replaceable);
}

}  // namespace

// --- the dialog functions ----------------------------------------------------------------------

VSpellCheckerDialog* GetSpellCheckerDialog() {
  std::lock_guard lock(gLock);
  if (!gDelegate) gDelegate = new VSpellCheckerDialog;
  if (!gDialog && !gCreating) {
    gCreating = true;
    gFirstShow = true;
    gDialog = NewDialogFromForm(GetDialogDatabase(), kFormName, gDelegate, false);
    // Without its form there is no dialog to wait for: the next call may try again.
    if (!gDialog) gCreating = false;
  }
  return gDelegate;
}

VQzDialog* GetSpellDialogForTests() { return gDialog; }

bool IsSpellDialogShown() {
  std::lock_guard lock(gLock);
  return gDialog && gDialog->IsVisible();
}

bool ShowSpellPanel() {
  std::lock_guard lock(gLock);
  GetSpellCheckerDialog();
  if (!gDialog) return false;
  VSpellChecker* checker = VSpellChecker::Get();
  const bool attached = checker && checker->IsContinuousSpellCheckEnabled() && checker->GetDelegate();
  if (attached) {
    if (!gDialog->IsVisible()) {
      if (gFirstShow) {
        gDialog->OpenWindow(2, 6);
        gFirstShow = false;
      } else {
        gDialog->ShowWindow();
      }
    }
  } else if (gDialog->IsVisible()) {
    gDialog->HideWindow();
  }
  return gDialog->IsVisible();
}

void ReleaseSpellCheckerDialog() {
  std::lock_guard lock(gLock);
  VQzDialog::CloseAndReleaseDialog(&gDialog);
  gCreating = false;
}

void HideSpellDialog() {
  std::lock_guard lock(gLock);
  if (gDialog && gDialog->IsVisible()) gDialog->HideWindow();
  ReleaseSpellCheckerDialog();
}

void SetSpellDialogAutoClose(bool on) {
  std::lock_guard lock(gLock);
  gAutoClose = on;
}

bool RunSpellDialog() {
  VSpellChecker* checker = VSpellChecker::Get();
  VQzDialog* dialog = nullptr;
  {
    std::lock_guard lock(gLock);
    gComplete = false;
    ReleaseSpellCheckerDialog();
    if (!checker || !checker->GetDelegate()) return true;
    GetSpellCheckerDialog();
    if (!gDialog) return true;
    dialog = gDialog;
    dialog->Retain();
  }
  stSpellCheckerContinuous continuous(true);
  ISpellCheckerDialog* previousDialog = checker->GetDialogDelegate();
  checker->SetDialogDelegate(gDelegate);
  if (checker->MoveToNextMispelledWord()) {
    // Back before the word, so that the move made with the window open fills it.
    checker->MoveToPreviousMispelledWord();
    dialog->OpenWindow(1, 6);
    checker->MoveToNextMispelledWord();
    // The replacement is what the user types (the entry takes the first guess with the focus).
    dialog->GotoObject(kNewWordVariable);
    // The lock is not held while the user works in the dialog: its buttons take it.
    if (!gComplete || !gAutoClose) dialog->RunModalLoop();
    ReleaseSpellCheckerDialog();
  } else {
    std::lock_guard lock(gLock);
    gComplete = true;
    ReleaseSpellCheckerDialog();
  }
  dialog->Release();
  checker->SetDialogDelegate(previousDialog);
  return gComplete;
}

stSpellCheckerContinuous::stSpellCheckerContinuous(bool on) {
  if (VSpellChecker* checker = VSpellChecker::Get()) {
    fWasOn = checker->IsContinuousSpellCheckEnabled();
    checker->EnableContinuousSpellCheck(on);
  }
}

stSpellCheckerContinuous::~stSpellCheckerContinuous() {
  if (VSpellChecker* checker = VSpellChecker::Get()) checker->EnableContinuousSpellCheck(fWasOn);
}

// --- the delegate ------------------------------------------------------------------------------

void VSpellCheckerDialog::ShowSpellDialog(bool show) {
  if (show) {
    if (!IsSpellDialogShown()) {
      ShowSpellPanel();
      SetSpellDialogMispelledWord(VString(), {}, false);
    }
  } else {
    // Hiding releases the dialog too.
    HideSpellDialog();
  }
}

bool VSpellCheckerDialog::IsSpellDialogVisible() { return IsSpellDialogShown(); }

bool VSpellCheckerDialog::RunModalSpellDialog() { return RunSpellDialog(); }

void VSpellCheckerDialog::ShowWord(const VString& label, const VString& word, const std::vector<VString>& guesses,
                                   bool learnable) {
  VQzDialog* dialog = gDialog;
  dialog->SetTextVariable(kWordComment, label);
  dialog->SetTextVariable(kWordVariable, word);
  fWord = word;
  if (word.IsEmpty()) {
    for (const char* button : {"vIgnore", "vLearn", "vReplace", "vReplaceAlways"})
      dialog->SetObjectEnabled(VString(button), false, false);
    dialog->SetTextVariable(kNewWordVariable, VString());
    FillSuggestions(dialog, {});
    gComplete = true;
    dialog->MarkVariablesChanged();
    dialog->RefreshIfChanged();
    if (gAutoClose) dialog->Accept();
    return;
  }
  FillSuggestions(dialog, guesses);
  dialog->SetTextVariable(kNewWordVariable, guesses.empty() ? VString() : guesses.front());
  EnableButtons(dialog, learnable);
  dialog->MarkVariablesChanged();
  // The walk may move without an event of the dialog (the first word, when it opens).
  dialog->RefreshIfChanged();
}

void VSpellCheckerDialog::SetSpellDialogMispelledWord(const VString& word, const std::vector<VString>& guesses,
                                                      bool replacement) {
  std::lock_guard lock(gLock);
  if (!gDialog || !gDialog->IsVisible()) return;
  ShowWord(replacement ? fTextToReplace : fNotInDictionary, word, guesses, !replacement);
}

void VSpellCheckerDialog::SetSpellDialogBadGrammar(const VString& text, const std::vector<VString>& guesses,
                                                   sLONG start, sLONG end, const VString* comment) {
  std::lock_guard lock(gLock);
  if (!gDialog || !gDialog->IsVisible()) return;
  start = std::max<sLONG>(0, start);
  const VString word = end > start ? text.GetSubString(start + 1, end - start) : VString();
  ShowWord(comment ? *comment : fBadGrammar, word, guesses, false);
}

void VSpellCheckerDialog::DialogOpened(VQzDialog* dialog) {
  fNotInDictionary = Localized("SCDlgNotInDictionary", "Not in dictionary:");
  fBadGrammar = Localized("SCDlgBadGrammar", "Bad grammar:");
  fTextToReplace = Localized("SCDlgTextToReplace", "Text to replace:");
  fReplaceWith = Localized("SCDlgReplaceWith", "Replace with:");
  fSuggested = Localized("SCDlgSuggestedCorrectSpelling", "Suggested correct spelling:");
  dialog->SetTextVariable(kWordComment, fNotInDictionary);
  dialog->SetTextVariable(kNewWordComment, fReplaceWith);
  dialog->SetTextVariable(kSuggestionsComment, fSuggested);
  fWord.Clear();
}

void VSpellCheckerDialog::DialogCreated(VQzDialog* dialog) {
  // The list shows the array from the start: it exists before the form's objects bind to it.
  FillSuggestions(dialog, {});
}

void VSpellCheckerDialog::DialogClosing(VQzDialog*) { gFirstShow = true; }

void VSpellCheckerDialog::DialogDestroyed(VQzDialog* dialog) {
  std::lock_guard lock(gLock);
  if (dialog != gDialog) return;
  gDialog = nullptr;
  gFirstShow = true;
  gCreating = false;
}

void VSpellCheckerDialog::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  VSpellChecker* checker = VSpellChecker::Get();
  if (dialog != gDialog || !checker) return;
  VString word, newWord;
  dialog->GetTextVariable(kWordVariable, word);
  dialog->GetTextVariable(kNewWordVariable, newWord);
  if (name.EqualToStringRaw(VString("vIgnore"))) {
    checker->IgnoreAlwaysWord(word);
    checker->MoveToNextMispelledWord();
  } else if (name.EqualToStringRaw(VString("vLearn"))) {
    checker->LearnWord(word);
    checker->MoveToNextMispelledWord();
  } else if (name.EqualToStringRaw(VString("vReplace"))) {
    // The user may have typed over the word shown: only the word the walk stands on is replaced.
    if (word.EqualToStringRaw(fWord)) checker->ChangeMispelledWord(newWord, false, word);
    checker->MoveToNextMispelledWord();
  } else if (name.EqualToStringRaw(VString("vReplaceAlways"))) {
    checker->ChangeMispelledWord(newWord, true, word);
    checker->MoveToNextMispelledWord();
  } else if (name.EqualToStringRaw(VString("vNext"))) {
    checker->MoveToNextMispelledWord();
  } else if (name.EqualToStringRaw(VString("vPrev"))) {
    checker->MoveToPreviousMispelledWord();
  } else if (name.EqualToStringRaw(kSuggestionList) || name.EqualToStringRaw(kSuggestions)) {
    SuggestionChosen(dialog);
  }
}

void VSpellCheckerDialog::SuggestionChosen(VQzDialog* dialog) {
  VRefPtr<VDataSource_variable> variable = SuggestionsVariable(dialog);
  VDataSource_array array(variable.Get());
  const sLONG selected = array.GetSelectedElement();
  VString text;
  if (selected >= 1 && selected <= array.GetCount()) array.GetTextElement(selected, text);
  dialog->SetTextVariable(kNewWordVariable, text);
  dialog->MarkVariablesChanged();
}

void VSpellCheckerDialog::ObjectSelectionChanged(VQzDialog* dialog, VFormObject* object) {
  VString name;
  if (object) object->GetName(name);
  if (dialog == gDialog && name.EqualToStringRaw(kSuggestionList)) SuggestionChosen(dialog);
}

void VSpellCheckerDialog::HandleMouseEvent(VQzDialog* dialog, VFormObject* object, VMouseEvent*) {
  // A click in the list changes its selection; the buttons come through their hits.
  ObjectSelectionChanged(dialog, object);
}

void VSpellCheckerDialog::ObjectDataChanged(VQzDialog* dialog, VFormObject* object) {
  ObjectSelectionChanged(dialog, object);
}
