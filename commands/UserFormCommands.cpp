// The end users' own copies of a table's forms: create, delete and list them.
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/DocumentParameters.h"
#include "commands/FormParameters.h"
#include "app/base/VWindowStack.h"
#include "runtime/QzProcessAPI.h"
#include "database/VQzDatabase.h"
#include "design/UserFormDirectory.h"
#include "design/VCurrentForm.h"
#include "design/formeditor/VFormEditorWindow.h"
#include "legacy/compat/MacCharset.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

// Refused in a component that keeps its own resources.
bool CommandAllowed(const CommandCall& call) {
  VQzDatabase* database = GetCallDatabase(call);
  return !database || !database->IsComponent() || database->UsesHostResources();
}

// The form of the parameters and the index after it; 0 (and the error reported) when the form
// is missing or has no definition.
sLONG ReadUserFormBase(const CommandCall& call, VQzDatabase*& database, sLONG& baseId,
                       nexa::VRefPtr<VCurrentForm>* formOut = nullptr) {
  auto form = nexa::VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(nullptr));
  if (formOut) *formOut = form;
  const sLONG next = ReadFormParameter(call, 1, false, form.Get());
  if (GetPendingLanguageErrorCode() != 0) return 0;
  database = GetCallDatabase(call);
  sLONG error = 0;
  if (!form->HasForm()) error = kUserFormErrNoForm;
  else if (!UserFormDirectory::Of(database).HasBaseForm(form->GetFormKey()))
    error = kUserFormErrNotHostForm;
  if (error != 0) {
    RaiseCallError(nexa::sWORD(error), call);
    SetOKVariable(call, false);
    return 0;
  }
  baseId = form->GetFormKey();
  return next;
}

// The user form editor takes the process's screen: it opens only over nothing, or over the one
// window of a form.
bool EditorMayOpen() {
  const VWindowStack& stack = VWindowStack::OfProcess(CurrentProcessNumber());
  const sLONG level = stack.GetLevel();
  return level == 0 || (level == 1 && stack.FindTopController() != nullptr);
}

void Finish(const CommandCall& call, sLONG error) {
  if (error != 0) RaiseCallError(nexa::sWORD(error), call);
  SetOKVariable(call, error == 0);
}

// The start of the commands that change user forms: allowed here, the form, then the text after
// it (optional). False when the command ends there (OK and any error already given).
bool BeginUserFormChange(const CommandCall& call, VQzDatabase*& database, sLONG& baseId, VString& text,
                         nexa::VRefPtr<VCurrentForm>* formOut = nullptr) {
  if (!CommandAllowed(call)) {
    SetOKVariable(call, false);
    return false;
  }
  const sLONG next = ReadUserFormBase(call, database, baseId, formOut);
  if (next == 0) return false;
  if (next <= call.parameterCount) GetTextParameter(call, next, text);
  return GetPendingLanguageErrorCode() == 0;
}

}  // namespace

// Create user form (selector 0) and Delete user form (selector 1): form; user form name.
void Command_808(CommandCall& call, sLONG selector) {
  VQzDatabase* database = nullptr;
  sLONG baseId = 0;
  VString name;
  if (!BeginUserFormChange(call, database, baseId, name)) return;
  UserFormDirectory directory = UserFormDirectory::Of(database);
  if (selector == 1) return Finish(call, directory.DeleteForCommand(baseId, name));
  if (database->IsComponent()) return Finish(call, kUserFormErrNotHostForm);
  Finish(call, directory.CreateForCommand(baseId, name));
}

// User form list: form; a text array that receives the names after its elements.
void Command_809(CommandCall& call, sLONG) {
  VQzDatabase* database = nullptr;
  sLONG baseId = 0;
  const sLONG next = ReadUserFormBase(call, database, baseId);
  if (next == 0) return;
  std::vector<VString> names;
  if (!GetTextArrayParameter(call, next, names)) return RaiseCallError(kCmdErrNotAnArray, call);
  const sLONG error = UserFormDirectory::Of(database).ForEachUserForm(baseId, [&](const std::string& name) {
    VString text;
    MacStringToVString(name.data(), sLONG(name.size()), text);
    names.push_back(text);
  });
  if (error == 0) SetTextArrayParameter(call, next, names);
  Finish(call, error);
}

// Edit user form: form; optional path of an object library, shown beside the editor. The end
// user's editor runs on the user's copy of the form (made the first time) until its window
// closes; OK tells whether the copy was saved meanwhile.
void Command_807(CommandCall& call, sLONG) {
  VQzDatabase* database = nullptr;
  sLONG baseId = 0;
  VString pathText;
  nexa::VRefPtr<VCurrentForm> form;
  if (!BeginUserFormChange(call, database, baseId, pathText, &form)) return;
  if (database->IsComponent()) return Finish(call, kUserFormErrNotHostForm);
  if (!EditorMayOpen()) return Finish(call, kUserFormErrEditorBusy);
  nexa::VFilePath path;
  if (!pathText.IsEmpty() && !ResolvePath(call, pathText, path)) return Finish(call, kUserFormErrBadPath);
  if (!UserFormDirectory::Of(database).HasBaseForm(baseId)) return Finish(call, kUserFormErrNoDefinition);
  bool saved = false;
  const sLONG error = VFormEditorMgr::OpenUserFormEditor(database, form->GetTable(), baseId, form->GetFormName(), saved,
                                                         pathText.IsEmpty() ? VString() : path.GetPath());
  if (error != 0) return Finish(call, error);
  SetOKVariable(call, saved);
}
