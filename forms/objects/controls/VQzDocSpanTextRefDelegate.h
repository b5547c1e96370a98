#pragma once
// What the references of styled text are to the application: an expression of the language,
// read and written in its usual spelling and computed into text in a language context, and a
// link, opened by the desktop on a click. One for the program, installed at start-up.
#include <mutex>

#include "platform/pictor/VTextReference.h"

class VQzDocSpanTextRefDelegate final : public nexa::IDocSpanTextRef {
 public:
  // context: the calcblock of the method the references are computed for, or null.
  void IDSTR_FormatExpression(nexa::VString& ioSource, void* context) override;
  // An expression that does not read shows nothing; one whose computing fails shows the error
  // text followed by the error's number. An expression computed while another is (its value
  // holds references) shows nothing.
  void IDSTR_Eval(nexa::sLONG kind, const nexa::VString& source, nexa::VString& outResult, void* context) override;
  bool IDSTR_OnClick(nexa::sLONG kind, const nexa::VString& source) override;

 private:
  std::recursive_mutex fLock;
  nexa::sLONG fDepth = 0;
};

// The program's delegate, made and installed on first use.
VQzDocSpanTextRefDelegate* GetDocSpanTextRefDelegate();
void DeleteDocSpanTextRefDelegate();
// An expression's source in its usual spelling; false when it does not read.
bool NormalizeExpressionText(const nexa::VString& source, nexa::VString& outText);
