#include "commands/XmlCommandSupport.h"

#include "commands/CommandParameters.h"
#include "language/values/ValueCell.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VErrorQz_generic.h"
#include "xml/XMLValueConversion.h"

using nexa::sLONG;
using nexa::VString;

namespace {
constexpr uint8_t kAnyValue = 12;
}  // namespace

void ReportXMLError(const CommandCall& call, sLONG category, nexa::sWORD code, const VString& text) {
  VString action(category == kParseProblems ? "Reading the XML document." : "Working on the XML document.");
  ReportError(call.block, new VErrorQz_generic(code, action, text, VString()), false);
}

VString Text(const CommandCall& call, sLONG n) {
  VString text;
  GetTextParameter(call, n, text);
  return text;
}

bool StoreXMLText(const CommandCall& call, sLONG n, const VString& text) {
  if (n > call.parameterCount) return true;
  uint8_t type = GetParameterType(call, n);
  ValueCell cell{};
  if (!XMLTextToCell(text, type, &cell)) return false;
  bool stored = SetParameterValue(call, n, &cell, kAnyValue);
  ClearValueCell(&cell);
  return stored;
}

bool ParameterToXMLText(const CommandCall& call, sLONG n, VString& out, const VXMLSettings& settings, bool blobAsUTF8) {
  ValueCell cell{};
  if (!CopyParameterValue(call, n, &cell)) return false;
  bool done = ValueToXMLText(&cell, out, true, settings, blobAsUTF8);
  ClearValueCell(&cell);
  return done;
}
