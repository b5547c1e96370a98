#include "commands/XmlCommandSupport.h"

#include "language/interpreter/CommandParameters.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueCell.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VErrorQz_generic.h"
#include "xml/XMLValueConversion.h"

using nexa::sLONG;
using nexa::sWORD;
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

bool ReadArrayPairs(const CommandCall& call, sLONG names, sLONG values, const VXMLSettings& settings,
                    XMLAttributePairs& pairs, sWORD& error) {
  ValueCell nameArray{}, valueArray{};
  CopyParameterValue(call, names, &nameArray);
  bool withValues = values <= call.parameterCount;
  if (withValues) CopyParameterValue(call, values, &valueArray);
  auto done = [&](bool result) {
    ClearValueCell(&nameArray);
    ClearValueCell(&valueArray);
    return result;
  };
  if (!IsTextValueType(ElementTypeOfArray(nameArray.type))) {
    RaiseLanguageError(call.block, kXmlErrLanguageArray);
    return done(false);
  }
  if (withValues) {
    uint8_t type = valueArray.type;
    if (type == VT_ARRAY_POINTER || type == VT_ARRAY_OBJECT || type == VT_ARRAY_2D) {
      RaiseLanguageError(call.block, kXmlErrLanguageArray);
      return done(false);
    }
  }
  sLONG count = GetArrayValueCount(&nameArray);
  sLONG valueCount = withValues ? GetArrayValueCount(&valueArray) : 0;
  for (sLONG i = 1; i <= count && error == 0; ++i) {
    VString name, value;
    GetTextElement(&nameArray, i, name);
    if (withValues) {
      ValueCell element{};
      bool owned = false;
      if (i > valueCount || GetArrayElementCell(&valueArray, i, 0, &element, &owned) != 0 ||
          !ValueToXMLText(&element, value, true, settings, false)) {
        error = kXmlErrNoValue;
      }
      if (owned) ClearValueCell(&element);
      if (error != 0) break;
    }
    pairs.emplace_back(name, value);
    if (name.IsEmpty()) break;
  }
  return done(true);
}

