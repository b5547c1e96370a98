#include "language/interpreter/VDataSource_expression.h"

#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VQzTokens.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VString.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

// The text that goes before the error number of a formula that failed.
constexpr sLONG kEvaluationErrorList = 852;
constexpr sLONG kEvaluationErrorItem = 2;

VQzTokens* CopyTokens(const VQzTokens* tokens) {
  if (!tokens) return nullptr;
  std::vector<uint8_t> bytes;
  if (!tokens->Serialize(bytes)) return nullptr;
  return NewTokensFromBlob(bytes.data(), bytes.size());
}

}  // namespace

sWORD EvaluateFormulaInContext(VDBLanguageContext* context, void*, VQzTokens* tokens, ValueCell* result) {
  result->type = VT_UNDEFINED;
  result->marker = 0;
  if (!context) return kErrNoTarget;
  nexa::StErrorContextInstaller errors(false, true);
  return VDBLanguageContext::ExecuteCode(context, tokens, nullptr, nullptr, 0, result, 0, nullptr);
}

VDataSource_expression::VDataSource_expression(VDBLanguageContext* context, void* owner, const VQzTokens* tokens,
                                               bool errorAsText, sLONG options)
    : VDataSource(options), fContext(context), fOwner(owner), fTokens(CopyTokens(tokens)), fErrorAsText(errorAsText) {
  fResult.type = VT_UNDEFINED;
  fResult.marker = 0;
}

VDataSource_expression::~VDataSource_expression() {
  ClearValueCell(&fResult);
  if (fTokens) fTokens->Release();
}

VDataSource* VDataSource_expression::Clone() const {
  return new VDataSource_expression(fContext, fOwner, fTokens, fErrorAsText, GetOptions());
}

void VDataSource_expression::Evaluate() {
  ClearValueCell(&fResult);
  fLastError = EvaluateFormulaInContext(fContext, fOwner, fTokens, &fResult);
  if (fErrorAsText && fLastError != 0) {
    ClearValueCell(&fResult);
    nexa::VString text;
    GetEvaluationError(&text);
    StringToTextCell(text, &fResult);
  }
  ++fEvaluationCount;
  fEvaluated = true;
}

sWORD VDataSource_expression::GetValue(ValueCell* out) {
  if (!fEvaluated) Evaluate();
  CopyValueCellRaw(&fResult, out);
  out->marker = 0;
  return 0;
}

sWORD VDataSource_expression::SetValue(ValueCell* value, sLONG options) { return VDataSource::SetValue(value, options); }

nexa::uLONG VDataSource_expression::GetStamp() { return fEvaluationCount; }

void VDataSource_expression::ValueChanged() { Evaluate(); }

sWORD VDataSource_expression::GetEvaluationError(nexa::VString* text) const {
  if (text) {
    text->Clear();
    if (fLastError != 0) {
      GetIndexedStringOrRef(kEvaluationErrorList, kEvaluationErrorItem, *text);
      text->AppendLong(fLastError);
    }
  }
  return fLastError;
}
