#include "language/interpreter/LeanLines.h"

#include <cstring>
#include <new>

#include "language/interpreter/DecodedCode.h"
#include "language/interpreter/IQzLanguageDatabase.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/NumberProgram.h"
#include "language/interpreter/OperandNumbers.h"
#include "language/interpreter/OperandTree.h"
#include "language/interpreter/OperatorTable.h"
#include "language/interpreter/ParameterCells.h"
#include "language/interpreter/RealSteps.h"
#include "language/interpreter/Statements.h"
#include "language/interpreter/VariableSlots.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/calculLink.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueConversions.h"
#include "language/values/VQzVariables.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzRuntimeErrorDialog.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

// An index of one number, parameter or variable without a sign: read where it is held.
bool IsPlainIndex(const OperandExpression& index) {
  if (index.terms.size() != 1) return false;
  const OperandTerm& term = index.terms[0];
  return !term.negate && term.op == kOpMultiply &&
         (term.kind == OperandKind::kNumber || term.kind == OperandKind::kParameter ||
          term.kind == OperandKind::kVariable);
}

class LeanCompiler {
 public:
  explicit LeanCompiler(LeanCode& out) : fOut(out) {}

  // The expression's value into cell `at`; cells after it are free for its operands.
  bool Expression(const OperandExpression& expression, uint8_t at) {
    if (at + 2 > kMostLeanCells || expression.terms.empty()) return false;
    if (at + 2 > fOut.cells) fOut.cells = uint8_t(at + 2);
    for (size_t i = 0; i < expression.terms.size(); ++i) {
      const OperandTerm& term = expression.terms[i];
      if (i == 0) {
        if (!term.negate && term.op == kOpMultiply) {
          if (!Load(term, at)) return false;
        } else {
          if (!Load(term, uint8_t(at + 1))) return false;
          Emit(LeanOp::kCombine, term, at).first = true;
        }
        continue;
      }
      switch (term.kind) {
        case OperandKind::kNumber:
          // `$1-1`, `$i*2`: the number is combined in the step that reads the operand.
          if (i == 1 && !fOut.steps.empty() && IsFusable(fOut.steps.back(), at)) {
            LeanStep& load = fOut.steps.back();
            load.fused = true;
            load.loadEnd = load.end;
            load.end = term.end;
            load.oper = term.op;
            load.negate = term.negate;
            load.number = &term.number;
            break;
          }
          Emit(LeanOp::kCombineNumber, term, at).number = &term.number;
          break;
        case OperandKind::kParameter:
          Emit(LeanOp::kCombineParameter, term, at);
          break;
        case OperandKind::kVariable:
          Emit(LeanOp::kCombineVariable, term, at);
          break;
        case OperandKind::kText:
          Emit(LeanOp::kCombineText, term, at);
          break;
        default:
          if (!Load(term, uint8_t(at + 1))) return false;
          Emit(LeanOp::kCombine, term, at);
          break;
      }
    }
    return true;
  }

 private:
  static bool IsFusable(const LeanStep& step, uint8_t at) {
    return (step.op == LeanOp::kParameter || step.op == LeanOp::kVariable) && step.at == at && !step.fused;
  }

  LeanStep& Emit(LeanOp op, const OperandTerm& term, uint8_t at) {
    LeanStep& step = fOut.steps.emplace_back();
    step.op = op;
    step.oper = term.op;
    step.negate = term.negate;
    step.first = false;
    step.fused = false;
    step.at = at;
    step.slot = term.slot;
    step.index = term.index;
    step.end = term.end;
    step.loadEnd = term.end;
    step.number = nullptr;
    return step;
  }

  bool Load(const OperandTerm& term, uint8_t at) {
    if (at + 1 > kMostLeanCells) return false;
    switch (term.kind) {
      case OperandKind::kNumber:
        Emit(LeanOp::kNumber, term, at).number = &term.number;
        return true;
      case OperandKind::kText:
        Emit(LeanOp::kText, term, at);
        return true;
      case OperandKind::kParameter:
        Emit(LeanOp::kParameter, term, at);
        return true;
      case OperandKind::kVariable:
        Emit(LeanOp::kVariable, term, at);
        return true;
      case OperandKind::kGroup:
        return Expression(term.parts[0], at);
      case OperandKind::kElement: {
        LeanStep& step = Emit(LeanOp::kElement, term, at);
        step.term = &term;
        step.plainIndex = IsPlainIndex(term.parts[0]);
        return true;
      }
      case OperandKind::kMethod: {
        for (size_t j = 0; j < term.parts.size(); ++j) {
          if (at + 1 + j >= kMostLeanCells || !Expression(term.parts[j], uint8_t(at + 1 + j))) return false;
        }
        if (at + 1 + term.parts.size() > fOut.cells) fOut.cells = uint8_t(at + 1 + term.parts.size());
        Emit(LeanOp::kCall, term, at).index = nexa::sLONG(term.parts.size());
        return true;
      }
      default:
        return false;
    }
  }

  LeanCode& fOut;
};

// Parameter $number of the running call; null past those it was given.
[[gnu::always_inline]] inline ValueCell* ParameterOf(const InterpreterState& state, sLONG number) {
  return number >= 0 && number <= state.parameterCount && state.parameters ? &state.parameters[number] : nullptr;
}

// The variable of the slot where the run found it; null when it has to be found by name.
[[gnu::always_inline]] inline VariableRecord* SlotVariableOf(InterpreterState& state, IInterpreterContext* context,
                                                           uint16_t slot) {
  VQzVariables* table;
  Handle record = FindSlotVariable(&state, context, slot, &table);
  return record ? SlotRecord(record) : nullptr;
}

// The value of the slot's variable where the run found it; null when it has to be found by name.
[[gnu::always_inline]] inline const ValueCell* VariableValueOf(InterpreterState& state, IInterpreterContext* context,
                                                            uint16_t slot) {
  const VariableRecord* record = SlotVariableOf(state, context, slot);
  return record ? &record->value : nullptr;
}

// A plain number's value into a cell; the cell's marker is its holder's.
inline void CopyPlainNumber(const ValueCell* number, ValueCell* into) {
  into->type = number->type;
  if (number->type == VT_REAL) {
    into->u.real = number->u.real;
  } else {
    into->u.longint = number->u.longint;
  }
}

// The first `count` of a line's kMostLeanCells cells made undefined. Two at least: lines of one
// or two operands, most of them, set them up unrolled.
[[gnu::always_inline]] inline void SetUpLineCells(ValueCell* cells, uint8_t count) {
  cells[0].type = VT_UNDEFINED;
  cells[0].marker = 0;
  cells[1].type = VT_UNDEFINED;
  cells[1].marker = 0;
  for (uint8_t i = 2; i < count; ++i) {
    cells[i].type = VT_UNDEFINED;
    cells[i].marker = 0;
  }
}

// Cells first..last let go of.
[[gnu::cold]] [[gnu::noinline]] void ClearCells(ValueCell* first, ValueCell* last) {
  for (ValueCell* cell = first; cell <= last; ++cell) ClearValueCell(cell);
}

// After a call step's call: the task's errors answered, its parameters let go of and its error
// code left pending.
[[gnu::always_inline]] inline void FinishSiteCall(IInterpreterContext* context, const LeanStep& step, ValueCell* at,
                                                  sWORD err) {
  if (!nexa::VErrorContext::NoneHeld() && nexa::VTask::GetCurrent()->GetLastError() != nexa::VE_OK)
    ShowRuntimeErrorDialog(context->GetErrorContext());
  // Mostly numbers, which hold nothing.
  for (sLONG i = 1; i <= step.index; ++i) {
    if (!IsPlainValueType(at[i].type)) [[unlikely]] {
      ClearCells(&at[i], &at[step.index]);
      break;
    }
    at[i].type = VT_UNDEFINED;
  }
  SetPendingLanguageErrorCode(err);
  at->marker = 0;
}

// A call step: the method of the step's site called with cells at+1.. as its parameters, its
// result into `at`, the parameters let go of and the call's error code left pending (and
// answered). Nothing is pending between steps: the call is made as CallMethodWithCells makes it.
// A run of a method of numbers (`numbers`) stands at the top of the call chain: its calls go
// without looking.
sWORD CallThroughSite(InterpreterState& state, IInterpreterContext* context, const LeanStep& step, ValueCell* at,
                      bool numbers = false) {
  for (sLONG i = 1; i <= step.index; ++i) at[i].marker = 0;
  MethodCallSite& site = state.decoded->GetMethodSite(step.slot);
  sWORD err;
  at->type = VT_UNDEFINED;
  if (!(SiteCallsStraight(site, context) &&
        (numbers && state.stackBase ? site.direct->CallNumbers(state, site, step.index, at, &err)
                                    : site.direct->CallDirect(*state.block, site, step.index, at, &err)))) {
    err = context->CallProjectMethodAt(*state.block, state.decoded->GetMethodName(step.slot), site, step.index, at);
  }
  FinishSiteCall(context, step, at, err);
  return err;
}

// One run of a lean line over its cells. The line reader the general paths take is made at the
// first of them, where reading the tokens would stand then.
class LeanRun {
 public:
  LeanRun(InterpreterState& state, const DecodedLine& line, IInterpreterContext* context, ValueCell* cells)
      : fState(state), fLine(line), fContext(context), fCode(state.decoded), fCells(cells) {}
  ~LeanRun() {
    if (fLink) fLink->~calculLink();
  }
  LeanRun(const LeanRun&) = delete;
  LeanRun& operator=(const LeanRun&) = delete;

  // The steps from `first` on, leaving the value in cell 0; false, with every cell let go of, when
  // a language error stopped them.
  bool Steps(const LeanCode& code, size_t first = 0);
  // Where the reader stood after the steps before the first one run (its errors point there).
  void SetAfterLast(sWORD position) { fAfterLast = position; }
  // Where the line reader stands when one is made: after the assignment token of an assignment
  // to a variable, as the operand runner sets it.
  void SetPosition(sWORD position) { fPosition = position; }
  void Statement(const OperandLine& line);
  // The target element's index of an element assignment, read before its value as the operand
  // runner reads it; false when reading it raised an error.
  bool TargetIndex(const OperandLine& line);

 private:
  // A plain index's whole number where it is held; -1 when it is none (the general way reads it).
  sLONG HeldIndex(const OperandExpression& index) {
    return PlainIndexValue(
        index.terms[0], [this](sLONG n) { return Parameter(n); }, [this](sLONG slot) { return VariableValue(slot); });
  }
  // An element of an array of numbers read where it is held; false, with nothing read, when the
  // general way must read it (another kind, an index it does not take, out of range).
  bool HeldElement(const LeanStep& step, ValueCell* at) {
    return step.plainIndex && ReadHeldNumberElement(VariableValue(step.slot), HeldIndex(step.term->parts[0]), *at);
  }

  calculLink& Link() {
    if (!fLink) {
      fLink = new (fLinkStorage) calculLink(&fState, fLine.line, &fLine);
      fLink->fPosition = fPosition;
    }
    fLink->fAfterLast = fAfterLast;
    return *fLink;
  }
  void Raise(sWORD code) { RaiseExpressionError(Link(), code); }

  const ValueCell* Parameter(sLONG number) const { return ParameterOf(fState, number); }
  const ValueCell* VariableValue(uint16_t slot) { return VariableValueOf(fState, fContext, slot); }
  // What the token reader gives for the operand of the step, into the cell.
  void Read(const LeanStep& step, ValueCell* operand);
  // The cell combined with an operand (taken unless borrowed) as the reader combines them.
  void Combine(ValueCell* into, ValueCell* operand, const LeanStep& step, bool borrowed);
  // The cell combined with the step's operand where it is held.
  void CombineHeld(ValueCell* into, const LeanStep& step);
  void CombineNumber(ValueCell* into, const LeanStep& step) {
    fAfterLast = step.end;
    // A plain number met with the step's plain number is combined here.
    if (!CombineWithStepNumber(into, step, fContext, into)) CombineHeld(into, step);
  }
  // The number part of a fused step, once its operand is read without error.
  void CombineFusedNumber(ValueCell* into, const LeanStep& step) {
    if (IsLanguageErrorPending()) return;
    fAfterLast = step.end;
    if (CombineWithStepNumber(into, step, fContext, into)) return;
    LeanStep combine = step;
    combine.op = LeanOp::kCombineNumber;
    combine.fused = false;
    CombineHeld(into, combine);
  }

  InterpreterState& fState;
  const DecodedLine& fLine;
  IInterpreterContext* fContext;
  const DecodedCode* fCode;
  ValueCell* fCells;
  sWORD fAfterLast = 0;
  sWORD fPosition = 0;
  sLONG fElement = -1;  // an element assignment's target index
  calculLink* fLink = nullptr;
  alignas(calculLink) unsigned char fLinkStorage[sizeof(calculLink)];
};

void LeanRun::Read(const LeanStep& step, ValueCell* operand) {
  operand->type = VT_UNDEFINED;
  switch (step.op) {
    case LeanOp::kNumber:
    case LeanOp::kCombineNumber:
      CopyValueCellRaw(step.number, operand);
      return;
    case LeanOp::kText:
    case LeanOp::kCombineText:
      operand->type = VT_UNITEXT;
      RetainTextPayload(&operand->u.unitext, &fCode->GetStringConstant(step.slot).u.unitext);
      return;
    case LeanOp::kParameter:
    case LeanOp::kCombineParameter: {
      const ValueCell* cell = Parameter(step.index);
      if (!cell) return;
      if (IsArrayValueType(cell->type)) {
        operand->type = VT_REAL;
        operand->u.real = GetArraySelectedElement(cell);
      } else if (!CopyValueCell(cell, operand)) {
        operand->type = VT_UNDEFINED;
      }
      return;
    }
    case LeanOp::kVariable:
    case LeanOp::kCombineVariable:
      if (const ValueCell* held = VariableValue(step.slot)) {
        DetachValue(held, operand);
      } else {
        const DecodedVariable& variable = fCode->GetVariable(step.slot);
        ReadVariableValue(Link(), operand, variable.name, variable.scope, 0, -1, -1);
      }
      return;
    default:
      return;
  }
}

void LeanRun::Combine(ValueCell* into, ValueCell* operand, const LeanStep& step, bool borrowed) {
  sWORD err;
  if (!step.first && !borrowed && CombineRealsHere(into, operand, step.oper, step.negate, fContext)) {
    operand->type = VT_UNDEFINED;
    return;
  }
  if (!step.first && !borrowed && CombineNumbersInPlace(into, operand, step.oper, step.negate, fContext, &err)) {
    operand->type = VT_UNDEFINED;
    if (err != 0) Raise(err);
    return;
  }
  ValueCell combined;
  const bool negate = borrowed ? false : step.negate;
  err = step.first && step.oper == kOpMultiply ? StartWithOperand(operand, negate, &combined)
                                               : ApplyOperator(into, operand, step.oper, negate, &combined, fContext);
  ClearValueCell(into);
  if (!borrowed) ClearValueCell(operand);
  CopyValueCellRaw(&combined, into);
  if (err != 0) {
    ClearValueCell(into);
    Raise(err);
  }
}

// As the operand runner takes a later operand: a plain number combined where it is, else one
// that can be borrowed (no sign before it) read where it is, else a copy.
void LeanRun::CombineHeld(ValueCell* into, const LeanStep& step) {
  const ValueCell* held;
  switch (step.op) {
    case LeanOp::kCombineNumber:
      held = step.number;
      break;
    case LeanOp::kCombineParameter:
      held = Parameter(step.index);
      break;
    case LeanOp::kCombineVariable:
      held = VariableValue(step.slot);
      break;
    default:
      held = fState.unicode ? &fCode->GetStringConstant(step.slot) : nullptr;
      break;
  }
  if (held && (held->type == VT_REAL || held->type == VT_LONGINT)) {
    if (CombineRealsHere(into, held, step.oper, step.negate, fContext)) return;
    sWORD err;
    if (CombineNumbersInPlace(into, held, step.oper, step.negate, fContext, &err)) {
      if (err != 0) Raise(err);
      return;
    }
  }
  // Constants and variables of the kinds read as held are borrowed; parameters never are.
  if (held && !step.negate && step.op != LeanOp::kCombineParameter && IsReadAsHeld(held->type)) {
    Combine(into, const_cast<ValueCell*>(held), step, true);
    return;
  }
  ValueCell* operand = into + 1;
  Read(step, operand);
  if (IsLanguageErrorPending()) return;
  Combine(into, operand, step, false);
}

bool LeanRun::Steps(const LeanCode& code, size_t first) {
  ValueCell* cells = fCells;
  for (size_t k = first; k < code.steps.size(); ++k) {
    const LeanStep& step = code.steps[k];
    ValueCell* at = cells + step.at;
    switch (step.op) {
      case LeanOp::kNumber:
        CopyValueCellRaw(step.number, at);
        fAfterLast = step.end;
        break;
      case LeanOp::kParameter:
        if (const ValueCell* cell = Parameter(step.index); cell && (cell->type == VT_REAL || cell->type == VT_LONGINT)) {
          // A number read raises nothing: its combination with the step's number follows at once.
          if (step.fused && CombineWithStepNumber(cell, step, fContext, at)) {
            fAfterLast = step.end;
            break;
          }
          CopyPlainNumber(cell, at);
        } else {
          Read(step, at);
        }
        fAfterLast = step.loadEnd;
        if (step.fused) CombineFusedNumber(at, step);
        break;
      case LeanOp::kVariable:
        if (const ValueCell* held = VariableValue(step.slot); held && held->type == VT_REAL) {
          if (step.fused && CombineWithStepNumber(held, step, fContext, at)) {
            fAfterLast = step.end;
            break;
          }
          at->type = VT_REAL;
          at->u.real = held->u.real;
        } else {
          Read(step, at);
          if (IsLanguageErrorPending()) break;
        }
        fAfterLast = step.loadEnd;
        if (step.fused) CombineFusedNumber(at, step);
        break;
      case LeanOp::kText:
        Read(step, at);
        fAfterLast = step.end;
        break;
      case LeanOp::kCall:
        if (CallThroughSite(fState, fContext, step, at) == 0) fAfterLast = step.end;
        break;
      case LeanOp::kElement:
        if (HeldElement(step, at)) {
          fAfterLast = step.end;
        } else {
          at->type = VT_UNDEFINED;
          ReadOperandTerm(Link(), fContext, *step.term, at);
          if (!IsLanguageErrorPending()) fAfterLast = step.end;
        }
        break;
      case LeanOp::kCombine:
        fAfterLast = step.end;
        Combine(at, at + 1, step, false);
        break;
      case LeanOp::kCombineNumber:
        CombineNumber(at, step);
        break;
      default:
        fAfterLast = step.end;
        CombineHeld(at, step);
        break;
    }
    if (IsLanguageErrorPending()) {
      for (uint8_t i = 0; i < code.cells; ++i) ClearValueCell(&cells[i]);
      return false;
    }
  }
  return true;
}

void LeanRun::Statement(const OperandLine& line) {
  ValueCell& value = fCells[0];
  fAfterLast = line.value.end;
  switch (line.shape) {
    case OperandLineShape::kCall:
      ClearValueCell(&value);
      return;
    case OperandLineShape::kAssignParameter: {
      ValueCell* cell = ParameterOf(fState, line.parameter);
      if (!cell) {
        ClearValueCell(&value);
        return;
      }
      const uint8_t marker = cell->marker;
      ClearValueCell(cell);
      CopyValueCellRaw(&value, cell);
      cell->marker = marker;
      value.type = VT_UNDEFINED;
      return;
    }
    case OperandLineShape::kAssignVariable: {
      // A number replacing a number of its kind in a variable the call has met is written where
      // it is; so is a Unicode text replacing one of an undeclared variable: it is handed over.
      if (value.type == VT_REAL || value.type == VT_LONGINT || value.type == VT_BOOLEAN || value.type == VT_UNITEXT) {
        VQzVariables* table;
        Handle record = FindSlotVariable(&fState, fContext, line.slot, &table);
        if (record && SlotRecord(record)->value.type == value.type) {
          VariableRecord* held = SlotRecord(record);
          if (value.type == VT_REAL) {
            if (held->value.u.real != value.u.real) ++held->stamp;
            held->value.u.real = value.u.real;
            held->value.marker = 0;
            value.type = VT_UNDEFINED;
            return;
          }
          if (value.type != VT_UNITEXT || !(held->flags & kVariableDeclaredBit)) {
            table->SetRecordValue(record, &value, kSetVariableTake);
            ClearValueCell(&value);
            return;
          }
        }
      }
      const DecodedVariable& variable = fCode->GetVariable(line.slot);
      AssignVariable(&value, 0, Link(), variable.scope, variable.name, line.slot);
      value.type = VT_UNDEFINED;
      return;
    }
    case OperandLineShape::kAssignElement: {
      // A number into an array of numbers of the call's variables, in range, is written where
      // the element is, as the array commands write one; anything else goes the runner's way.
      VariableRecord* held = SlotVariableOf(fState, fContext, line.slot);
      if (held && WriteHeldNumberElement(&held->value, fElement, value.type, value.u.real, value.u.longint)) {
        ++held->stamp;
        value.type = VT_UNDEFINED;
        return;
      }
      StoreOperandElement(Link(), fContext, line, fElement, &value);
      value.type = VT_UNDEFINED;
      return;
    }
    default:
      ClearValueCell(&value);
      return;
  }
}

bool LeanRun::TargetIndex(const OperandLine& line) {
  if (IsPlainIndex(line.index)) {
    fElement = HeldIndex(line.index);
    if (fElement != -1) {
      fAfterLast = line.index.end;
      return true;
    }
  }
  if (!ReadOperandIndex(Link(), fContext, line.index, &fElement)) return false;
  fAfterLast = line.index.end;
  return true;
}

}  // namespace

std::shared_ptr<const LeanCode> CompileLeanLine(const OperandLine& line) {
  switch (line.shape) {
    case OperandLineShape::kCondition:
    case OperandLineShape::kAssignParameter:
    case OperandLineShape::kCall:
      break;
    case OperandLineShape::kAssignVariable:
    case OperandLineShape::kAssignElement:
      break;
    default:
      return nullptr;
  }
  auto code = std::make_shared<LeanCode>();
  LeanCompiler compiler(*code);
  if (line.shape == OperandLineShape::kCall && line.value.terms[0].kind != OperandKind::kMethod) return nullptr;
  if (!compiler.Expression(line.value, 0)) return nullptr;
  // An element assignment is quick when its index is read where it is held too.
  code->quick = line.shape != OperandLineShape::kCall && !line.joinsTexts &&
                (line.shape != OperandLineShape::kAssignElement || IsPlainIndex(line.index));
  for (LeanStep& step : code->steps) {
    if (step.number && step.number->type == VT_REAL) {
      step.realNumber = true;
      step.real = step.negate ? -step.number->u.real : step.number->u.real;
    }
    const bool reads = step.op == LeanOp::kNumber || step.op == LeanOp::kParameter || step.op == LeanOp::kVariable ||
                       step.op == LeanOp::kCombineNumber || step.op == LeanOp::kCombineParameter ||
                       step.op == LeanOp::kCombineVariable || (step.op == LeanOp::kCombine && !step.first) ||
                       (step.op == LeanOp::kElement && step.plainIndex);
    if (!reads) code->quick = false;
    if (step.op == LeanOp::kCall) code->calls = true;
  }
  // Calls of project methods on plain numbers: a statement whose other steps only read and
  // combine numbers, parameters and variables.
  if (code->calls) {
    code->calls = line.shape != OperandLineShape::kCondition && line.shape != OperandLineShape::kAssignElement &&
                  !line.joinsTexts && !line.appends;
    for (const LeanStep& step : code->steps) {
      switch (step.op) {
        case LeanOp::kNumber:
        case LeanOp::kParameter:
        case LeanOp::kVariable:
        case LeanOp::kCombineNumber:
        case LeanOp::kCombineParameter:
        case LeanOp::kCombineVariable:
        case LeanOp::kCall:
          break;
        case LeanOp::kCombine:
          if (step.first) code->calls = false;
          break;
        default:
          code->calls = false;
          break;
      }
    }
  }
  if (code->calls && (line.shape == OperandLineShape::kAssignVariable || line.shape == OperandLineShape::kCall)) {
    code->realCalls = true;
    for (const LeanStep& step : code->steps) {
      const bool number = step.op == LeanOp::kNumber || step.op == LeanOp::kCombineNumber || step.fused;
      if (number && !step.realNumber) code->realCalls = false;
    }
    if (code->realCalls) {
      for (const LeanStep& step : code->steps) code->realSteps.push_back(CompileRealStep(step));
    }
  }
  return code;
}

RealStep CompileRealStep(const LeanStep& step) {
  RealStep real;
  RealSource source;
  real.at = step.at;
  real.oper = step.oper;
  real.index = step.index;
  real.slot = step.slot;
  real.variable = step.op == LeanOp::kVariable || step.op == LeanOp::kCombineVariable;
  real.number = step.real;
  switch (step.op) {
    case LeanOp::kNumber:
      // A load takes the number as it is: a sign before it goes with the combining step after.
      source = RealSource::kNumber;
      real.number = step.number->u.real;
      break;
    case LeanOp::kParameter:
    case LeanOp::kVariable:
      source = step.fused ? RealSource::kOperandNumber : RealSource::kOperand;
      break;
    case LeanOp::kElement:
      source = RealSource::kOperand;
      break;
    case LeanOp::kCombineNumber:
      source = RealSource::kCellNumber;
      break;
    case LeanOp::kCombineParameter:
    case LeanOp::kCombineVariable:
      source = RealSource::kCellOperand;
      real.negate = step.negate;
      break;
    case LeanOp::kCombine:
      source = RealSource::kCellCell;
      real.negate = step.negate;
      break;
    default:
      source = RealSource::kCall;
      break;
  }
  real.code = RealStepCode(source, step.oper);
  return real;
}

bool LeanAppendsToText(InterpreterState& state, const OperandLine& line, IInterpreterContext* context) {
  if (!line.appends) return false;
  const VariableRecord* held = SlotVariableOf(state, context, line.slot);
  return held && held->value.type == VT_UNITEXT;
}

void RunLeanLine(InterpreterState& state, const DecodedLine& line, const LeanCode& code, IInterpreterContext* context,
                 ValueCell* result) {
  if (result) result->type = VT_UNDEFINED;
  calcblock* block = state.block;
  Handle previous = block->GetCurrentLine();
  block->SetCurrentLine(line.line);
  const OperandLine& operands = *line.operands;
  alignas(ValueCell) unsigned char storage[kMostLeanCells * sizeof(ValueCell)];
  ValueCell* cells = reinterpret_cast<ValueCell*>(storage);
  SetUpLineCells(cells, code.cells);
  LeanRun run(state, line, context, cells);
  if (operands.shape == OperandLineShape::kAssignVariable) run.SetPosition(operands.valueStart);
  if (operands.shape == OperandLineShape::kAssignElement && !run.TargetIndex(operands)) {
    block->SetCurrentLine(previous);
    return;
  }
  if (run.Steps(code)) {
    if (result) {
      CopyValueCellRaw(&cells[0], result);
    } else {
      run.Statement(operands);
    }
  }
  block->SetCurrentLine(previous);
}


bool RunQuickLine(InterpreterState& state, const OperandLine& line, const LeanCode& code, IInterpreterContext* context,
                  int* verdict) {
  NumberCell value;
  if (!QuickLineValue(
          code, [&](sLONG index) -> const ValueCell* { return ParameterOf(state, index); },
          [&](uint16_t slot) -> const ValueCell* { return VariableValueOf(state, context, slot); },
          context, value))
    return false;
  switch (line.shape) {
    case OperandLineShape::kCondition:
      if (value.type != VT_BOOLEAN) return false;
      *verdict = value.u.boolean ? 1 : 0;
      return true;
    case OperandLineShape::kAssignParameter: {
      ValueCell* cell = value.type == VT_REAL ? ParameterOf(state, line.parameter) : nullptr;
      if (!cell) return false;
      ClearValueCell(cell);
      cell->type = VT_REAL;
      cell->u.real = value.u.real;
      return true;
    }
    case OperandLineShape::kAssignVariable: {
      VariableRecord* held = value.type == VT_REAL ? SlotVariableOf(state, context, line.slot) : nullptr;
      if (!held || held->value.type != VT_REAL) return false;
      if (held->value.u.real != value.u.real) ++held->stamp;
      held->value.u.real = value.u.real;
      held->value.marker = 0;
      return true;
    }
    case OperandLineShape::kAssignElement: {
      // Index and value only read what they name: read in either order, they give the same.
      const sLONG element = PlainIndexValue(
          line.index.terms[0], [&](sLONG n) { return ParameterOf(state, n); },
          [&](sLONG slot) { return VariableValueOf(state, context, slot); });
      VariableRecord* held = SlotVariableOf(state, context, line.slot);
      if (!held || !WriteHeldNumberElement(&held->value, element, value.type, value.u.real, value.u.longint))
        return false;
      ++held->stamp;
      return true;
    }
    default:
      return false;
  }
}

namespace {

// The lean runner going on with a line from step `first`, its cells as the steps before left them.
void RunLeanStepsFrom(InterpreterState& state, const DecodedLine& line, const LeanCode& code,
                      IInterpreterContext* context, ValueCell* cells, size_t first) {
  LeanRun run(state, line, context, cells);
  if (line.operands->shape == OperandLineShape::kAssignVariable) run.SetPosition(line.operands->valueStart);
  run.SetAfterLast(first > 0 ? code.steps[first - 1].end : 0);
  if (run.Steps(code, first)) run.Statement(*line.operands);
}

// A number call line's value, in cell 0, given to its parameter (or let go of for a call alone).
[[gnu::always_inline]] inline void AssignNumberLineValue(const DecodedLine& line, ValueCell* cells, ValueCell* parameters,
                                                         sLONG count) {
  ValueCell& value = cells[0];
  ValueCell* cell = line.operands->shape == OperandLineShape::kAssignParameter
                        ? CallParameter(parameters, count, line.operands->parameter)
                        : nullptr;
  if (!cell) {
    ClearValueCell(&value);
  } else if (value.type == VT_REAL && IsPlainValueType(cell->type)) {
    // The usual case: a number over a number.
    cell->type = VT_REAL;
    cell->u.real = value.u.real;
  } else {
    const uint8_t marker = cell->marker;
    ClearValueCell(cell);
    CopyValueCellRaw(&value, cell);
    cell->marker = marker;
  }
}


// The parameters of a method of numbers' call, every one its lines name given (GivesParameters).
inline auto CallParameters(ValueCell* parameters, sLONG count) {
  return [parameters, count](sLONG index) -> const ValueCell* { return CallParameter(parameters, count, index); };
}
// A method of numbers names no variable.
inline const ValueCell* NoVariables(uint16_t) { return nullptr; }

// The steps of a call line on plain numbers, each leaving its cells as the lean runner's would, its
// parameters read through `parameter(index)` and its variables through `variable(slot)` (null:
// the lean runner's way); its calls made by `call(step, at)`, which answers 0 when the call ran, 1
// when it was not made (nothing done), 2 when it failed (its error pending). 0 when every step
// ran (the value in cell 0); 1 with the step the lean runner goes on from in `*outStep`; 2 when a
// call failed (the cells let go of).
template <class Parameter, class Variable, class Call>
[[gnu::always_inline]] inline int RunNumberSteps(const LeanCode& code, Parameter parameter, Variable variable,
                                                IInterpreterContext* context, ValueCell* cells, size_t* outStep,
                                                Call call) {
  SetUpLineCells(cells, code.cells);
  const LeanStep* const first = code.steps.data();
  auto stopAt = [outStep, first](const LeanStep* at) {
    *outStep = size_t(at - first);
    return 1;
  };
  for (const LeanStep *k = first, *end = first + code.steps.size(); k != end; ++k) {
    const LeanStep& step = *k;
    ValueCell* at = cells + step.at;
    const ValueCell* operand;
    switch (step.op) {
      case LeanOp::kNumber:
        if (!ReadPlainNumber(step.number, *at)) return stopAt(k);
        continue;
      case LeanOp::kParameter:
        operand = parameter(step.index);
        if (operand && (step.fused ? CombineWithStepNumber(operand, step, context, at) : ReadPlainNumber(operand, *at)))
          continue;
        return stopAt(k);
      case LeanOp::kVariable:
        // The lean runner reads a variable where it is held when it holds a real.
        operand = variable(step.slot);
        if (!operand || operand->type != VT_REAL) return stopAt(k);
        if (step.fused ? CombineWithStepNumber(operand, step, context, at) : ReadPlainNumber(operand, *at)) continue;
        return stopAt(k);
      case LeanOp::kCombineNumber:
        if (CombineWithStepNumber(at, step, context, at)) continue;
        return stopAt(k);
      case LeanOp::kCombineParameter:
        operand = parameter(step.index);
        if (operand && CombineRealsHere(at, operand, step.oper, step.negate, context)) continue;
        return stopAt(k);
      case LeanOp::kCombineVariable:
        operand = variable(step.slot);
        if (operand && CombineRealsHere(at, operand, step.oper, step.negate, context)) continue;
        return stopAt(k);
      case LeanOp::kCombine:
        if (step.first || !CombineRealsHere(at, at + 1, step.oper, step.negate, context)) return stopAt(k);
        at[1].type = VT_UNDEFINED;
        continue;
      case LeanOp::kCall: {
        const int made = call(step, at);
        if (made == 0) continue;
        if (made == 1) return stopAt(k);
        ClearCells(cells, cells + code.cells - 1);
        return 2;
      }
      default:
        return stopAt(k);
    }
  }
  return 0;
}

// `run(cells)` with the block's current line the line's (a call's errors name it) and cells on the
// stack for the line's steps.
template <class Run>
[[gnu::always_inline]] inline void RunOnLineCells(InterpreterState& state, const DecodedLine& line, Run run) {
  calcblock* block = state.block;
  Handle previous = block->GetCurrentLine();
  block->SetCurrentLine(line.line);
  alignas(ValueCell) unsigned char storage[kMostLeanCells * sizeof(ValueCell)];
  run(reinterpret_cast<ValueCell*>(storage));
  block->SetCurrentLine(previous);
}

}  // namespace

void RunNumberCallsLine(InterpreterState& state, const DecodedLine& line, const LeanCode& code,
                        IInterpreterContext* context) {
  RunOnLineCells(state, line, [&](ValueCell* cells) {
    size_t step;
    const int ran = RunNumberSteps(code, CallParameters(state.parameters, state.parameterCount), NoVariables,
                                   context, cells, &step, [&](const LeanStep& call, ValueCell* at) {
                                     return CallThroughSite(state, context, call, at, true) == 0 ? 0 : 2;
                                   });
    if (ran == 0) {
      AssignNumberLineValue(line, cells, state.parameters, state.parameterCount);
    } else if (ran == 1) {
      // From a step that meets anything but plain numbers on, the lean runner takes the line over.
      RunLeanStepsFrom(state, line, code, context, cells, step);
    }
  });
}

namespace {

// A calls statement (LeanCode::realCalls) run on reals: its variables and parameters read where
// they hold reals, its calls of methods of numbers that call none made on reals, a real result
// written over its variable's real. False, with nothing written, when anything else is met: the
// line then runs its usual way (the calls made meanwhile only combined numbers and counted lines).
bool RunCallsLineOnReals(InterpreterState& state, const DecodedLine& line, const LeanCode& code,
                         IInterpreterContext* context) {
  // A target that holds no real is known before any call: the line would run twice. Found again
  // after the calls, as a yield in one may change it.
  const bool assigns = line.operands->shape != OperandLineShape::kCall;
  if (assigns) {
    const VariableRecord* target = SlotVariableOf(state, context, line.operands->slot);
    if (!target || target->value.type != VT_REAL) return false;
  }
  const auto read = [&](const RealStep& step, double* real) __attribute__((always_inline)) {
    const ValueCell* cell =
        step.variable ? VariableValueOf(state, context, step.slot) : ParameterOf(state, step.index);
    if (!cell || cell->type != VT_REAL) return false;
    *real = cell->u.real;
    return true;
  };
  const auto call = [&](const RealStep& step, double* at) __attribute__((always_inline)) {
    MethodCallSite& site = state.decoded->GetMethodSite(step.slot);
    return SiteCallsStraight(site, context) && state.stackBase &&
           site.direct->CallLeafOnReals(state, site, at, step.index, at);
  };
  double value;
  bool verdict;
  const RealStep* const steps = code.realSteps.data();
  if (RunRealSteps(steps, steps + code.realSteps.size(), read, call, context, &value, &verdict) != RealStepsEnd::kReal)
    return false;
  if (!assigns) return true;
  VariableRecord* held = SlotVariableOf(state, context, line.operands->slot);
  if (!held || held->value.type != VT_REAL) return false;
  if (held->value.u.real != value) ++held->stamp;
  held->value.u.real = value;
  held->value.marker = 0;
  return true;
}

}  // namespace

void RunCallsLine(InterpreterState& state, const DecodedLine& line, const LeanCode& code, IInterpreterContext* context) {
  if (code.realCalls && RunCallsLineOnReals(state, line, code, context)) return;
  RunOnLineCells(state, line, [&](ValueCell* cells) {
    size_t step;
    const int ran = RunNumberSteps(
        code, [&](sLONG index) -> const ValueCell* { return ParameterOf(state, index); },
        [&](uint16_t slot) { return VariableValueOf(state, context, slot); }, context, cells, &step,
        // The running method stands at the top of the call chain: its calls go without looking.
        [&](const LeanStep& call, ValueCell* at) { return CallThroughSite(state, context, call, at, true) == 0 ? 0 : 2; });
    const OperandLine& operands = *line.operands;
    if (ran == 1) {
      RunLeanStepsFrom(state, line, code, context, cells, step);
      return;
    }
    if (ran != 0) return;
    // A real over a real of a variable the call has met is written where it is, as the lean
    // runner's statement writes it; any other value goes its way.
    VariableRecord* held = operands.shape == OperandLineShape::kAssignVariable && cells[0].type == VT_REAL
                               ? SlotVariableOf(state, context, operands.slot)
                               : nullptr;
    if (held && held->value.type == VT_REAL) {
      if (held->value.u.real != cells[0].u.real) ++held->stamp;
      held->value.u.real = cells[0].u.real;
      held->value.marker = 0;
    } else {
      RunLeanStepsFrom(state, line, code, context, cells, code.steps.size());
    }
  });
}

int RunNumberCallsFrameless(const InterpreterState& from, const DecodedCode& decoded,
                            const DecodedLine& line, const LeanCode& code, ValueCell* parameters, sLONG count,
                            IInterpreterContext* context, ValueCell* cells, size_t* outStep) {
  const int ran = RunNumberSteps(code, CallParameters(parameters, count), NoVariables, context, cells, outStep,
                                 [&](const LeanStep& step, ValueCell* at) {
    // Only a method of numbers called straight runs from here; any other call is made from the
    // frame the line then gets.
    MethodCallSite& site = decoded.GetMethodSite(step.slot);
    if (!SiteCallsStraight(site, context))
      return 1;
    const DecodedCode& callee = *static_cast<VQzTokens*>(site.code.Get())->GetDecoded();
    const NumberProgram* numbers = callee.GetNumberProgram();
    if (!numbers) return 1;
    at->type = VT_UNDEFINED;
    sWORD err;
    if (!site.direct->CallNumberProgram(from, site, callee, *numbers, step.index, at, &err)) return 1;
    FinishSiteCall(context, step, at, err);
    return err == 0 ? 0 : 2;
  });
  if (ran == 0) AssignNumberLineValue(line, cells, parameters, count);
  return ran;
}

void ResumeNumberCallsLine(InterpreterState& state, const DecodedLine& line, const LeanCode& code,
                           IInterpreterContext* context, ValueCell* cells, size_t step) {
  calcblock* block = state.block;
  Handle previous = block->GetCurrentLine();
  block->SetCurrentLine(line.line);
  RunLeanStepsFrom(state, line, code, context, cells, step);
  block->SetCurrentLine(previous);
}
