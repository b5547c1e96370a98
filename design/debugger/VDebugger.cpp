#include "design/debugger/VDebugger.h"

#include "design/debugger/watch/ATreeView_Mac.h"

#include "design/debugger/ABreakManager.h"
#include "design/debugger/AStack.h"
#include "design/debugger/VDebugStop.h"
#include "language/interpreter/DecodedCode.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/calcblock.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/VQzScheduler.h"
#include "resources/CPseudoResManager.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

IDebugWindow* gDebugWindow = nullptr;
constexpr sLONG kLastMarkableLine = 0x7FFF;

// Ends a step over pending in the level; whether one was.
bool DropStepOver(InterpreterState& level) {
  if (!level.stepOver) return false;
  level.stepOver = 0;
  GiveBackDebugAttention();
  return true;
}

// The line after the one a level runs (a call's caller goes on there): the next that does
// something, as its run goes on; the line count + 1 for its end.
sLONG FollowingLine(const InterpreterState& level) {
  const sLONG current = level.currentLine;
  sLONG next = current + 1;
  if (const DecodedCode* decoded = level.code ? level.code->GetDecoded() : nullptr)
    if (const DecodedLine* line = decoded->GetStandingLine(current)) next = line->following;
  return next > level.lineCount ? level.lineCount + 1 : next;
}

// A caller's chosen next statement no longer pending (its run ended first): its mark goes.
void DropNextStatement(InterpreterState& level) {
  if (!level.nextStatement) return;
  level.nextStatement = 0;
  if (VQzTokens* code = level.code)
    for (sLONG line = 1; line <= code->CountLines() + 1; ++line)
      if (code->GetLineMarker(line) == kMarkerNextStatement) code->SetLineMarker(line, 0);
}

// A break point or catch that stops the process in the middle of a step ends it: the steps over
// pending in the call chain and the marks a step out left on a caller's line would stop it again
// after the user chose to run on.
void DropInterruptedSteps(VDBLanguageContext_interpreted& context) {
  context.GetDebugContext()->SetStepOutDepth(0);
  AStack* chain = context.GetCallChain();
  for (sLONG i = 0; i < chain->GetCount(); ++i) {
    InterpreterState* state = chain->GetFrame(i)->state;
    if (!state) continue;
    DropStepOver(*state);
    if (VQzTokens* code = state->code)
      for (sLONG line = 1; line <= code->CountLines() + 1; ++line)
        if (code->GetLineMarker(line) == kMarkerStepOut) code->SetLineMarker(line, 0);
  }
}

VDebugger* DebuggerFactoryOfLibrary(IQzLanguageDatabase* database) { return new VDatabaseDebugger(database); }

// Shows the stop in the window and runs its loop.
void EnterDebuggerAt(VDebugger& debugger, VDBLanguageContext_interpreted& context, InterpreterState& level) {
  if (nexa::VTask* task = nexa::VTask::GetCurrent(); task && task->IsDying()) return;
  IDebugWindow* window = GetDebugWindow();
  if (!window) {
    context.GetDebugContext()->SetTraceRequested(false);
    return;
  }
  // Trace the next new process is for a process started from here on.
  SetTraceNextNewProcess(false);
  // What the user typed or clicked before the stop is not played into the stopped process after.
  FlushCurrentProcessInput();
  processinfo* process = VQzScheduler::GetCurrentProcessRecord();
  if (process) process->pendingMessage = nullptr;
  // A process in a modal dialog freezes the others; else its own windows wait for the stop.
  const bool freeze = process && process->modalCount > 0;
  std::vector<QzWindowRef> suspended;
  if (freeze) {
    VQzScheduler::FreezeProcesses(-1, false);
  } else if (process) {
    suspended = VQzWindowManager::Get().GetWindowsOfProcess(process->number);
    for (QzWindowRef w : suspended) AdjustWindowDisableCount(w, false);
  }
  const bool wasInDebugger = process && process->inDebugger;
  if (process) process->inDebugger = true;
  const sLONG weight = VQzScheduler::GetCurrentWeight();
  VQzScheduler::SetCurrentWeight(0);
  VDebugStop stop(debugger, context, level);
  window->RunModalLoop(stop);
  VQzScheduler::SetCurrentWeight(weight);
  if (process) process->inDebugger = wasInDebugger;
  if (freeze) {
    VQzScheduler::FreezeProcesses(-1, true);
  } else {
    for (QzWindowRef w : suspended) AdjustWindowDisableCount(w, true);
  }
}

}  // namespace

void InstallDebugger() {
  SetDebuggerFactory(DebuggerFactoryOfLibrary);
  // The list view objects sit below the debugger: they make its tree through the factory.
  InstallDebuggerTreeView();
}

void SetDebugWindow(IDebugWindow* window) { gDebugWindow = window; }
IDebugWindow* GetDebugWindow() { return gDebugWindow; }

VDatabaseDebugger::VDatabaseDebugger(IQzLanguageDatabase* database)
    : VDebugger(database), fBreakManager(std::make_unique<ABreakManager>(database)) {
  fBreakManager->Reset();
}

VDatabaseDebugger::~VDatabaseDebugger() = default;

ABreakManager* VDatabaseDebugger::GetBreakManager() const { return fBreakManager.get(); }

void VDatabaseDebugger::LoadLists() {
  fBreakManager->LoadBreakPoints();
  fBreakManager->LoadCatches();
}

void VDatabaseDebugger::RegisterCode(IQzLanguageDatabase* database, sLONG identifier, VQzTokens* code) {
  fBreakManager->RegisterCode(AMethodIdentity{database, identifier}, code);
}

void VDatabaseDebugger::UnregisterCode(VQzTokens* code) { fBreakManager->UnregisterCode(code); }

bool VDatabaseDebugger::ReadUserSettings(nexa::OsType type, std::vector<uint8_t>& out) {
  CPseudoResManager* resources = fBreakManager->GetUserResources();
  return resources && resources->GetResource(type, -fBreakManager->GetUserNumber(), out);
}

void VDatabaseDebugger::WriteUserSettings(nexa::OsType type, const std::vector<uint8_t>& data) {
  if (CPseudoResManager* resources = fBreakManager->GetUserResources())
    resources->WriteResource(type, -fBreakManager->GetUserNumber(), data.data(), data.size());
}

bool VDatabaseDebugger::BeforeLine(VDBLanguageContext_interpreted& context, InterpreterState& level, sWORD marker) {
  // What the hooks evaluate (conditions, catch expressions) runs lines of its own, unhooked.
  VDebugContext* debug = context.GetDebugContext();
  if (debug->InHooksFlag()) return GetPendingLanguageErrorCode() == 0;
  struct InHooks {
    bool& flag;
    explicit InHooks(bool& f) : flag(f) { flag = true; }
    ~InHooks() { flag = false; }
  } inHooks(debug->InHooksFlag());
  // The lines the debugger sees (marked lines, every line while attention is asked) are counted.
  fBreakManager->CountStatement();
  // The line the hooks were called for: its marker is the one to clear.
  const sLONG hookedLine = level.currentLine;
  // The call a caller was in returned: it goes on at the line the user chose.
  if (level.nextStatement) {
    level.currentLine = level.nextStatement;
    level.nextStatement = 0;
  }
  // A step over stops at the level's next line.
  if (DropStepOver(level)) debug->SetTraceRequested(true);
  // The break hook: catches first, then the marker.
  const ATraceLevel traceLevel{&context, &level};
  bool interrupted = false;
  if (ACatchDesc* firing = fBreakManager->FindFiringCatch(traceLevel)) {
    VString reason;
    firing->GetKindName(reason);
    debug->StartTrace(kTraceReasonCatch, &reason);
    interrupted = true;
  }
  bool keep = true;
  if (marker == kMarkerStepOut) {
    // A level deeper than the one stepped out to runs the same code (a recursion): it passes.
    const sLONG depth = debug->GetStepOutDepth();
    if (depth == 0 || context.GetCallChain()->GetCount() <= depth) {
      debug->SetStepOutDepth(0);
      debug->SetTraceRequested(true);
      keep = false;
    }
  } else if (marker == kMarkerNextStatement) {
    keep = false;
  } else if (marker > 0) {
    ABreakDesc* desc = fBreakManager->FindBreakPoint(marker);
    if (!desc) {
      keep = false;
    } else {
      if (!desc->IsDisabled() && desc->ShouldStop(traceLevel)) {
        VString reason;
        desc->GetKindName(reason);
        debug->StartTrace(kTraceReasonBreakPoint, &reason);
        interrupted = true;
      }
      // A temporary break point goes at its first hit, its condition held or not.
      if (!desc->IsPermanent()) {
        fBreakManager->RemoveBreakPoint(desc->GetNumber());
        keep = false;
      }
    }
  }
  if (!keep && level.code) level.code->SetLineMarker(hookedLine, 0);
  if (interrupted) DropInterruptedSteps(context);
  // The trace hook: not while the process asks for no tracing.
  const processinfo* process = VQzScheduler::GetCurrentProcessRecord();
  if (debug->IsTraceRequested() && GetPendingLanguageErrorCode() == 0 && !(process && process->noTraceCount > 0)) {
    IQzLanguageDatabase* database = GetDatabase();
    const bool traceable = !database || level.methodIdentifier == 0 || database->IsMethodTraceable(level.methodIdentifier);
    if (traceable) {
      EnterDebuggerAt(*this, context, level);
      if (context.IsAborting()) SetPendingLanguageErrorCode(kErrProcessAborted);
    }
  }
  return GetPendingLanguageErrorCode() == 0;
}

void VDatabaseDebugger::EndOfSteppedRun(VDBLanguageContext_interpreted& context, InterpreterState& level) {
  DropNextStatement(level);
  if (!DropStepOver(level)) return;
  // The caller stops at its next line, as a step past the last line does.
  if (!context.IsAborting()) context.GetDebugContext()->SetTraceRequested(true);
}

VDebugStop::VDebugStop(VDebugger& debugger, VDBLanguageContext_interpreted& context, InterpreterState& level)
    : fDebugger(debugger), fContext(context), fLevel(level) {}

void VDebugStop::GetMethodName(VString& out) const {
  out.Clear();
  AStackFrame* frame = fContext.GetCallChain()->FindFrame(&fLevel);
  if (frame && frame->descriptor) frame->descriptor->GetName(out, 1);
}

sLONG VDebugStop::GetLine() const { return fLevel.currentLine; }

void VDebugStop::GetReason(VString& out) const { out = fContext.GetDebugContext()->GetReasonText(); }

sLONG VDebugStop::CountLevels() const { return fContext.GetCallChain()->GetCount(); }

void VDebugStop::GetLevelMethodName(sLONG level, VString& out) const {
  out.Clear();
  AStackFrame* frame = fContext.GetCallChain()->GetFrame(level - 1);
  if (frame) GetFrameMethodName(*frame, out);
}

bool VDebugStop::IsLevelCompiled(sLONG level) const {
  AStackFrame* frame = fContext.GetCallChain()->GetFrame(level - 1);
  return frame && frame->compiledMethod;
}

sLONG VDebugStop::GetLevelLine(sLONG level) const {
  AStackFrame* frame = fContext.GetCallChain()->GetFrame(level - 1);
  if (frame && frame->state) return NextLineOf(*frame->state);
  return frame && frame->compiledMethod ? frame->line : 0;
}

void VDebugStop::StepInto() {
  fContext.GetDebugContext()->ClearReason();
  fEnded = true;
}

void VDebugStop::StepOver() {
  VDebugContext* debug = fContext.GetDebugContext();
  debug->ClearReason();
  fEnded = true;
  // Past the last line it is a step into.
  if (fLevel.currentLine > fLevel.lineCount) return;
  if (!fLevel.stepOver) {
    fLevel.stepOver = 1;
    TakeDebugAttention();
  }
  debug->SetTraceRequested(false);
}

void VDebugStop::StepOut() {
  VDebugContext* debug = fContext.GetDebugContext();
  debug->ClearReason();
  fEnded = true;
  AStack* chain = fContext.GetCallChain();
  const sLONG count = chain->GetCount();
  // Compiled levels take no marks: the step ends in the nearest caller that runs interpreted.
  AStackFrame* caller = nullptr;
  sLONG callerDepth = 0;
  for (sLONG i = count - 2; i >= 0 && !caller; --i)
    if (AStackFrame* frame = chain->GetFrame(i); frame->state && frame->state->code) {
      caller = frame;
      callerDepth = i + 1;
    }
  // A step over pending in this level would stop it again first.
  DropStepOver(fLevel);
  debug->SetStepOutDepth(0);
  if (caller && caller->state && caller->state->code) {
    InterpreterState& at = *caller->state;
    const sLONG current = at.currentLine;
    if (current < kLastMarkableLine) {
      at.code->SetLineMarker(FollowingLine(at), kMarkerStepOut);
      debug->SetStepOutDepth(callerDepth);
    }
  }
  debug->SetTraceRequested(false);
}

void VDebugStop::StepIntoProcess() {
  fContext.GetDebugContext()->ClearReason();
  SetTraceNextNewProcess(true);
  fEnded = true;
}

void VDebugStop::Run(bool shift) {
  VDebugContext* debug = fContext.GetDebugContext();
  debug->ClearReason();
  debug->SetTraceRequested(false);
  if (shift) debug->SetTracingSuppressed(true);
  fEnded = true;
}

bool VDebugStop::RunToCursor(sLONG line, bool shift) {
  VQzTokens* code = fLevel.code;
  if (!code || line < 1 || line > code->CountLines() + 1) return false;
  sWORD marker = code->GetLineMarker(line);
  if (marker == 0) {
    AStackFrame* frame = fContext.GetCallChain()->FindFrame(&fLevel);
    const sLONG number =
        frame && frame->descriptor ? fDebugger.GetBreakManager()->AddBreakPoint(frame->descriptor, line, false) : 0;
    if (number == 0) return false;
    marker = sWORD(number);
  }
  code->SetLineMarker(line, marker);
  Run(shift);
  return true;
}

sLONG NextLineOf(const InterpreterState& level) { return level.nextStatement ? level.nextStatement : level.currentLine; }

bool VDebugStop::SetNextStatement(sLONG line) { return SetNextStatement(fLevel, line); }

bool VDebugStop::SetNextStatement(InterpreterState& level, sLONG line) {
  AStack* chain = fContext.GetCallChain();
  AStackFrame* top = chain->GetTop();
  if (!top || !chain->FindFrame(&level) || !level.code || line < 1 || line > level.lineCount + 1) return false;
  if (top->state == &level) {
    level.currentLine = line;
    return true;
  }
  // A caller goes on at the line once its call returns: the line after the call is marked, so
  // that the hooks see the caller come back to it (a mark already there brings them too).
  if (level.currentLine >= kLastMarkableLine) return false;
  const sLONG following = FollowingLine(level);
  if (level.code->GetLineMarker(following) == 0) level.code->SetLineMarker(following, kMarkerNextStatement);
  level.nextStatement = line;
  return true;
}

void VDebugStop::Abort() {
  fContext.AbortExecution(false);
  fEnded = true;
}
