#pragma once
// The calculation block of one method call or formula evaluation, and the state record the
// interpreter runs a method's lines with. Entry points build a block on the stack for each call.
#include "language/values/ValueCell.h"
#include "platform/fundus/Kernel.h"

class VDBLanguageContext;
class VQzTokens;

class calcblock {
 public:
  calcblock(VDBLanguageContext* context, void* formContext) : fContext(context), fFormContext(formContext) {}
  calcblock(const calcblock&) = delete;
  calcblock& operator=(const calcblock&) = delete;

  VDBLanguageContext* GetLanguageContext() const { return fContext; }
  void* GetFormContext() const { return fFormContext; }
  void* GetTableProxy() const { return fTableProxy; }
  void SetTableProxy(void* proxy) { fTableProxy = proxy; }
  nexa::sWORD GetTableNumber() const { return fTableNumber; }
  void SetTableNumber(nexa::sWORD table) { fTableNumber = table; }
  nexa::sLONG GetCallOption() const { return fCallOption; }
  void SetCallOption(nexa::sLONG option) { fCallOption = option; }
  // Cells 0 to the parameter count (cell 0 is the result).
  nexa::sLONG GetParameterCount() const { return fParameterCount; }
  ValueCell* GetParameters() const { return fParameters; }
  void SetParameters(nexa::sLONG count, ValueCell* cells) {
    fParameterCount = count;
    fParameters = cells;
  }
  // The code the block runs (not retained), for showing the current line.
  VQzTokens* GetCode() const { return fCode; }
  void SetCode(VQzTokens* code) { fCode = code; }
  // Ends the running method after the current line.
  bool IsInterrupted() const { return fInterrupted; }
  void SetInterrupted(bool interrupted) { fInterrupted = interrupted; }

 private:
  VDBLanguageContext* fContext;
  void* fFormContext;
  void* fTableProxy = nullptr;
  nexa::sWORD fTableNumber = 0;
  nexa::sLONG fCallOption = 0;
  nexa::sLONG fParameterCount = 0;
  ValueCell* fParameters = nullptr;
  VQzTokens* fCode = nullptr;
  bool fInterrupted = false;
};

// What the interpreter's main loop runs a method with.
struct InterpreterState {
  VDBLanguageContext* context = nullptr;
  VQzTokens* code = nullptr;  // its lines, numbered from 1
  nexa::sLONG lineCount = 0;
  nexa::sWORD codeAttribute = 0;
  void* tableProxy = nullptr;
  nexa::sWORD tableNumber = 0;
  nexa::sLONG callOption = 0;
  ValueCell* parameters = nullptr;
  nexa::sLONG parameterCount = 0;
  calcblock* block = nullptr;
  nexa::sLONG methodIdentifier = 0;
  nexa::sLONG currentLine = 0;
};

// The main loop that runs a method's lines. It is installed by the interpreter proper; until it
// is, a method with code runs nothing and answers -9991.
using MethodLinesExecutor = nexa::sWORD (*)(InterpreterState& state);
void SetMethodLinesExecutor(MethodLinesExecutor executor);
nexa::sWORD ExecuteMethodLines(InterpreterState& state);
// The evaluator of tokenised formulas, installed likewise; until it is, formulas answer -9991.
using FormulaEvaluator = nexa::sWORD (*)(calcblock& block, VQzTokens* tokens, ValueCell* result);
void SetFormulaEvaluator(FormulaEvaluator evaluator);
nexa::sWORD EvaluateFormula(calcblock& block, VQzTokens* tokens, ValueCell* result);
