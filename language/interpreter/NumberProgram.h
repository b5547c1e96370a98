#pragma once
// Methods of numbers: code that names no variable and whose every line is a line of numbers, an
// If on numbers, an Else, an End if, a comment, or a $n assignment (or a call alone) combining
// numbers, parameters and project method calls: the shape of most small recursive functions.
// Their lines run by a loop of their own (RunNumberLines, RunNumberPrefix) that knows where each
// line leads beforehand, as the main loop would run them; whatever turns out not to be plain
// numbers goes the main loop's way from where it was met.
#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

#include "language/interpreter/DecodedCode.h"
#include "language/interpreter/LeanLines.h"
#include "language/interpreter/LineProtocol.h"
#include "language/interpreter/OperandNumbers.h"
#include "language/interpreter/OperandTree.h"
#include "runtime/VQzLegacyGlobals.h"

struct DecodedLine;

enum class NumberLineOp : uint8_t {
  kSkip,   // a comment, an empty line, an End if: goes on with `next`
  kIf,     // its condition a line of numbers: `next` when it holds, `jump` when not
  kElse,   // reached at the end of its If's branch: `jump`
  kQuick,  // $n := a line of numbers
  kCalls,  // $n := (or a call alone) numbers, parameters and calls
};

// A line's value read without its steps: one parameter, or one combined with a real.
enum class NumberShape : uint8_t { kSteps, kParameter, kParameterWithNumber };

// A power of two in size: the loops index lines by number.
struct alignas(64) NumberLine {
  NumberLineOp op = NumberLineOp::kSkip;
  // A run on reals: the line it leads to is an Else, counted as a line and gone past at once
  // (`realsNext` is then where that Else leads).
  bool realsPastElse = false;
  nexa::sLONG next = 0;
  // The line after the Else or End if an If leads to when it fails, or after the End if of an
  // Else; 0 when there is none (the method ends), as the main loop's scan finds them.
  nexa::sLONG jump = 0;
  // `next` and `jump` past the lines that do nothing (kSkip), for a run on reals.
  nexa::sLONG realsNext = 0;
  const DecodedLine* line = nullptr;
  const LeanCode* lean = nullptr;  // kIf, kQuick, kCalls
  nexa::sLONG parameter = 0;       // kQuick, kCalls: the parameter assigned
  bool assigns = false;            // kQuick, and kCalls but a call alone: the line assigns it
  // kIf, kQuick: the shape of the value, the parameter read, the operator and the real (its sign
  // applied) it is combined with.
  NumberShape shape = NumberShape::kSteps;
  uint8_t oper = 0;
  uint8_t realsCount = 0;  // its steps on reals (a kSteps shape, a call line), from `realsFirst`
  nexa::sLONG index = 0;
  nexa::sLONG realsJump = 0;
  double number = 0;
  uint32_t realsFirst = 0;
};
static_assert(sizeof(NumberLine) == 64);

// The room on the stack a run's lines need, with room for the frames down to them even as large
// as a sanitizer makes them (three times kMinimumFreeStack): what a frame's lines and a frameless
// call line take before they run (the calls they make measure their own).
constexpr nexa::sLONG kAmpleForLines = 3 * 32768;

struct NumberProgram {
  std::vector<NumberLine> lines;  // line n at n - 1
  nexa::sLONG count = 0;          // their number
  // The highest parameter its lines name: they run on a call's cells only when the call was given
  // that many (GivesParameters; a call given fewer runs the usual way), and then read them unchecked.
  nexa::sLONG parameters = 0;
  // Every line reads and combines reals alone (+ - * / %, a comparison only as an If's condition)
  // and calls project methods: the program may run on plain reals (VDBLanguageContext_interpreted).
  bool reals = false;
  bool calls = false;  // some line calls a project method
  std::vector<RealStep> realSteps;  // the lines' steps on reals (NumberLine::realsFirst)
  nexa::sLONG realsStart = 0;       // the first line that does something
  uint32_t realsGiven = 0;          // a call's parameters as a run on reals marks them given, $1 on
};

// The program of decoded lines, or null when one of them is of another kind.
std::unique_ptr<NumberProgram> BuildNumberProgram(const std::vector<DecodedLine>& lines);

// A plain number as number lines hold it while they combine.
struct NumberCell {
  uint8_t type;
  union {
    double real;
    nexa::sLONG longint;
    uint8_t boolean;
  } u;
};

// Whether a call with these cells gives every parameter the program's lines name.
inline bool GivesParameters(const NumberProgram& program, const ValueCell* cells, nexa::sLONG count) {
  return cells && count >= program.parameters;
}

// Parameter $number of a call's cells, one the call gives (GivesParameters).
[[gnu::always_inline]] inline ValueCell* CallParameter(ValueCell* cells, [[maybe_unused]] nexa::sLONG count,
                                                       nexa::sLONG number) {
  assert(cells && nexa::uLONG(number) <= nexa::uLONG(count));
  return &cells[number];
}

// A plain index (a lone number, parameter or variable) as the whole number it holds, its parameter
// and variable read through `parameter(index)` and `variable(slot)`; -1 where the general way must
// read it. Every fast path reads its index here, so none can pick another element than that way.
template <class Parameter, class Variable>
[[gnu::always_inline]] inline nexa::sLONG PlainIndexValue(const OperandTerm& term, Parameter parameter,
                                                          Variable variable) {
  return WholeIndexOf(term.kind == OperandKind::kNumber      ? &term.number
                      : term.kind == OperandKind::kParameter ? parameter(term.index)
                                                             : variable(term.slot));
}

// The value of a line of numbers (LeanCode::quick) into `out`, its parameters and variables read
// where they are held through `parameter(index)` and `variable(slot)` (null for none); false,
// with nothing written anywhere, when an operand is not a plain number or a combination is not
// one CombineRealsInto makes.
template <class Parameter, class Variable>
[[gnu::always_inline]] inline bool QuickLineValue(const LeanCode& code, Parameter parameter, Variable variable,
                                                  IInterpreterContext* context, NumberCell& out) {
  NumberCell held[kMostLeanCells];
  for (const LeanStep& step : code.steps) {
    NumberCell& at = held[step.at];
    const ValueCell* operand;
    switch (step.op) {
      case LeanOp::kNumber:
        if (!ReadPlainNumber(step.number, at)) return false;
        continue;
      case LeanOp::kParameter:
        operand = parameter(step.index);
        break;
      case LeanOp::kVariable:
        operand = variable(step.slot);
        break;
      case LeanOp::kCombineNumber:
        if (!CombineWithStepNumber(&at, step, context, &at)) return false;
        continue;
      case LeanOp::kCombineParameter:
        operand = parameter(step.index);
        if (!operand || !CombineRealsHere(&at, operand, step.oper, step.negate, context)) return false;
        continue;
      case LeanOp::kCombineVariable:
        operand = variable(step.slot);
        if (!operand || !CombineRealsHere(&at, operand, step.oper, step.negate, context)) return false;
        continue;
      case LeanOp::kCombine:
        if (!CombineRealsHere(&at, &held[step.at + 1], step.oper, step.negate, context)) return false;
        continue;
      case LeanOp::kElement: {
        // An element of an array of numbers, its index a plain whole number: read where it is.
        if (!step.plainIndex) return false;
        const nexa::sLONG element = PlainIndexValue(step.term->parts[0].terms[0], parameter, variable);
        if (!ReadHeldNumberElement(variable(step.slot), element, at)) return false;
        continue;
      }
      default:
        return false;
    }
    // A read operand, alone or with the number fused with it.
    if (!operand) return false;
    if (step.fused ? !CombineWithStepNumber(operand, step, context, &at)
                   : !ReadPlainNumber(operand, at))
      return false;
  }
  out = held[0];
  return true;
}

// The value of a kIf or kQuick line from the call's cells: by its shape, else by its steps.
[[gnu::always_inline]] inline bool NumberLineResult(const NumberLine& line, ValueCell* cells, nexa::sLONG count,
                                                    IInterpreterContext* context, NumberCell& out) {
  if (line.shape == NumberShape::kSteps) {
    return QuickLineValue(
        *line.lean, [&](nexa::sLONG index) -> const ValueCell* { return CallParameter(cells, count, index); },
        [](uint16_t) -> const ValueCell* { return nullptr; }, context, out);
  }
  const ValueCell* parameter = CallParameter(cells, count, line.index);
  double l;
  if (parameter->type == VT_REAL) {
    l = parameter->u.real;
  } else if (parameter->type == VT_LONGINT) {
    if (line.shape == NumberShape::kParameter) {
      out.type = VT_LONGINT;
      out.u.longint = parameter->u.longint;
      return true;
    }
    l = double(parameter->u.longint);
  } else {
    return false;
  }
  if (line.shape == NumberShape::kParameter) {
    out.type = VT_REAL;
    out.u.real = l;
    return true;
  }
  return CombineReals(l, line.number, line.oper, context, &out);
}

// A kIf or kQuick line run on the call's cells: the line it goes on with (0 past the end), or -1,
// with nothing done, when its value is not one the line takes (the main loop's way then).
[[gnu::always_inline]] inline nexa::sLONG RunNumberValueLine(const NumberLine& line, ValueCell* cells,
                                                             nexa::sLONG count, IInterpreterContext* context) {
  if (line.op == NumberLineOp::kIf) {
    NumberCell value;
    if (!NumberLineResult(line, cells, count, context, value) || value.type != VT_BOOLEAN) return -1;
    return value.u.boolean ? line.next : line.jump;
  }
  NumberCell value;
  ValueCell* cell = CallParameter(cells, count, line.parameter);
  if (!NumberLineResult(line, cells, count, context, value) || value.type != VT_REAL) return -1;
  ClearValueCell(cell);
  cell->type = VT_REAL;
  cell->u.real = value.u.real;
  return line.next;
}

// A call, from the run `caller`, of a method of numbers: its lines run as the main loop would run
// them, with the call's cells (0 the result) as their parameters and no state, block or frame of
// their own; with `callerBlock` (the caller's block, when the method's calls may be made from the
// caller's run) its call lines too, else until its first call line. True when the method ended
// there (its error code in `outError`); false with the line the method goes on from, run the
// usual way, in `outLine`, and in `resume` (whose cells it uses) the call line it left half run,
// if any.
[[gnu::always_inline]] inline bool RunNumberPrefix(const InterpreterState& caller, const DecodedCode& code,
                                                   const NumberProgram& program, nexa::sLONG count, ValueCell* cells,
                                                   nexa::sLONG* outLine, nexa::sWORD* outError,
                                                   calcblock* callerBlock = nullptr, NumberResume* resume = nullptr) {
  IInterpreterContext* const lean = caller.leanContext;
  if (!lean || gLinesExecutor || !GivesParameters(program, cells, count)) {
    *outLine = code.GetFirstRunLine();
    return false;
  }
  // A yield before a line may let another process replace the method's lines: the form stays
  // readable, and the run then goes on the usual way.
  StDecodedHold hold(&code);
  processinfo* const process = caller.process;
  const NumberLine* const lines = program.lines.data() - 1;
  const nexa::sLONG lineCount = program.count;
  // 0: a target past the end.
  for (nexa::sLONG n = code.GetFirstRunLine(); nexa::uLONG(n - 1) < nexa::uLONG(lineCount);) {
    const NumberLine& line = lines[n];
    if (line.op == NumberLineOp::kSkip) {
      n = line.next;
      continue;
    }
    // A line it cannot take is left, yield and all, to the usual run, which takes the yield again.
    // A call line runs here while the stack has room for the frames of the calls it makes.
    if (line.op == NumberLineOp::kCalls &&
        (!callerBlock || FreeStackFromBase(caller.stackBase, process) < kAmpleForLines)) {
      *outLine = n;
      return false;
    }
    // Only another process may have replaced the method's lines meanwhile (a call line looks
    // after its calls).
    if (BeforeLine(process) && code.IsStale()) {
      *outLine = n;
      return false;
    }
    if (line.op == NumberLineOp::kCalls) {
      size_t step;
      const int ran = RunNumberCallsFrameless(caller, code, *line.line, *line.lean, cells, count, lean,
                                              resume->cells, &step);
      if (ran != 0) {
        *outLine = n;
        resume->decoded = &code;
        resume->line = line.line;
        resume->lean = line.lean;
        resume->number = n;
        resume->next = line.next;
        resume->step = step;
        resume->failed = ran == 2;
        return false;
      }
      n = line.next;
      // A call may have replaced the method's lines: the rest runs the usual way (the method
      // ends when the line was its last), unless an abort asked meanwhile ends it.
      if (code.IsStale() && nexa::uLONG(n - 1) < nexa::uLONG(lineCount)) [[unlikely]] {
        if (gLanguageAttention.load(std::memory_order_relaxed) == caller.attention || !lean->IsAborting()) {
          *outLine = n;
          return false;
        }
      }
    } else if (line.op == NumberLineOp::kElse) {
      n = line.jump;
    } else {
      const nexa::sLONG next = RunNumberValueLine(line, cells, count, lean);
      if (next < 0) {
        *outLine = n;
        return false;
      }
      n = next;
    }
    if (gLanguageAttention.load(std::memory_order_relaxed) != caller.attention && lean->IsAborting()) {
      SetPendingLanguageErrorCode(kProcessAborted);
      break;
    }
  }
  *outError = GetPendingLanguageErrorCode();
  return true;
}
