#include "language/interpreter/VDBLanguageContext_interpreted.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/base/VQzLocalizationManager.h"
#include "language/interpreter/IQzLanguageDatabase.h"
#include "design/debugger/AStack.h"
#include "design/VCodeDescriptor.h"
#include "design/debugger/VDebugger.h"
#include "design/VMethodInfo.h"
#include "language/interpreter/DecodedCode.h"
#include "language/interpreter/NumberProgram.h"
#include "language/interpreter/RealsRun.h"
#include "language/interpreter/RealSteps.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/calcblock.h"
#include "language/values/VQzVariables.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/compat/MacStringCompare.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzAlerts.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;
using nexa::VString;

namespace {

sLONG gFormulaNesting = 0;

constexpr size_t kMaxFreeCells = 20;
// Strings that say why tracing starts, by reason.
constexpr sLONG kTraceReasonList = 870;
// A debugger window left unused this long (ticks) closes when the process is idle.
constexpr uLONG kIdleDebugWindowTicks = 181;

}  // namespace

sLONG GetFormulaNestingCount() { return gFormulaNesting; }

void GetTraceReasonText(sLONG reason, VString& out) { GetIndexedStringOrRef(kTraceReasonList, reason + 1, out); }

bool RunDebugHooks(InterpreterState& state, sWORD marker) {
  auto* context = dynamic_cast<VDBLanguageContext_interpreted*>(state.context);
  VDebugger* debugger = context ? context->GetDebugContext()->GetDebugger() : nullptr;
  if (!debugger) return GetPendingLanguageErrorCode() == 0;
  return debugger->BeforeLine(*context, state, marker);
}

VDBLanguageContext_interpreted::VDBLanguageContext_interpreted(VDBLanguageRoot_interpreted* root,
                                                               VDBBaseContext* baseContext,
                                                               VDBLanguageContext* parentContext)
    : VDBLanguageContext(root, baseContext, parentContext), fInterpretedRoot(root) {
  fProcessVariables = nexa::VRefPtr<VQzVariables>::Adopt(new VQzVariables(root->IsUnicodeMode()));
  auto* shared = parentContext ? dynamic_cast<VDBLanguageContext_interpreted*>(parentContext->GetInterpretedContext())
                               : nullptr;
  if (shared) {
    fCallChain.Set(shared->fCallChain.Get());
    fDebugContext.Set(shared->fDebugContext.Get());
  } else {
    fCallChain = nexa::VRefPtr<AStack>::Adopt(new AStack);
    fDebugContext = nexa::VRefPtr<VDebugContext>::Adopt(new VDebugContext(root->GetDebugger()));
  }
}

VDBLanguageContext_interpreted::~VDBLanguageContext_interpreted() {
  for (ValueCell* cell : fFreeCells) delete cell;
  for (VQzVariables* locals : fFreeLocals) locals->Release();
}

VDBLanguageRoot* VDBLanguageContext_interpreted::GetRoot() const { return fInterpretedRoot; }

// Only a context whose call chain, debugging state and variables are its own, with no call running.
bool VDBLanguageContext_interpreted::CanBeReset() const {
  return fCallChain && fCallChain->GetRefCount() == 1 && fCallChain->GetCount() == 0 && fDebugContext &&
         fDebugContext->GetRefCount() == 1 && fProcessVariables && fProcessVariables->GetRefCount() == 1;
}

void VDBLanguageContext_interpreted::ResetForReuse() {
  VDBLanguageContext::ResetForReuse();
  fDebugContext = nexa::VRefPtr<VDebugContext>::Adopt(new VDebugContext(fInterpretedRoot->GetDebugger()));
  // What the process put in its variables goes now; the system variables are reset at the next
  // start.
  if (!HasTheSystemVariableCount(*fProcessVariables)) fProcessVariables->RemoveAllVariables();
}

VQzVariables* VDBLanguageContext_interpreted::GetVariableTable(uint8_t scope, sLONG level) const {
  switch (scope) {
    case kScopeLocal: {
      // A call's table of locals is made when the call first asks for it: most calls of small
      // methods have none.
      AStackFrame* frame = fCallChain->GetTop();
      if (level != 0) {
        frame = nullptr;
        for (sLONG i = fCallChain->GetCount() - 1; i >= 0 && !frame; --i)
          if (fCallChain->GetFrame(i)->level == level) frame = fCallChain->GetFrame(i);
      }
      if (!frame) return nullptr;
      if (!frame->locals) frame->locals = const_cast<VDBLanguageContext_interpreted*>(this)->TakeLocals();
      return frame->locals;
    }
    case kScopeProcess:
      return fProcessVariables.Get();
    case kScopeInterprocess:
      return fInterpretedRoot->GetInterprocessVariables();
    default:
      return nullptr;
  }
}

sLONG VDBLanguageContext_interpreted::GetCurrentCallLevel() const { return fCallChain->GetTopLevel(); }

sWORD VDBLanguageContext_interpreted::DeclareVariable(uint8_t scope, const uint8_t* name, uint8_t type,
                                                      sLONG declaredLength) {
  VQzVariables* table = GetVariableTable(scope, 0);
  return table ? table->DeclareVariable(GetCollator(), name, type, declaredLength) : sWORD(kErrNoTarget);
}

bool VDBLanguageContext_interpreted::GetVariableInfo(uint8_t scope, const uint8_t* name, sLONG level,
                                                     ValueCell* outValue, bool* outDeclared, bool* outVariableFlag,
                                                     uLONG* outStamp) {
  VQzVariables* table = GetVariableTable(scope, level);
  if (!table) {
    if (outValue) {
      outValue->type = VT_UNDEFINED;
      outValue->marker = 0;
    }
    if (outDeclared) *outDeclared = true;
    return false;
  }
  return table->LookupVariable(GetCollator(), name, outValue, outDeclared, outVariableFlag, outStamp);
}

sWORD VDBLanguageContext_interpreted::SetVariableInfo(uint8_t scope, const uint8_t* name, sLONG level,
                                                      ValueCell* value, sLONG options, const bool* variableFlag,
                                                      const uLONG* stamp) {
  VQzVariables* table = GetVariableTable(scope, level);
  if (!table) {
    if (value && (options & kSetVariableTake)) ClearValueCell(value);
    return kErrNoTarget;
  }
  return table->SetVariable(GetCollator(), name, value, options, variableFlag, stamp);
}

sWORD VDBLanguageContext_interpreted::StoreVariable(uint8_t scope, const uint8_t* name, sLONG level, ValueCell* value) {
  VQzVariables* table = GetVariableTable(scope, level);
  return table ? table->StoreVariable(GetCollator(), name, value, nullptr, nullptr) : sWORD(kErrNoTarget);
}

bool VDBLanguageContext_interpreted::MakeVariableReference(uint8_t scope, const uint8_t* name, sLONG element,
                                                           VariableReference* out) {
  ClearVariableReference(out);
  out->isVariable = 1;
  out->scope = scope;
  CutVariableName(name, out->u.variable.name);
  out->u.variable.elementIndex = element;
  out->u.variable.owner = scope == kScopeLocal ? GetCurrentCallLevel() : GetIdentifier();
  return true;
}

bool VDBLanguageContext_interpreted::ReadVariableReference(const VariableReference& reference, uint8_t* outScope,
                                                           VString* outName, sLONG nameCapacity, sLONG* outElement) {
  if (!reference.isVariable) return false;
  if (outScope) *outScope = reference.scope;
  if (outElement) *outElement = reference.u.variable.elementIndex;
  if (outName) {
    uint8_t name[32];
    CutVariableName(reference.u.variable.name, name);
    if (!MacStringToVString(name + 1, name[0], *outName)) outName->Clear();
    if (outName->GetLength() > nameCapacity) outName->Truncate(nameCapacity < 0 ? 0 : nameCapacity);
  }
  return true;
}

void VDBLanguageContext_interpreted::ClearFormVariables(sLONG formNumber) {
  VString prefix;
  MakeFormVariablePrefix(formNumber, prefix);
  fProcessVariables->ClearVariablesByPrefix(GetCollator(), prefix);
}

VQzVariables* VDBLanguageContext_interpreted::GetProcessVariableTable(nexa::VCollator** outCollator) {
  if (outCollator) *outCollator = GetCollator();
  return fProcessVariables.Get();
}

bool VDBLanguageContext_interpreted::MarkVariableDeclared(uint8_t scope, const uint8_t* name) {
  VQzVariables* table = GetVariableTable(scope, 0);
  return table && table->MarkVariableDeclared(GetCollator(), name);
}

void VDBLanguageContext_interpreted::StartTracing(sLONG reason, const VString* messageSource) {
  fDebugContext->StartTrace(reason, messageSource);
}

void VDBLanguageContext_interpreted::StopTracing() { fDebugContext->SetTraceRequested(false); }

bool VDBLanguageContext_interpreted::IsCurrentMethodTraceable() {
  IQzLanguageDatabase* database = fInterpretedRoot->GetDatabase();
  if (!database) return false;
  AStackFrame* top = fCallChain->GetTop();
  return database->IsMethodTraceable(top && top->descriptor ? top->descriptor->GetIdentifier() : 0);
}

bool VDBLanguageContext_interpreted::CurrentMethodHasCode() {
  AStackFrame* top = fCallChain->GetTop();
  return top && top->descriptor && top->descriptor->HasCodeResource();
}

void VDBLanguageContext_interpreted::HideDebugWindow() {
  VDebugWindowRecord* window = fDebugContext->GetShownWindow();
  if (!window) return;
  if (window->IsMarkedForClosing()) {
    fDebugContext->CloseShownWindow();
  } else {
    fDebugContext->MoveShownWindowAside();
  }
}

void VDBLanguageContext_interpreted::HideIdleDebugWindow() {
  // A window left unused for 3 s while the process runs is parked, kept for the next stop; one
  // used since stays as it is, and none is ever closed for being idle.
  VDebugWindowRecord* window = fDebugContext->GetShownWindow();
  if (!window || window->IsMarkedForClosing()) return;
  uLONG age = nexa::VSystem::GetCurrentTicks() - window->GetTimeStamp();
  if (age >= kIdleDebugWindowTicks) fDebugContext->MoveShownWindowAside();
}

bool VDBLanguageContext_interpreted::GetCurrentMethodInfo(VString& outName, sLONG flags, sLONG* outLine) {
  AStackFrame* top = fCallChain->GetTop();
  if (!top || !top->descriptor) return VDBLanguageContext::GetCurrentMethodInfo(outName, flags, outLine);
  top->descriptor->GetName(outName, flags);
  if (outLine) *outLine = top->state ? top->state->currentLine : top->line;
  return true;
}

bool VDBLanguageContext_interpreted::GetCurrentMethodId(sLONG* outIdentifier) {
  AStackFrame* top = fCallChain->GetTop();
  if (!top || !top->descriptor) return VDBLanguageContext::GetCurrentMethodId(outIdentifier);
  if (outIdentifier) *outIdentifier = top->descriptor->GetIdentifier();
  return true;
}

bool VDBLanguageContext_interpreted::GetCurrentCodeText(VString& outText) {
  outText.Clear();
  AStackFrame* top = fCallChain->GetTop();
  if (!top || !top->state || !top->state->line) return false;
  RenderTokenLine(top->state->line, outText);
  return !outText.IsEmpty();
}

VCodeDescriptor* VDBLanguageContext_interpreted::RetainCurrentCodeDescriptor(sLONG* outLine) {
  AStackFrame* top = fCallChain->GetTop();
  if (!top || !top->descriptor) return VDBLanguageContext::RetainCurrentCodeDescriptor(outLine);
  if (outLine) *outLine = top->state ? top->state->currentLine : top->line;
  top->descriptor->Retain();
  return top->descriptor;
}

VDBLanguageContext* VDBLanguageContext_interpreted::GetInterpretedContext() { return this; }

bool VDBLanguageContext_interpreted::CompareVariableReferences(const VariableReference& a, const VariableReference& b) {
  if (a.scope != b.scope || a.u.variable.elementIndex != b.u.variable.elementIndex) return false;
  uint8_t nameA[32], nameB[32];
  CutVariableName(a.u.variable.name, nameA);
  CutVariableName(b.u.variable.name, nameB);
  if (CompareMacStrings(nameA + 1, nameB + 1, nameA[0], nameB[0], true) != 0) return false;
  if (a.scope == kScopeInterprocess) return true;
  sLONG ownerA = a.u.variable.owner;
  sLONG ownerB = b.u.variable.owner;
  if (ownerA == 0 || ownerB == 0) return true;
  if (a.scope == kScopeProcess && GetHostContext()) {
    sLONG host = GetHostContext()->GetIdentifier();
    if (ownerA == host) ownerA = GetIdentifier();
    if (ownerB == host) ownerB = GetIdentifier();
  }
  return ownerA == ownerB;
}

VariableRecord* VDBLanguageContext_interpreted::PeekVariable(uint8_t scope, const uint8_t* name, sLONG level) {
  VQzVariables* table = GetVariableTable(scope, level);
  return table ? table->PeekVariable(GetCollator(), name) : nullptr;
}

void VDBLanguageContext_interpreted::OnAbort() {
  fDebugContext->SetTraceRequested(false);
  HideDebugWindow();
}

void VDBLanguageContext_interpreted::OnClearAbort() {}

// Every project method call goes through here: inlined into its callers.
[[gnu::always_inline]] inline sWORD VDBLanguageContext_interpreted::RunCode(calcblock* block,
                                                                         VCodeDescriptor* descriptor,
                                                                         VQzTokens* code, bool stackAmple,
                                                                         const InterpreterState* from,
                                                                         sLONG startLine,
                                                                         const NumberResume* resume) {
  InterpreterState state;
  state.context = this;
  state.code = code;
  state.lineCount = code->CountLines();
  state.tableProxy = block->GetTableProxy();
  state.tableNumber = block->GetTableNumber();
  state.callOption = block->GetCallOption();
  state.parameters = block->GetParameters();
  state.parameterCount = block->GetParameterCount();
  state.block = block;
  state.methodIdentifier = descriptor->GetIdentifier();
  state.stackAmple = stackAmple;
  state.startLine = startLine;
  state.resume = resume;

  // The caller, a run of the same process, found nothing to stop for as of its last line, and
  // knows where the stack ends; when it runs for the same context, its checks hold here too.
  if (!from) {
    const AStackFrame* top = fCallChain->GetTop();
    from = top ? top->state : nullptr;
  }
  if (from) {
    state.attention = from->attention;
    state.attentionKnown = true;
    state.process = from->process;
    state.processKnown = true;
    state.stackBase = from->stackBase;
    if (from->block && from->block->GetInterpreterContext() == block->GetInterpreterContext()) {
      state.strict = from->strict;
      state.unicode = from->unicode;
      state.checksKnown = true;
    }
  }

  // The frame's table of locals is made at its first use (GetVariableTable).
  fCallChain->Push(&state, nullptr, descriptor);
  fCallChain->GetTop()->currentObject = GetEventFormObject();
  if (fCallChain->GetCount() == 1) fDebugContext->SetTracingSuppressed(false);

  block->SetCode(code);
  calcblock*& current = CurrentCalcblockSlot();
  calcblock* previous = current;
  current = block;
  const sWORD err = RunNumberLines(state);
  current = previous;
  if (state.stepOver || state.nextStatement) [[unlikely]] {
    if (VDebugger* debugger = fDebugContext->GetDebugger()) debugger->EndOfSteppedRun(*this, state);
  }
  VQzVariables* locals = fCallChain->GetTop()->locals;
  fCallChain->Pop();
  if (locals) GiveBackLocals(locals);
  return err;
}

sWORD VDBLanguageContext_interpreted::ExecuteMethodCall(calcblock* block, VCodeDescriptor* descriptor) {
  IQzLanguageDatabase* database = descriptor ? descriptor->GetDatabase() : nullptr;
  // The code of a process's outermost method is checked against the stored code once; the calls
  // it makes find their code in memory.
  // A call below it may come with the code its call site holds at the current epoch.
  const bool outermost = fCallChain->GetCount() == 0;
  if (database && outermost) database->CheckForCodeChanges();
  sWORD err = 0;
  VQzTokens* code = outermost || !database ? nullptr : block->GetCode();
  if (code) return RunCode(block, descriptor, code);
  code = database ? database->LoadCodeTokens(descriptor->GetIdentifier(), &err) : nullptr;
  if (!code) return database ? err : sWORD(kErrNoTarget);
  err = RunCode(block, descriptor, code);
  code->Release();
  return err;
}

sWORD VDBLanguageContext_interpreted::CallFromRun(VDBLanguageContext* blockContext, calcblock& caller,
                                                  VCodeDescriptor* descriptor, VQzTokens* code, sLONG count,
                                                  ValueCell* cells) {
  return CallFromRunHere(blockContext, caller, descriptor, code, count, cells);
}

// Whether the site's method may still be called straight; a site whose method may not is no
// longer direct.
[[gnu::always_inline]] inline bool SiteRunsStraight(MethodCallSite& site) {
  auto* method = static_cast<VMethodInfo*>(site.method.Get());
  if (!method || method->IsUnavailable() || method->IsExecutedOnServer() || site.directBlockContext->GetHostContext()) {
    site.direct = nullptr;
    return false;
  }
  return true;
}

namespace {

// One for each run made; never 0.
nexa::uLONG8 gRealsRuns = 0;

// A run from the run `from` (of block `caller`; null for a run that makes no call) through `site`.
[[gnu::always_inline]] inline RealsRun StartRealsRun(const VDBLanguageContext_interpreted* self,
                                                     const InterpreterState& from, calcblock* caller,
                                                     const MethodCallSite& site) {
  RealsRun run;
  run.self = self;
  run.context = from.leanContext;
  run.callerContext = caller ? caller->GetInterpreterContext() : nullptr;
  run.process = from.process;
  run.stackLimit = caller ? from.stackBase + kAmpleForLines : nullptr;
  run.deepest = static_cast<const char*>(__builtin_frame_address(0));
  run.precision = from.leanContext->GetRealPrecision();
  run.attention = from.attention;
  // The caller found the site's epoch the database's.
  run.database = site.languageDatabase;
  run.epoch = site.epoch;
  run.changes = gDecodedFormChanges;
  run.stamp = caller ? ++gRealsRuns : 0;
  return run;
}

// After a yield: another process may have changed the forms, the code or the comparison level
// (the root's, which the run's Ifs on a parameter compare with as read at its start).
inline bool RunStands(const RealsRun& run) {
  return gDecodedFormChanges == run.changes && !IsDebugAttentionAsked() && run.database->GetCodeEpoch() == run.epoch &&
         run.context->GetRealPrecision() == run.precision;
}

// A site of the run's lines whose method is one of numbers on reals that a frameless call would
// make straight, as RunNumberCallsFrameless makes it; kept in the site for the rest of the run.
bool FindRealsCallee(const RealsRun& run, MethodCallSite& site) {
  if (!(site.direct == run.self && SiteCallsStraight(site, run.context) && SiteRunsStraight(site) &&
        site.directBlockContext->GetInterpreterView() == run.callerContext))
    return false;
  const DecodedCode& callee = *static_cast<VQzTokens*>(site.code.Get())->GetDecoded();
  const NumberProgram* numbers = callee.GetNumberProgram();
  if (!numbers || !numbers->reals) return false;
  site.nativeRun = run.stamp;
  site.nativeProgram = numbers;
  site.nativeDecoded = &callee;
  return true;
}

int RunOnReals(const RealsRun& run, const DecodedCode& code, const NumberProgram& program, double* p,
               uint32_t defined);

// Parameter `index` of a run on reals, when it holds a real.
[[gnu::always_inline]] inline bool RealParameter(const double* p, uint32_t defined, nexa::sLONG index, double* out) {
  if (!((defined >> index) & 1)) return false;
  *out = p[index];
  return true;
}

// The steps of a line as the number lines combine them, on reals (NumberProgram::realSteps): a
// real into `out`, or the verdict of an If's comparison into `verdict`. False, with nothing done
// but the calls' lines counted, when they cannot be made so.
[[gnu::always_inline]] inline bool RealSteps(const RealsRun& run, const DecodedCode& code, const NumberProgram& program,
                                             const NumberLine& line, const double* p, uint32_t defined, double* out,
                                             bool* verdict) {
  const RealStep* const first = program.realSteps.data() + line.realsFirst;
  const auto read = [&](const RealStep& step, double* real) __attribute__((always_inline)) { return RealParameter(p, defined, step.index, real); };
  const auto call = [&](const RealStep& step, double* at) __attribute__((always_inline)) {
    // Its parameters the cells after its own.
    MethodCallSite& site = code.GetMethodSite(step.slot);
    if (site.nativeRun != run.stamp && !FindRealsCallee(run, site)) return false;
    const NumberProgram& callee = *site.nativeProgram;
    const char* const here = static_cast<const char*>(__builtin_frame_address(0));
    if (step.index < callee.parameters) return false;
    if (here < run.stackLimit) {
      run.outOfStack = true;
      return false;
    }
    if (here < run.deepest) run.deepest = here;
    // The callee's $0 is this cell, its parameters the cells after it (let go of once it
    // returns, as after any call).
    return RunOnReals(run, *site.nativeDecoded, callee, at, callee.realsGiven) == 1;
  };
  return RunRealSteps(first, first + line.realsCount, read, call, run.context, out, verdict) != RealStepsEnd::kCannot;
}

// A method of numbers whose program runs on reals (NumberProgram::reals) run on its parameters
// p[1..] (`defined`: those that hold a real), as RunNumberPrefix runs it, and its calls as
// RunNumberCallsFrameless makes them: 1 with its result in p[0], 0 when it gives none. -1, with
// nothing written outside `p`, as soon as a line meets anything else, or a yield let anything it
// found change: the call then runs the usual way from its start (its lines read and combine
// numbers, and call such methods, so doing them again does nothing twice).
[[gnu::always_inline]] inline int RunLinesOnReals(const RealsRun& run, const DecodedCode& code,
                                                  const NumberProgram& program, double* p, uint32_t defined) {
  const NumberLine* const lines = program.lines.data() - 1;
  const sLONG lineCount = program.count;
  // 0: a target past the end.
  // Its lines lead past those that do nothing (NumberLine::realsNext), which count no line.
  for (sLONG n = program.realsStart; uLONG(n - 1) < uLONG(lineCount);) {
    const NumberLine& line = lines[n];
    if (BeforeLine(run.process) && !RunStands(run)) return -1;
    double value = 0;
    bool verdict = false;
    switch (line.op) {
      case NumberLineOp::kElse:
        n = line.realsJump;
        break;
      case NumberLineOp::kIf:
        if (line.shape == NumberShape::kSteps) {
          if (!RealSteps(run, code, program, line, p, defined, &value, &verdict)) return -1;
        } else {
          if (!RealParameter(p, defined, line.index, &value)) return -1;
          verdict = CompareReals(value, line.number, line.oper, run.precision);
        }
        n = verdict ? line.realsNext : line.realsJump;
        break;
      default:
        if (line.shape == NumberShape::kSteps) {
          if (!RealSteps(run, code, program, line, p, defined, &value, &verdict)) return -1;
        } else if (!RealParameter(p, defined, line.index, &value)) {
          return -1;
        } else if (line.shape == NumberShape::kParameterWithNumber) {
          NumberCell combined;
          if (!CombineReals(value, line.number, line.oper, run.context, &combined)) return -1;
          value = combined.u.real;
        }
        if (line.assigns) {
          p[line.parameter] = value;
          defined |= uint32_t(1) << line.parameter;
        }
        // The Else it leads to counts as the line it is.
        if (line.realsPastElse && BeforeLine(run.process) && !RunStands(run)) return -1;
        n = line.realsNext;
        break;
    }
  }
  // An abort or an interruption asked meanwhile: the usual run answers it (its lines only
  // combined numbers, and each call looks here when its lines end).
  if (gLanguageAttention.load(std::memory_order_relaxed) != run.attention) return -1;
  return int(defined & 1);
}

[[gnu::noinline]] int RunOnReals(const RealsRun& run, const DecodedCode& code, const NumberProgram& program, double* p,
                                 uint32_t defined) {
  return RunLinesOnReals(run, code, program, p, defined);
}

// A call of a method of numbers on reals from the run `from` (of block `caller`), frameless: run
// on reals when its parameters are reals, its result into cells[0]. False, with nothing done,
// when it is to run the usual way; *outOfStack when that is because its calls went deeper than
// the stack allows.
bool CallOnReals(const VDBLanguageContext_interpreted* self, const InterpreterState& from, calcblock& caller,
                 MethodCallSite& site, const DecodedCode& decoded, const NumberProgram& program, sLONG count,
                 ValueCell* cells, bool* outOfStack) {
  if (!from.leanContext || gLinesExecutor || !GivesParameters(program, cells, count) ||
      program.parameters >= sLONG(kMostLeanCells) || !site.languageDatabase)
    return false;
  double p[kMostLeanCells];
  for (sLONG i = 1; i <= program.parameters; ++i) {
    if (cells[i].type != VT_REAL) return false;
    p[i] = cells[i].u.real;
  }
  const uint32_t given = program.realsGiven;
  const RealsRun run = StartRealsRun(self, from, &caller, site);
  const int ran = RunOnReals(run, decoded, program, p, given);
  FreeStackFromBase(from.stackBase, from.process, run.deepest);
  *outOfStack = ran < 0 && run.outOfStack;
  if (ran < 0) return false;
  if (ran == 1) {
    cells[0].type = VT_REAL;
    cells[0].u.real = p[0];
  }
  return true;
}

}  // namespace

[[gnu::always_inline]] inline sWORD VDBLanguageContext_interpreted::CallFromRunHere(VDBLanguageContext* blockContext,
                                                                                  calcblock& caller,
                                                                                  VCodeDescriptor* descriptor,
                                                                                  VQzTokens* code, sLONG count,
                                                                                  ValueCell* cells, sLONG startLine,
                                                                                  const NumberResume* resume) {
  const AStackFrame* top = fCallChain->GetTop();
  const InterpreterState* from = top ? top->state : nullptr;
  // Only the run that makes the call is known to stand where it measured its stack.
  if (!from || from->block != &caller || !from->stackBase) {
    return RunMethod(blockContext, caller.GetTableProxy(), caller.GetFormContext(), caller.GetTableNumber(),
                     caller.GetCallOption(), count, cells, descriptor, code);
  }
  const sLONG free = FreeStackFromBase(from->stackBase, from->process);
  // As RunMethod: room left for the error method told of the stack error.
  const bool errorMethod = blockContext->GetErrorHandlerFlag();
  if (free < kMinimumFreeStack * (errorMethod ? 2 : 1) + kCalleeLinesRoom) {
    // A line left half run by the stack error its calls met was told of it already: the chain
    // stops without telling it again.
    if (!(resume && resume->failed && GetPendingLanguageErrorCode() == kErrNotEnoughStack))
      ShowStackOverflowAlert(errorMethod);
    return kErrNotEnoughStack;
  }
  calcblock block(blockContext->GetInterpreterView(), blockContext, caller.GetFormContext());
  block.SetTableProxy(caller.GetTableProxy());
  block.SetTableNumber(sWORD(std::abs(sLONG(caller.GetTableNumber()))));
  block.SetCallOption(caller.GetCallOption());
  block.SetParameters(count, cells);
  return RunCode(&block, descriptor, code, free >= kAmpleForLines, from, startLine, resume);
}

[[gnu::always_inline]] inline sWORD VDBLanguageContext_interpreted::CallSiteFrom(calcblock& caller, const InterpreterState* from, MethodCallSite& site,
                                                   VQzTokens* code, const DecodedCode& decoded, sLONG count,
                                                   ValueCell* cells, const NumberProgram* numbers) {
  // Counted as running from here: a yield before a line may let another process call through the
  // site, or change the method, and the site then keeps the code this call runs.
  ++site.active;
  // Read before a line may yield: another process calling through the site makes it its own.
  VDBLanguageContext* const blockContext = site.directBlockContext;
  VCodeDescriptor* const descriptor = site.descriptor;
  // Read before the run, which may leave the form stale and let it go.
  const bool callsNone = decoded.CallsNoMethod();
  // The first lines of a method that names no variable run in the caller's run while they are
  // lines of numbers and Ifs on them: they raise nothing, call nothing and declare nothing a frame
  // of its own would hold (most calls of a recursion end there).
  sLONG startLine = 0;
  sWORD err = 0;
  bool ended = false;
  // Its call lines too, when a frame of its own would answer as the caller's does: their calls of
  // methods of numbers are made from the caller's run, and a line they leave half run is finished
  // in the frame the method then gets.
  alignas(ValueCell) unsigned char lineCells[kMostLeanCells * sizeof(ValueCell)];
  NumberResume resume;
  resume.cells = reinterpret_cast<ValueCell*>(lineCells);
  const char* noRealsWas = nullptr;
  bool restoresNoReals = false;
  if (numbers) {
    calcblock* frameless =
        blockContext->GetInterpreterView() == caller.GetInterpreterContext() ? &caller : nullptr;
    // A method that calls none runs as fast the usual way.
    const char* const here = static_cast<const char*>(__builtin_frame_address(0));
    const bool onReals = frameless && numbers->reals && numbers->calls && !(fNoRealsBelow && here < fNoRealsBelow);
    // A yield in the run on reals may let another process replace the method's lines; the form
    // stays readable for the usual run that then starts on it.
    StDecodedHold hold(onReals ? &decoded : nullptr);
    bool outOfStack = false;
    if (onReals && CallOnReals(this, *from, caller, site, decoded, *numbers, count, cells, &outOfStack)) {
      ended = true;
      err = GetPendingLanguageErrorCode();
    } else {
      // Its calls went deeper than the stack allows: the usual run, from here, meets the stack's
      // limit in its own frames, and its calls deeper down must not try the run on reals again
      // from each of them (which made a deep recursion spin for minutes).
      if (outOfStack) {
        noRealsWas = fNoRealsBelow;
        fNoRealsBelow = here;
        restoresNoReals = true;
      }
      ended = RunNumberPrefix(*from, decoded, *numbers, count, cells, &startLine, &err, frameless, &resume);
    }
  } else if (from && decoded.StartsWithNumbers()) {
    ended = RunFramelessLines(*from, decoded, count, cells, &startLine, &err);
  }
  if (!ended) err = FinishSiteCallInFrame(caller, blockContext, descriptor, code, decoded, count, cells, startLine, resume);
  if (restoresNoReals) fNoRealsBelow = noRealsWas;
  // Code that calls no method stays held (most calls of a loop).
  if (--site.active == 0 && !(callsNone && site.retired.empty())) LetGoOfSiteCode(site);
  return err;
}

// Out of line: most calls of methods of numbers end in the caller's run, and the frame's set-up
// inlined there would cost every call its registers.
[[gnu::noinline]] sWORD VDBLanguageContext_interpreted::FinishSiteCallInFrame(calcblock& caller,
                                                                             VDBLanguageContext* blockContext,
                                                                             VCodeDescriptor* descriptor, VQzTokens* code,
                                                                             const DecodedCode& decoded, sLONG count,
                                                                             ValueCell* cells, sLONG startLine,
                                                                             const NumberResume& resume) {
  // The form the half-run line belongs to stays readable until the frame finished it.
  StDecodedHold hold(resume.line ? &decoded : nullptr);
  const sWORD err = CallFromRunHere(blockContext, caller, descriptor, code, count, cells, startLine,
                                    resume.line ? &resume : nullptr);
  if (resume.line && !resume.taken) {
    for (uint8_t i = 0; i < resume.lean->cells; ++i) ClearValueCell(&resume.cells[i]);
  }
  return err;
}

static_assert(kAmpleForLines == 3 * kMinimumFreeStack);

[[gnu::always_inline]] inline bool VDBLanguageContext_interpreted::CallSite(calcblock& caller,
                                                                           const InterpreterState* from,
                                                                           MethodCallSite& site, sLONG count,
                                                                           ValueCell* cells, sWORD* outError) {
  if (!SiteRunsStraight(site)) return false;
  auto* code = static_cast<VQzTokens*>(site.code.Get());
  const DecodedCode& decoded = *code->GetDecoded();
  *outError = CallSiteFrom(caller, from, site, code, decoded, count, cells, from ? decoded.GetNumberProgram() : nullptr);
  return true;
}

bool VDBLanguageContext_interpreted::CallDirect(calcblock& caller, MethodCallSite& site, sLONG count, ValueCell* cells,
                                                sWORD* outError) {
  const AStackFrame* top = fCallChain->GetTop();
  const bool fromRun = top && top->state && top->state->block == &caller && top->state->stackBase;
  return CallSite(caller, fromRun ? top->state : nullptr, site, count, cells, outError);
}

bool VDBLanguageContext_interpreted::CallNumbers(const InterpreterState& from, MethodCallSite& site, sLONG count,
                                                 ValueCell* cells, sWORD* outError) {
  return CallSite(*from.block, &from, site, count, cells, outError);
}

bool VDBLanguageContext_interpreted::PrepareLeafOnReals(const InterpreterState& from, MethodCallSite& site,
                                                        sLONG count, LeafOnReals* out) {
  if (!SiteRunsStraight(site) || gLinesExecutor || !from.leanContext) return false;
  const DecodedCode& decoded = *static_cast<VQzTokens*>(site.code.Get())->GetDecoded();
  const NumberProgram* program = decoded.GetNumberProgram();
  if (!program || !program->reals || program->calls || count < program->parameters ||
      program->parameters >= sLONG(kMostLeanCells))
    return false;
  // Its lines make no call: what a run finds for its calls is never asked.
  out->run = StartRealsRun(this, from, nullptr, site);
  out->decoded = &decoded;
  out->program = program;
  return true;
}

bool RunLeafOnReals(const LeafOnReals& leaf, const double* args, double* outResult) {
  const NumberProgram& program = *leaf.program;
  double p[kMostLeanCells];
  for (sLONG i = 1; i <= program.parameters; ++i) p[i] = args[i];
  if (RunLinesOnReals(leaf.run, *leaf.decoded, program, p, program.realsGiven) != 1) return false;
  *outResult = p[0];
  return true;
}

bool VDBLanguageContext_interpreted::CallLeafOnReals(const InterpreterState& from, MethodCallSite& site,
                                                     const double* args, sLONG count, double* outResult) {
  LeafOnReals leaf;
  return PrepareLeafOnReals(from, site, count, &leaf) && RunLeafOnReals(leaf, args, outResult);
}

bool VDBLanguageContext_interpreted::CallNumberProgram(const InterpreterState& from, MethodCallSite& site,
                                                       const DecodedCode& decoded, const NumberProgram& numbers,
                                                       sLONG count, ValueCell* cells, sWORD* outError) {
  if (!SiteRunsStraight(site)) return false;
  *outError = CallSiteFrom(*from.block, &from, site, static_cast<VQzTokens*>(site.code.Get()), decoded, count, cells,
                           &numbers);
  return true;
}

void VDBLanguageContext_interpreted::LetGoOfSiteCode(MethodCallSite& site) {
  if (site.code && !static_cast<VQzTokens*>(site.code.Get())->GetDecoded()->CallsNoMethod()) site.code = nullptr;
  if (!site.retired.empty()) site.retired.clear();
}

void VDBLanguageContext_interpreted::EnterCompiledCall(const uint8_t* method, sLONG line) {
  fCallChain->Push(nullptr, nullptr, nullptr);
  AStackFrame* top = fCallChain->GetTop();
  top->compiledMethod = method;
  top->line = line;
}

void VDBLanguageContext_interpreted::LeaveCompiledCall() {
  AStackFrame* top = fCallChain->GetTop();
  if (!top || top->state || top->descriptor) return;
  VQzVariables* locals = top->locals;
  fCallChain->Pop();
  if (locals) GiveBackLocals(locals);
}

VQzVariables* VDBLanguageContext_interpreted::TakeLocals() {
  // A new, empty table: one a previous call emptied when there is one.
  if (!fFreeLocals.empty() && fFreeLocals.back()->IsUnicodeMode() == fInterpretedRoot->IsUnicodeMode()) {
    VQzVariables* locals = fFreeLocals.back();
    fFreeLocals.pop_back();
    return locals;
  }
  return new VQzVariables(fInterpretedRoot->IsUnicodeMode());
}

void VDBLanguageContext_interpreted::GiveBackLocals(VQzVariables* locals) {
  // Kept for the next call unless something else still holds it.
  constexpr size_t kKeptLocals = 32;
  if (locals->GetRefCount() == 1 && fFreeLocals.size() < kKeptLocals) {
    locals->RemoveAllVariables();
    fFreeLocals.push_back(locals);
  } else {
    locals->Release();
  }
}

sWORD VDBLanguageContext_interpreted::ExecuteFormula(calcblock* block, VQzTokens* tokens, ValueCell* result) {
  HideIdleDebugWindow();
  ++gFormulaNesting;
  sWORD err = EvaluateFormula(*block, tokens, result);
  --gFormulaNesting;
  if (err != 0 && GetErrorHandlerFlag() && !IsAborting() && !nexa::VTask::GetCurrent()->IsDying()) {
    if (IQzLanguageDatabase* database = fInterpretedRoot->GetDatabase()) {
      database->CallErrorHandler(GetHostContext() ? GetHostContext() : this, err);
    }
  }
  return err;
}

sWORD VDBLanguageContext_interpreted::EvaluateInFrame(const AStackFrame* frame, VQzTokens* tokens, ValueCell* result) {
  // The copy shares the frames' tables of locals, which the frames' own calls give back: each is
  // made here first, in the chain that owns it.
  for (sLONG i = 0; i < fCallChain->GetCount(); ++i) {
    AStackFrame* own = fCallChain->GetFrame(i);
    if (!own->locals) own->locals = TakeLocals();
    if (own == frame) break;
  }
  AStack* chain = fCallChain->NewChainEndingAt(frame);
  if (!chain || !frame->state || !frame->state->block) {
    if (chain) chain->Release();
    return 0;
  }
  nexa::VRefPtr<AStack> own = fCallChain;
  fCallChain = nexa::VRefPtr<AStack>::Adopt(chain);
  ++gFormulaNesting;
  sWORD err = EvaluateFormula(*frame->state->block, tokens, result);
  --gFormulaNesting;
  fCallChain = own;
  return err;
}

ValueCell* VDBLanguageContext_interpreted::TakeValueCell() {
  if (fFreeCells.empty()) {
    auto* cell = new ValueCell;
    cell->type = VT_UNDEFINED;
    cell->marker = 0;
    return cell;
  }
  ValueCell* cell = fFreeCells.back();
  fFreeCells.pop_back();
  return cell;
}

void VDBLanguageContext_interpreted::GiveBackValueCell(ValueCell* cell) {
  if (!cell) return;
  if (fFreeCells.size() < kMaxFreeCells) {
    fFreeCells.push_back(cell);
  } else {
    delete cell;
  }
}
