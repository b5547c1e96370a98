// JSON text and language values.
#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
#include "language/values/ValueCellJSON.h"
#include "platform/fundus/VJSONImporter.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VJSONWriter.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr uint8_t kAnyValueType = 12;
constexpr uint8_t kStarOperatorCode = 3;

bool IsStarAt(const CommandCall& call, sLONG n) {
  const uint8_t* reference = GetCommandReferenceParameter(call, n);
  return reference && reference[0] == 0 && reference[2] == kStarOperatorCode;
}

}  // namespace

void JsonStringifyCommand(CommandCall& call, sLONG) {
  ValueCell value;
  if (!CopyParameterValue(call, 1, &value)) {
    RaiseCommandError(call.block, kErrWrongKind, kAnyValueType);
    return;
  }
  nexa::VJSONWriter writer(IsStarAt(call, 2) ? nexa::kJSONWrite_QuoteStrings | nexa::kJSONWrite_Indent
                                             : nexa::kJSONWrite_QuoteStrings);
  VString text;
  nexa::VError error = StringifyValueCell(writer, &value, text);
  ClearValueCell(&value);
  if (error != 0) {
    RaiseCommandError(call.block, kErrWrongKind, kAnyValueType);
    return;
  }
  SetTextResult(call, text);
}

void JsonParseCommand(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  sLONG type = call.parameterCount >= 2 ? GetLongParameter(call, 2) : kAnyValueType;
  nexa::VJSONValue json;
  VString message;
  // Bad JSON is an error that says where, rather than a silent undefined value.
  if (nexa::VJSONImporter::ParseString(text, json,
                                       nexa::kJSONImport_AllowComments | nexa::kJSONImport_EmptyIsUndefined,
                                       &message) != 0) {
    VString detail("JSON Parse: ");
    detail += message;
    RaiseCallErrorWithText(kCmdErrBadJSON, call, detail);
    return;
  }
  ValueCell cell;
  cell.type = VT_UNDEFINED;
  if (type != kAnyValueType && type != VT_UNDEFINED) {
    uint8_t wanted = IsTextValueType(uint8_t(type)) ? uint8_t(VT_UNITEXT) : uint8_t(type);
    InitValueCell(wanted, 0, &cell);
  }
  bool taken = false;
  nexa::sWORD code = JSONValueToValueCell(json, &cell, false, &taken);
  if (!RaiseCommandError(call.block, code, type == kAnyValueType ? kAnyValueType : uint8_t(type), true)) {
    ClearValueCell(&cell);
    return;
  }
  SetValueResult(call, &cell, kAnyValueType);
}
