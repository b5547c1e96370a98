#pragma once
// The block of one running language call: what every command receives through its call record
// and what the error path consults. The interpreter runs a method's lines inside one block;
// the method run state carries what the main loop needs between lines.
#include <atomic>
#include <cstdint>
#include <vector>

#include "language/interpreter/VQzTokens.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VObject.h"

class IInterpreterContext;
class VDBLanguageContext;
class DecodedCode;
struct DecodedLine;
struct LeanCode;
struct VariableSlot;
class processinfo;

// Moves whenever running code may have to stop (an abort asked, a block interrupted): the lines
// of a run ask the context and the block only when it moved since they last looked.
extern std::atomic<uint32_t> gLanguageAttention;
inline void CallLanguageAttention() { gLanguageAttention.fetch_add(1, std::memory_order_relaxed); }

class calcblock : public nexa::VObject {
 public:
  // Parameters: cells 0..count, cell 0 the result.
  calcblock(IInterpreterContext* context, void* formContext, nexa::sLONG parameterCount = 0,
            ValueCell* parameters = nullptr);
  // A block of a database language context: the interpreter reaches the context through an
  // interface the block keeps.
  calcblock(VDBLanguageContext* context, void* formContext);
  // The same with the context's interpreter view in hand (a call made from a block of it).
  calcblock(IInterpreterContext* view, VDBLanguageContext* context, void* formContext)
      : fParameterCount(0), fParameters(nullptr), fContext(view), fLanguageContext(context), fFormContext(formContext) {}
  ~calcblock() override;
  calcblock(const calcblock&) = delete;
  calcblock& operator=(const calcblock&) = delete;

  IInterpreterContext* GetInterpreterContext() const { return fContext; }
  // The database language context the block runs for, when the caller has one (not owned).
  VDBLanguageContext* GetLanguageContext() const { return fLanguageContext; }
  void SetLanguageContext(VDBLanguageContext* context) { fLanguageContext = context; }
  void* GetFormContext() const { return fFormContext; }
  // The form controller of the current form context; none without forms.
  void* GetCurrentFormController() const { return nullptr; }
  void* GetTableProxy() const { return fTableProxy; }
  void SetTableProxy(void* proxy) { fTableProxy = proxy; }
  nexa::sWORD GetTableNumber() const { return fTableNumber; }
  void SetTableNumber(nexa::sWORD table) { fTableNumber = table; }
  nexa::sLONG GetCallOption() const { return fCallOption; }
  void SetCallOption(nexa::sLONG option) { fCallOption = option; }
  nexa::sLONG GetParameterCount() const { return fParameterCount; }
  ValueCell* GetParameters() const { return fParameters; }
  void SetParameters(nexa::sLONG count, ValueCell* cells) {
    fParameterCount = count;
    fParameters = cells;
  }
  // The line being executed (null between lines); errors name it.
  Handle GetCurrentLine() const { return fCurrentLine; }
  void SetCurrentLine(Handle line) { fCurrentLine = line; }
  // A variable the line read while it had no value, for the error a value of the wrong kind then
  // raises on that line: the name as written ($ or <> in front).
  void NoteUndefinedRead(Handle line, uint8_t scope, const uint8_t* name);
  // The name of a variable the current line read undefined and that has no value still; empty
  // when none.
  nexa::VString GetUndefinedRead() const;
  // The code the block runs (not retained), for showing the current line.
  VQzTokens* GetCode() const { return fCode; }
  void SetCode(VQzTokens* code) { fCode = code; }
  // Set from outside (the error dialog's edit choice) to end the method after the line.
  bool IsInterrupted() const { return fInterrupted; }
  void SetInterrupted(bool interrupted) {
    fInterrupted = interrupted;
    if (interrupted) CallLanguageAttention();
  }

  // The error check of running code: 0 when the task has no error; otherwise the runtime error
  // dialog (-1000 when the process was aborted there, else 0), or, with an error handler
  // installed or dialogs suppressed, the language code of the errors handed to the context.
  // The task's errors are flushed in every case.
  nexa::sWORD CheckPushedError();

 private:
  void* fTableProxy = nullptr;
  nexa::sWORD fTableNumber = 0;
  uint8_t fFlag = 1;
  nexa::sLONG fCallOption = 0;
  Handle fCurrentLine = nullptr;
  Handle fUndefinedLine = nullptr;
  uint8_t fUndefinedScope = 0;
  uint8_t fUndefinedName[32] = {};  // counted
  VQzTokens* fCode = nullptr;
  nexa::sLONG fParameterCount;
  ValueCell* fParameters;
  bool fInterrupted = false;
  IInterpreterContext* fContext;
  VDBLanguageContext* fLanguageContext = nullptr;
  void* fFormContext;
};

// Pushes a syntax error with the code on the block's current line and stores the result of the
// error check as the pending language error code. Nothing without a block.
void RaiseLanguageError(calcblock* block, nexa::sWORD code);
// The same with the position in the line (-1: the whole line) and the kinds that were expected.
void RaiseLanguageErrorAt(calcblock* block, nexa::sWORD code, nexa::sLONG position,
                          const std::vector<nexa::uBYTE>* expectedKinds = nullptr);

// Whether the error is one of a value of the wrong kind, which a variable never given a value
// causes (its text then names the variable).
bool IsWrongKindError(nexa::sWORD code);

// The context of the running process, as the application connects it; null when none.
using CurrentInterpreterContextProvider = IInterpreterContext* (*)();
void SetCurrentInterpreterContextProvider(CurrentInterpreterContextProvider provider);
IInterpreterContext* GetCurrentInterpreterContext();
// The block the current process is running; null when none.
calcblock* GetCurrentCalcBlock();

// Renders a token line as source text for the error messages; empty until a renderer is set.
using TokenLineRenderer = void (*)(Handle line, nexa::VString& out);
void SetTokenLineRenderer(TokenLineRenderer renderer);
void RenderTokenLine(Handle line, nexa::VString& out);

// A cell that starts undefined without clearing its payload: a method call makes one per run.
struct UndefinedValueCell : ValueCell {
  UndefinedValueCell() {
    type = VT_UNDEFINED;
    marker = 0;
  }
};

// A call line of a method of numbers its frameless run left after some of its calls ran
// (RunNumberPrefix): the line of the form it ran from (held until the call ends), its cells as
// they stand and the step to go on from, or none when a call failed and left its error pending.
// The frame the call then gets finishes the line first.
struct NumberResume {
  const DecodedLine* line = nullptr;  // null: none (the rest is set with it)
  ValueCell* cells = nullptr;
  mutable bool taken = false;  // the frame finished it
  const DecodedCode* decoded;
  const LeanCode* lean;
  nexa::sLONG number;  // the line's
  nexa::sLONG next;    // the line after it
  size_t step;
  bool failed;
};

// What the main loop runs a method with; filled by whoever calls a method.
struct InterpreterState {
  VDBLanguageContext* context = nullptr;  // the database context, when the method runs in one
  VQzTokens* code = nullptr;              // its lines, numbered from 1
  // The decoded form of the code the run holds (ExecuteMethodLines): what its slots number.
  const DecodedCode* decoded = nullptr;
  nexa::sLONG lineCount = 0;
  nexa::sWORD codeAttribute = 0;          // the format version of the code
  void* tableProxy = nullptr;
  nexa::sWORD tableNumber = 0;
  nexa::sLONG callOption = 0;
  ValueCell* parameters = nullptr;
  nexa::sLONG parameterCount = 0;
  calcblock* block = nullptr;
  nexa::sLONG methodIdentifier = 0;
  nexa::sLONG currentLine = 0;  // from 1; 0 ends the method
  // Kept between the steps of a line.
  nexa::sWORD position = 0;
  Handle line = nullptr;
  const uint8_t* token = nullptr;
  UndefinedValueCell cell;  // conditions and loop bounds
  // The variables this run has found, by slot of the code's decoded form (ExecuteMethodLines).
  VariableSlot* slots = nullptr;
  nexa::sLONG slotCount = 0;
  // The record of the process running the method, found once by ExecuteMethodLines (null: none),
  // or handed by a caller of the same process (`processKnown`).
  processinfo* process = nullptr;
  bool processKnown = false;
  // The context's strict checks and text mode, asked once per run: neither changes while a
  // method runs. A caller of the same process and context may hand its own (`checksKnown`).
  bool strict = false;
  bool unicode = true;
  bool checksKnown = false;
  // The run started with room on the stack for any line: its lines start at that same depth and
  // need not measure it again.
  bool stackAmple = false;
  // The lowest address of the task's stack, once a run of the process has measured it (null:
  // unknown): a call below measures its room from it without asking the task.
  const char* stackBase = nullptr;
  // gLanguageAttention when the run last found nothing to stop for; a caller of the same process
  // may hand its own (its callee's block starts uninterrupted).
  uint32_t attention = 0;
  bool attentionKnown = false;
  // The context the run's lean lines run in (LeanLines.h), found once by ExecuteMethodLines;
  // null when they go the general way (strict checks, legacy texts, a short stack, no context).
  IInterpreterContext* leanContext = nullptr;
  // The line the run starts at when its first lines ran without it (RunFramelessLines); 0 for
  // the method's first.
  nexa::sLONG startLine = 0;
  // The line to finish before going on from `startLine` (RunNumberLines); null for none.
  const NumberResume* resume = nullptr;
  // Set by the debugger's step over: the run stops again at its next line, or in its caller
  // when it ends first.
  uint8_t stepOver = 0;
  // Set by the debugger on a caller's level: the line the run goes on with once the call it is
  // in returns (0 none).
  nexa::sLONG nextStatement = 0;
};

// Runs the state's lines from line 1; the pending error code when the method ends (0 normally).
nexa::sWORD ExecuteMethodLines(InterpreterState& state);
// The end of a run whose lines ran out: the debugger's hooks for the method's end when it looks.
nexa::sWORD RunMethodEnd(InterpreterState& state);
// A call, from the run `caller`, of code that names no variable and starts with numbers
// (DecodedCode::StartsWithNumbers): its first lines run as the main loop would run them, with the
// call's cells (0 the result) as their parameters and no state, block or frame of their own, for
// as long as they are lines of numbers, Ifs on numbers and Elses whose targets the main loop found. True when the method ended
// there (its error code in `outError`); false with the line the method goes on from, run the
// usual way, in `outLine` (the first line when none ran).
bool RunFramelessLines(const InterpreterState& caller, const DecodedCode& code, nexa::sLONG count, ValueCell* cells,
                       nexa::sLONG* outLine, nexa::sWORD* outError);
// Runs a method of numbers from its state's start line as ExecuteMethodLines runs it (which it
// hands the run to at the first line it cannot run as numbers, or when the state lacks what a
// caller of the same process hands); any other code goes to ExecuteMethodLines.
nexa::sWORD RunNumberLines(InterpreterState& state);
// Evaluates the first line of tokenised code as an expression in the block.
nexa::sWORD EvaluateFormula(calcblock& block, VQzTokens* tokens, ValueCell* result);

// Replacements of the main loop and of the formula evaluator, for checks of the code that calls
// them; null puts the interpreter's own back.
using MethodLinesExecutor = nexa::sWORD (*)(InterpreterState& state);
void SetMethodLinesExecutor(MethodLinesExecutor executor);
using FormulaEvaluator = nexa::sWORD (*)(calcblock& block, VQzTokens* tokens, ValueCell* result);
void SetFormulaEvaluator(FormulaEvaluator evaluator);
