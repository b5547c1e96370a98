// Record entry through the forms of a table: a new record, the current record, the selection in
// its list form; and the row a list form is showing. The entry commands set OK to whether the
// entry was validated (0 whenever no form was shown).
#include "app/base/taskuser.h"
#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/VDBTableContext.h"
#include "design/ProcessDebugger.h"
#include "forms/RecordEntryForms.h"
#include "forms/VFormContext.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzLegacyGlobals.h"
#include "ui/EntryMode.h"

using nexa::sLONG;

namespace {

constexpr sLONG kLoadWithRelations = kLoad_OneToMany | kLoad_ManyToOne;
// The list form runs its own event loop on the process's stack.
constexpr sLONG kListFormStack = 12000;
constexpr sLONG kNoStackMessage = 43;
constexpr sLONG kSelectionModeByDefault = 2;

// Print paths run with the process's printing flag set; entry forms are not shown then.
bool IsCallingProcessPrinting() {
  taskuser* record = GetCurrentTaskUser();
  return record && record->IsPrinting();
}

// The table's context (null when there is no table) and the index after the table.
VDBTableContext* ReadEntryTable(CommandCall& call, sLONG* outTable, sLONG* outNext) {
  *outTable = 0;
  *outNext = ReadTableParameter(call, 1, outTable, true);
  return *outTable ? TableContextForNumber(call, *outTable) : nullptr;
}

bool ShowInputForm(VDBTableContext* context, sLONG recordNumber, sLONG table, bool withMenuBar) {
  EnterEntryMode();
  bool validated = ShowRecordInputForm(context->GetTableProxy(), recordNumber, table, 1, 0, withMenuBar);
  LeaveEntryMode();
  return validated;
}

bool EnterCurrentRecord(VDBTableContext* context, sLONG table, bool withMenuBar) {
  sLONG index = context->GetSelectedRecordIndex();
  if (index < 0 || index >= context->GetSelectionCount()) return false;
  context->UnloadRecord(true);
  sLONG number = context->GetSelectedRecordNumber(index);
  if (!context->RecordExists(number)) {
    ShowIndexedAlert(0, 103, 1);
    return false;
  }
  // A record that cannot be loaded has had its error reported; there is nothing to enter.
  if (!context->GotoSelectedRecord(index, kLoadWithRelations) || !context->HasCurrentRecord()) return false;
  if (context->IsCurrentRecordReadOnly()) {
    AlertRecordInUse(context, 0);
    return false;
  }
  return ShowInputForm(context, number, table, withMenuBar);
}

}  // namespace

// 56
void DoNewRecordEntry(CommandCall& call, sLONG) {
  if (!CheckRecordEditingAllowed(call)) {
    SetOKVariable(call, false);
    return;
  }
  sLONG table = 0, next = 1;
  VDBTableContext* context = ReadEntryTable(call, &table, &next);
  if (!context) {
    SetOKVariable(call, false);
    return;
  }
  bool withMenuBar = !IsStarParameter(call, next);
  bool validated = false;
  if (!IsCallingProcessPrinting()) {
    context->CreateRecord(3);
    validated = ShowInputForm(context, kNewRecordNumber, table, withMenuBar);
  }
  SetOKVariable(call, validated);
}

// 57
void DoCurrentRecordEntry(CommandCall& call, sLONG) {
  if (!CheckRecordEditingAllowed(call)) {
    SetOKVariable(call, false);
    return;
  }
  sLONG table = 0, next = 1;
  VDBTableContext* context = ReadEntryTable(call, &table, &next);
  if (!context) {
    SetOKVariable(call, false);
    return;
  }
  bool withMenuBar = !IsStarParameter(call, next);
  bool validated = !IsCallingProcessPrinting() && EnterCurrentRecord(context, table, withMenuBar);
  SetOKVariable(call, validated);
}

// 59 (selector 0, for display) and 204 (selector 1, for modification).
void DoSelectionList(CommandCall& call, sLONG modify) {
  if (!CheckRecordEditingAllowed(call)) {
    SetOKVariable(call, false);
    return;
  }
  SetPendingLanguageErrorCode(0);
  sLONG table = 0;
  sLONG n = ReadTableParameter(call, 1, &table, true);
  if (table == 0) {
    SetOKVariable(call, false);
    return;
  }
  sLONG selectionMode = kSelectionModeByDefault;
  if (IsNumericParameter(call, n)) {
    selectionMode = GetLongParameter(call, n++);
    if (selectionMode < 0 || selectionMode > 2) {
      RaiseCallError(kCmdErrBadParameter, call);
      SetOKVariable(call, false);
      return;
    }
  }
  bool listEntry = false;
  if (n <= call.parameterCount && GetParameterType(call, n) == VT_BOOLEAN) listEntry = GetBooleanParameter(call, n++);
  bool firstStar = IsStarParameter(call, n);
  if (firstStar) ++n;
  bool secondStar = firstStar && IsStarParameter(call, n);
  if (secondStar) ++n;
  // Anything left is not a parameter of the command.
  if (n <= call.parameterCount) {
    RaiseCallError(kCmdErrBadParameter, call);
    SetOKVariable(call, false);
    return;
  }
  sLONG freeStack = GetCurrentFreeStackSize();
  if (freeStack >= 0 && freeStack < kListFormStack) {
    ReportIndexedLanguageError(call.block, kNoStackMessage, kErrNotEnoughStack);
    SetOKVariable(call, false);
    return;
  }
  EnterEntryMode();
  HideCurrentProcessDebugger();
  bool validated = ShowSelectionListForm(table, modify, firstStar, secondStar || !firstStar, selectionMode, listEntry);
  LeaveEntryMode();
  SetOKVariable(call, validated);
}

// 897
void DoDisplayedRow(CommandCall& call, sLONG) {
  sLONG row = 0;
  if (VFormContext* form = GetBlockFormContext(call.block)) {
    if (auto* list = dynamic_cast<VFormListContext*>(form))
      row = list->GetCurrentRowIndex() + 1;
    else if (saisierec* controller = GetBlockFormController(call.block))
      row = controller->GetCurrentRow();
  }
  SetLongResult(call, row);
}
