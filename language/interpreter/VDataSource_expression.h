#pragma once
// The data source of a formula's result: it owns a copy of the formula and the result it
// computed, evaluates on the first read and again when told the value changed. Its stamp counts
// the evaluations. It cannot be written.
#include "language/values/VDataSource.h"

namespace nexa {
class VString;
}
class VQzTokens;

class VDataSource_expression : public VDataSource {
 public:
  // The tokens are copied. With errorAsText a failed evaluation reads as the text of its error.
  VDataSource_expression(VDBLanguageContext* context, void* owner, const VQzTokens* tokens, bool errorAsText,
                         nexa::sLONG options);

  VDataSource* Clone() const override;
  nexa::sWORD GetValue(ValueCell* out) override;
  nexa::sWORD SetValue(ValueCell* value, nexa::sLONG options) override;
  nexa::uLONG GetStamp() override;
  void ValueChanged() override;

  // The error of the last evaluation; with a string, its text (item 2 of string list 852 and the
  // number), cleared when there was none.
  nexa::sWORD GetEvaluationError(nexa::VString* text) const;

 protected:
  ~VDataSource_expression() override;

 private:
  void Evaluate();

  VDBLanguageContext* fContext;  // not retained
  void* fOwner;
  VQzTokens* fTokens;  // owned copy
  bool fErrorAsText;
  ValueCell fResult;
  nexa::sWORD fLastError = 0;
  bool fEvaluated = false;
  nexa::uLONG fEvaluationCount = 0;
};

// Runs a formula in a context with errors captured, not shown; the result cell starts undefined.
nexa::sWORD EvaluateFormulaInContext(VDBLanguageContext* context, void* owner, VQzTokens* tokens, ValueCell* result);
