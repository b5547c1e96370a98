// The PHP commands: run a PHP script or call a PHP function with values, set and read the PHP
// options of the process, and read the last answer.
#include <string>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DocumentParameters.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueCellJSON.h"
#include "language/values/ValueConversions.h"
#include "language/values/VJSONObject_pointer.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VJSONImporter.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VJSONWriter.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzProcessAPI.h"
#include "xml/php/VCallScriptPHP.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr uint8_t kAnyType = 12;

VCallScriptPHP* CallObject(const CommandCall& call) {
  nexa::VFilePath folder = GetDatabaseFolderPath(call);
  std::string resources;
  if (!folder.IsEmpty()) {
    VString path;
    folder.GetPath(path);
    resources = path.ToUTF8() + "Resources";
  }
  return VCallScriptPHP::GetCallObject(CurrentProcessNumber(), resources);
}

// The arguments from parameter `first` on as a JSON array; false for a kind PHP gets no value of.
bool ArgumentsToJSON(const CommandCall& call, sLONG first, std::string& out) {
  auto array = nexa::VRefPtr<nexa::VJSONArray>::Adopt(new nexa::VJSONArray());
  for (sLONG n = first; n <= call.parameterCount; ++n) {
    ValueCell cell{};
    CopyParameterValue(call, n, &cell);
    nexa::VJSONValue value;
    bool ok = false;
    if (cell.type == VT_TIME) {
      char text[16];
      std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(cell.u.time / 3600), int(cell.u.time / 60 % 60),
                    int(cell.u.time % 60));
      value = nexa::VJSONValue(text);
      ok = true;
    } else if (IsTextValueType(cell.type) || IsNumericValueType(cell.type) || cell.type == VT_BOOLEAN ||
               cell.type == VT_DATE || cell.type == VT_POINTER) {
      ok = ValueCellToJSONValue(&cell, value, false) == 0;
    }
    ClearValueCell(&cell);
    if (!ok) return false;
    array->Push(value);
  }
  // The language's writer: a pointer goes as the value it designates (an array as a nested
  // array), not as its text.
  VJSONWriterQz writer(call.block ? call.block->GetLanguageContext() : nullptr, nexa::kJSONWrite_QuoteStrings);
  VString text;
  if (writer.StringifyArray(array.Get(), text) != 0) return false;
  out = text.ToUTF8();
  return true;
}

// The bytes of an answer into parameter N, by the kind of its variable.
bool StoreAnswer(const CommandCall& call, sLONG n, const std::string& bytes) {
  uint8_t type = GetParameterType(call, n);
  if (type == VT_BLOB) return SetBlobParameter(call, n, bytes);
  VString text;
  text.FromUTF8(bytes);
  if (IsArrayValueType(type)) {
    nexa::VJSONImporter importer(text);
    nexa::VJSONValue value;
    if (importer.Parse(value) != 0 || value.GetType() != nexa::JSON_array) {
      RaiseCommandError(call.block, kErrWrongKind, type);
      return false;
    }
    return SetArrayParameterFromJSON(call, n, type, value.GetArray());
  }
  ValueCell cell{};
  switch (type) {
    case VT_REAL:
    case VT_INTEGER:
    case VT_LONGINT:
    case VT_LONG8:
      cell.type = VT_REAL;
      cell.u.real = std::strtod(bytes.c_str(), nullptr);
      break;
    case VT_BOOLEAN:
      cell.type = VT_BOOLEAN;
      cell.u.boolean = bytes == "true" || std::strtod(bytes.c_str(), nullptr) != 0;
      break;
    default:
      StringToTextCell(text, &cell);
      break;
  }
  bool stored = SetParameterValue(call, n, &cell, kAnyType);
  ClearValueCell(&cell);
  return stored;
}

bool StorePairs(const CommandCall& call, sLONG n, const std::multimap<std::string, std::string>& pairs) {
  std::vector<VString> names, values;
  for (const auto& [name, value] : pairs) {
    names.push_back(VString(name.c_str()));
    VString text;
    text.FromUTF8(value);
    values.push_back(text);
  }
  return SetTextArrayParameter(call, n, names) && (n + 1 > call.parameterCount || SetTextArrayParameter(call, n + 1, values));
}

}  // namespace

// Execute PHP: script; function; result or *; arguments.
void Command_1058(CommandCall& call, sLONG) {
  VCallScriptPHP* php = CallObject(call);
  SetBooleanResult(call, false);
  VString scriptText, function;
  bool read = GetTextParameter(call, 1, scriptText);
  std::string script;
  if (read && !scriptText.IsEmpty()) {
    nexa::VRefPtr<nexa::VFile> file;
    if (GetFileParameter(call, 1, false, file) && file) {
      VString path;
      file->GetPath(path);
      script = path.ToUTF8();
    } else {
      read = false;
    }
  }
  if (read && call.parameterCount >= 2) read = GetTextParameter(call, 2, function);
  bool hasResult = read && call.parameterCount >= 3 && !IsStarParameter(call, 3);
  std::string arguments;
  bool withArguments = call.parameterCount >= 4;
  if (withArguments && !ArgumentsToJSON(call, 4, arguments)) return;
  if (!withArguments && !read) return;
  uint8_t resultType = hasResult ? GetParameterType(call, 3) : uint8_t(VT_UNDEFINED);
  if (resultType == VT_REAL || resultType == VT_DATE || resultType == VT_BOOLEAN || resultType == VT_INTEGER ||
      resultType == VT_LONGINT || resultType == VT_TIME || IsArrayValueType(resultType))
    php->SetOption(2, VString(), 0, true);
  nexa::VError error = php->CallScript(script, function.ToUTF8(), withArguments ? &arguments : nullptr);
  bool ok = error == 0;
  if (ok && hasResult) ok = StoreAnswer(call, 3, function.IsEmpty() ? php->GetBody() : php->GetFunctionResult());
  if (php->HasErrors()) ok = false;
  if (error == nexa::MakeVError(nexa::kCOMPONENT_NEXA, 600)) ReportFileError(call.block, kFileMsgMissing, kFileErrNotFound, scriptText);
  SetBooleanResult(call, ok);
}

// Set PHP option: option; value; * for the next call only.
void Command_1059(CommandCall& call, sLONG) {
  VCallScriptPHP* php = CallObject(call);
  sLONG option = GetLongParameter(call, 1);
  bool oneShot = call.parameterCount >= 3 && IsStarParameter(call, 3);
  uint8_t type = GetParameterType(call, 2);
  VString text;
  sLONG number = 0;
  if (IsTextValueType(type))
    GetTextParameter(call, 2, text);
  else if (type == VT_BOOLEAN)
    number = GetBooleanParameter(call, 2) ? 1 : 0;
  else if (IsNumericValueType(type))
    number = GetLongParameter(call, 2);
  else
    return;
  php->SetOption(option, text, number, oneShot);
}

// Get PHP option.
void Command_1060(CommandCall& call, sLONG) {
  VCallScriptPHP* php = CallObject(call);
  VString text;
  sLONG number = 0;
  if (!php->GetOption(GetLongParameter(call, 1), text, number)) return;
  uint8_t type = GetParameterType(call, 2);
  if (IsTextValueType(type))
    SetTextParameter(call, 2, text);
  else if (type == VT_BOOLEAN)
    SetBooleanParameter(call, 2, number != 0);
  else if (IsNumericValueType(type))
    SetLongParameter(call, 2, number);
}

// PHP last answer: body or *; error names and values; header names and values.
void Command_1061(CommandCall& call, sLONG) {
  VCallScriptPHP* php = CallObject(call);
  if (!IsStarParameter(call, 1)) StoreAnswer(call, 1, php->GetBody());
  if (call.parameterCount >= 2) StorePairs(call, 2, php->GetErrors());
  if (call.parameterCount >= 4) StorePairs(call, 4, php->GetHeaders());
}
