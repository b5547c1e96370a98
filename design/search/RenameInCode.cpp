#include "design/search/RenameInCode.h"

#include <utility>

#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/VMethodList.h"
#include "design/methodeditor/MethodEditorWindow.h"
#include "design/search/SearchResultsWindow.h"
#include "design/search/VSREngine.h"
#include "design/search/VSRObject.h"
#include "design/search/VSRParams.h"
#include "runtime/QzAlerts.h"
#include "ui/dialogs/IQzDialogDelegate.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

const char* const kRenameForm = "GFR_Rename";
const char* const kPromptVariable = "GFR_renameTitle";
const char* const kNameVariable = "GFR_R_ReplaceString";
const char* const kAlsoVariable = "GFR_R_ReplaceAlso";
const char* const kAlsoBox = "Callees_Callers_Replace";

VString RenameText(const char* key, const char* defaultText) { return FormatSearchText(key, defaultText, {}); }

// The prompt with its first "$1" (in any case) given the name.
VString RenamePrompt(const char* key, const char* defaultText, const VString& name) {
  VString prompt = RenameText(key, defaultText);
  const sLONG at = prompt.Find(VString("$1"), 1, false);
  if (at > 0) prompt.Replace(name, at, 2);
  return prompt;
}

// Fills the form as it opens and keeps what was typed once it is accepted.
class RenameDelegate : public VObject, public IQzDialogDelegate {
 public:
  RenameDelegate(VString prompt, VString name, VString boxTitle)
      : fPrompt(std::move(prompt)), fName(std::move(name)), fBoxTitle(std::move(boxTitle)) {}

  void DialogCreated(VQzDialog* dialog) override {
    dialog->SetTextVariable(VString(kPromptVariable), fPrompt);
    dialog->SetTextVariable(VString(kNameVariable), fName);
    if (fBoxTitle.IsEmpty()) {
      dialog->SetObjectVisible(VString(kAlsoBox), false, false);
      dialog->SetLongVariable(VString(kAlsoVariable), 0);
    } else {
      dialog->SetObjectTitle(VString(kAlsoBox), false, fBoxTitle);
      dialog->SetLongVariable(VString(kAlsoVariable), 1);
    }
    dialog->MarkVariablesChanged();
  }
  void DialogOpened(VQzDialog* dialog) override { dialog->GotoObject(VString(kNameVariable)); }
  bool CanAccept(VQzDialog* dialog) override {
    dialog->GetTextVariable(VString(kNameVariable), fTyped);
    fAlso = dialog->GetLongVariable(VString(kAlsoVariable)) != 0;
    return true;
  }

  VString fTyped;
  bool fAlso = false;

 private:
  VString fPrompt, fName, fBoxTitle;
};

// True when the dialog was accepted.
bool RunRenameForm(RenameDelegate& delegate) {
  VQzDatabase* dialogs = GetDialogDatabase();
  VQzDialog* dialog = dialogs ? NewDialogFromForm(dialogs, VString(kRenameForm), &delegate, false) : nullptr;
  if (!dialog) return false;
  dialog->OpenWindow(1, 0);
  dialog->RunModalLoop();
  const bool accepted = dialog->IsAccepted();
  VQzDialog::CloseAndReleaseDialog(&dialog);
  return accepted;
}

// Whether any code of the database already uses a variable of that name.
bool VariableUsedInDatabase(VQzDatabase* database, const VString& name) {
  if (!database) return false;
  auto params = VRefPtr<VSRParams>::Adopt(new VSRParams());
  params->fText = name;
  params->fOperator = kSROperatorIs;
  params->fSearchType = kSRTypeVariable;
  params->SetFlag(kSRVariables, true);
  VSREngine engine(database, params.Get(), nullptr);
  // A search cut short proves nothing free: the name is then taken as used.
  return !engine.RunToEnd(nullptr) || engine.GetOccurrenceCount() > 0;
}

}  // namespace

void RunRenameVariableDialog(VQzDatabase* database, const VString& name, const RenameInMethod& renameInMethod,
                             const VariableTakenInMethod& takenInMethod) {
  const bool local = !name.IsEmpty() && name[0] == u'$';
  RenameDelegate delegate(
      local ? RenamePrompt("RM_RenameLocalVariable", "Rename local variable \"$1\" into:", name)
            : RenamePrompt("RM_RenameVariable", "Rename variable \"$1\" into:", name),
      name, local ? VString() : RenameText("RM_RenameVariableInCode", "Rename variable in whole database"));
  if (!RunRenameForm(delegate)) return;
  const VString& typed = delegate.fTyped;
  if (typed.EqualToStringRaw(name)) return;  // nothing to rename
  if (!IsValidVariableName(typed)) {
    ShowAlert(RenameText("SR_InvalidVariableName", "Invalid variable name"), 0);
    return;
  }
  const bool inAllCode = !local && (typed.IsEmpty() || typed[0] != u'$') && delegate.fAlso;
  // Renaming onto a name in use would merge two variables into one.
  if (inAllCode ? VariableUsedInDatabase(database, typed) : (takenInMethod && takenInMethod(typed))) {
    ShowAlert(FormatSearchText("SR_RenameVariableTaken",
                               "The name \"{name}\" cannot be given to the variable: another variable has it.",
                               {{"name", typed}}),
              0);
    return;
  }
  if (inAllCode) {
    StartRenameVariableInAllCode(database, name, typed);
  } else if (renameInMethod) {
    renameInMethod(name, typed);
  }
}

void RunRenameMethodDialog(VQzDatabase* database, sLONG codeID) {
  VMethodList* list = database ? database->GetMethodList() : nullptr;
  VString name;
  if (!list || !list->GetMethodNameById(codeID, name) || name.IsEmpty()) return;
  RenameDelegate delegate(RenamePrompt("RM_RenameTitle", "Rename method \"$1\" into:", name), name,
                          RenameText("RM_RenameMethodInCode", "Update callers in whole database"));
  if (!RunRenameForm(delegate)) return;
  // The same characters: nothing to do. A change of case is a rename.
  if (delegate.fTyped.EqualToStringRaw(name)) return;
  RenameProjectMethod(database, name, delegate.fTyped, delegate.fAlso);
}

namespace {

// The method editor's code menu renames the variable at the caret with this dialog.
[[maybe_unused]] const bool kVariableRenamerInstalled = (SetMethodVariableRenamer(&RunRenameVariableDialog), true);

}  // namespace
