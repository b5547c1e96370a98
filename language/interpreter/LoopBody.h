#pragma once
// A For loop whose body is made of statements on reals (and elements of arrays of numbers), texts
// joined over a text variable and calls of methods of numbers that call none, run round after round as one run over the
// variables it names: each found once (and again after every yield), its lines and its End for
// run from there without the main loop's look-up and dispatch of each line. Each line still counts
// its process's lines, so the yields come where the main loop gives them.
#include <cstdint>
#include <memory>
#include <vector>

#include "language/interpreter/LeanLines.h"
#include "language/values/VQzVariables.h"
#include "platform/fundus/Kernel.h"

class DecodedCode;
struct InterpreterState;

enum class LoopLineKind : uint8_t {
  kReals,    // a variable := reals combined (LeanCode::quick)
  kElement,  // an element of an array of numbers := reals combined (LeanCode::quick)
  kJoin,   // a text variable := texts joined (OperandLine::joinsTexts)
  kCalls,  // a variable := (or a call alone) reals and calls of methods of numbers (LeanCode::realCalls)
};

constexpr uint8_t kNoLoopRegister = 0xFF;
constexpr size_t kMostLoopRegisters = 16;

struct LoopLine {
  LoopLineKind kind = LoopLineKind::kReals;
  nexa::sLONG number = 0;     // its line
  nexa::sLONG following = 0;  // the line after it
  uint8_t target = kNoLoopRegister;  // the register it assigns
  uint8_t index = kNoLoopRegister;   // kElement: the register of the element's index
  uint32_t first = 0;  // its steps (LoopBody::steps) or its parts (LoopBody::parts)
  uint32_t count = 0;
};

// A part of a joined text: a text constant (the code's string `slot`) or a register.
struct LoopPart {
  bool constant = false;
  uint16_t slot = 0;
};

enum class LoopRegisterKind : uint8_t { kReal, kText, kTextTarget, kNumbers /* an array of reals or longints */ };

// What a register is: a parameter or a variable of the running method, and what it holds.
struct LoopRegister {
  bool parameter = false;
  uint16_t slot = 0;       // a variable's
  nexa::sLONG index = 0;   // a parameter's number
  LoopRegisterKind kind = LoopRegisterKind::kReal;
};

// A call of the body: its method's slot and the count of its parameters.
struct LoopCall {
  uint16_t slot;
  nexa::sLONG count;
};

// A round's lines flattened into one list of operations. A line of reals becomes its
// combinations, each into the run's value (which the run keeps out of memory), over operands that
// are the value, cells of the run's own (the lean cells a line keeps aside, and a spare for a
// negated operand), registers holding reals or the body's numbers; then the store of its value.
// Any other line is run by itself (kOwnLine).
enum class LoopOpCode : uint8_t {
  kLine,  // a line starts: counted as the main loop counts it
  // The value := left <operator> right, operands: + - * / and the remainder of whole numbers
  // (WholeRemainder; any other pair leaves the line to the main loop), the last by the whole
  // number `divisor`, not 0, by products.
  kPlus,
  kMinus,
  kMultiply,
  kDivide,
  kModulo,
  kWholeModulo,
  kValuePlus,  // the same with the value as the left operand
  kValueMinus,
  kValueMultiply,
  kValueDivide,
  kValueModulo,
  kValueWholeModulo,
  kPlusValue,  // the same with the value as the right operand
  kMinusValue,
  kMultiplyValue,
  kDivideValue,
  kModuloValue,
  kWholeModuloValue,
  kNegate,       // cell `to` := -left
  kNegateValue,  // the value := -the value
  kKeep,         // cell `to` := the value, kept aside for a combination later in the line
  kElement,      // the value := element right (a register) of array register `left`
  kStore,        // register `to` := the value: the line has run
  kStoreOperand,  // register `to` := left: the line has run
  kStoreElement,  // element right (a register) of array register `to` := the value: the line has run
  kStoreElementOperand,  // the same of left
  kOwnLine,      // the whole line, its own way
  kEndFor,
  kEndForCounted,  // End for in a round whose lines were counted before it started
};

// The code of a combination under operator class `oper` (RealStepCode's: + - * / %, and 5 for a
// remainder by products), the value its left operand or its right one.
constexpr LoopOpCode LoopCombination(uint8_t oper, bool valueLeft, bool valueRight) {
  return LoopOpCode(uint8_t(LoopOpCode::kPlus) + oper + (valueLeft ? 6 : valueRight ? 12 : 0));
}

// Where a loop operation's operand is: cells first, then registers, then the body's numbers.
constexpr uint8_t kLoopSpareCell = kMostLeanCells;
constexpr uint8_t kLoopCells = kMostLeanCells + 1;
constexpr uint8_t kLoopRegisterOperands = kLoopCells;
constexpr uint8_t kLoopNumberOperands = kLoopRegisterOperands + kMostLoopRegisters;
constexpr size_t kMostLoopNumbers = 32;
constexpr size_t kLoopOperands = kLoopNumberOperands + kMostLoopNumbers;
// The operations of a round (the run places them on its own stack).
constexpr size_t kMostLoopOps = 64;

struct LoopOp {
  LoopOpCode code = LoopOpCode::kLine;
  uint8_t to = 0;
  uint8_t left = 0;
  uint8_t right = 0;
  uint16_t line = 0;  // the index in LoopBody::lines of the line it belongs to
  uint32_t divisor = 0;  // kWholeModulo: the divisor's magnitude
  nexa::uLONG8 inverse = 0;  // kWholeModulo: 2^64 / divisor rounded up, for the remainder by products
};

struct LoopBody {
  nexa::sLONG first = 0;   // the first line of a round
  nexa::sLONG endFor = 0;  // the line of its End for
  uint8_t loopRegister = 0;  // the loop variable's
  std::vector<LoopLine> lines;
  // The steps on reals of its kReals, kElement and kCalls lines: an operand's `index` is its
  // register (an element's, its array's, and its `slot` that of its index); a call's `slot` its
  // call (`calls`), its `index` the count of its parameters.
  std::vector<RealStep> steps;
  std::vector<LoopPart> parts;
  std::vector<LoopRegister> registers;
  std::vector<LoopCall> calls;
  // A round, to its End for; then, when every line is of reals, the same round without its
  // kLine operations from `counted` on, for the rounds whose lines were all counted at once.
  std::vector<LoopOp> ops;
  size_t counted = 0;
  std::vector<double> numbers;   // the operands of `ops` that are numbers
};

// The body of the For loop whose rounds start at line `first` and whose End for is line
// `endFor`, its variable that of `loopSlot`; null when a line of it is of another kind.
std::unique_ptr<LoopBody> BuildLoopBody(const DecodedCode& code, nexa::sLONG first, nexa::sLONG endFor,
                                        uint16_t loopSlot);

// How End for steps the loop (the main loop's record of it).
struct LoopFor {
  double step;
  double end;
};

// How far past its end a For loop's variable may be and still run a round.
constexpr double kForTolerance = 0.000001;

// Whether a For loop whose variable now holds `value` ends (an unordered value ends it).
[[gnu::always_inline]] inline bool ForLoopEnds(double value, double step, double end) {
  return step < 0 ? value < end - kForTolerance : !(value <= end + kForTolerance);
}

// End for's step of a loop variable holding a real, where it is held: true when the loop ends.
[[gnu::always_inline]] inline bool StepRealLoopVariable(VariableRecord* variable, double step, double end) {
  const double next = variable->value.u.real + step;
  if (next != variable->value.u.real) ++variable->stamp;
  variable->value.u.real = next;
  return ForLoopEnds(next, step, end);
}

enum class LoopRunEnd : uint8_t {
  kEnded,    // the loop ended at its End for: the main loop goes on after it
  kStopped,  // the main loop goes on at line *outLine, of which nothing ran
  kAsked,    // line *outLine ran, and something asked for attention meanwhile: the main loop
             // answers as after that line
};

// Rounds of the body, from its first line, of the run `state` (its leanContext's), whose End for
// has just stepped the loop variable to another round, until the loop ends or a line meets
// anything the run does not take (the main loop then runs that line its own way). The rounds it
// ran to their End for into *outRounds.
LoopRunEnd RunLoopRounds(InterpreterState& state, const LoopBody& body, const LoopFor& loop, nexa::sLONG* outLine,
                         nexa::sLONG* outRounds);
