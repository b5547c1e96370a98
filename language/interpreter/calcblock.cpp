#include "language/interpreter/calcblock.h"

namespace {

// Code of a method that has nothing to run.
constexpr nexa::sWORD kErrMethodWithoutCode = -9991;

MethodLinesExecutor gLinesExecutor = nullptr;
FormulaEvaluator gFormulaEvaluator = nullptr;

}  // namespace

void SetMethodLinesExecutor(MethodLinesExecutor executor) { gLinesExecutor = executor; }

nexa::sWORD ExecuteMethodLines(InterpreterState& state) {
  return gLinesExecutor ? gLinesExecutor(state) : kErrMethodWithoutCode;
}

void SetFormulaEvaluator(FormulaEvaluator evaluator) { gFormulaEvaluator = evaluator; }

nexa::sWORD EvaluateFormula(calcblock& block, VQzTokens* tokens, ValueCell* result) {
  return gFormulaEvaluator ? gFormulaEvaluator(block, tokens, result) : kErrMethodWithoutCode;
}
