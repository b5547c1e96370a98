#include "language/interpreter/LoopBody.h"

#include <algorithm>
#include <cstring>

#include "language/interpreter/DebugHooks.h"
#include "language/interpreter/DecodedCode.h"
#include "language/interpreter/LineProtocol.h"
#include "language/interpreter/OperandTree.h"
#include "language/interpreter/RealSteps.h"
#include "language/interpreter/RealsRun.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VariableSlots.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ArrayCells.h"
#include "language/values/VQzVariables.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/processinfo.h"

using nexa::sLONG;

namespace {

constexpr size_t kMostLoopCalls = 8;
constexpr size_t kMostLoopLines = 32;

class LoopBuilder {
 public:
  explicit LoopBuilder(LoopBody& body) : fBody(body) {}

  // The register of a parameter or a variable, holding `kind`; kNoLoopRegister when there is no
  // room left or it holds another kind elsewhere in the body.
  uint8_t Register(bool parameter, uint16_t slot, sLONG index, LoopRegisterKind kind) {
    for (size_t k = 0; k < fBody.registers.size(); ++k) {
      LoopRegister& known = fBody.registers[k];
      if (known.parameter != parameter || (parameter ? known.index != index : known.slot != slot)) continue;
      if (known.kind == kind) return uint8_t(k);
      auto text = [](LoopRegisterKind held) {
        return held == LoopRegisterKind::kText || held == LoopRegisterKind::kTextTarget;
      };
      if (!text(known.kind) || !text(kind)) return kNoLoopRegister;
      // A text read and written: checked as a written one.
      known.kind = LoopRegisterKind::kTextTarget;
      return uint8_t(k);
    }
    if (fBody.registers.size() >= kMostLoopRegisters) return kNoLoopRegister;
    LoopRegister& added = fBody.registers.emplace_back();
    added.parameter = parameter;
    added.slot = slot;
    added.index = index;
    added.kind = kind;
    return uint8_t(fBody.registers.size() - 1);
  }

  // A line's steps on reals, its operands by register; `calls` lets in calls. An element of an
  // array of longints is a longint, which the steps may combine only with a real, as the lean
  // runner combines it (two longints wrap): `longResult`, it may be the line's value.
  bool Steps(const LeanCode& lean, bool calls, bool longResult, LoopLine& line) {
    line.first = uint32_t(fBody.steps.size());
    uint32_t maybeLong = 0;  // the cells that may hold a longint
    auto maybe = [&maybeLong](uint32_t at) { return (maybeLong >> at) & 1; };
    for (const LeanStep& step : lean.steps) {
      bool operand = false, combines = false;
      switch (step.op) {
        case LeanOp::kNumber:
          if (!step.realNumber) return false;
          break;
        case LeanOp::kParameter:
        case LeanOp::kVariable:
          if (step.fused && !step.realNumber) return false;
          operand = true;
          combines = step.fused;
          break;
        case LeanOp::kElement:
          if (!step.plainIndex || step.term->parts[0].terms[0].kind == OperandKind::kNumber) return false;
          operand = true;
          break;
        case LeanOp::kCombineNumber:
          if (!step.realNumber) return false;
          combines = true;
          break;
        case LeanOp::kCombineParameter:
        case LeanOp::kCombineVariable:
          operand = combines = true;
          break;
        case LeanOp::kCombine:
          if (step.first || (maybe(step.at) && maybe(step.at + 1u))) return false;
          combines = true;
          maybeLong &= ~(uint32_t(1) << (step.at + 1));
          break;
        case LeanOp::kCall:
          if (!calls || fBody.calls.size() >= kMostLoopCalls) return false;
          // Its parameters are reals.
          for (uint32_t i = 1; i <= uint32_t(step.index); ++i) {
            if (maybe(step.at + i)) return false;
          }
          break;
        default:
          return false;
      }
      // Only what gives a real: a comparison's verdict would leave the run at every round.
      if (combines && step.oper != kOpPlus && step.oper != kOpMinus && step.oper != kOpMultiply &&
          step.oper != kOpDivide && step.oper != kOpModulo)
        return false;
      if (step.op == LeanOp::kElement) {
        maybeLong |= uint32_t(1) << step.at;
      } else {
        maybeLong &= ~(uint32_t(1) << step.at);
      }
      RealStep real = CompileRealStep(step);
      if (step.op == LeanOp::kElement) {
        const OperandTerm& index = step.term->parts[0].terms[0];
        const uint8_t array = Register(false, step.slot, 0, LoopRegisterKind::kNumbers);
        const uint8_t at = Register(index.kind == OperandKind::kParameter, index.slot, index.index,
                                    LoopRegisterKind::kReal);
        if (array == kNoLoopRegister || at == kNoLoopRegister) return false;
        real.element = true;
        real.index = array;
        real.slot = at;
      } else if (operand) {
        const bool parameter = step.op == LeanOp::kParameter || step.op == LeanOp::kCombineParameter;
        const uint8_t at = Register(parameter, step.slot, step.index, LoopRegisterKind::kReal);
        if (at == kNoLoopRegister) return false;
        real.index = at;
      }
      if (step.op == LeanOp::kCall) {
        real.slot = uint16_t(fBody.calls.size());
        fBody.calls.push_back(LoopCall{step.slot, step.index});
      }
      fBody.steps.push_back(real);
    }
    line.count = uint32_t(fBody.steps.size()) - line.first;
    return longResult || !maybe(0);
  }

  // The parts of a joined text: text constants and variables holding texts.
  bool Parts(const DecodedCode& code, const OperandLine& operands, LoopLine& line) {
    const std::vector<OperandTerm>& terms = operands.value.terms;
    if (terms.size() > kMostJoinedParts) return false;
    line.first = uint32_t(fBody.parts.size());
    for (const OperandTerm& term : terms) {
      LoopPart& part = fBody.parts.emplace_back();
      if (term.kind == OperandKind::kText) {
        if (code.GetStringConstant(term.slot).type != VT_UNITEXT) return false;
        part.constant = true;
        part.slot = term.slot;
      } else {
        const uint8_t at = Register(false, term.slot, 0, LoopRegisterKind::kText);
        if (at == kNoLoopRegister) return false;
        part.slot = at;
      }
    }
    line.count = uint32_t(terms.size());
    return true;
  }

  // A line of the body as the main loop would run it: the first of its lean statement's ways
  // that takes it (RunLeanStatement).
  bool Line(const DecodedCode& code, const DecodedLine& decoded, LoopLine& line) {
    if (!decoded.lean || !decoded.operands) return false;
    const OperandLine& operands = *decoded.operands;
    const LeanCode& lean = *decoded.lean;
    if (lean.quick && operands.shape == OperandLineShape::kAssignVariable) {
      line.kind = LoopLineKind::kReals;
      line.target = Register(false, operands.slot, 0, LoopRegisterKind::kReal);
      return line.target != kNoLoopRegister && Steps(lean, false, false, line);
    }
    if (lean.quick && operands.shape == OperandLineShape::kAssignElement) {
      // A longint's value is a real's that converts back to it: either goes into an element.
      const OperandTerm& index = operands.index.terms[0];
      if (index.kind == OperandKind::kNumber) return false;
      line.kind = LoopLineKind::kElement;
      line.target = Register(false, operands.slot, 0, LoopRegisterKind::kNumbers);
      line.index = Register(index.kind == OperandKind::kParameter, index.slot, index.index, LoopRegisterKind::kReal);
      return line.target != kNoLoopRegister && line.index != kNoLoopRegister && Steps(lean, false, true, line);
    }
    if (operands.joinsTexts) {
      line.kind = LoopLineKind::kJoin;
      line.target = Register(false, operands.slot, 0, LoopRegisterKind::kTextTarget);
      return line.target != kNoLoopRegister && Parts(code, operands, line);
    }
    if (lean.calls && lean.realCalls) {
      line.kind = LoopLineKind::kCalls;
      if (operands.shape == OperandLineShape::kAssignVariable) {
        line.target = Register(false, operands.slot, 0, LoopRegisterKind::kReal);
        if (line.target == kNoLoopRegister) return false;
      }
      return Steps(lean, true, false, line);
    }
    return false;
  }

  // The operations of line `index` (of kind kReals or kElement) after its kLine: its steps with
  // their operands where they are, and the store of its value. False, with nothing added, when a
  // step is not one they take.
  bool Flatten(uint16_t index) {
    const LoopLine& line = fBody.lines[index];
    const size_t ops = fBody.ops.size(), numbers = fBody.numbers.size();
    if (FlattenSteps(line, index)) return true;
    fBody.ops.resize(ops);
    fBody.numbers.resize(numbers);
    return false;
  }

 private:
  uint8_t Number(double value, bool* room) {
    for (size_t k = 0; k < fBody.numbers.size(); ++k) {
      if (std::memcmp(&fBody.numbers[k], &value, sizeof value) == 0) return uint8_t(kLoopNumberOperands + k);
    }
    if (fBody.numbers.size() >= kMostLoopNumbers) {
      *room = false;
      return 0;
    }
    fBody.numbers.push_back(value);
    return uint8_t(kLoopNumberOperands + fBody.numbers.size() - 1);
  }

  static uint8_t RegisterOperand(uint32_t index) { return uint8_t(kLoopRegisterOperands + index); }

  bool FlattenSteps(const LoopLine& line, uint16_t index) {
    // What each lean cell holds so far: an operand read where it is until a step combines it, a
    // cell kept aside, or the run's value (kInValue), which holds the last cell combined.
    constexpr uint8_t kInValue = 0xFF;
    uint8_t held[kMostLeanCells];
    for (uint8_t k = 0; k < kMostLeanCells; ++k) held[k] = k;
    int valueCell = -1;
    bool room = true;
    auto add = [this, index](LoopOpCode code, uint8_t to, uint8_t left, uint8_t right) -> LoopOp& {
      LoopOp& op = fBody.ops.emplace_back();
      op.code = code;
      op.to = to;
      op.left = left;
      op.right = right;
      op.line = index;
      return op;
    };
    // The value kept aside when it holds a cell other than those the next step takes.
    auto keep = [&](int taken, int alsoTaken) {
      if (valueCell < 0 || valueCell == taken || valueCell == alsoTaken) return;
      add(LoopOpCode::kKeep, uint8_t(valueCell), 0, 0);
      held[valueCell] = uint8_t(valueCell);
      valueCell = -1;
    };
    for (uint32_t i = 0; i < line.count; ++i) {
      const RealStep& step = fBody.steps[line.first + i];
      const RealSource source = RealSource(step.code / 8);
      uint8_t oper = step.code % 8;
      if (step.at >= kMostLeanCells || oper > 4) return false;
      const uint8_t at = step.at;
      uint8_t left = 0, right = 0;
      switch (source) {
        case RealSource::kNumber:
          if (valueCell == at) valueCell = -1;
          held[at] = Number(step.number, &room);
          continue;
        case RealSource::kOperand:
          if (valueCell == at) valueCell = -1;
          if (step.element) {
            keep(-1, -1);
            add(LoopOpCode::kElement, 0, uint8_t(step.index), uint8_t(step.slot));
            held[at] = kInValue;
            valueCell = at;
          } else {
            held[at] = RegisterOperand(uint32_t(step.index));
          }
          continue;
        case RealSource::kOperandNumber:
          if (step.element) return false;
          if (valueCell == at) valueCell = -1;
          left = RegisterOperand(uint32_t(step.index));
          right = Number(step.number, &room);
          break;
        case RealSource::kCellNumber:
          left = held[at];
          right = Number(step.number, &room);
          break;
        case RealSource::kCellOperand:
          if (step.element) return false;
          left = held[at];
          right = RegisterOperand(uint32_t(step.index));
          break;
        case RealSource::kCellCell:
          if (at + 1 >= kMostLeanCells) return false;
          left = held[at];
          right = held[at + 1];
          break;
        default:
          return false;
      }
      keep(at, source == RealSource::kCellCell ? at + 1 : -1);
      if (step.negate && (source == RealSource::kCellOperand || source == RealSource::kCellCell)) {
        if (right == kInValue) {
          add(LoopOpCode::kNegateValue, 0, 0, 0);
        } else {
          add(LoopOpCode::kNegate, kLoopSpareCell, right, 0);
          right = kLoopSpareCell;
        }
      }
      LoopOp& op = add(LoopOpCode::kPlus, 0, left == kInValue ? 0 : left, right == kInValue ? 0 : right);
      // A whole divisor known here: its remainders by products, the division's cost gone.
      if (oper == 4 && right >= kLoopNumberOperands && right != kInValue) {
        const double divisor = fBody.numbers[right - kLoopNumberOperands];
        double whole;
        if (WholeRemainder(0, divisor, &whole)) {
          oper = 5;
          op.divisor = uint32_t(divisor < 0 ? -int64_t(divisor) : int64_t(divisor));
          op.inverse = ~nexa::uLONG8(0) / op.divisor + 1;
        }
      }
      op.code = LoopCombination(oper, left == kInValue, right == kInValue);
      if (source == RealSource::kCellCell) held[at + 1] = uint8_t(at + 1);
      held[at] = kInValue;
      valueCell = at;
    }
    if (!room) return false;
    const bool inValue = held[0] == kInValue;
    if (line.kind == LoopLineKind::kReals) {
      add(inValue ? LoopOpCode::kStore : LoopOpCode::kStoreOperand, line.target, inValue ? 0 : held[0], 0);
    } else {
      add(inValue ? LoopOpCode::kStoreElement : LoopOpCode::kStoreElementOperand, line.target, inValue ? 0 : held[0],
          line.index);
    }
    return true;
  }

  LoopBody& fBody;
};

// Parameter $number of the running call; null past those it was given.
inline ValueCell* LoopParameter(const InterpreterState& state, sLONG number) {
  return number >= 0 && number <= state.parameterCount && state.parameters ? &state.parameters[number] : nullptr;
}

// What a run of the body found: where each register's value is, the variable that holds it,
// and each call's method.
struct LoopFrame {
  ValueCell* cells[kMostLoopRegisters];
  VariableRecord* records[kMostLoopRegisters];  // null for a parameter
  // An array of numbers': its elements and the last one stored (nothing the body does resizes it).
  unsigned char* elements[kMostLoopRegisters];
  sLONG last[kMostLoopRegisters];
  LeafOnReals calls[kMostLoopCalls];
  nexa::uLONG8 yields;  // the scheduler's count when it was found
};

// Everything the body's lines rely on, found as it stands now (at the start of a run and after
// each yield, which may let another process change any of it): false when anything is not as
// the body's lines take it.
bool FindFrame(InterpreterState& state, IInterpreterContext* context, const LoopBody& body, LoopFrame& frame) {
  const DecodedCode& code = *state.decoded;
  frame.yields = gSchedulerYields.load(std::memory_order_relaxed);
  // A marker anywhere, or the debugger asking for every line: the main loop stops where it must.
  if (code.IsStale() || code.HasMarkedLines() || IsDebugAttentionAsked() || GetPendingLanguageErrorCode() != 0)
    return false;
  for (const LoopLine& line : body.lines) {
    if (!code.GetStandingLine(line.number)) return false;
  }
  if (!code.GetStandingLine(body.endFor)) return false;
  for (size_t k = 0; k < body.registers.size(); ++k) {
    const LoopRegister& known = body.registers[k];
    ValueCell* cell;
    VariableRecord* record = nullptr;
    if (known.parameter) {
      cell = LoopParameter(state, known.index);
    } else {
      VQzVariables* table;
      Handle found = FindSlotVariable(&state, context, known.slot, &table);
      if (!found) return false;
      record = SlotRecord(found);
      cell = &record->value;
    }
    if (!cell) return false;
    switch (known.kind) {
      case LoopRegisterKind::kReal:
        if (cell->type != VT_REAL) return false;
        break;
      case LoopRegisterKind::kText:
        if (cell->type != VT_UNITEXT) return false;
        break;
      case LoopRegisterKind::kNumbers:
        if ((cell->type != VT_ARRAY_LONGINT && cell->type != VT_ARRAY_REAL) || !record) return false;
        frame.last[k] = ArrayLastStoredElement(cell);
        frame.elements[k] = frame.last[k] >= 0 ? reinterpret_cast<unsigned char*>(*cell->u.array.block) : nullptr;
        break;
      case LoopRegisterKind::kTextTarget:
        // Written over where it is, as JoinTextsInPlace writes it: nothing else shares its text
        // (and nothing the body does shares it).
        if (cell->type != VT_UNITEXT || !record || (record->flags & kVariableDeclaredBit) || !cell->u.unitext.buffer ||
            GetTextPayloadRefCount(&cell->u.unitext) != 1)
          return false;
        break;
    }
    frame.cells[k] = cell;
    frame.records[k] = record;
  }
  for (size_t k = 0; k < body.calls.size(); ++k) {
    MethodCallSite& site = code.GetMethodSite(body.calls[k].slot);
    if (!(SiteCallsStraight(site, context) && state.stackBase &&
          site.direct->PrepareLeafOnReals(state, site, body.calls[k].count, &frame.calls[k])))
      return false;
  }
  return true;
}

// The element of array register `array` at the whole number register `at` holds, where the
// array holds it: false for any other index (the usual way reads it, or raises its error).
[[gnu::always_inline]] inline bool LoopElementIndex(const LoopFrame& frame, uint32_t array, uint32_t at, sLONG* out) {
  const double index = frame.cells[at]->u.real;
  if (!(index > -2147483648.0 && index < 2147483647.0) || double(sLONG(index)) != index) return false;
  *out = sLONG(index);
  return *out >= 0 && *out <= frame.last[array];
}

// An element of array register `array` at the index register `at` as a real.
[[gnu::always_inline]] inline bool ReadLoopElementAt(const LoopFrame& frame, uint32_t array, uint32_t at, double* out) {
  sLONG index;
  if (!LoopElementIndex(frame, array, at, &index)) return false;
  const unsigned char* elements = frame.elements[array];
  if (frame.cells[array]->type == VT_ARRAY_REAL) {
    std::memcpy(out, elements + size_t(index) * sizeof(double), sizeof(double));
  } else {
    sLONG longint;
    std::memcpy(&longint, elements + size_t(index) * sizeof(sLONG), sizeof(sLONG));
    *out = double(longint);
  }
  return true;
}

inline bool ReadLoopElement(const LoopFrame& frame, const RealStep& step, double* out) {
  return ReadLoopElementAt(frame, uint32_t(step.index), step.slot, out);
}

// The remainder of a whole number from 0 up by a kWholeModulo's divisor, by two products rather
// than a division; false for any other number (WholeRemainder takes it).
[[gnu::always_inline]] inline bool WholeModulo(const LoopOp& op, double l, double* out) {
  if (!(l >= 0 && l < 2147483647.0)) return false;
  const uint32_t whole = uint32_t(l);
  if (double(whole) != l) return false;
  const nexa::uLONG8 fraction = op.inverse * whole;
  *out = double(uint32_t((static_cast<unsigned __int128>(fraction) * op.divisor) >> 64));
  return true;
}

// A line's steps on reals into `value`: false when they cannot be made so. Made where the round
// runs, as each line of a round is a handful of steps.
[[gnu::always_inline]] inline bool LoopSteps(const LoopBody& body, const LoopLine& line, const LoopFrame& frame, IInterpreterContext* context,
                      double* value) {
  const RealStep* const first = body.steps.data() + line.first;
  const auto read = [&](const RealStep& step, double* real) __attribute__((always_inline)) {
    if (step.element) return ReadLoopElement(frame, step, real);
    *real = frame.cells[step.index]->u.real;
    return true;
  };
  const auto call = [&](const RealStep& step, double* at) __attribute__((always_inline)) {
    // A yield inside the call may have freed what the frame points at: the line is left to the
    // main loop, which reads its operands afresh.
    return RunLeafOnReals(frame.calls[step.slot], at, at) &&
           gSchedulerYields.load(std::memory_order_relaxed) == frame.yields;
  };
  bool verdict;
  return RunRealSteps(first, first + line.count, read, call, context, value, &verdict) == RealStepsEnd::kReal;
}

// A real over a variable's real, as the lean runner writes it.
[[gnu::always_inline]] inline void WriteLoopReal(VariableRecord* held, double value) {
  if (held->value.u.real != value) ++held->stamp;
  held->value.u.real = value;
  held->value.marker = 0;
}

// A text variable written over with the parts joined, as JoinTextsInPlace writes it: false, with
// nothing written, when its text has no room for them.
inline bool JoinLoopParts(const DecodedCode& code, const LoopBody& body, const LoopLine& line, const LoopFrame& frame) {
  VariableRecord* record = frame.records[line.target];
  TextPayload& held = record->value.u.unitext;
  const TextPayload* parts[kMostJoinedParts];
  nexa::sLONG8 length = 0;
  for (uint32_t i = 0; i < line.count; ++i) {
    const LoopPart& part = body.parts[line.first + i];
    parts[i] = part.constant ? &code.GetStringConstant(part.slot).u.unitext : &frame.cells[part.slot]->u.unitext;
    length += parts[i]->length;
  }
  if (length > held.capacity) return false;
  WriteJoinedTexts(held, parts, line.count, length);
  ++record->stamp;
  return true;
}

// A loop operation as a run places it.
struct LoopRunOp {
  const void* target;  // its code
  double* to;
  const double* left;
  const double* right;
  const LoopOp* op;
};

// A line of the body its own way (a text joined, calls, or a line of reals not flattened):
// false, with nothing written, when it cannot be run so.
bool RunLoopLine(const DecodedCode& code, const LoopBody& body, const LoopLine& line, const LoopFrame& frame,
                 IInterpreterContext* context) {
  switch (line.kind) {
    case LoopLineKind::kReals: {
      double value;
      if (!LoopSteps(body, line, frame, context, &value)) return false;
      WriteLoopReal(frame.records[line.target], value);
      return true;
    }
    case LoopLineKind::kElement: {
      double value;
      sLONG index;
      if (!LoopSteps(body, line, frame, context, &value) || !LoopElementIndex(frame, line.target, line.index, &index))
        return false;
      StoreNumberElement(frame.cells[line.target], index, VT_REAL, value, 0);
      ++frame.records[line.target]->stamp;
      return true;
    }
    case LoopLineKind::kJoin:
      return JoinLoopParts(code, body, line, frame);
    default: {
      // A yield inside its calls fails it (the calls only combined numbers and counted lines:
      // the main loop makes them again).
      double value;
      if (!LoopSteps(body, line, frame, context, &value)) return false;
      if (line.target != kNoLoopRegister) WriteLoopReal(frame.records[line.target], value);
      return true;
    }
  }
}

}  // namespace

std::unique_ptr<LoopBody> BuildLoopBody(const DecodedCode& code, sLONG first, sLONG endFor, uint16_t loopSlot) {
  const DecodedLine* end = code.GetStandingLine(endFor);
  if (!end || end->kind != kTokenEndFor) return nullptr;
  auto body = std::make_unique<LoopBody>();
  body->first = first;
  body->endFor = endFor;
  LoopBuilder builder(*body);
  body->loopRegister = builder.Register(false, loopSlot, 0, LoopRegisterKind::kReal);
  if (loopSlot == kNoDecodedSlot || body->loopRegister == kNoLoopRegister) return nullptr;
  // The lines one after another up to the End for (an empty body has none to run).
  for (sLONG n = first; n != endFor;) {
    const DecodedLine* decoded = code.GetStandingLine(n);
    if (!decoded || n > endFor || body->lines.size() >= kMostLoopLines) return nullptr;
    LoopLine& line = body->lines.emplace_back();
    line.number = n;
    line.following = decoded->following;
    if (!builder.Line(code, *decoded, line)) return nullptr;
    n = decoded->following;
  }
  if (body->lines.empty()) return nullptr;
  for (uint16_t k = 0; k < body->lines.size(); ++k) {
    const LoopLineKind kind = body->lines[k].kind;
    const size_t start = body->ops.size();
    body->ops.emplace_back().line = k;
    // Room kept for an operation of each line after it and the End for.
    const size_t room = kMostLoopOps - (body->lines.size() - k);
    if ((kind == LoopLineKind::kReals || kind == LoopLineKind::kElement) && builder.Flatten(k)) {
      if (body->ops.size() <= room) continue;
      body->ops.resize(start + 1);
    }
    body->ops[start].code = LoopOpCode::kOwnLine;
  }
  body->ops.emplace_back().code = LoopOpCode::kEndFor;
  const size_t round = body->ops.size();
  bool own = false;
  for (const LoopOp& op : body->ops) own |= op.code == LoopOpCode::kOwnLine;
  if (!own && round + (round - body->lines.size()) <= kMostLoopOps) {
    body->counted = round;
    for (size_t k = 0; k < round; ++k) {
      const LoopOp op = body->ops[k];
      if (op.code != LoopOpCode::kLine) body->ops.push_back(op);
    }
    body->ops.back().code = LoopOpCode::kEndForCounted;
  }
  return body;
}

// Below -O2 GCC joins every computed jump of a function into one, and the operations are then
// foretold as one, and keeps the run's value in memory: the run is optimised so at every level
// (loops of arithmetic took a fifth longer). What it calls in every round is inlined by force, as
// GCC inlines nothing optimised at another level.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("O2")))
#endif
LoopRunEnd RunLoopRounds(InterpreterState& state, const LoopBody& body, const LoopFor& loop, sLONG* outLine,
                         sLONG* outRounds) {
  processinfo* const process = state.process;
  IInterpreterContext* const context = state.leanContext;
  calcblock* const block = state.block;
  *outLine = body.first;
  *outRounds = 0;
  LoopFrame frame;
  if (!process || !context || !block || !state.decoded || !FindFrame(state, context, body, frame))
    return LoopRunEnd::kStopped;
  const DecodedCode& code = *state.decoded;
  // Nothing the lines do sets it; the main loop clears it before each line.
  block->SetInterrupted(false);
  const uint32_t attention = state.attention;
  // Each operation goes to the next through its own jump, so that each is foretold on its own.
  static const void* const kTargets[] = {
      &&line_starts,    &&plus,           &&minus,           &&multiply,           &&divide,
      &&modulo,         &&whole,          &&value_plus,      &&value_minus,        &&value_multiply,
      &&value_divide,   &&value_modulo,   &&value_whole,     &&plus_value,         &&minus_value,
      &&multiply_value, &&divide_value,   &&modulo_value,    &&whole_value,        &&negate,
      &&negate_value,   &&keep,           &&element,         &&store,              &&store_operand,
      &&store_element,  &&store_element_operand, &&own_line, &&end_for,
      &&end_counted_for};
  static_assert(sizeof kTargets / sizeof kTargets[0] == size_t(LoopOpCode::kEndForCounted) + 1);
  // The operations with their operands where they are: the run's cells, the registers where the
  // frame found them, and the body's numbers.
  double values[kLoopCells + kMostLoopNumbers] = {};
  std::copy(body.numbers.begin(), body.numbers.end(), values + kLoopCells);
  const size_t count = std::min(body.ops.size(), kMostLoopOps);
  LoopRunOp ops[kMostLoopOps];
  const auto operand = [&](uint8_t at) {
    if (at < kLoopCells) return &values[at];
    if (at < kLoopNumberOperands) return &frame.cells[at - kLoopRegisterOperands]->u.real;
    return &values[kLoopCells + (at - kLoopNumberOperands)];
  };
  const auto place = [&]() {
    for (size_t k = 0; k < count; ++k) {
      const LoopOp& from = body.ops[k];
      LoopRunOp& to = ops[k];
      to.target = kTargets[size_t(from.code)];
      to.op = &from;
      if (from.code >= LoopOpCode::kPlus && from.code <= LoopOpCode::kWholeModuloValue) {
        to.left = operand(from.left);
        to.right = operand(from.right);
      } else if (from.code == LoopOpCode::kNegate || from.code == LoopOpCode::kKeep) {
        to.to = operand(from.to);
        to.left = operand(from.left);
      } else if (from.code == LoopOpCode::kStoreOperand || from.code == LoopOpCode::kStoreElementOperand) {
        to.left = operand(from.left);
      }
    }
  };
  place();
  // What was found stands until the scheduler lets other processes or messages run: then it is
  // found again, and the block's interruption cleared as before each line.
  auto stands = [&]() {
    if (gSchedulerYields.load(std::memory_order_relaxed) == frame.yields) return true;
    block->SetInterrupted(false);
    if (!FindFrame(state, context, body, frame)) return false;
    place();
    return true;
  };
  sLONG rounds = 0;
  // Whether the line's count looked at the clock (a line left to the main loop without a check
  // here is counted there alone).
  bool checked = false;
  // The value the line's combinations make, kept out of memory.
  double value = 0;
  // A round of lines all of reals is counted at once when no count of its lines and End for
  // looks at the clock, as none of them would: its lines then skip their own counts. A line left
  // to the main loop gives back its count and those of the lines after it.
  const sLONG roundLines = sLONG(body.lines.size()) + 1;
  bool counted = false;
  const LoopRunOp* op = ops;
#define QZ_LOOP_NEXT goto*(++op)->target
  goto round;
line_starts:
  // Counted as the main loop counts it.
  checked = CountProcessLine(process);
  if (checked && !stands()) goto stopped;
  QZ_LOOP_NEXT;
  // Each combination under each operator, over two operands, the value and an operand, and an
  // operand and the value.
#define QZ_LOOP_COMBINE(NAME, COMBINE)   \
  NAME : {                               \
    const double l = *op->left;          \
    const double r = *op->right;         \
    COMBINE;                             \
  }                                      \
  QZ_LOOP_NEXT;                          \
  value_##NAME : {                       \
    const double l = value;              \
    const double r = *op->right;         \
    COMBINE;                             \
  }                                      \
  QZ_LOOP_NEXT;                          \
  NAME##_value : {                       \
    const double l = *op->left;          \
    const double r = value;              \
    COMBINE;                             \
  }                                      \
  QZ_LOOP_NEXT;
  QZ_LOOP_COMBINE(plus, value = l + r)
  QZ_LOOP_COMBINE(minus, value = l - r)
  QZ_LOOP_COMBINE(multiply, value = l * r)
  QZ_LOOP_COMBINE(divide, value = l / r)
  QZ_LOOP_COMBINE(modulo, double made; if (!WholeRemainder(l, r, &made)) goto cannot; value = made)
  QZ_LOOP_COMBINE(whole, double made;
                  if (!WholeModulo(*op->op, l, &made) && !WholeRemainder(l, r, &made)) goto cannot; value = made)
#undef QZ_LOOP_COMBINE
negate:
  *op->to = -*op->left;
  QZ_LOOP_NEXT;
negate_value:
  value = -value;
  QZ_LOOP_NEXT;
keep:
  *op->to = value;
  QZ_LOOP_NEXT;
element: {
  double read;
  if (!ReadLoopElementAt(frame, op->op->left, op->op->right, &read)) goto cannot;
  value = read;
}
  QZ_LOOP_NEXT;
store:
  WriteLoopReal(frame.records[op->op->to], value);
  goto ran;
store_operand:
  WriteLoopReal(frame.records[op->op->to], *op->left);
  goto ran;
store_element_operand:
  value = *op->left;
  goto store_element;
store_element: {
  // As the lean runner writes it: an element of its array's kind, where it is held.
  sLONG index;
  if (!LoopElementIndex(frame, op->op->to, op->op->right, &index)) goto cannot;
  StoreNumberElement(frame.cells[op->op->to], index, VT_REAL, value, 0);
  ++frame.records[op->op->to]->stamp;
  goto ran;
}
own_line:
  checked = CountProcessLine(process);
  if (checked && !stands()) goto stopped;
  if (!RunLoopLine(code, body, body.lines[op->op->line], frame, context)) {
    // A calls line is counted again, as the lines its calls counted are.
    if (!checked && body.lines[op->op->line].kind != LoopLineKind::kCalls) ++process->linesBeforeCheck;
    goto stopped;
  }
  goto ran;
ran:
  if (gLanguageAttention.load(std::memory_order_relaxed) != attention) [[unlikely]] {
    if (counted) process->linesBeforeCheck += roundLines - op->op->line - 1;
    *outLine = body.lines[op->op->line].number;
    *outRounds = rounds;
    return LoopRunEnd::kAsked;
  }
  QZ_LOOP_NEXT;
end_for:
  // As the main loop steps a real loop variable.
  if (CountProcessLine(process) && !stands()) {
    *outLine = body.endFor;
    *outRounds = rounds;
    return LoopRunEnd::kStopped;
  }
end_counted_for:
  ++rounds;
  if (StepRealLoopVariable(frame.records[body.loopRegister], loop.step, loop.end)) {
    *outLine = body.endFor;
    *outRounds = rounds;
    return LoopRunEnd::kEnded;
  }
round:
  counted = body.counted != 0 && process->linesBeforeCheck >= roundLines;
  if (counted) {
    process->linesBeforeCheck -= roundLines;
    op = ops + body.counted;
  } else {
    op = ops;
  }
  goto* op->target;
#undef QZ_LOOP_NEXT
cannot:
  if (counted) {
    process->linesBeforeCheck += roundLines - op->op->line;
  } else if (!checked) {
    ++process->linesBeforeCheck;
  }
stopped:
  *outLine = body.lines[op->op->line].number;
  *outRounds = rounds;
  return LoopRunEnd::kStopped;
}
