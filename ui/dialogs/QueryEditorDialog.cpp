#include "ui/dialogs/QueryEditorDialog.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/QueryEditor.h"
#include "app/base/taskuser.h"
#include "database/NativeMethodRegistry.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQueryLines.h"
#include "database/VQuerySettings.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/MethodText.h"
#include "forms/records/VFormList.h"
#include "lists/VTree.h"
#include "language/interpreter/CommandParameters.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "ui/dialogs/FormulaEditorDialog.h"
#include "ui/dialogs/LegacyQueryEditor.h"
#include "ui/dialogs/VQzDialog.h"

using nexa::sLONG;
using nexa::uBYTE;
using nexa::VString;

namespace {

const char kQueryForm[] = "Query";

// What the editor's routine checks against while a query dialog is open. Each dialog keeps its
// own, found through the process (language context) its form's methods run in: dialogs of other
// processes may open and close in any order during one's modal loop.
std::vector<const StQueryFormState*>& OpenQueryForms() {
  static std::vector<const StQueryFormState*> open;
  return open;
}

std::vector<std::pair<std::string, VNativeMethodHandler>>& OfferedMethods() {
  static std::vector<std::pair<std::string, VNativeMethodHandler>> methods;
  return methods;
}

// A process variable of the context, made in the type the value gives it.
template <typename Set>
void SetProcessVariable(VDBLanguageContext* context, const char* name, Set set) {
  constexpr sLONG kConvertAndChange = 5;
  auto variable = nexa::VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(context, uint8_t(1), VString(name), kConvertAndChange));
  set(*variable);
}

}  // namespace

static bool HasDialogForm(const char* name) {
  VQzDatabase* dialogs = GetDialogDatabase();
  VFormInfo* form = dialogs ? FindDialogForm(dialogs, VString(name), false) : nullptr;
  if (!form) return false;
  form->Release();
  return true;
}

bool HasQueryEditorForm() { return HasDialogForm(kQueryForm); }
bool HasLegacyQueryEditorForm() { return HasDialogForm("Search Form"); }

sLONG QueryDestinationChoice(uBYTE searchIn) { return searchIn <= kSearchIn_TableAddedToSelection ? searchIn + 1 : 1; }

bool SearchInOfQueryDestination(sLONG choice, uBYTE& outSearchIn) {
  if (choice < 1 || choice > 4) return false;
  outSearchIn = uBYTE(choice - 1);
  return true;
}

void OfferQueryFormNativeMethod(const char* name, void (*handler)(void* callRecord)) {
  for (auto& [offered, method] : OfferedMethods())
    if (offered == name) {
      method = handler;
      return;
    }
  OfferedMethods().emplace_back(name, handler);
}

StQueryFormState::StQueryFormState(VDBLanguageContext* context, sLONG table, bool virtualStructure)
    : fContext(context), fTable(table), fVirtualStructure(virtualStructure) {
  OpenQueryForms().push_back(this);
}

StQueryFormState::~StQueryFormState() { std::erase(OpenQueryForms(), this); }

const StQueryFormState* StQueryFormState::Find(const VDBLanguageContext* context) {
  const auto& open = OpenQueryForms();
  // The latest of the process: a dialog it opens from its own form's method is the one in front.
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    if ((*it)->fContext == context) return *it;
  return nullptr;
}

void CheckQuerySyntaxNativeMethod(void* record) {
  CommandCall& call = *static_cast<CommandCall*>(record);
  VString text;
  GetTextParameter(call, 1, text);
  if (IsLanguageErrorPending()) return;
  VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr;
  if (!context) {
    taskuser* user = GetCurrentTaskUser();
    context = user ? user->GetLanguageContext() : nullptr;
  }
  const StQueryFormState* state = StQueryFormState::Find(context);
  VString formula, message;
  CheckFormulaText(state ? state->Table() : 0, text, formula, message);
  SetTextResult(call, message);
}

bool RunQueryFormDialog(VDBQzTableProxy* table, Handle* outFormula, VQuerySettings& settings, sLONG flags,
                        QzWindowRef) {
  if (outFormula) *outFormula = nullptr;
  VQzDatabase* dialogs = GetDialogDatabase();
  taskuser* user = GetCurrentTaskUser();
  VDBLanguageContext* context = user ? user->GetLanguageContext() : nullptr;
  if (!dialogs || !context) return false;
  const sLONG tableNumber = table ? table->GetTableNumber() : 0;
  const StQueryFormState state(context, tableNumber, (flags & kQueryEditorVirtualStructure) != 0);
  // The form's methods read what it works on as it loads.
  SetProcessVariable(context, "C_UseVirtualStructure", [&](VDataSource& v) { v.SetBoolean(state.VirtualStructure()); });
  auto methods = nexa::VRefPtr<VTree>::Adopt(new VTree);
  FillRoutineList(*methods, VQzDatabase::GetCurrentDatabase(), 0);
  SetProcessVariable(context, "tRoutines", [&](VDataSource& v) { v.SetLong(methods->GetListRef()); });
  SetProcessVariable(context, "C_tableID", [&](VDataSource& v) { v.SetLong(tableNumber); });
  SetProcessVariable(context, "C_QueryDestination",
                     [&](VDataSource& v) { v.SetLong(QueryDestinationChoice(settings.GetSearchIn())); });
  SetProcessVariable(context, "C_QueryString", [](VDataSource& v) { v.SetString(VString()); });
  VQzDialog* dialog = NewDialogFromFormInContext(dialogs, context, VString(kQueryForm), nullptr, false);
  if (!dialog) return false;
  std::vector<std::unique_ptr<StNativeMethodRegistration>> routines;
  VQzDatabase* holder = FormDatabase(dialog);
  routines.push_back(std::make_unique<StNativeMethodRegistration>(
      holder, std::initializer_list<StNativeMethodRegistration::Entry>{{"C_CHECK_SYNTAX", &CheckQuerySyntaxNativeMethod},
                                                                {"C_GET_COMMAND_LIST", &GetCommandListNativeMethod}}));
  for (const auto& [name, handler] : OfferedMethods())
    routines.push_back(std::make_unique<StNativeMethodRegistration>(
        holder, std::initializer_list<StNativeMethodRegistration::Entry>{{name.c_str(), handler}}));
  dialog->OpenWindow(1, 0);
  dialog->RunModalLoop();
  const bool accepted = dialog->IsAccepted();
  if (accepted) {
    VString text, kept, reason;
    dialog->GetTextVariable(VString("C_QueryString"), text);
    const sLONG choice = dialog->GetLongVariable(VString("C_QueryDestination"));
    // A text that does not read, or calls what users may not, makes no formula and changes
    // nothing: the caller has no query to run.
    Handle formula = CheckFormulaText(tableNumber, text, kept, reason)
                         ? ParseFormulaText(tableNumber, text, nullptr, false, state.VirtualStructure())
                         : nullptr;
    if (formula) {
      uBYTE searchIn = 0;
      if (SearchInOfQueryDestination(choice, searchIn)) settings.SetSearchIn(searchIn);
      settings.IncrementChangeCount();
    }
    if (outFormula)
      *outFormula = formula;
    else
      DisposeHandleIfAny(formula);
  }
  VQzDialog::CloseAndReleaseDialog(&dialog);
  routines.clear();
  return accepted;
}

bool RunQueryEditor(VDBQzTableProxy* table, VQueryLines& lines, VQuerySettings& settings, sLONG flags,
                    QzWindowRef parent, const char* lineEditorForm) {
  if (!HasQueryEditorForm()) {
    // Without the form "Query", the line editor of the program's dialogs, else the one-criterion one.
    if (HasLegacyQueryEditorForm()) return RunLegacyQueryEditor(table, lines, settings, flags, parent);
    return RunQueryLineEditor(lineEditorForm, table, &lines);
  }
  Handle formula = nullptr;
  if (!RunQueryFormDialog(table, &formula, settings, flags, parent)) return false;
  // Accepted without a formula that reads: the lines stay and no search runs.
  if (!formula) return false;
  lines.Clear();
  lines.SetFormula(formula);
  return true;
}
