#include "language/interpreter/InterpreterLoop.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/DebugHooks.h"
#include "language/interpreter/DecodedCode.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/LeanLines.h"
#include "language/interpreter/LineProtocol.h"
#include "language/interpreter/LoopBody.h"
#include "language/interpreter/NumberProgram.h"
#include "language/interpreter/OperandTree.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VQzFormulaBuilder.h"
#include "language/interpreter/VariableSlots.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueConversions.h"
#include "language/values/VQzVariables.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VTask.h"
#include "runtime/LegacyUtilities.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzScheduler.h"
#include "runtime/processinfo.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;

namespace {

constexpr sWORD kMethodInterrupted = 2001;
constexpr sWORD kOutOfMemory = -108;
constexpr sLONG kBeginSQLCommand = 948;
constexpr sLONG kExecuteSQLCommand = 947;
constexpr sLONG kEndSQLCommand = 949;

struct LoopRecord {
  sLONG line;
  uint8_t name[32];
  uint8_t scope;
  bool started;
  double step;
  double end;
  uint16_t slot;  // the loop variable's slot in the run
  // A For loop: the runs of its body (LoopBody.h) left to try, and its body once looked for.
  uint8_t bodyTries;
  bool bodyKnown;
  const LoopBody* body;
  // Its head raised an error: after the error is handled the loop runs no round (its variable may
  // be no number, which never steps nor reaches the end).
  bool headRaised;
};

// A run of a loop's body that ends before a whole round this many times is not tried again.
constexpr uint8_t kLoopBodyTries = 4;

IInterpreterContext* Ctx(const InterpreterState& state) {
  return state.block ? state.block->GetInterpreterContext() : nullptr;
}

// Set when a scan read a line that is not the one its decoded code holds: what it found is then
// not kept.
thread_local bool gScanReadUndecoded = false;

uint8_t FirstKind(const InterpreterState& state, sLONG lineNumber) {
  Handle line = state.code->GetLine(lineNumber);
  if (!line) return kTokenEndOfLine;
  if (const DecodedLine* decoded = state.decoded->GetLine(lineNumber, line)) return decoded->tokens[0].kind;
  gScanReadUndecoded = true;
  const uint8_t* token;
  sWORD position = 0;
  NextToken(line, &token, &position);
  return token[0];
}

void RaiseOnLine(InterpreterState& state, sWORD code) {
  calcblock* block = state.block;
  Handle previous = block ? block->GetCurrentLine() : nullptr;
  if (block) block->SetCurrentLine(state.line);
  RaiseLanguageError(block, code);
  if (block) block->SetCurrentLine(previous);
  if (!block && GetPendingLanguageErrorCode() == 0) SetPendingLanguageErrorCode(code);
}

void AskAboutAbortAndInterrupt(InterpreterState& state, uint32_t attention) {
  if (Ctx(state) && Ctx(state)->IsAborting()) {
    SetPendingLanguageErrorCode(kProcessAborted);
  } else if (state.block && state.block->IsInterrupted()) {
    state.block->SetInterrupted(false);
    SetPendingLanguageErrorCode(kMethodInterrupted);
  } else {
    state.attention = attention;
  }
}

// After every line: nothing to ask unless something asked for attention since the last time.
inline void AbortAndInterruptCheck(InterpreterState& state) {
  const uint32_t attention = gLanguageAttention.load(std::memory_order_relaxed);
  if (attention != state.attention) AskAboutAbortAndInterrupt(state, attention);
}

// The condition of the current line: 1 true, 0 false, -1 not a boolean (error 55 raised when
// no error was pending).
int EvaluateCondition(InterpreterState& state, const DecodedLine* decoded = nullptr) {
  state.cell.type = VT_UNDEFINED;
  if (decoded) {
    // The main loop found the line decoded already.
    const OperandLine* operands = decoded->operands;
    if (state.leanContext && operands && operands->lean && operands->shape == OperandLineShape::kCondition) {
      int verdict;
      if (operands->lean->quick && RunQuickLine(state, *operands, *operands->lean, state.leanContext, &verdict))
        return verdict;
      RunLeanLine(state, *decoded, *operands->lean, state.leanContext, &state.cell);
    } else if (!RunCompiledLine(state, *decoded, &state.cell)) {
      calculLink link(&state, state.line, decoded);
      link.Run(&state.cell);
    }
  } else {
    EvaluateLine(state, state.line, false, &state.cell);
  }
  int result = -1;
  if (state.cell.type == VT_BOOLEAN) result = state.cell.u.boolean ? 1 : 0;
  ClearValueCell(&state.cell);
  state.cell.type = VT_UNDEFINED;
  if (result == -1 && GetPendingLanguageErrorCode() == 0) RaiseOnLine(state, kLangErrNotBoolean);
  return result;
}

// Scans from `from` for the line after the first match; 0 when none (the method ends).
template <class Match>
sLONG Scan(const InterpreterState& state, sLONG from, Match match) {
  int depth = 0;
  for (sLONG n = from; n <= state.lineCount; ++n) {
    int verdict = match(FirstKind(state, n), depth, n);
    if (verdict > 0) return n + 1;
    if (verdict < 0) return n;
  }
  return 0;
}

// Where a control statement of line `from` leads, scanned once and then kept with the decoded code
// (the lines' kinds do not change while it stands). `compute` answers a nonzero code; `kept` says
// whether the statement's line is the decoded one.
template <class Compute>
sLONG KeptControlTarget(const InterpreterState& state, sLONG from, int which, bool kept, Compute compute) {
  if (!kept) return compute();
  sLONG& target = state.decoded->ControlTarget(from, which);
  if (target != 0) return target;
  gScanReadUndecoded = false;
  const sLONG found = compute();
  if (!gScanReadUndecoded) target = found;
  return found;
}

// Past the end of the block the current line opens, less one: the first line a `closes` kind ends
// it on, the blocks `opens` kinds begin nested; kept as the line's control target.
template <class Opens, class Closes>
sLONG LineBeforeBlockEnd(const InterpreterState& state, bool kept, Opens opens, Closes closes) {
  return KeptControlTarget(state, state.currentLine, 0, kept, [&] {
           return Scan(state, state.currentLine + 1, [&](uint8_t k, int& depth, sLONG) {
                    if (opens(k)) ++depth;
                    if (closes(k)) {
                      if (depth == 0) return 1;
                      --depth;
                    }
                    return 0;
                  }) + 1;
         }) - 1;
}

// The line after `from` where a Case of scan stops: a branch to evaluate at depth 0 (its line plus
// one) or where the statement goes on (minus that line plus one; -1 ends the method).
sLONG NextCaseStop(const InterpreterState& state, sLONG from) {
  int depth = 0;
  for (sLONG n = from + 1; n <= state.lineCount; ++n) {
    const uint8_t k = FirstKind(state, n);
    if (k == kTokenIf || k == kTokenCaseOf) ++depth;
    if (k == kTokenElse && depth == 0) return -(n + 1) - 1;
    if (k == kTokenEndIf && depth > 0) --depth;
    if (k == kTokenCaseBranch && depth == 0) return n + 1;
    if (k == kTokenEndCase) {
      if (depth == 0) return -(n + 1) - 1;
      --depth;
    }
  }
  return -1;
}

// Where reading the built line ends: after its last token.
sWORD EndOfBuiltLine(Handle line) {
  const uint8_t* token = nullptr;
  sWORD position = 0, after = 0;
  for (;;) {
    NextToken(line, &token, &position);
    if (token[0] == kTokenEndOfLine) return after;
    after = position;
  }
}

// A command with the values its built line would give it, that line the block's current one
// meanwhile, as running the line would call it.
void RunCommandOfLine(InterpreterState& state, sLONG command, Handle line, sWORD position, const ValueCell* values,
                      sLONG count) {
  if (GetPendingLanguageErrorCode() != 0) return;
  calcblock* block = state.block;
  Handle previous = block ? block->GetCurrentLine() : nullptr;
  if (block) block->SetCurrentLine(line);
  CallLanguageCommandWithValues(command, block, position, values, count);
  if (block) block->SetCurrentLine(previous);
}

void RunKeptSQLBlock(InterpreterState& state, const DecodedCode::SQLBlock& kept) {
  RunCommandOfLine(state, kExecuteSQLCommand, kept.line, kept.position, &kept.text, 1);
}

// A line of one command without parameters (the start and end of SQL blocks), made once for the
// run with where reading it ends.
struct BareCommandLine {
  std::unique_ptr<StTokenLine> line;
  sWORD end = 0;
};

void RunBareCommand(InterpreterState& state, sLONG command, BareCommandLine& bare) {
  if (!bare.line) {
    VQzFormulaBuilder builder;
    builder.AppendCommand(command);
    bare.line = std::make_unique<StTokenLine>(builder.NewTokenHandle());
    if (bare.line->Get()) bare.end = EndOfBuiltLine(bare.line->Get());
  }
  if (bare.line->Get()) RunCommandOfLine(state, command, bare.line->Get(), bare.end, nullptr, 0);
}

double NumberAsDouble(const ValueCell& cell) {
  switch (cell.type) {
    case VT_REAL:
      return cell.u.real;
    case VT_LONG8:
      return double(cell.u.long8);
    default:
      return cell.u.longint;
  }
}

bool BoundValue(const ValueCell& cell, double* out) {
  switch (cell.type) {
    case VT_REAL:
      *out = cell.u.real;
      return true;
    case VT_LONGINT:
    case VT_TIME:
      *out = cell.u.longint;
      return true;
    case VT_LONG8:
      *out = double(cell.u.long8);
      return true;
    default:
      return false;
  }
}

void ForHead(InterpreterState& state, std::vector<LoopRecord>& loops, bool kept) {
  LoopRecord record{};
  record.line = state.currentLine + 1;
  record.step = 1.0;
  record.end = 0.0;
  record.scope = 1;
  record.slot = kNoDecodedSlot;
  record.bodyTries = kept ? kLoopBodyTries : 0;
  calcblock* block = state.block;
  Handle line = state.line;
  const uint8_t* token;
  sWORD position = 0;
  NextToken(line, &token, &position);  // For
  NextToken(line, &token, &position);
  if (token[0] == kTokenOpenParenthesis) {
    sWORD variableAt = position;
    NextToken(line, &token, &position);
    if (!IsVariableKind(token[0])) {
      RaiseOnLine(state, kLangErrForHead);
    } else {
      TokenName(token, record.name);
      record.scope = ScopeOfVariableKind(token[0]);
      if (const DecodedLine* decoded = state.decoded->GetLine(state.currentLine, line)) {
        uint32_t cursor = 0;
        if (const DecodedToken* variable = decoded->At(variableAt, cursor)) record.slot = variable->slot;
        // Each round starts at the first line of the body that does something.
        record.line = decoded->following;
      }
      sWORD after = position;
      NextToken(line, &token, &after);
      if (token[0] == kTokenOpenBrace || token[0] == kTokenPointer || token[0] == kTokenOpenIndex) {
        RaiseOnLine(state, kLangErrForHead);
      } else if (token[0] == kTokenSeparator) {
        state.position = after;
        ValueCell value;
        EvaluateToSeparator(state, &value);
        if (GetPendingLanguageErrorCode() == 0 && Ctx(state)) {
          Ctx(state)->SetVariable(record.scope, record.name, 0, &value, kAssignTake | kAssignConvert);
        }
        ClearValueCell(&value);
        auto stoppedAtSeparator = [&]() {
          const uint8_t* stop;
          sWORD p = state.position;
          NextToken(line, &stop, &p);
          if (stop[0] != kTokenSeparator) return false;
          state.position = p;
          return true;
        };
        if (GetPendingLanguageErrorCode() == 0 && stoppedAtSeparator()) {
          EvaluateToSeparator(state, &value);
          BoundValue(value, &record.end);
          ClearValueCell(&value);
          if (GetPendingLanguageErrorCode() == 0 && stoppedAtSeparator()) {
            EvaluateToSeparator(state, &value);
            BoundValue(value, &record.step);
            ClearValueCell(&value);
          }
        }
      }
    }
  }
  (void)block;
  record.headRaised = GetPendingLanguageErrorCode() != 0;
  loops.push_back(record);
  // The first test is made at End for, before the body runs.
  state.currentLine = KeptControlTarget(state, state.currentLine, 0, kept, [&] {
                        return Scan(state, state.currentLine + 1, [](uint8_t kind, int& depth, sLONG) {
                                 if (kind == kTokenFor) ++depth;
                                 if (kind == kTokenEndFor) {
                                   if (depth == 0) return -1;
                                   --depth;
                                 }
                                 return 0;
                               }) + 1;
                      }) - 1;
}

void EndFor(InterpreterState& state, std::vector<LoopRecord>& loops) {
  if (loops.empty()) {
    state.currentLine = 0;
    return;
  }
  LoopRecord& record = loops.back();
  if (record.headRaised) {
    loops.pop_back();
    state.currentLine += 1;
    return;
  }
  IInterpreterContext* context = Ctx(state);
  // The loop variable as the run found it, else by name.
  VQzVariables* table = nullptr;
  Handle found = FindSlotVariable(&state, context, record.slot, &table);
  // A real loop variable the run holds steps where it is.
  if (found && record.started && SlotRecord(found)->value.type == VT_REAL) {
    if (StepRealLoopVariable(SlotRecord(found), record.step, record.end)) {
      loops.pop_back();
      state.currentLine += 1;
    } else {
      state.currentLine = record.line;
    }
    return;
  }
  ValueCell borrowed;
  if (found) {
    CopyValueCellRaw(&SlotRecord(found)->value, &borrowed);
  } else if (!context || !context->GetVariable(record.scope, record.name, 0, &borrowed, nullptr)) {
    borrowed.type = VT_UNDEFINED;
  }
  ValueCell value;
  CopyValueCellRaw(&borrowed, &value);
  bool numeric = value.type == VT_REAL || value.type == VT_LONGINT || value.type == VT_TIME || value.type == VT_LONG8;
  if (record.started) {
    if (value.type == VT_REAL) {
      value.u.real += record.step;
    } else if (value.type == VT_LONGINT || value.type == VT_TIME) {
      // A step past the 32-bit range would wrap the counter back inside its bounds for ever: the
      // round that stood at the limit was the last one, and the counter stays there.
      const int64_t next = int64_t(value.u.longint) + int64_t(RoundRealToLong(record.step));
      if (next > INT32_MAX || next < INT32_MIN) {
        loops.pop_back();
        state.currentLine += 1;
        return;
      }
      value.u.longint = sLONG(next);
    } else if (value.type == VT_LONG8) {
      value.u.long8 = sLONG8(uint64_t(value.u.long8) + uint64_t(sLONG8(record.step)));
    }
    if (numeric && found) {
      table->SetRecordValue(found, &value, 0);
    } else if (numeric && context) {
      context->SetVariable(record.scope, record.name, 0, &value, 0);
    }
  } else {
    record.started = true;
  }
  const bool ends = ForLoopEnds(numeric ? NumberAsDouble(value) : 0.0, record.step, record.end);
  if (ends) {
    loops.pop_back();
    state.currentLine += 1;
  } else {
    state.currentLine = record.line;
  }
}

// Runs the error-handling method with the process variables Error, Error line, Error method.
sWORD CallErrorHandler(InterpreterState& state, sWORD code) {
  IInterpreterContext* context = Ctx(state);
  nexa::VString name;
  context->GetErrorHandlerName(name);
  if (name.IsEmpty()) return code;
  context->SetErrorHandlerFlag(false);
  context->CountHandledError();
  if (!context->HasProjectMethod(name)) {
    // An error method that does not exist handles nothing: the error is shown as without one,
    // with a word on the missing method.
    nexa::VString action("The error method \"");
    action.AppendString(name).AppendCString("\" does not exist.");
    nexa::VTask::GetCurrent()->PushRetainedError(new VErrorQz_generic(code, action, nexa::VString(), nexa::VString()));
    SetPendingLanguageErrorCode(0);
    sWORD shown = state.block->CheckPushedError();
    context->SetErrorHandlerFlag(true);
    return shown;
  }
  auto setProcessVariable = [&](const char* variable, ValueCell* value) {
    uint8_t pname[32];
    VStringToMacString(nexa::VString(variable), pname, 32);
    context->SetVariable(1, pname, 0, value, kAssignTake);
    ClearValueCell(value);
  };
  ValueCell value;
  value.type = VT_LONGINT;
  value.u.longint = code;
  setProcessVariable("Error", &value);
  value.type = VT_LONGINT;
  value.u.longint = state.currentLine;
  setProcessVariable("Error line", &value);
  nexa::VString method;
  context->GetCurrentMethodName(method);
  StringToTextCell(method, &value);
  setProcessVariable("Error method", &value);
  SetPendingLanguageErrorCode(0);
  ValueCell result;
  result.type = VT_UNDEFINED;
  sWORD handlerCode = context->CallProjectMethod(*state.block, name, 0, &result);
  ClearValueCell(&result);
  context->SetErrorHandlerFlag(true);
  return handlerCode;
}

}  // namespace

void EvaluateLine(InterpreterState& state, Handle line, bool asStatement, ValueCell* result) {
  calculLink link(&state, line);
  link.Run(asStatement ? nullptr : result);
}

MethodLinesExecutor gLinesExecutor = nullptr;
constinit thread_local unsigned gLinesBeforeClockRead = 0;

namespace {
FormulaEvaluator gFormulaEvaluator = nullptr;
}  // namespace

namespace {

// A lean statement: on plain numbers when it can, written over its variable's own text when it
// can (neither raises anything, so neither needs the line set for an error to name), else
// through the lean runner.
inline void RunLeanStatement(InterpreterState& state, const DecodedLine& line, IInterpreterContext* lean) {
  const OperandLine& operands = *line.operands;
  int unused;
  sWORD afterLast;
  if (line.lean->quick && RunQuickLine(state, operands, *line.lean, lean, &unused)) return;
  if (operands.joinsTexts && JoinTextsInPlace(state, lean, operands, &afterLast)) return;
  if (LeanAppendsToText(state, operands, lean) && RunCompiledLine(state, line, nullptr)) return;
  if (line.lean->calls) {
    RunCallsLine(state, line, *line.lean, lean);
    return;
  }
  RunLeanLine(state, line, *line.lean, lean, nullptr);
}

// An error line `executed` left goes to the error method when one is installed; the run stands at
// the line it goes on with.
void RouteLineError(InterpreterState& state, IInterpreterContext* context, sLONG executed) {
  sWORD pending = GetPendingLanguageErrorCode();
  if (pending != 0) {
    // A stack error stops the whole chain of calls, an error method installed or not: told once,
    // at the deepest line, it stays pending and the callers stop without telling it again.
    const bool stack = pending == kLangErrNotEnoughStack;
    if (context && context->GetErrorHandlerFlag() && !context->IsAborting() && state.block &&
        !(stack && IsStackOverflowTold())) {
      sLONG next = state.currentLine;
      state.currentLine = executed;
      SetPendingLanguageErrorCode(CallErrorHandler(state, pending));
      state.currentLine = next;
      if (stack) {
        SetStackOverflowTold();
        if (GetPendingLanguageErrorCode() == 0) SetPendingLanguageErrorCode(kLangErrNotEnoughStack);
      }
    }
    AbortAndInterruptCheck(state);
  }
}

// Where line n goes on when it is an If on plain numbers or an Else, once the dispatch found
// where they lead (DecodedCode::ControlTarget): the If's condition run, the next line into
// `next`. False, with nothing run, for any other line.
[[gnu::always_inline]] inline bool RunKnownControl(InterpreterState& state, const DecodedCode& code,
                                                   const DecodedLine& line, sLONG n, IInterpreterContext* lean,
                                                   sLONG* next) {
  const sLONG target = line.kind == kTokenIf || line.kind == kTokenElse ? code.ControlTarget(n, 0) : 0;
  if (target == 0) return false;
  if (line.kind == kTokenElse) {
    *next = target - 1;
    return true;
  }
  const OperandLine* operands = line.operands;
  int verdict;
  if (!operands || !operands->lean || !operands->lean->quick || operands->shape != OperandLineShape::kCondition ||
      !RunQuickLine(state, *operands, *operands->lean, lean, &verdict))
    return false;
  *next = verdict == 1 ? line.following : target - 1;
  return true;
}

// Rounds of the innermost loop's body, which End for (line `endFor`) has just stepped to
// another round, run by the loop run when its lines are of the kinds it takes; the run stands
// where the main loop goes on.
void RunLoopBody(InterpreterState& state, std::vector<LoopRecord>& loops, const DecodedCode& code, sLONG endFor) {
  LoopRecord& record = loops.back();
  if (!record.bodyKnown) {
    record.bodyKnown = true;
    record.body = code.FindLoopBody(record.line, endFor, record.slot);
  }
  if (!record.body) {
    record.bodyTries = 0;
    return;
  }
  sLONG line, rounds;
  const LoopRunEnd end = RunLoopRounds(state, *record.body, LoopFor{record.step, record.end}, &line, &rounds);
  if (rounds == 0) --record.bodyTries;
  switch (end) {
    case LoopRunEnd::kEnded:
      loops.pop_back();
      state.currentLine = endFor + 1;
      break;
    case LoopRunEnd::kStopped:
      state.currentLine = line;
      break;
    case LoopRunEnd::kAsked: {
      // As after that line in the main loop.
      const DecodedLine* ran = code.GetStandingLine(line);
      state.currentLine = line;
      if (ran) {
        state.line = ran->line;
        state.position = ran->firstNext;
      }
      AbortAndInterruptCheck(state);
      state.currentLine = ran ? ran->following : line + 1;
      if (GetPendingLanguageErrorCode() != 0) RouteLineError(state, Ctx(state), line);
      break;
    }
  }
}

}  // namespace

void SetMethodLinesExecutor(MethodLinesExecutor executor) { gLinesExecutor = executor; }
void SetFormulaEvaluator(FormulaEvaluator evaluator) { gFormulaEvaluator = evaluator; }

sWORD EvaluateFormula(calcblock& block, VQzTokens* tokens, ValueCell* result) {
  if (gFormulaEvaluator) return gFormulaEvaluator(block, tokens, result);
  // Without a result cell the line runs as a statement.
  if (result) result->type = VT_UNDEFINED;
  Handle line = tokens ? tokens->GetLine(1) : nullptr;
  if (!line) return 0;
  calculLink link(&block, line);
  return link.Run(result);
}

void EvaluateToSeparator(InterpreterState& state, ValueCell* result) {
  result->type = VT_UNDEFINED;
  VQzFormulaBuilder builder;
  Handle line = state.line;
  int depth = 0;
  for (;;) {
    sWORD start = state.position;
    const uint8_t* token;
    sWORD position = state.position;
    NextToken(line, &token, &position);
    uint8_t kind = token[0];
    if (kind == kTokenEndOfLine) break;
    if (depth == 0 && (kind == kTokenSeparator || kind == kTokenCloseParenthesis)) break;
    if (kind == kTokenOpenParenthesis) ++depth;
    if (kind == kTokenCloseParenthesis) --depth;
    builder.AppendTokenOfLine(token, line, start);
    state.position = position;
  }
  StTokenLine built(builder.NewTokenHandle());
  if (!built.Get()) {
    SetPendingLanguageErrorCode(kOutOfMemory);
    return;
  }
  EvaluateLine(state, built.Get(), false, result);
}

sWORD ExecuteMethodLines(InterpreterState& state) {
  if (gLinesExecutor) return gLinesExecutor(state);
  // Made at the first SQL block: most methods have none.
  std::unique_ptr<VQzFormulaBuilder> sqlBuilt;
  auto sqlBuilder = [&]() -> VQzFormulaBuilder& {
    if (!sqlBuilt) sqlBuilt = std::make_unique<VQzFormulaBuilder>();
    return *sqlBuilt;
  };
  bool sqlContinuation = false;
  // The block's text alone, beside its command line, evaluated once to be kept; and the block
  // being read (its Begin SQL line) with what an earlier run of it kept.
  std::unique_ptr<VQzFormulaBuilder> sqlTextBuilt;
  auto sqlTextBuilder = [&]() -> VQzFormulaBuilder& {
    if (!sqlTextBuilt) sqlTextBuilt = std::make_unique<VQzFormulaBuilder>();
    return *sqlTextBuilt;
  };
  sLONG sqlBlockLine = 0;
  const DecodedCode::SQLBlock* sqlKept = nullptr;
  BareCommandLine sqlBeginLine, sqlEndLine;
  SetPendingLanguageErrorCode(0);
  if (!state.code || state.lineCount <= 0) return 0;
  std::vector<LoopRecord> loops;
  IInterpreterContext* context = Ctx(state);
  // Held for the whole call: a line replaced meanwhile leaves it stale, not gone.
  const DecodedCode* decoded = state.code->GetDecoded();
  StDecodedHold hold(decoded);
  state.decoded = decoded;
  // Leading comments do nothing: a method of nothing else runs no line.
  state.currentLine = state.startLine > 0 ? state.startLine : decoded->IsStale() ? 1 : decoded->GetFirstRunLine();
  if (state.currentLine > state.lineCount) return 0;
  // Only the slots the code has are made: a method without variables makes none.
  constexpr size_t kInlineSlots = 16;
  const size_t slotCount = decoded->CountVariables();
  alignas(VariableSlot) unsigned char inlineSlots[kInlineSlots * sizeof(VariableSlot)];
  std::unique_ptr<VariableSlot[]> moreSlots;
  if (slotCount > kInlineSlots) {
    moreSlots.reset(new VariableSlot[slotCount]);
    state.slots = moreSlots.get();
  } else {
    state.slots = reinterpret_cast<VariableSlot*>(inlineSlots);
    for (size_t i = 0; i < slotCount; ++i) new (&state.slots[i]) VariableSlot();
  }
  state.slotCount = sLONG(slotCount);
  if (!state.processKnown) state.process = VQzScheduler::GetCurrentProcessRecord();
  if (!state.checksKnown) {
    state.strict = context && context->IsStrictOptionSet();
    state.unicode = !context || context->IsUnicodeMode();
  }
  // A caller that found room for any line says so; otherwise the run measures once.
  if (!state.stackAmple) MeasureStackForLines(state);
  state.leanContext = state.stackAmple && !state.strict && state.unicode && state.block ? context : nullptr;
  // Unless the caller hands what it found, the first check of the run asks: an abort may stand
  // from before it started.
  if (!state.attentionKnown) state.attention = gLanguageAttention.load(std::memory_order_relaxed) - 1;

  auto routeError = [&](sLONG executed) { RouteLineError(state, context, executed); };

  // Neither changes while the method runs.
  processinfo* const process = state.process;
  IInterpreterContext* const leanContext = state.leanContext;
  do {
    BeforeLine(process);
    if (state.block) state.block->SetInterrupted(false);
    const DecodedLine* decodedLine = decoded->GetStandingLine(state.currentLine);
    // The debugger's hooks, for a line with a marker or while it asks for every line.
    const sWORD marker =
        decodedLine ? ReadLineMarker(decodedLine->bytes) : ReadLineMarker(state.code->GetLine(state.currentLine));
    if ((uint32_t(uint16_t(marker)) | uint32_t(gDebugAttention.load(std::memory_order_relaxed))) != 0) [[unlikely]] {
      if (!RunDebugHooks(state, marker)) break;
      // It may have set the next statement.
      if (state.currentLine < 1 || state.currentLine > state.lineCount) continue;
      decodedLine = decoded->GetStandingLine(state.currentLine);
    }
    sLONG executed = state.currentLine;
    // A lean statement, most lines of running code, runs without the dispatch below.
    if (decodedLine && decodedLine->lean && leanContext && GetPendingLanguageErrorCode() == 0) {
      state.line = decodedLine->line;
      state.position = decodedLine->firstNext;
      RunLeanStatement(state, *decodedLine, leanContext);
      AbortAndInterruptCheck(state);
      state.currentLine = decodedLine->following;
      if (GetPendingLanguageErrorCode() != 0) routeError(executed);
      continue;
    }
    // End for, once a round, steps its variable without the dispatch below: it raises nothing
    // and asks nothing after it.
    if (decodedLine && decodedLine->kind == kTokenEndFor && GetPendingLanguageErrorCode() == 0) {
      state.line = decodedLine->line;
      state.position = decodedLine->firstNext;
      EndFor(state, loops);
      // Another round of a body made of lines the loop run takes: its rounds go on there.
      if (leanContext && !loops.empty() && loops.back().bodyTries != 0 && state.currentLine == loops.back().line)
        RunLoopBody(state, loops, *decoded, executed);
      continue;
    }
    // An If on numbers, and the Else its first branch ends at, go without the dispatch below once
    // the dispatch found where they lead.
    sLONG next;
    if (decodedLine && leanContext && GetPendingLanguageErrorCode() == 0 &&
        RunKnownControl(state, *decoded, *decodedLine, state.currentLine, leanContext, &next)) {
      if (decodedLine->kind == kTokenIf) AbortAndInterruptCheck(state);
      state.currentLine = next;
      if (GetPendingLanguageErrorCode() != 0) routeError(executed);
      continue;
    }
    state.line = decodedLine ? decodedLine->line : state.code->GetLine(state.currentLine);
    uint8_t kind;
    if (decodedLine) {
      kind = decodedLine->kind;
      state.position = decodedLine->firstNext;
    } else {
      state.position = 0;
      NextToken(state.line, &state.token, &state.position);
      kind = state.token[0];
    }

    // Control statements go through the switch; every other line, most of them, runs as a
    // statement without it.
    constexpr uint64_t kControlKinds =
        (uint64_t(1) << kTokenWhile) | (uint64_t(1) << kTokenEndWhile) | (uint64_t(1) << kTokenIf) |
        (uint64_t(1) << kTokenElse) | (uint64_t(1) << kTokenEndIf) | (uint64_t(1) << kTokenEndCase) |
        (uint64_t(1) << kTokenEndOfLine) | (uint64_t(1) << kTokenComment) | (uint64_t(1) << kTokenCaseOf) |
        (uint64_t(1) << kTokenCaseBranch) | (uint64_t(1) << kTokenFor) | (uint64_t(1) << kTokenEndFor) |
        (uint64_t(1) << kTokenRepeat) | (uint64_t(1) << kTokenUntil) | (uint64_t(1) << kTokenBeginSQL) |
        (uint64_t(1) << kTokenSQLText) | (uint64_t(1) << kTokenEndSQL);
    const bool control = kind < 64 && ((kControlKinds >> kind) & 1) != 0;
    if (!control && GetPendingLanguageErrorCode() == 0) {
      if (decodedLine) {
        // A statement with a lean form ran above.
        if (!RunCompiledLine(state, *decodedLine, nullptr)) {
          calculLink link(&state, state.line, decodedLine);
          link.Run(nullptr);
        }
      } else {
        EvaluateLine(state, state.line, true, nullptr);
      }
      AbortAndInterruptCheck(state);
      state.currentLine = decodedLine ? decodedLine->following : state.currentLine + 1;
    } else if (GetPendingLanguageErrorCode() == 0) {
      switch (kind) {
        case kTokenWhile: {
          int verdict = EvaluateCondition(state, decodedLine);
          AbortAndInterruptCheck(state);
          if (verdict == 1) {
            LoopRecord record{};
            record.line = state.currentLine;
            loops.push_back(record);
            state.currentLine += 1;
          } else {
            state.currentLine = LineBeforeBlockEnd(state, decodedLine, [](uint8_t k) { return k == kTokenWhile; },
                                                   [](uint8_t k) { return k == kTokenEndWhile; });
          }
          break;
        }
        case kTokenEndWhile:
          if (loops.empty()) {
            state.currentLine = 0;
          } else {
            state.currentLine = loops.back().line;
            loops.pop_back();
          }
          break;
        case kTokenIf: {
          int verdict = EvaluateCondition(state, decodedLine);
          AbortAndInterruptCheck(state);
          if (verdict == 1) {
            state.currentLine = decodedLine ? decodedLine->following : state.currentLine + 1;
          } else {
            state.currentLine = KeptControlTarget(state, state.currentLine, 0, decodedLine, [&] {
                                  return Scan(state, state.currentLine + 1, [](uint8_t k, int& depth, sLONG) {
                                           if (k == kTokenIf || k == kTokenCaseOf) ++depth;
                                           if (k == kTokenElse && depth == 0) return 1;
                                           if (k == kTokenEndIf) {
                                             if (depth == 0) return 1;
                                             --depth;
                                           }
                                           if (k == kTokenEndCase && depth > 0) --depth;
                                           return 0;
                                         }) + 1;
                                }) - 1;
          }
          break;
        }
        case kTokenElse:
          state.currentLine = LineBeforeBlockEnd(
              state, decodedLine, [](uint8_t k) { return k == kTokenIf || k == kTokenCaseOf; },
              [](uint8_t k) { return k == kTokenEndIf || k == kTokenEndCase; });
          break;
        case kTokenEndIf:
        case kTokenEndCase:
        case kTokenEndOfLine:
        case kTokenComment:
          state.currentLine = decodedLine ? decodedLine->following : state.currentLine + 1;
          break;
        case kTokenCaseOf: {
          // Each branch at the statement's depth is evaluated in turn until one holds. A branch
          // whose condition raised is not taken; while that error is pending the later branches
          // read nothing (no boolean, no second error), so the scan ends at Else or End case.
          sLONG from = state.currentLine;
          bool kept = decodedLine != nullptr;
          sLONG target;
          for (;;) {
            const sLONG stop = KeptControlTarget(state, from, 1, kept, [&] { return NextCaseStop(state, from); });
            if (stop < 0) {
              target = -stop - 1;
              break;
            }
            const sLONG n = stop - 1;
            state.line = state.code->GetLine(n);
            kept = decoded->GetLine(n, state.line) != nullptr;
            if (GetPendingLanguageErrorCode() == 0) {
              state.currentLine = n;
              if (EvaluateCondition(state) == 1) {
                target = n + 1;
                break;
              }
            }
            from = n;
          }
          state.currentLine = target;
          break;
        }
        case kTokenCaseBranch:
          state.currentLine = LineBeforeBlockEnd(state, decodedLine, [](uint8_t k) { return k == kTokenCaseOf; },
                                                 [](uint8_t k) { return k == kTokenEndCase; });
          break;
        case kTokenFor:
          ForHead(state, loops, decodedLine != nullptr);
          break;
        case kTokenEndFor:
          EndFor(state, loops);
          break;
        case kTokenRepeat: {
          LoopRecord record{};
          record.line = state.currentLine;
          loops.push_back(record);
          state.currentLine += 1;
          break;
        }
        case kTokenUntil: {
          if (loops.empty()) {
            state.currentLine = 0;
            break;
          }
          int verdict = EvaluateCondition(state, decodedLine);
          AbortAndInterruptCheck(state);
          if (verdict == 0) {
            state.currentLine = loops.back().line + 1;
          } else {
            loops.pop_back();
            state.currentLine += 1;
          }
          break;
        }
        case kTokenBeginSQL:
          RunBareCommand(state, kBeginSQLCommand, sqlBeginLine);
          sqlBuilder().Clear();
          sqlBuilder().AppendCommand(kExecuteSQLCommand);
          sqlBuilder().AppendSimpleToken(kTokenOpenParenthesis);
          sqlTextBuilder().Clear();
          // In Unicode mode a block's text is the same at each run of its lines.
          sqlBlockLine = state.unicode && !decoded->IsStale() ? state.currentLine : 0;
          sqlKept = sqlBlockLine > 0 ? decoded->FindSQLBlock(sqlBlockLine) : nullptr;
          sqlContinuation = true;
          state.currentLine += 1;
          break;
        case kTokenSQLText: {
          if (sqlKept) {
            sqlContinuation = false;
            state.currentLine += 1;
            break;
          }
          auto appendString = [&](const uint8_t* pstring) {
            uint8_t token[4 + 256 + 2] = {kTokenConstant, 0, kTokenString, 0};
            std::memcpy(token + 4, pstring, size_t(pstring[0]) + 1);
            sqlBuilder().AppendToken(token);
            sqlBuilder().AppendOperator(0);
            sqlTextBuilder().AppendToken(token);
            sqlTextBuilder().AppendOperator(0);
          };
          if (!sqlContinuation) {
            const uint8_t carriageReturn[2] = {1, 13};
            appendString(carriageReturn);
          }
          const uint8_t* token = decodedLine ? decodedLine->tokens.front().token : state.token;
          sWORD position = state.position;
          while (token[0] == kTokenSQLText) {
            appendString(token + 4);
            NextToken(state.line, &token, &position);
          }
          sqlContinuation = false;
          state.currentLine += 1;
          break;
        }
        case kTokenEndSQL:
          if (sqlKept) {
            RunKeptSQLBlock(state, *sqlKept);
            sqlBuilder().Clear();
          } else if (sqlBuilt && sqlBuilt->GetUsedLength() > 0) {
            uint8_t token[6] = {kTokenConstant, 0, kTokenString, 0, 0, 0};
            sqlBuilder().AppendToken(token);
            sqlBuilder().AppendSimpleToken(kTokenCloseParenthesis);
            Handle line = sqlBuilder().NewTokenHandle();
            // The text is evaluated alone first and kept with the line, then given to the command.
            ValueCell text;
            text.type = VT_UNDEFINED;
            text.marker = 0;
            if (line && sqlBlockLine > 0 && GetPendingLanguageErrorCode() == 0) {
              sqlTextBuilder().AppendToken(token);
              StTokenLine textLine(sqlTextBuilder().NewTokenHandle());
              if (textLine.Get()) EvaluateLine(state, textLine.Get(), false, &text);
              if (GetPendingLanguageErrorCode() != 0 || text.type != VT_UNITEXT) ClearValueCell(&text);
            }
            if (text.type == VT_UNITEXT) {
              RunKeptSQLBlock(state, *decoded->KeepSQLBlock(sqlBlockLine, line, EndOfBuiltLine(line), text));
            } else if (line) {
              StTokenLine owned(line);
              EvaluateLine(state, line, true, nullptr);
            }
            sqlBuilder().Clear();
          }
          sqlTextBuilder().Clear();
          sqlBlockLine = 0;
          sqlKept = nullptr;
          RunBareCommand(state, kEndSQLCommand, sqlEndLine);
          state.currentLine += 1;
          break;
        default:
          EvaluateLine(state, state.line, true, nullptr);
          AbortAndInterruptCheck(state);
          state.currentLine += 1;
          break;
      }
    }

    if (GetPendingLanguageErrorCode() != 0) routeError(executed);
  } while (state.currentLine != 0 && state.currentLine <= state.lineCount && GetPendingLanguageErrorCode() == 0);
  return RunMethodEnd(state);
}

sWORD RunMethodEnd(InterpreterState& state) {
  // The method's end may hold a marker too (a break point on the line after the last).
  if (GetPendingLanguageErrorCode() == 0 &&
      (state.code->GetEndMarker() != 0 || gDebugAttention.load(std::memory_order_relaxed) != 0)) [[unlikely]] {
    state.currentLine = state.lineCount + 1;
    state.line = nullptr;
    RunDebugHooks(state, state.code->GetEndMarker());
    // Set next statement at the end goes back into the method.
    if (GetPendingLanguageErrorCode() == 0 && state.currentLine >= 1 && state.currentLine <= state.lineCount) {
      state.startLine = state.currentLine;
      return ExecuteMethodLines(state);
    }
  }
  return GetPendingLanguageErrorCode();
}

bool RunFramelessLines(const InterpreterState& caller, const DecodedCode& code, sLONG count, ValueCell* cells,
                       sLONG* outLine, sWORD* outError) {
  sLONG n = code.GetFirstRunLine();
  *outLine = n;
  IInterpreterContext* const lean = caller.leanContext;
  if (!lean || gLinesExecutor || !code.StartsWithNumbers()) return false;
  // A yield before a line may let another process replace the method's lines: the form stays
  // readable (its lines then no longer answer, and the run goes on the usual way).
  StDecodedHold hold(&code);
  InterpreterState state;
  state.decoded = &code;
  state.parameters = cells;
  state.parameterCount = count;
  state.process = caller.process;
  const sLONG lineCount = sLONG(code.CountLines());
  for (;;) {
    *outLine = n;
    if (n <= 0 || n > lineCount) break;  // 0: a target past the end
    const DecodedLine* line = code.GetStandingLine(n);
    if (!line) return false;
    // A line it cannot take is left, yield and all, to the usual run, which takes the yield again.
    BeforeLine(state.process);
    sLONG next;
    int unused;
    if (line->lean && line->lean->quick && RunQuickLine(state, *line->operands, *line->lean, lean, &unused)) {
      next = line->following;
    } else if (!RunKnownControl(state, code, *line, n, lean, &next)) {
      return false;
    }
    // And after it: an abort asked meanwhile ends the call.
    if (gLanguageAttention.load(std::memory_order_relaxed) != caller.attention && lean->IsAborting()) {
      SetPendingLanguageErrorCode(kProcessAborted);
      break;
    }
    n = next;
  }
  *outError = GetPendingLanguageErrorCode();
  return true;
}

namespace {

// The line a method of numbers left half run before it had its frame, finished now that it has
// one: the lean runner goes on from its step (unless a call failed), and the line ends as the
// main loop ends a line. The line after it, or 0 when the method ends here (with its error).
sLONG FinishNumberResume(InterpreterState& state) {
  const NumberResume& resume = *state.resume;
  resume.taken = true;
  state.resume = nullptr;
  IInterpreterContext* const context = Ctx(state);
  state.decoded = resume.decoded;
  state.currentLine = resume.number;
  state.line = resume.line->line;
  state.position = resume.line->firstNext;
  if (!resume.failed) ResumeNumberCallsLine(state, *resume.line, *resume.lean, context, resume.cells, resume.step);
  AbortAndInterruptCheck(state);
  state.currentLine = resume.next;
  if (GetPendingLanguageErrorCode() != 0) {
    RouteLineError(state, context, resume.number);
    if (GetPendingLanguageErrorCode() != 0) return 0;
  }
  return state.currentLine;
}

}  // namespace

sWORD RunNumberLines(InterpreterState& state) {
  if (state.resume) {
    const sLONG next = FinishNumberResume(state);
    if (next <= 0) return GetPendingLanguageErrorCode();
    // The debugger may have stopped below the line (a step past the end stops here then).
    if (next > state.lineCount) return RunMethodEnd(state);
    state.startLine = next;
  }
  const DecodedCode* decoded = state.code && !gLinesExecutor ? state.code->GetDecoded() : nullptr;
  const NumberProgram* program = decoded ? decoded->GetNumberProgram() : nullptr;
  IInterpreterContext* const context = Ctx(state);
  // What the main loop would find out first, handed by the caller; otherwise the main loop runs it.
  if (!program || !context || !state.processKnown || !state.checksKnown || !state.attentionKnown ||
      !state.stackAmple || state.strict || !state.unicode || state.lineCount != program->count ||
      !GivesParameters(*program, state.parameters, state.parameterCount))
    return ExecuteMethodLines(state);
  SetPendingLanguageErrorCode(0);
  StDecodedHold hold(decoded);
  state.decoded = decoded;
  state.leanContext = context;
  processinfo* const process = state.process;
  calcblock* const block = state.block;
  const sLONG lineCount = state.lineCount;
  sLONG n = state.startLine > 0 ? state.startLine : decoded->GetFirstRunLine();
  // The main loop takes over at a line this loop cannot run, before it does anything.
  auto handOver = [&](sLONG from) {
    state.startLine = from;
    return ExecuteMethodLines(state);
  };
  while (n > 0 && n <= lineCount) {
    BeforeLine(process);
    // The debugger, asked by a call below or another process, sees the lines from here.
    if (decoded->IsStale() || decoded->HasMarkedLines() || IsDebugAttentionAsked()) return handOver(n);
    block->SetInterrupted(false);
    const sLONG executed = n;
    state.currentLine = n;
    const NumberLine& line = program->lines.data()[n - 1];
    switch (line.op) {
      case NumberLineOp::kSkip:
        n = line.next;
        continue;
      case NumberLineOp::kElse:
        n = line.jump;
        continue;
      case NumberLineOp::kIf:
      case NumberLineOp::kQuick: {
        const sLONG next = RunNumberValueLine(line, state.parameters, state.parameterCount, context);
        if (next < 0) return handOver(n);
        n = next;
        break;
      }
      case NumberLineOp::kCalls:
        state.line = line.line->line;
        state.position = line.line->firstNext;
        RunNumberCallsLine(state, *line.line, *line.lean, context);
        n = line.next;
        break;
    }
    AbortAndInterruptCheck(state);
    if (GetPendingLanguageErrorCode() != 0) {
      state.currentLine = n;
      RouteLineError(state, context, executed);
      if (GetPendingLanguageErrorCode() != 0) break;
      n = state.currentLine;
    }
  }
  return RunMethodEnd(state);
}

sWORD RunInterpretedMethod(IInterpreterContext* context, const VQzTokens* code, sLONG parameterCount,
                           ValueCell* parameters, sWORD tableNumber, sLONG callOption, sLONG methodIdentifier) {
  calcblock block(context, nullptr, parameterCount, parameters);
  block.SetTableNumber(tableNumber);
  block.SetCallOption(callOption);
  calcblock* previous = context ? context->SwapCurrentCalcblock(&block) : nullptr;
  InterpreterState state;
  state.code = const_cast<VQzTokens*>(code);
  state.lineCount = code ? code->CountLines() : 0;
  state.codeAttribute = code ? code->GetVersion() : 0;
  state.tableNumber = tableNumber;
  state.block = &block;
  state.callOption = callOption;
  state.parameters = parameters;
  state.parameterCount = parameterCount;
  state.methodIdentifier = methodIdentifier;
  state.cell.type = VT_UNDEFINED;
  sWORD result = ExecuteMethodLines(state);
  if (context) context->SwapCurrentCalcblock(previous);
  return result;
}

sWORD EvaluateFormulaLine(IInterpreterContext* context, Handle line, ValueCell* result) {
  result->type = VT_UNDEFINED;
  calcblock block(context, nullptr);
  calcblock* previous = context ? context->SwapCurrentCalcblock(&block) : nullptr;
  SetPendingLanguageErrorCode(0);
  calculLink link(&block, line);
  sWORD code = link.Run(result);
  if (context) context->SwapCurrentCalcblock(previous);
  return code;
}
