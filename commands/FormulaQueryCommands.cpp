// Queries by formula and by the query editor, a statement applied to every selected record, and
// where query results go (the destination of the process's default query settings).
#include "commands/CallQuerySettings.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/ExpressionParameter.h"
#include "commands/FormulaArguments.h"
#include "data/QueryEditors.h"
#include "ui/dialogs/QueryEditorDialog.h"
#include "database/VDBTableContext.h"
#include "database/VQueryLines.h"
#include "database/VQuerySettings.h"
#include "design/ProcessDebugger.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot_compiled.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/VariableToken.h"
#include "language/values/VDataSource.h"
#include "runtime/LegacyHandles.h"
#include "runtime/VQzLegacyGlobals.h"

#include <cstring>
#include <string>

using nexa::sLONG;
using nexa::sWORD;
using nexa::VRefPtr;
using nexa::VString;

namespace {

// The formula to run for a compiled call: the one read, or the numbered compiled formula whose
// arguments follow its number. Null after raising.
VQzTokens* CompiledFormulaToRun(const CommandCall& call, sLONG formulaIndex, VQzTokens* formula,
                                FormulaArgumentBlock* arguments) {
  const sLONG numberIndex = formulaIndex + 3;
  if (call.parameterCount < numberIndex) {
    formula->Retain();
    return formula;
  }
  const sLONG number = GetLongParameter(call, numberIndex);
  VDBLanguageContext* language = GetCallLanguageContext(call);
  VDBLanguageRoot* root = language ? language->GetRoot() : nullptr;
  auto* compiled = root ? dynamic_cast<VDBLanguageRoot_compiled*>(root->GetCompiledRoot()) : nullptr;
  Handle line = compiled && number > 0 ? compiled->GetCompiledFormula(number) : nullptr;
  if (!line) {
    RaiseCallErrorWithText(kCmdErrOutOfRange, call,
                           VString(("the compiled code holds no formula " + std::to_string(number)).c_str()));
    return nullptr;
  }
  if (!CollectArgumentValues(call, numberIndex + 1, arguments)) return nullptr;
  Handle copy = nullptr;
  VQzTokens* tokens = DuplicateHandleData(line, copy) ? NewTokensWithLine(copy) : nullptr;
  if (!tokens) RaiseCallError(kCmdErrMemory, call);
  return tokens;
}

// The formula a query runs on each record and the values it reads: the compiled one, or the
// formula read with the caller's variables and parameters taken out as arguments. Null after
// raising.
VQzTokens* FormulaToRun(CommandCall& call, sLONG formulaIndex, VQzTokens* formula, bool compiled,
                        FormulaArgumentBlock* arguments) {
  if (compiled) return CompiledFormulaToRun(call, formulaIndex, formula, arguments);
  VQzTokens* rewritten = nullptr;
  const sWORD code = ExtractFormulaArguments(call, formula, &rewritten, arguments);
  auto toRun = VRefPtr<VQzTokens>::Adopt(rewritten);
  return RaiseCommandError(call.block, code, VT_UNTYPED) ? toRun.Forget() : nullptr;
}

bool QueryByFormula(CommandCall& call, nexa::uBYTE searchIn) {
  sLONG table = 0;
  const sLONG formulaIndex = ReadTableParameter(call, 1, &table, false);
  if (table <= 0) return false;
  VDBTableContext* context = TableContextForNumber(call, table);
  VQuerySettings* settings = GetDefaultQuerySettings(call);
  if (!context || !settings) return false;
  bool compiled = false;
  auto formula = VRefPtr<VQzTokens>::Adopt(ReadExpressionParameter(call, formulaIndex, &compiled));
  StDefaultSearchIn mode(*settings, searchIn);
  if (!formula) {
    VQzTokens* entered = nullptr;
    if (HasQueryEditorForm()) {
      // The query form gives the formula; the search mode chosen there is the run's.
      Handle line = nullptr;
      if (!RunQueryFormDialog(context->GetTableProxy(), &line, *settings, 0, 0) || !line) return false;
      entered = NewTokensWithLine(line);
    } else if (!ShowQueryByFormulaEditor(context->GetTableProxy(), &entered, settings, kQueryByFormulaEditorOptions,
                                         0)) {
      return false;
    }
    if (!entered) return false;
    formula = VRefPtr<VQzTokens>::Adopt(entered);
    compiled = false;
  }
  FormulaArgumentBlock arguments;
  auto toRun = VRefPtr<VQzTokens>::Adopt(FormulaToRun(call, formulaIndex, formula.Get(), compiled, &arguments));
  if (!toRun) return false;
  return context->QueryByFormulaPerRecord(GetCallLanguageContext(call), toRun.Get(), arguments.GetCountForQuery(),
                                          arguments.GetCells(), settings);
}

// The variable that receives the count for destination kind 3: the pointer of parameter 3 when
// the call has exactly three parameters, else parameter 2 written as a variable. Null after
// raising 30 otherwise.
VDataSource* DestinationVariable(const CommandCall& call) {
  VDBLanguageContext* language = GetCallLanguageContext(call);
  if (call.parameterCount == 3) {
    VariableReference reference;
    if (!GetPointerParameter(call, 3, &reference)) return nullptr;
    if (!reference.isVariable || !language) {
      RaiseCallError(kCmdErrNotAVariable, call);
      return nullptr;
    }
    return new VDataSource_variable(language, reference, kDataSourceConvert);
  }
  const uint8_t* entry = GetCommandReferenceParameter(call, 2);
  if (!entry || entry[0] != kTokenKindVariable || !language) {
    RaiseCallError(kCmdErrNotAVariable, call);
    return nullptr;
  }
  VariableToken token;
  std::memcpy(&token, entry, sizeof token);
  return new VDataSource_variable(language, token, kDataSourceConvert);
}

}  // namespace

// A statement applied to every record of the table's selection.
void Command_70(CommandCall& call, sLONG) {
  sLONG table = 0;
  const sLONG statementIndex = ReadTableParameter(call, 1, &table, false);
  bool applied = false;
  if (table > 0) {
    auto statement = VRefPtr<VQzTokens>::Adopt(ReadExpressionParameter(call, statementIndex, nullptr));
    VDBTableContext* context = statement ? TableContextForNumber(call, table) : nullptr;
    applied = context && context->ApplyToSelection(GetCallLanguageContext(call), statement.Get());
  }
  SetOKVariable(call, applied);
}

// A table or a subtable field, then a formula: applied to every selected record (selector 1),
// or the records of the table (the subrecords of the current record) for which it is true
// become the selection (selector 0).
void Command_73(CommandCall& call, sLONG selector) {
  VDBQzTableProxy* proxy = nullptr;
  const sLONG formulaIndex = ReadTableProxyParameter(call, 1, &proxy, true);
  VDBTableContext* context = proxy && GetPendingLanguageErrorCode() == 0 ? TableContextForProxy(call, proxy) : nullptr;
  bool compiled = false;
  auto formula =
      VRefPtr<VQzTokens>::Adopt(context ? ReadExpressionParameter(call, formulaIndex, &compiled) : nullptr);
  bool done = false;
  if (formula && selector == 1) {
    done = context->ApplyToSelection(GetCallLanguageContext(call), formula.Get());
  } else if (formula) {
    VQuerySettings* settings = GetDefaultQuerySettings(call);
    FormulaArgumentBlock arguments;
    auto toRun = VRefPtr<VQzTokens>::Adopt(settings ? FormulaToRun(call, formulaIndex, formula.Get(), compiled, &arguments)
                                                   : nullptr);
    if (toRun) {
      StDefaultSearchIn mode(*settings, kSearchIn_Table);
      done = context->QueryByFormulaPerRecord(GetCallLanguageContext(call), toRun.Get(),
                                              arguments.GetCountForQuery(), arguments.GetCells(), settings);
    }
  }
  SetOKVariable(call, done);
}

// Query by formula in the whole table (selector 0) or within the selection (selector 1).
void Command_48(CommandCall& call, sLONG selector) {
  SetOKVariable(call, QueryByFormula(call, selector == 1 ? kSearchIn_Selection : kSearchIn_Table));
}

// The query editor for the table; a star after the table leaves the destination choices out.
void Command_292(CommandCall& call, sLONG) {
  sLONG table = 0;
  const sLONG next = ReadTableParameter(call, 1, &table, false);
  bool found = false;
  if (table > 0) {
    HideCurrentProcessDebugger();
    VDBLanguageContext* language = GetCallLanguageContext(call);
    VQueryLines lines;
    VQuerySettings* settings = GetDefaultQuerySettings(call);
    VDBTableContext* context = TableContextForNumber(call, table);
    // The editor offers the search modes, the whole table first; with the star the choice made
    // there is not taken.
    const bool offersDestination = !IsStarParameter(call, next);
    VQuerySettings chosen;
    if (settings && context && RunQueryEditor(context->GetTableProxy(), lines, chosen, 0, 0, "query_editor")) {
      settings->IncrementChangeCount();
      settings->SetSearchIn(offersDestination ? chosen.GetSearchIn() : nexa::uBYTE(kSearchIn_Table));
      found = context->QueryByFormula(language, &lines, settings);
    }
  }
  SetOKVariable(call, found);
}

// Where the results of the following queries go: 0 the current selection, 1 a named set, 2 a
// named selection, 3 a variable that receives the count.
void Command_396(CommandCall& call, sLONG) {
  const sLONG kind = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  VQuerySettings* settings = GetDefaultQuerySettings(call);
  switch (kind) {
    case kQueryTo_CurrentSelection:
      if (settings) settings->SetDestination(kind, VString(), nullptr);
      break;
    case kQueryTo_NamedSet:
    case kQueryTo_NamedSelection: {
      VString name;
      if (!GetTextParameter(call, 2, name)) return;
      if (settings) settings->SetDestination(kind, name, nullptr);
      break;
    }
    case kQueryTo_Variable: {
      VDataSource* variable = DestinationVariable(call);
      if (!variable) return;
      if (settings) settings->SetDestination(kind, VString(), variable);
      variable->Release();
      break;
    }
    default:
      RaiseCallError(kCmdErrBadParameter, call);
      return;
  }
  if (settings) settings->IncrementChangeCount();
}

// The destination: its kind, its name (kinds 1 and 2) and a pointer to its variable (kind 3).
void Command_1155(CommandCall& call, sLONG) {
  VQuerySettings* settings = GetDefaultQuerySettings(call);
  const sLONG kind = settings ? settings->GetDestinationKind() : kQueryTo_CurrentSelection;
  VariableReference reference;
  ClearVariableReference(&reference);
  VString name;
  if (kind == kQueryTo_NamedSet || kind == kQueryTo_NamedSelection) name = settings->GetDestinationName();
  if (kind == kQueryTo_Variable && settings->GetDestinationVariable())
    settings->GetDestinationVariable()->GetReference(&reference);
  if (!SetLongParameter(call, 1, kind) || !SetTextParameter(call, 2, name)) return;
  ValueCell pointer;
  if (!MakePointerCell(reference, &pointer)) {
    RaiseCommandError(call.block, kCmdErrMemory, VT_POINTER, true);
    return;
  }
  SetParameterValue(call, 3, &pointer, VT_POINTER);
  ClearValueCell(&pointer);
}
