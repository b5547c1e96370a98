// Execution and assertions: the error-handling method, assertion reports and their switch,
// choosing among values, running a project method by name, command names and the running
// method's name.
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "design/CParser.h"
#include "design/MethodChecks.h"
#include "design/MethodText.h"
#include "design/VMethodPath.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/VStandaloneLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VJSONValue.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzStringLists.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr sWORD kAssertionFailed = -10518;
constexpr sWORD kBadMethodPathKind = -9761;
constexpr sWORD kNoSuchMethod = 21;
constexpr sLONG kMaxMethodCodeMode = 2;
constexpr uint8_t kAnyValueType = 12;
constexpr sLONG kChooseStringLength = 80;

IInterpreterContext* ContextOf(const CommandCall& call) {
  return call.block ? call.block->GetInterpreterContext() : nullptr;
}

// The switch lives in the context's process option, which the interpreter also consults before
// it runs an assertion line.
bool AssertionsEnabled(const CommandCall& call) {
  IInterpreterContext* context = ContextOf(call);
  return context && context->GetProcessOption();
}

void SetAssertionsEnabled(const CommandCall& call, bool enabled) {
  if (!call.block) return;
  if (VDBLanguageContext* context = call.block->GetLanguageContext()) {
    context->SetProcessOption(enabled);
  } else if (auto* standalone = dynamic_cast<VStandaloneLanguageContext*>(ContextOf(call))) {
    standalone->SetProcessOption(enabled);
  }
}

// Reports the error on the running line and leaves its code pending, as the interpreter's own
// errors are.
void ReportGenericError(const CommandCall& call, VErrorQz_generic* error, sWORD code) {
  ReportError(call.block, error, false);
  if (call.block) {
    sWORD checked = call.block->CheckPushedError();
    SetPendingLanguageErrorCode(checked ? checked : code);
  }
}

void ReportAssertionFailure(const CommandCall& call) {
  VString message;
  if (call.parameterCount >= 2 && IsTextValueType(GetParameterType(call, 2))) {
    GetTextParameter(call, 2, message);
  } else if (call.block) {
    // Without a text of its own, the line that asserted says what failed.
    RenderTokenLine(call.block->GetCurrentLine(), message);
  }
  auto* error = new VErrorQz_generic(kAssertionFailed);
  error->SetParameter("assertion", message);
  ReportGenericError(call, error, kAssertionFailed);
}

// A method path's names: the text parameter n, empty when absent or a `*`.
VString OptionalName(const CommandCall& call, sLONG n) {
  VString name;
  if (n <= call.parameterCount && !IsStarParameter(call, n)) GetTextParameter(call, n, name);
  return name;
}

// The table parameter of a trigger or table form path, named in the calling database or, with
// the `*` at `star`, in the host's. False once an error is raised.
bool ReadPathTable(const CommandCall& call, sLONG star, VString& outName) {
  sLONG table = 0;
  if (!ReadTableReferenceParameter(call, 2, &table, true)) return false;
  VQzDatabase* database = GetCallDatabase(call);
  if (database && IsStarParameter(call, star) && database->IsComponent()) database = database->GetHostDatabase();
  VDBQzTableProxy* proxy = database && !database->IsComponent() ? database->GetTableProxy(table) : nullptr;
  if (!proxy) {
    RaiseCallError(kCmdErrNoTable, call);
    return false;
  }
  GetTableName(proxy, outName);
  return true;
}

// The path that DoMethodPath answers; false once an error is raised.
bool BuildMethodPath(const CommandCall& call, VString& outText) {
  sLONG kind = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return false;
  VMethodPath path;
  switch (kind) {
    case VMethodPath::kProjectMethod: path.SetProjectMethod(OptionalName(call, 2)); break;
    case VMethodPath::kDatabaseMethod: {
      VString name = OptionalName(call, 2);
      sLONG index = 0;
      if (!GetDatabaseMethodIndex(name, &index)) {
        RaiseCallError(kNoSuchMethod, call);
        return false;
      }
      path.SetDatabaseMethod(name);
      break;
    }
    case VMethodPath::kProjectForm: path.SetProjectFormObject(OptionalName(call, 2), OptionalName(call, 3)); break;
    case VMethodPath::kTrigger: {
      VString table;
      if (!ReadPathTable(call, 3, table)) return false;
      path.SetTrigger(table);
      break;
    }
    case VMethodPath::kTableForm: {
      // The `*` comes after the object name, or in its place when there is none.
      sLONG star = IsStarParameter(call, 4) ? 4 : 5;
      VString table;
      if (!ReadPathTable(call, star, table)) return false;
      path.SetTableFormObject(table, OptionalName(call, 3), OptionalName(call, 4));
      break;
    }
    default:
      ReportGenericError(call, new VErrorQz_generic(kBadMethodPathKind), kBadMethodPathKind);
      return false;
  }
  if (GetPendingLanguageErrorCode() != 0) return false;
  path.ToText(outText);
  return true;
}

}  // namespace

void DoSetErrorMethod(CommandCall& call, sLONG) {
  VString name;
  if (!GetTextParameter(call, 1, name) && GetPendingLanguageErrorCode() != 0) return;
  if (!call.block) return;
  if (VDBLanguageContext* context = call.block->GetLanguageContext()) {
    context->SetErrorHandlerName(name);
    context->SetErrorHandlerFlag(!name.IsEmpty());
  } else if (auto* standalone = dynamic_cast<VStandaloneLanguageContext*>(ContextOf(call))) {
    standalone->SetErrorHandlerName(name);
  }
}

void DoGetErrorMethod(CommandCall& call, sLONG) {
  VString name;
  if (IInterpreterContext* context = ContextOf(call)) context->GetErrorHandlerName(name);
  SetTextResult(call, name);
}

void DoAssert(CommandCall& call, sLONG) {
  if (!GetBooleanParameter(call, 1) && GetPendingLanguageErrorCode() == 0) ReportAssertionFailure(call);
}

void DoAsserted(CommandCall& call, sLONG) {
  bool asserted = GetBooleanParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  SetBooleanResult(call, asserted);
  if (!asserted && AssertionsEnabled(call)) ReportAssertionFailure(call);
}

void DoGetAssertEnabled(CommandCall& call, sLONG) { SetBooleanResult(call, AssertionsEnabled(call)); }

void DoSetAssertEnabled(CommandCall& call, sLONG) {
  bool enabled = GetBooleanParameter(call, 1);
  if (GetPendingLanguageErrorCode() == 0) SetAssertionsEnabled(call, enabled);
}

void DoChoose(CommandCall& call, sLONG) {
  sLONG chosen;
  if (GetParameterType(call, 1) == VT_BOOLEAN) {
    chosen = GetBooleanParameter(call, 1) ? 2 : 3;
  } else {
    chosen = GetLongParameter(call, 1);
    chosen = chosen > kMaxCommandParameters ? -1 : chosen + 2;
  }
  if (GetPendingLanguageErrorCode() != 0) return;
  if (chosen > 1 && chosen <= call.parameterCount) {
    ValueCell value;
    if (!GetCommandValueParameter(call, chosen)) return;  // a reference leaves the result alone
    if (!CopyParameterValue(call, chosen, &value)) {
      RaiseCommandError(call.block, kErrWrongKind, kAnyValueType);
      return;
    }
    SetValueResult(call, &value, kAnyValueType);
    return;
  }
  const ValueCell* first = GetCommandValueParameter(call, 2);
  if (!first) return;
  uint8_t type = first->type;
  ValueCell empty;
  InitValueCell(type, type == VT_STRING || type == VT_FIXED_STRING ? kChooseStringLength : 0, &empty);
  SetValueResult(call, &empty, kAnyValueType);
}

void DoExecuteMethod(CommandCall& call, sLONG) {
  VString name;
  GetTextParameter(call, 1, name);
  IInterpreterContext* context = ContextOf(call);
  if (GetPendingLanguageErrorCode() != 0 || !context || !call.block) return;
  // A missing method is an answer (OK 0), not an error.
  if (!context->HasProjectMethod(name)) {
    SetOKVariable(call, false);
    return;
  }
  bool hasResult = call.parameterCount >= 2 && !IsStarParameter(call, 2);
  sLONG count = call.parameterCount > 2 ? call.parameterCount - 2 : 0;
  std::vector<ValueCell> cells(size_t(count + 1));
  for (ValueCell& cell : cells) cell.type = VT_UNDEFINED;
  for (sLONG i = 1; i <= count; ++i) CopyParameterValue(call, i + 2, &cells[size_t(i)]);
  sWORD code = context->CallProjectMethod(*call.block, name, count, cells.data());
  if (code == 0 && hasResult && cells[0].type != VT_UNDEFINED)
    SetParameterValue(call, 2, &cells[0], kAnyValueType);
  for (ValueCell& cell : cells) ClearValueCell(&cell);
  SetOKVariable(call, code == 0);
}

namespace {

// The checks the structure builder makes on a line, so that a formula cut short or unbalanced
// is an error rather than a line that silently does nothing. Formulas of several lines are left
// to the interpreter.
bool FormulaReads(const CommandCall& call, const VString& text, VString& message) {
  for (sLONG i = 1; i <= text.GetLength(); ++i)
    if (text[i - 1] == u'\r' || text[i - 1] == u'\n') return true;
  CParser parser(true);
  parser.ParseString(call.block->GetTableNumber(), text);
  if (parser.GetFirstTokenKind() == kTokenBeginSQL) return true;
  if (HasOpenTextLiteral(text)) {
    LookupIndexedString(message, kLineCheckMessageList, 7);
    return false;
  }
  return !parser.CheckLine(message, 0, nullptr, false) && CheckStatementShape(parser, message);
}

}  // namespace

void DoExecuteFormula(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  if (GetPendingLanguageErrorCode() != 0 || !call.block || text.IsEmpty()) return;
  // Read against the running structure, fields without a table belonging to the block's table.
  sWORD parsed = 0;
  auto tokens = nexa::VRefPtr<VQzTokens>::Adopt(NewTokensFromText(call.block->GetTableNumber(), text, nullptr, &parsed));
  if (!tokens) return;  // a text that does not read runs nothing
  VString wrong;
  if (!FormulaReads(call, text, wrong)) {
    RaiseCallErrorWithText(kCmdErrFormulaDoesNotRead, call, wrong);
    return;
  }
  // The formula runs in the caller's block: it reads and sets the caller's local variables.
  sWORD code = 0;
  if (VDBLanguageContext* context = call.block->GetLanguageContext())
    code = context->ExecuteFormula(call.block, tokens.Get(), nullptr);
  else
    code = EvaluateFormula(*call.block, tokens.Get(), nullptr);
  if (code != 0 && GetPendingLanguageErrorCode() == 0) SetPendingLanguageErrorCode(code);
}

void DoCommandName(CommandCall& call, sLONG) {
  sLONG command = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  VString name;
  bool known = command >= 1 && command <= VLegacyLanguage::Get().CountCommands();
  if (known) VLegacyLanguage::Get().GetCommandName(command, name);
  SetTextResult(call, name);
  SetOKVariable(call, known);
}

void DoCurrentMethodName(CommandCall& call, sLONG) {
  VString name;
  if (IInterpreterContext* context = ContextOf(call)) context->GetCurrentMethodName(name);
  SetTextResult(call, name);
}

void DoGetLastErrorStack(CommandCall& call, sLONG) {
  nexa::VErrorContext* errors = nullptr;
  if (VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr) {
    errors = context->GetLastErrors();
  } else if (auto* standalone = dynamic_cast<VStandaloneLanguageContext*>(ContextOf(call))) {
    errors = standalone->GetLastErrors();
  }
  auto* codes = new nexa::VJSONArray();
  auto* components = new nexa::VJSONArray();
  auto* descriptions = new nexa::VJSONArray();
  for (sLONG i = 0; errors && i < errors->GetErrorCount(); ++i) {
    const nexa::VErrorBase* error = errors->GetErrorAt(i);
    nexa::VError value = error->GetError();
    codes->Push(nexa::VJSONValue(sLONG(value & 0xFFFFFFFF)));
    nexa::uLONG component = nexa::uLONG(nexa::uLONG8(value) >> 32);
    char name[5] = {char(component >> 24), char(component >> 16), char(component >> 8), char(component), 0};
    components->Push(nexa::VJSONValue(name));
    VString description;
    error->GetErrorDescription(description);
    descriptions->Push(nexa::VJSONValue(description));
  }
  struct Target {
    uint8_t arrayType;
    nexa::VJSONArray* values;
  } targets[] = {{VT_ARRAY_LONGINT, codes}, {VT_ARRAY_UNITEXT, components}, {VT_ARRAY_UNITEXT, descriptions}};
  for (sLONG n = 1; n <= 3; ++n) {
    if (!SetArrayParameterFromJSON(call, n, targets[n - 1].arrayType, targets[n - 1].values)) break;
  }
  for (const Target& target : targets) target.values->Release();
}

void DoSetMethodCodeMode(CommandCall& call, sLONG) {
  sLONG mode = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0 || mode < 0 || mode > kMaxMethodCodeMode) return;
  if (VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr)
    context->SetMethodCodeMode(mode);
}

void DoMethodPath(CommandCall& call, sLONG) {
  // After an error the text stays empty: the line can still use the result.
  VString text;
  BuildMethodPath(call, text);
  SetTextResult(call, text);
}
