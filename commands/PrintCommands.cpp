// The commands that print records through a table's output form, and those that serve break
// processing while it prints: the accumulated fields and variables, the break levels and the
// subtotals.
#include <algorithm>
#include <cstring>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VDBQzTableProxy.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VQzPointer.h"
#include "language/interpreter/VariableToken.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueConversions.h"
#include "reports/PrintFormRecords.h"
#include "reports/PrintLabels.h"
#include "reports/VPrintingAccumulateContext.h"
#include "reports/VQzPrintManager.h"
#include "platform/vuzorere/printing/PrintingManager.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VQzLegacyGlobals.h"
#include "commands/FormParameters.h"
#include "commands/PrintCommandSupport.h"
#include "design/VCurrentForm.h"
#include "forms/VPrintingFormContext.h"
#include "commands/FormObjectDesignation.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

constexpr sWORD kPrintErrAlreadyPrinting = 1003, kPrintErrNoReport = 1004, kPrintErrNoSubtotal = 1007;
constexpr sWORD kPrintErrNoSuchForm = 81, kPrintErrNotPrinting = 71;
constexpr uint8_t kPrintOperatorStar = 3, kPrintOperatorContinue = 5;

// The printing form whose event runs the calling method (a header, break, footer or area
// event); null outside one.
VPrintingFormContext* CallPrintingForm(const CommandCall& call) {
  VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr;
  if (!context) return nullptr;
  const sLONG event = context->GetEventCode();
  if (event != 5 && event != 6 && event != 7 && event != 23) return nullptr;
  auto* form = static_cast<VFormContext*>(context->GetEventFormContext());
  return form && form->IsPrinting() ? static_cast<VPrintingFormContext*>(form) : nullptr;
}

// The marker index of an area code in the printing form; -1 for none.
sLONG PrintMarkerIndex(const VPrintingFormContext& form, sLONG code) {
  return VPrintingFormContext::AreaCodeToMarkerIndex(code, form.CountBreakMarkers(), form.CountHeaderMarkers());
}

}  // namespace

// Print form: one area of a form on the current page, by its marker or between two positions.
void Command_5(CommandCall& call, sLONG) {
  auto form = nexa::VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(nullptr));
  const sLONG n = ReadFormParameter(call, 1, false, form.Get());
  if (!form->HasForm()) {
    RaiseCallErrorWithText(kPrintErrNoSuchForm, call, form->GetFormName());
    SetOKVariable(call, false);
    SetLongResult(call, 0);
    return;
  }
  FormAreaRequest request;
  if (n + 1 <= call.parameterCount) {
    request.byPositions = true;
    request.from = GetLongParameter(call, n);
    request.to = GetLongParameter(call, n + 1);
  } else if (n <= call.parameterCount) {
    request.marker = GetLongParameter(call, n);
  }
  VDBLanguageContext* language = GetCallLanguageContext(call);
  VDBBaseContext* base = language ? language->GetBaseContext() : nullptr;
  VDBTableContext* table = base ? base->GetTableContext(form->GetTable(), true) : nullptr;
  bool done = false;
  const sLONG height = PrintFormArea(GetCallDatabase(call), language, table, *form, request, &done);
  const nexa::VString& busy = VQzPrintManager::Get()->GetBusyText();
  if (!done && !busy.IsEmpty() && GetPendingLanguageErrorCode() == 0)
    ReportPrintFailure(call.block, busy);
  SetOKVariable(call, done);
  SetLongResult(call, height);
}

// Print object: the matching objects of the process's printing form on the job's page, at their
// place or at the left, top, width and height given.
void Command_1095(CommandCall& call, sLONG) {
  auto* form = dynamic_cast<VPrintingFormContext*>(GetPrintingForm(GetCallLanguageContext(call)));
  if (!VQzPrintManager::Get()->IsProcessJobOpen() || !form) {
    SetBooleanResult(call, false);
    return;
  }
  const FormObjectDesignation objects(call);
  sLONG values[4] = {0, 0, 0, 0};
  bool given[4] = {false, false, false, false};
  for (sLONG i = 0; i < 4; ++i) {
    const sLONG n = objects.Next() + i;
    if (n > call.parameterCount) break;
    values[i] = GetLongParameter(call, n);
    given[i] = true;
  }
  const auto accepts = [](const VObjectRecord& record, void* data) {
    return static_cast<const FormObjectDesignation*>(data)->Matches(record);
  };
  SetBooleanResult(call, PrintFormObjects(*form, accepts, const_cast<FormObjectDesignation*>(&objects), values, given));
}

// Marker position: where a marker of the form printing is.
void Command_708(CommandCall& call, sLONG) {
  VPrintingFormContext* form = CallPrintingForm(call);
  if (!form) {
    RaiseCallError(kPrintErrNotPrinting, call);
    SetOKVariable(call, false);
    SetLongResult(call, -1);
    return;
  }
  const sLONG index = PrintMarkerIndex(*form, GetLongParameter(call, 1));
  SetOKVariable(call, index >= 0);
  SetLongResult(call, index >= 0 ? std::max<sLONG>(-1, form->GetMarkerPosition(index)) : -1);
}

// Move marker: within its neighbours; with a third parameter the markers below and the objects
// below its old place move with it.
void Command_709(CommandCall& call, sLONG) {
  VPrintingFormContext* form = CallPrintingForm(call);
  if (!form) {
    RaiseCallError(kPrintErrNotPrinting, call);
    SetOKVariable(call, false);
    return;
  }
  const sLONG breaks = form->CountBreakMarkers(), headers = form->CountHeaderMarkers();
  const sLONG index = PrintMarkerIndex(*form, GetLongParameter(call, 1));
  if (index < 0) {
    SetOKVariable(call, false);
    return;
  }
  const sLONG previous = VPrintingFormContext::PreviousMarkerIndex(index, breaks, headers);
  const sLONG next = VPrintingFormContext::NextMarkerIndex(index, breaks, headers);
  const sLONG floor = previous >= 0 ? form->GetMarkerPosition(previous) : 0;
  sLONG position = std::clamp<sLONG>(GetLongParameter(call, 2), floor, std::max<sLONG>(floor, 32000));
  if (call.parameterCount < 3) {
    position = std::min(position, next >= 0 ? form->GetMarkerPosition(next) : 32000);
    form->SetMarkerPosition(index, position);
  } else {
    const sLONG old = form->GetMarkerPosition(index);
    const sLONG distance = position - old;
    for (sLONG i = index; i >= 0; i = VPrintingFormContext::NextMarkerIndex(i, breaks, headers))
      form->SetMarkerPosition(i, std::clamp<sLONG>(form->GetMarkerPosition(i) + distance, 0, 32000));
    form->ShiftObjects(old, distance, false);
  }
  SetOKVariable(call, true);
}

bool RunReportingPrintFailure(const CommandCall& call, const std::function<bool(nexa::VString& reason)>& run) {
  nexa::VString reason;
  const sWORD pending = GetPendingLanguageErrorCode();
  SetPendingLanguageErrorCode(0);
  const bool done = run(reason);
  if (!done && !reason.IsEmpty() && GetPendingLanguageErrorCode() == 0)
    ReportPrintFailure(call.block, reason);
  else if (GetPendingLanguageErrorCode() == 0)
    SetPendingLanguageErrorCode(pending);
  return done;
}

// Print selection (0), Print current record (1), Print labels (2): optional table, for labels an
// optional document name, then "*" (no dialogs) and ">" (no dialogs, the current settings kept).
void Command_39(CommandCall& call, sLONG kind) {
  sLONG table = 0;
  sLONG n = ReadTableParameter(call, 1, &table, false);
  nexa::VString document;
  bool documentGiven = false;
  if (kind == 2 && n <= call.parameterCount && !IsOperatorParameter(call, n, kPrintOperatorStar) &&
      !IsOperatorParameter(call, n, kPrintOperatorContinue) && GetTextParameter(call, n, document)) {
    documentGiven = true;
    ++n;
  }
  bool star = false, continued = false;
  for (; n <= call.parameterCount; ++n) {
    star = star || IsOperatorParameter(call, n, kPrintOperatorStar);
    continued = continued || IsOperatorParameter(call, n, kPrintOperatorContinue);
  }
  if (table <= 0) {
    RaiseCallError(kCmdErrNoTable, call);
    return;
  }
  VQzPrintManager* manager = VQzPrintManager::Get();
  QzProcessPrintState& state = manager->CurrentProcessState();
  if (state.fPrintCommandRunning || state.fReportPrinting || IsProcessPrinting()) {
    // The error names the table asked for, not the block's default one.
    const sWORD kept = call.block ? call.block->GetTableNumber() : 0;
    if (call.block) call.block->SetTableNumber(sWORD(table));
    RaiseCallError(kPrintErrAlreadyPrinting, call);
    if (call.block) call.block->SetTableNumber(kept);
    return;
  }
  const bool job = manager->IsProcessJobOpen();
  const bool noDialogs = star || continued || job;
  VDBLanguageContext* language = GetCallLanguageContext(call);
  bool done = false;
  if (kind == 2) {
    VDBTableContext* context = TableContextForNumber(call, table);
    done = RunReportingPrintFailure(call, [&](nexa::VString& reason) {
      return context && PrintLabels(context, noDialogs, documentGiven, document, &reason);
    });
  } else {
    const bool keepSettings = state.fSettingsChanged || continued || job;
    done = RunReportingPrintFailure(call, [&](nexa::VString& reason) {
      return PrintFormRecords(language, table, noDialogs, keepSettings, kind == 1,
                              GetPrintingAccumulateContext(true), &reason);
    });
    if (!continued) state.fSettingsChanged = false;
  }
  SetOKVariable(call, done);
}

// Accumulate: the fields and variables whose totals and subtotals the next print keeps.
void Command_303(CommandCall& call, sLONG) {
  VPrintingAccumulateContext* totals = GetPrintingAccumulateContext(true);
  totals->ClearLevelSums();
  totals->ClearTotals();
  for (sLONG n = 1; n <= call.parameterCount; ++n) {
    VariableReference variable;
    if (IsFieldEntry(call, n)) {
      VDBQzTableProxy* proxy = nullptr;
      sLONG field = 0;
      if (ReadFieldReferenceParameter(call, n, &proxy, &field, true)) totals->AddField(GetTableNumber(proxy), field);
    } else if (ReadVariableEntry(call, n, &variable)) {
      totals->AddVariable(variable);
    } else {
      RaiseCallError(kCmdErrNotAVariable, call);
      return;
    }
  }
}

// Break processing: the number of break levels, and the level whose breaks eject the page.
void Command_302(CommandCall& call, sLONG) {
  const sLONG levels = GetWordParameter(call, 1);
  const sLONG pageBreak = call.parameterCount >= 2 ? GetWordParameter(call, 2) : 0;
  GetPrintingAccumulateContext(true)->SetBreakLevels(levels, pageBreak);
}

// Break level: the level whose break area prints now (0 for the last one and the footer).
void Command_101(CommandCall& call, sLONG) {
  if (!IsProcessPrinting()) {
    RaiseCallError(kPrintErrNoReport, call);
    SetLongResult(call, 0);
    return;
  }
  SetLongResult(call, GetPrintingAccumulateContext(true)->GetCurrentLevel());
}

// Subtotal: the sum of an accumulated field or variable over the records of the group whose
// break area prints; a second parameter sets the page-break level.
void Command_97(CommandCall& call, sLONG) {
  if (!IsProcessPrinting()) {
    RaiseCallError(kPrintErrNoSubtotal, call);
    SetRealResult(call, 0);
    return;
  }
  VPrintingAccumulateContext* totals = GetPrintingAccumulateContext(true);
  VDBLanguageContext* language = GetCallLanguageContext(call);
  double value = 0;
  VariableReference variable;
  if (IsFieldEntry(call, 1)) {
    VDBQzTableProxy* proxy = nullptr;
    sLONG field = 0;
    if (!ReadFieldReferenceParameter(call, 1, &proxy, &field, true)) return;
    if (!IsNumericValueType(GetFieldValueType(proxy, field, nullptr, 0))) {
      RaiseCallError(kCmdErrNotNumericField, call);
      SetRealResult(call, 0);
      return;
    }
    value = totals->GetLevelSum(language, 0, field, GetTableNumber(proxy), totals->GetCurrentLevel(), nullptr);
  } else if (ReadVariableEntry(call, 1, &variable)) {
    if (variable.u.variable.elementIndex >= 0) {
      RaiseCallError(kCmdErrNotAssignable, call);
      SetRealResult(call, 0);
      return;
    }
    value = totals->GetLevelSum(language, 0, 0, 0, totals->GetCurrentLevel(), &variable);
  } else {
    RaiseCallError(kCmdErrNotAVariable, call);
    return;
  }
  if (call.parameterCount >= 2) totals->SetPageBreakLevel(GetWordParameter(call, 2));
  SetRealResult(call, value);
}
