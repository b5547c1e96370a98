#pragma once
// The one runner of lean steps on plain reals (RealStep): runs of methods of numbers, statements
// calling them and loop bodies over variables holding reals each give it how their operands are
// read and their calls made.
#include "language/interpreter/LeanLines.h"
#include "language/interpreter/NumberProgram.h"
#include "language/interpreter/OperandNumbers.h"

// The remainder of two whole numbers in range, as counters are, into `out`, as the operator table
// gives it; false for any other pair, which CombineReals takes.
[[gnu::always_inline]] inline bool WholeRemainder(double l, double r, double* out) {
  if (!(l > -2147483648.0 && l < 2147483647.0 && r > -2147483648.0 && r < 2147483647.0)) return false;
  const nexa::sLONG a = nexa::sLONG(l), b = nexa::sLONG(r);
  if (double(a) != l || double(b) != r || b == 0) return false;
  *out = b == -1 ? 0.0 : double(a % b);
  return true;
}

// What RunRealSteps gives.
enum class RealStepsEnd { kCannot, kReal, kVerdict };

// The steps [step, end) on reals: each operand read by `read(step, &real)`, each call made by
// `call(step, cells + step.at)` (its parameters the cells after it), both false when they cannot
// be. kReal with cell 0 in `out`; kVerdict with a comparison's verdict (it ends the steps) in
// `verdict`; kCannot, with nothing done but what the calls made, when the steps cannot be made so.
template <class Read, class Call>
[[gnu::always_inline]] inline RealStepsEnd RunRealSteps(const RealStep* step, const RealStep* const end, Read read,
                                                        Call call, IInterpreterContext* context, double* out,
                                                        bool* verdict) {
  double r[kMostLeanCells];
  for (; step != end; ++step) {
    double& at = r[step->at];
    double l, right;
    switch (step->code) {
#define QZ_REAL_OPERATORS(SOURCE, READ)               \
  case RealStepCode(RealSource::SOURCE, kOpPlus):     \
    READ;                                             \
    at = l + right;                                   \
    continue;                                         \
  case RealStepCode(RealSource::SOURCE, kOpMinus):    \
    READ;                                             \
    at = l - right;                                   \
    continue;                                         \
  case RealStepCode(RealSource::SOURCE, kOpMultiply): \
    READ;                                             \
    at = l * right;                                   \
    continue;                                         \
  case RealStepCode(RealSource::SOURCE, kOpDivide):   \
    READ;                                             \
    at = l / right;                                   \
    continue;                                         \
  case RealStepCode(RealSource::SOURCE, kOpModulo):   \
    READ;                                             \
    if (WholeRemainder(l, right, &at)) continue;      \
    break;                                            \
  case RealStepCode(RealSource::SOURCE, kOpLess):     \
    READ;                                             \
    break;
      QZ_REAL_OPERATORS(kOperandNumber, if (!read(*step, &l)) return RealStepsEnd::kCannot; right = step->number)
      QZ_REAL_OPERATORS(kCellNumber, l = at; right = step->number)
      QZ_REAL_OPERATORS(kCellOperand, if (!read(*step, &right)) return RealStepsEnd::kCannot; l = at;
                        if (step->negate) right = -right)
      QZ_REAL_OPERATORS(kCellCell, l = at; right = step->negate ? -r[step->at + 1] : r[step->at + 1])
#undef QZ_REAL_OPERATORS
      case RealStepCode(RealSource::kNumber, kOpPlus):
      case RealStepCode(RealSource::kNumber, kOpMinus):
      case RealStepCode(RealSource::kNumber, kOpMultiply):
      case RealStepCode(RealSource::kNumber, kOpDivide):
      case RealStepCode(RealSource::kNumber, kOpModulo):
      case RealStepCode(RealSource::kNumber, kOpLess):
        at = step->number;
        continue;
      case RealStepCode(RealSource::kOperand, kOpPlus):
      case RealStepCode(RealSource::kOperand, kOpMinus):
      case RealStepCode(RealSource::kOperand, kOpMultiply):
      case RealStepCode(RealSource::kOperand, kOpDivide):
      case RealStepCode(RealSource::kOperand, kOpModulo):
      case RealStepCode(RealSource::kOperand, kOpLess):
        if (!read(*step, &at)) return RealStepsEnd::kCannot;
        continue;
      default:
        if (!call(*step, &at)) return RealStepsEnd::kCannot;
        continue;
    }
    // Any other operator: a remainder of numbers not whole, or a comparison.
    NumberCell combined;
    if (!CombineReals(l, right, step->oper, context, &combined)) return RealStepsEnd::kCannot;
    if (combined.type == VT_BOOLEAN) {
      *verdict = combined.u.boolean != 0;
      return RealStepsEnd::kVerdict;
    }
    at = combined.u.real;
  }
  *out = r[0];
  return RealStepsEnd::kReal;
}
