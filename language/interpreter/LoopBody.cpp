#include "language/interpreter/LoopBody.h"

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

constexpr size_t kMostLoopRegisters = 16;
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

 private:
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
inline bool LoopElementIndex(const LoopFrame& frame, uint32_t array, uint32_t at, sLONG* out) {
  const double index = frame.cells[at]->u.real;
  if (!(index > -2147483648.0 && index < 2147483647.0) || double(sLONG(index)) != index) return false;
  *out = sLONG(index);
  return *out >= 0 && *out <= frame.last[array];
}

// An element of an array of numbers as a real.
inline bool ReadLoopElement(const LoopFrame& frame, const RealStep& step, double* out) {
  sLONG index;
  if (!LoopElementIndex(frame, uint32_t(step.index), step.slot, &index)) return false;
  const unsigned char* elements = frame.elements[step.index];
  if (frame.cells[step.index]->type == VT_ARRAY_REAL) {
    std::memcpy(out, elements + size_t(index) * sizeof(double), sizeof(double));
  } else {
    sLONG longint;
    std::memcpy(&longint, elements + size_t(index) * sizeof(sLONG), sizeof(sLONG));
    *out = double(longint);
  }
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
inline void WriteLoopReal(VariableRecord* held, double value) {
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
  return body;
}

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
  // What was found stands until the scheduler lets other processes or messages run: then it is
  // found again, and the block's interruption cleared as before each line.
  auto stands = [&]() {
    if (gSchedulerYields.load(std::memory_order_relaxed) == frame.yields) return true;
    block->SetInterrupted(false);
    return FindFrame(state, context, body, frame);
  };
  for (;;) {
    for (const LoopLine& line : body.lines) {
      // Counted as the main loop counts it; a line left to the main loop without a check here is
      // counted there alone.
      const bool checked = CountProcessLine(process);
      if (checked && !stands()) {
        *outLine = line.number;
        return LoopRunEnd::kStopped;
      }
      bool ran;
      switch (line.kind) {
        case LoopLineKind::kReals: {
          double value;
          ran = LoopSteps(body, line, frame, context, &value);
          if (ran) WriteLoopReal(frame.records[line.target], value);
          break;
        }
        case LoopLineKind::kElement: {
          // As the lean runner writes it: an element of its array's kind, where it is held.
          double value;
          sLONG index;
          ran = LoopSteps(body, line, frame, context, &value) &&
                LoopElementIndex(frame, line.target, line.index, &index);
          if (ran) {
            StoreNumberElement(frame.cells[line.target], index, VT_REAL, value, 0);
            ++frame.records[line.target]->stamp;
          }
          break;
        }
        case LoopLineKind::kJoin:
          ran = JoinLoopParts(code, body, line, frame);
          break;
        default: {
          // A yield inside its calls fails it (the calls only combined numbers and counted lines:
          // the main loop makes them again).
          double value;
          ran = LoopSteps(body, line, frame, context, &value);
          if (ran && line.target != kNoLoopRegister) WriteLoopReal(frame.records[line.target], value);
          break;
        }
      }
      if (!ran) {
        // A calls line is counted again, as the lines its calls counted are.
        if (!checked && line.kind != LoopLineKind::kCalls) ++process->linesBeforeCheck;
        *outLine = line.number;
        return LoopRunEnd::kStopped;
      }
      if (gLanguageAttention.load(std::memory_order_relaxed) != attention) [[unlikely]] {
        *outLine = line.number;
        return LoopRunEnd::kAsked;
      }
    }
    // End for, as the main loop steps a real loop variable.
    if (CountProcessLine(process) && !stands()) {
      *outLine = body.endFor;
      return LoopRunEnd::kStopped;
    }
    ++*outRounds;
    if (StepRealLoopVariable(frame.records[body.loopRegister], loop.step, loop.end)) {
      *outLine = body.endFor;
      return LoopRunEnd::kEnded;
    }
  }
}
