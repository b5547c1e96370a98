// Record entry through the forms of a table: a new record, the current record, the selection in
// its list form; and the row a list form is showing. The entry commands set OK to whether the
// entry was validated (0 whenever no form was shown).
#include "app/base/VQzToolbar.h"
#include "app/base/taskuser.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/FormParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBTableContext.h"
#include "database/VDBQzTableProxy.h"
#include "design/ProcessDebugger.h"
#include "design/VCurrentForm.h"
#include "forms/input/InputForms.h"
#include "forms/input/saisierec_list.h"
#include "forms/records/VFormList.h"
#include "platform/winsys/WindowServer.h"
#include "forms/RecordEntryForms.h"
#include "forms/VFormContext.h"
#include "forms/VFormListContext.h"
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
constexpr nexa::sWORD kCmdErrUnknownForm = 81;

// Print paths run with the process's printing flag set; entry forms are not shown then.
bool IsCallingProcessPrinting() {
  taskuser* record = GetCurrentTaskUser();
  return record && record->IsPrinting();
}

struct RecordEntry {
  VDBTableContext* context = nullptr;
  sLONG table = 0;
  bool withMenuBar = true;
};

// Reads the table and the "*" after it; false when no entry is to be shown: editing is
// forbidden (error raised), there is no table, or the process prints.
bool BeginRecordEntry(CommandCall& call, RecordEntry& entry) {
  if (!CheckRecordEditingAllowed(call)) return false;
  sLONG next = ReadTableParameter(call, 1, &entry.table, true);
  entry.context = entry.table ? TableContextForNumber(call, entry.table) : nullptr;
  if (!entry.context) return false;
  entry.withMenuBar = !IsStarParameter(call, next);
  return !IsCallingProcessPrinting();
}


bool ShowInputForm(const CommandCall& call, VDBTableContext* context, sLONG recordNumber, sLONG table,
                   bool withMenuBar) {
  EnterEntryMode();
  nexa::VRefPtr<VCurrentForm> form = InputFormOf(context);
  bool validated;
  if (nexa::GetWindowServer() && form->HasForm()) {
    // An accepted entry stores the record while the form shows; a new record that was not
    // accepted is dropped, a record modified and not accepted is read again.
    for (;;) {
      nexa::uBYTE endType = 0;
      validated = RunFormModal(GetCallDatabase(call), GetCallLanguageContext(call), *form, EFormRunKind::kRecord,
                               [context] { return context->SaveCurrentRecord(1); }, nullptr, &endType);
      // A record move, once the record is kept, enters the selection's record it leads to as the
      // first one was: one another process holds ends the entry with the notice.
      const sLONG target = validated && recordNumber != kNewRecordNumber
                               ? RecordMoveTarget(endType, context->GetSelectedRecordIndex(), context->GetSelectionCount())
                               : -1;
      if (target < 0) break;
      context->UnloadRecord(true);
      if (!context->GotoSelectedRecord(target, kLoadWithRelations) || !context->HasCurrentRecord()) break;
      if (context->IsCurrentRecordReadOnly()) {
        AlertRecordInUse(context, 0);
        break;
      }
    }
    if (!validated && recordNumber == kNewRecordNumber && context->IsCurrentRecordNew()) {
      context->UnloadRecord(true);
    } else if (!validated && context->HasCurrentRecord() && !context->IsCurrentRecordNew()) {
      // What the entry wrote into the record in memory (typed fields, methods, areas that keep
      // their content in a field as the form closes) goes with the cancel: it is read again as
      // it was stored, as it was when the entry began.
      const sLONG number = context->GetLoadedRecordNumber();
      context->UnloadRecord(true);
      context->GotoRecordNumber(number, kLoadWithRelations);
    }
  } else {
    validated = ShowRecordInputForm(context->GetTableProxy(), recordNumber, table, 1, 0, withMenuBar);
  }
  LeaveEntryMode();
  return validated;
}

bool EnterCurrentRecord(const CommandCall& call, VDBTableContext* context, sLONG table, bool withMenuBar) {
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
  return ShowInputForm(call, context, number, table, withMenuBar);
}

// The table, then an optional selection mode (0 to 2), an optional list entry flag and up to two
// "*"; anything else raises 48 and shows nothing. True when the list was validated.
bool ShowSelection(CommandCall& call, sLONG modify) {
  if (!CheckRecordEditingAllowed(call)) return false;
  SetPendingLanguageErrorCode(0);
  sLONG table = 0;
  sLONG n = ReadTableParameter(call, 1, &table, true);
  if (table == 0) return false;
  sLONG selectionMode = kSelectionModeByDefault;
  if (IsNumericParameter(call, n)) {
    selectionMode = GetLongParameter(call, n++);
    if (selectionMode < 0 || selectionMode > 2) {
      RaiseCallError(kCmdErrBadParameter, call);
      return false;
    }
  }
  bool listEntry = false;
  if (n <= call.parameterCount && GetParameterType(call, n) == VT_BOOLEAN) listEntry = GetBooleanParameter(call, n++);
  bool firstStar = IsStarParameter(call, n);
  if (firstStar) ++n;
  bool secondStar = firstStar && IsStarParameter(call, n);
  if (secondStar) ++n;
  if (n <= call.parameterCount) {
    RaiseCallError(kCmdErrBadParameter, call);
    return false;
  }
  sLONG freeStack = GetCurrentFreeStackSize();
  if (freeStack >= 0 && freeStack < kListFormStack) {
    ReportIndexedLanguageError(call.block, kNoStackMessage, kErrNotEnoughStack);
    return false;
  }
  EnterEntryMode();
  HideCurrentProcessDebugger();
  bool validated = false;
  VDBTableContext* context = TableContextForNumber(call, table);
  nexa::VRefPtr<VCurrentForm> listForm = context ? OutputFormOf(context) : nullptr;
  if (nexa::GetWindowServer() && listForm && listForm->HasForm()) {
    nexa::VRefPtr<VCurrentForm> inputForm = InputFormOf(context);
    validated = RunSelectionList(GetCallDatabase(call), GetCallLanguageContext(call), context, *listForm, *inputForm,
                                 modify != 0, selectionMode);
  } else {
    validated = ShowSelectionListForm(table, modify, firstStar, secondStar || !firstStar, selectionMode, listEntry);
  }
  LeaveEntryMode();
  return validated;
}

}  // namespace

// 56
void DoNewRecordEntry(CommandCall& call, sLONG) {
  RecordEntry entry;
  bool validated = false;
  if (BeginRecordEntry(call, entry)) {
    entry.context->CreateRecord(3);
    validated = ShowInputForm(call, entry.context, kNewRecordNumber, entry.table, entry.withMenuBar);
  }
  SetOKVariable(call, validated);
}

// 57
void DoCurrentRecordEntry(CommandCall& call, sLONG) {
  RecordEntry entry;
  bool validated = BeginRecordEntry(call, entry) && EnterCurrentRecord(call, entry.context, entry.table, entry.withMenuBar);
  SetOKVariable(call, validated);
}

// 202 (selector 0: a new record) and 203 (selector 1: the current record), entered through the
// table's form of the name given, which becomes its input form. An unknown form raises 81 and
// creates nothing.
void Command_202(CommandCall& call, sLONG selector) {
  SetOKVariable(call, false);
  if (!CheckRecordEditingAllowed(call)) return;
  auto form = nexa::VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(nullptr));
  const sLONG next = ReadFormParameter(call, 1, true, form.Get());
  if (!form->GetTable()) return;
  if (!form->HasForm()) return RaiseCallError(kCmdErrUnknownForm, call);
  VDBTableContext* context = TableContextForProxy(call, form->GetTable());
  if (!context || IsCallingProcessPrinting()) return;
  HandFormToTableContext(*context, 0, *form);
  const bool withMenuBar = !IsStarParameter(call, next);
  const sLONG table = GetTableNumber(form->GetTable());
  bool validated = false;
  if (selector == 0) {
    const sLONG index = context->GetSelectedRecordIndex();
    context->CreateRecord(3);
    validated = ShowInputForm(call, context, kNewRecordNumber, table, withMenuBar);
    // Cancelled: the record that was current before is current again.
    if (!validated && !context->HasCurrentRecord() && index >= 0 && index < context->GetSelectionCount())
      context->GotoSelectedRecord(index, kLoadWithRelations);
  } else {
    validated = EnterCurrentRecord(call, context, table, withMenuBar);
  }
  SetOKVariable(call, validated);
}

// 1016: the design tool bar's height, as a 16-bit number.
void Command_1016(CommandCall& call, sLONG) { SetLongResult(call, nexa::sWORD(GetDesignToolbar()->GetHeight())); }

// 59 (selector 0, for display) and 204 (selector 1, for modification).
void DoSelectionList(CommandCall& call, sLONG modify) {
  SetOKVariable(call, ShowSelection(call, modify));
}

// 897
void DoDisplayedRow(CommandCall& call, sLONG) {
  sLONG row = 0;
  if (VFormContext* form = GetBlockFormContext(call.block)) {
    if (auto* list = dynamic_cast<VFormListContext*>(form))
      row = list->GetCurrentRowIndex() + 1;
    else if (saisierec* controller = GetBlockFormController(call.block))
      row = controller->GetDisplayedLine();
  }
  SetLongResult(call, row);
}
