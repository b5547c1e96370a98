#pragma once
// The lean form of compiled lines: the lines most running code is made of (conditions,
// assignments to a variable or a parameter, project method calls, over numbers, texts,
// parameters, variables, parentheses and calls) flattened once into steps over a few cells, run
// by one loop with no line reader and no call per operand. The reader is made only where an
// error is raised or a general path needs one, at the position the token reader would be at, so
// a lean line raises what reading its tokens raises, where it raises it, and combines its
// operands left to right as the reader does.
#include <cstdint>
#include <memory>
#include <vector>

#include "language/interpreter/OperandNumbers.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/Kernel.h"

class IInterpreterContext;
struct DecodedLine;
struct InterpreterState;
class calcblock;
class DecodedCode;
struct OperandLine;
struct OperandTerm;

enum class LeanOp : uint8_t {
  kNumber,     // cell `at` := the term's number
  kText,       // cell `at` := the text constant `slot`
  kParameter,  // cell `at` := $index (`fused`: then combined with the number, as kCombineNumber)
  kVariable,   // cell `at` := variable `slot` (`fused` likewise)
  kCall,       // method `slot` with cells at+1..at+count as its parameters; its result in `at`
  // cell `at` := element of array variable `slot` (`term`), read where it is held when the array
  // holds numbers and the index is a lone whole number (`plainIndex`)
  kElement,
  kCombine,    // cell `at` combined under `oper` with cell at+1 (taken); `first`: at was undefined
  // Cell `at` combined with the term's number, $index or variable `slot` read where it is held
  // when that is a plain number (or can be borrowed); otherwise read into at+1 and combined.
  kCombineNumber,
  kCombineParameter,
  kCombineVariable,
  kCombineText,
};

// Cells a lean line may use; a line that needs more is run by the operand runner.
constexpr uint8_t kMostLeanCells = 8;

struct LeanStep {
  LeanOp op;
  uint8_t oper;        // the operator, for the combining steps
  bool negate;         // a minus sign before the operand
  bool first;          // kCombine of a leading operand with a sign or an operator
  bool fused;          // kParameter, kVariable: a number combined with it follows in this step
  uint8_t at;          // the cell it writes
  uint16_t slot;       // variable, text or method slot
  nexa::sLONG index;   // parameter number; the parameter count of a call
  nexa::sWORD end;     // the line position after the operand, where its errors point
  nexa::sWORD loadEnd; // a fused step: the position after the operand it reads first
  const ValueCell* number;  // kNumber, kCombineNumber: the term's constant
  // The constant as combining steps take it, its sign applied, when it is a real (`realNumber`):
  // read once rather than at every run.
  bool realNumber = false;
  double real = 0;
  const OperandTerm* term = nullptr;  // kElement: the element's term
  bool plainIndex = false;            // kElement: its index is one number, parameter or variable
};

// A plain number met with the step's constant (kCombineNumber, a fused read) into `out`, which
// may be `left`, as CombineRealsInto combines them; false, with nothing written, when it does not.
template <class Left, class Out>
[[gnu::always_inline]] inline bool CombineWithStepNumber(const Left* left, const LeanStep& step,
                                                         IInterpreterContext* context, Out* out) {
  if (!step.realNumber) return CombineRealsInto(left, step.number, step.oper, step.negate, context, out);
  double l;
  if (left->type == VT_REAL) {
    l = left->u.real;
  } else if (left->type == VT_LONGINT) {
    l = double(left->u.longint);
  } else {
    return false;
  }
  return CombineReals(l, step.real, step.oper, context, out);
}

// A lean step on plain reals (RunRealSteps): where its operands come from and its operator,
// resolved once (RealStepCode), so that a step is one dispatch.
enum class RealSource : uint8_t {
  kNumber,         // cell `at` := the number
  kOperand,        // cell `at` := its operand: $index, or variable `slot` (`variable`)
  kOperandNumber,  // cell `at` := its operand combined with the number
  kCellNumber,     // cell `at` combined with the number
  kCellOperand,    // cell `at` combined with its operand
  kCellCell,       // cell `at` combined with the cell after it
  kCall,           // method `slot` with cells at+1..at+index as its parameters, its result in `at`
};
// The source with the operator's class: + - * / % each its own, any other through CombineReals.
constexpr uint8_t RealStepCode(RealSource source, uint8_t oper) {
  return uint8_t(uint8_t(source) * 8 + (oper == kOpPlus       ? 0
                                        : oper == kOpMinus    ? 1
                                        : oper == kOpMultiply ? 2
                                        : oper == kOpDivide   ? 3
                                        : oper == kOpModulo   ? 4
                                                              : 5));
}

struct RealStep {
  uint8_t code = 0;
  uint8_t at = 0;
  uint8_t oper = 0;
  bool negate = false;    // the operand's sign (a number's is applied)
  bool variable = false;  // its operand is variable `slot` rather than $index
  // Its operand is an element (a loop body's: LoopBody.h), of the array `index` at the index `slot`.
  bool element = false;
  uint16_t slot = 0;
  nexa::sLONG index = 0;
  double number = 0;
};

// The step on reals of a lean step that reads numbers that are reals (`realNumber`), parameters
// and variables, combines them (but a kCombine of a `first` operand) or calls.
RealStep CompileRealStep(const LeanStep& step);

struct LeanCode {
  std::vector<LeanStep> steps;  // the value (or condition) into cell 0
  uint8_t cells = 1;            // how many cells the steps use
  // Its steps only read numbers, parameters and variables and combine them (no call, no text):
  // RunQuickLine may run it.
  bool quick = false;
  // A statement that calls project methods and otherwise only reads and combines numbers,
  // parameters and variables: RunCallsLine may run it.
  bool calls = false;
  // A calls statement (`calls`) assigning a variable, or a call alone, whose constants are reals:
  // it may run on reals where its variables hold reals and its calls are of methods of numbers
  // that call none (RunCallsLine).
  bool realCalls = false;
  std::vector<RealStep> realSteps;  // `realCalls`: its steps on reals
};

// The lean form of a compiled line; null for a line it does not take.
std::shared_ptr<const LeanCode> CompileLeanLine(const OperandLine& line);
// Runs a lean line of the running method in the run's `leanContext` (the main loop takes every
// lean line there): a condition into `result` (which must own nothing), a statement with a null
// result. A text that may be written over its variable's own (OperandLine::joinsTexts) is the
// caller's to try first (JoinTextsInPlace); so is a line that appends to its variable
// (OperandLine::appends) while that holds a text (LeanAppendsToText), which grows where it is
// through the operand runner.
bool LeanAppendsToText(InterpreterState& state, const OperandLine& line, IInterpreterContext* context);
void RunLeanLine(InterpreterState& state, const DecodedLine& line, const LeanCode& code, IInterpreterContext* context,
                 ValueCell* result);
// A quick lean line of the running method (LeanCode::quick) run on plain numbers, as RunLeanLine
// would run it when every operand it meets is a real or a longint and every combination one
// RunLeanLine makes where the numbers are held; a condition's verdict (1 or 0) into `verdict`.
// False, with nothing read into or written anywhere, for any other case: the line then runs
// through RunLeanLine (reading has no effect, so nothing is done twice).
bool RunQuickLine(InterpreterState& state, const OperandLine& line, const LeanCode& code, IInterpreterContext* context,
                  int* verdict);
// A statement of the running method whose lean code calls (LeanCode::calls), as RunLeanLine runs
// it: its steps on plain numbers where they are held, its variable assigned a real where it is;
// from the first step that meets anything else, the lean runner goes on with the line where it
// stands.
void RunCallsLine(InterpreterState& state, const DecodedLine& line, const LeanCode& code, IInterpreterContext* context);
// A call line of a method of numbers (NumberProgram.h) of the running method, as RunLeanLine runs
// it: its numbers and parameters combined where they are held and its calls made; from the first
// step that meets anything else, the lean runner goes on with the line where it stands.
void RunNumberCallsLine(InterpreterState& state, const DecodedLine& line, const LeanCode& code,
                        IInterpreterContext* context);
// The same for a method of numbers running frameless from the run `from`, its
// parameters the call's cells: its calls of methods of numbers made straight, from the caller's
// run. 0 when the line ran; 1 when it met something it cannot run so (then `*outStep` is the step
// to go on from, the cells as they stand); 2 when a call failed (its error pending, the cells let
// go of). The two last are finished by ResumeNumberCallsLine in the frame the method then gets.
int RunNumberCallsFrameless(const InterpreterState& from, const DecodedCode& decoded,
                            const DecodedLine& line, const LeanCode& code, ValueCell* parameters, nexa::sLONG count,
                            IInterpreterContext* context, ValueCell* cells, size_t* outStep);
// The lean runner going on with a line of the running method from a step (RunNumberCallsFrameless).
void ResumeNumberCallsLine(InterpreterState& state, const DecodedLine& line, const LeanCode& code,
                           IInterpreterContext* context, ValueCell* cells, size_t step);
