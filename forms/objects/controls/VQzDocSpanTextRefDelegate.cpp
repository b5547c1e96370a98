#include "forms/objects/controls/VQzDocSpanTextRefDelegate.h"

#include "design/MethodText.h"
#include "forms/objects/VFormObject.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/VDataSource_expression.h"
#include "language/interpreter/VQzTokens.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "runtime/LegacyHandles.h"
#include "runtime/QzOpenURL.h"
#include "runtime/QzStringLists.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

VQzDocSpanTextRefDelegate* gDelegate = nullptr;

// The expression as tokens of one line (the caller releases them); null when it does not read.
VQzTokens* ParseExpression(const VString& source) {
  Handle line = ParseFormulaText(0, source);
  if (!line) return nullptr;
  VQzTokens* tokens = NewEmptyTokens();
  if (!tokens || !tokens->AppendLine(line)) {
    if (tokens) tokens->Release();
    return nullptr;
  }
  return tokens;
}

}  // namespace

bool NormalizeExpressionText(const VString& source, VString& outText) {
  outText.Clear();
  Handle line = ParseFormulaText(0, source);
  if (!line) return false;
  TokensToText(0, line, outText);
  DisposeHandleChecked(line);
  return !outText.IsEmpty();
}

void VQzDocSpanTextRefDelegate::IDSTR_FormatExpression(VString& ioSource, void* context) {
  VString normal;
  if (context && NormalizeExpressionText(ioSource, normal)) ioSource = normal;
}

void VQzDocSpanTextRefDelegate::IDSTR_Eval(sLONG kind, const VString& source, VString& outResult, void* context) {
  outResult.Clear();
  if (kind != nexa::VTextReference::kExpression) {
    outResult = source;
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(fLock);
  struct Depth {
    sLONG& depth;
    explicit Depth(sLONG& d) : depth(++d) {}
    ~Depth() { --depth; }
  } depth(fDepth);
  if (fDepth != 1 || !context) return;
  VQzTokens* tokens = ParseExpression(source);
  if (!tokens) return;
  // Computed in the method's block, as a formula of its own; what goes wrong there is the
  // reference's to show, not the method's.
  calcblock* block = static_cast<calcblock*>(context);
  ValueCell cell{};
  const nexa::sWORD pending = GetPendingLanguageErrorCode();
  nexa::sWORD error = 0;
  if (VDBLanguageContext* language = block->GetLanguageContext())
    error = EvaluateFormulaInContext(language, nullptr, tokens, &cell);
  else
    error = EvaluateFormula(*block, tokens, &cell);
  if (error == 0 && GetPendingLanguageErrorCode() != pending) error = GetPendingLanguageErrorCode();
  SetPendingLanguageErrorCode(pending);
  tokens->Release();
  if (error != 0) {
    if (!LookupIndexedString(outResult, 852, 2)) outResult = VString("Error #");
    VString number;
    number.FromLong(error);
    outResult.AppendString(number);
  } else if (IsTextValueType(cell.type)) {
    TextCellToString(&cell, outResult);
  } else if (cell.type != VT_UNDEFINED) {
    // The whole value as text, as an area without a format shows it.
    VFormObject::FormatValueForDisplay(&cell, VString(), outResult, nullptr, block->GetLanguageContext());
  }
  ClearValueCell(&cell);
}

bool VQzDocSpanTextRefDelegate::IDSTR_OnClick(sLONG kind, const VString& source) {
  return kind == nexa::VTextReference::kURL && !source.IsEmpty() && OpenURL(source.ToUTF8());
}

VQzDocSpanTextRefDelegate* GetDocSpanTextRefDelegate() {
  if (!gDelegate) {
    gDelegate = new VQzDocSpanTextRefDelegate();
    nexa::VDocSpanTextRef::SetDelegate(gDelegate);
  }
  return gDelegate;
}

void DeleteDocSpanTextRefDelegate() {
  if (nexa::VDocSpanTextRef::GetDelegate() == gDelegate) nexa::VDocSpanTextRef::SetDelegate(nullptr);
  delete gDelegate;
  gDelegate = nullptr;
}
