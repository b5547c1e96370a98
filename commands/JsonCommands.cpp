// JSON text and language values.
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueCellJSON.h"
#include "platform/fundus/VJSONImporter.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VJSONWriter.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr uint8_t kAnyValueType = 12;
constexpr uint8_t kArrayType = 13;
constexpr uint8_t kObjectType = 38;
constexpr nexa::uLONG kJSONParseOptions = nexa::kJSONImport_AllowComments | nexa::kJSONImport_EmptyIsUndefined;

// The JSON value as the command's result, of the requested type (12: the value's own kind).
void StoreJSONResult(CommandCall& call, const nexa::VJSONValue& json, sLONG type) {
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

// The object of parameter N, retained (null for a null object). A never-assigned variable counts
// as a null object; any other kind is the type error of an object.
nexa::VJSONObject* RetainObjectParameter(const CommandCall& call, sLONG n) {
  ValueCell value;
  if (!CopyParameterValue(call, n, &value)) return nullptr;
  nexa::VJSONObject* object = nullptr;
  if (value.type == VT_OBJECT) {
    object = value.u.object;
    if (object) object->Retain();
  } else if (value.type != VT_UNDEFINED) {
    RaiseCommandError(call.block, kErrWrongKind, kObjectType);
  }
  ClearValueCell(&value);
  return object;
}

struct ObjectRef {
  explicit ObjectRef(nexa::VJSONObject* object) : fObject(object) {}
  ~ObjectRef() {
    if (fObject) fObject->Release();
  }
  ObjectRef(const ObjectRef&) = delete;
  ObjectRef& operator=(const ObjectRef&) = delete;
  nexa::VJSONObject* operator->() const { return fObject; }
  nexa::VJSONObject* fObject;
};

// The object held by the variable of parameter 1, created when the variable holds none. Null
// (with the type error) when the variable holds another kind.
nexa::VJSONObject* RetainObjectVariable(const CommandCall& call, VDataSource* source) {
  ValueCell value;
  if (source->GetValue(&value) != kValueOK) value.type = VT_UNDEFINED;
  if (value.type != VT_OBJECT && value.type != VT_UNDEFINED) {
    RaiseCommandError(call.block, kErrWrongKind, kObjectType);
    return nullptr;
  }
  if (value.type == VT_OBJECT && value.u.object) {
    value.u.object->Retain();
    return value.u.object;
  }
  auto* object = new nexa::VJSONObject();
  if (!RaiseCommandError(call.block, source->SetObject(object), kObjectType, true)) {
    object->Release();
    return nullptr;
  }
  return object;
}

// Parameter N as a JSON value: a literal directly, a variable through its data source.
bool GetJSONParameter(const CommandCall& call, sLONG n, nexa::VJSONValue& out) {
  nexa::sWORD code;
  if (const ValueCell* literal = GetCommandValueParameter(call, n)) {
    code = ValueCellToJSONValue(literal, out, false);
  } else {
    DataSourceRef source(GetParameterDataSource(call, n, true));
    code = source ? source->GetJSONValue(out) : nexa::sWORD(kErrNoTarget);
  }
  return RaiseCommandError(call.block, code, kAnyValueType);
}

// Writes the JSON value into the array of parameter N.
void StoreJSONInArray(const CommandCall& call, sLONG n, const nexa::VJSONValue& json) {
  DataSourceRef source(IsReferenceParameter(call, n) ? GetParameterDataSource(call, n, false) : nullptr);
  if (!source || !IsArrayValueType(source->GetValueType(nullptr))) {
    RaiseCommandError(call.block, kErrWrongKind, kArrayType);
    return;
  }
  RaiseCommandError(call.block, source->SetJSONValue(json, kAnyValueType), kArrayType, true);
}

bool ParseJSONText(const VString& text, nexa::VJSONValue& out) {
  return nexa::VJSONImporter::ParseString(text, out, kJSONParseOptions, nullptr) == 0;
}

}  // namespace

void JsonStringifyCommand(CommandCall& call, sLONG) {
  ValueCell value;
  if (!CopyParameterValue(call, 1, &value)) {
    RaiseCommandError(call.block, kErrWrongKind, kAnyValueType);
    return;
  }
  nexa::VJSONWriter writer(IsStarParameter(call, 2) ? nexa::kJSONWrite_QuoteStrings | nexa::kJSONWrite_Indent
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
                                       kJSONParseOptions,
                                       &message) != 0) {
    RaiseCallErrorWithText(kCmdErrBadJSON, call, message);
    return;
  }
  StoreJSONResult(call, json, type);
}

void JsonParseArrayCommand(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  nexa::VJSONValue json;
  if (!ParseJSONText(text, json)) json.SetUndefined();
  StoreJSONInArray(call, 2, json);
}

void JsonStringifyArrayCommand(CommandCall& call, sLONG) {
  nexa::VJSONValue json;
  DataSourceRef source(GetParameterDataSource(call, 1, true));
  if (!source || source->GetJSONValue(json) != kValueOK) {
    RaiseCommandError(call.block, kErrWrongKind, kAnyValueType);
    return;
  }
  nexa::VJSONWriter writer(IsStarParameter(call, 2) ? nexa::kJSONWrite_QuoteStrings | nexa::kJSONWrite_Indent
                                                    : nexa::kJSONWrite_QuoteStrings);
  VString text;
  if (!json.IsArray()) {
    // A single value becomes a one-element array.
    auto* array = new nexa::VJSONArray();
    array->Push(json);
    json = nexa::VJSONValue(array);
    array->Release();
  }
  if (writer.StringifyValue(json, text) != 0) {
    RaiseCommandError(call.block, kErrWrongKind, kAnyValueType);
    return;
  }
  if (text.IsEmpty()) text = VString("[]");
  SetTextResult(call, text);
}

void GetObjectPropertyCommand(CommandCall& call, sLONG) {
  ObjectRef object(RetainObjectParameter(call, 1));
  VString name;
  GetTextParameter(call, 2, name);
  sLONG type = call.parameterCount >= 3 ? GetLongParameter(call, 3) : kAnyValueType;
  if (GetPendingLanguageErrorCode() != 0) return;
  StoreJSONResult(call, object.fObject ? object->GetProperty(name) : nexa::VJSONValue(), type);
}

void GetObjectPropertyArrayCommand(CommandCall& call, sLONG) {
  ObjectRef object(RetainObjectParameter(call, 1));
  VString name;
  GetTextParameter(call, 2, name);
  if (GetPendingLanguageErrorCode() != 0) return;
  StoreJSONInArray(call, 3, object.fObject ? object->GetProperty(name) : nexa::VJSONValue());
}

void GetObjectPropertyTypeCommand(CommandCall& call, sLONG) {
  ObjectRef object(RetainObjectParameter(call, 1));
  VString name;
  GetTextParameter(call, 2, name);
  if (GetPendingLanguageErrorCode() != 0) return;
  nexa::VJSONValue value = object.fObject ? object->GetProperty(name) : nexa::VJSONValue();
  SetLongResult(call, JSONTypeToValueType(nexa::sWORD(value.GetType())));
}

void IsObjectDefinedCommand(CommandCall& call, sLONG) {
  ObjectRef object(RetainObjectParameter(call, 1));
  if (GetPendingLanguageErrorCode() != 0) return;
  bool defined = object.fObject != nullptr;
  if (defined && call.parameterCount >= 2 && IsTextValueType(GetParameterType(call, 2))) {
    VString name;
    GetTextParameter(call, 2, name);
    defined = object->HasProperty(name) && !object->GetProperty(name).IsUndefined();
  }
  SetBooleanResult(call, defined);
}

void IsObjectEmptyCommand(CommandCall& call, sLONG) {
  ObjectRef object(RetainObjectParameter(call, 1));
  if (GetPendingLanguageErrorCode() != 0) return;
  SetBooleanResult(call, !object.fObject || object->IsEmpty());
}

void GetObjectPropertyNamesCommand(CommandCall& call, sLONG) {
  ObjectRef object(RetainObjectParameter(call, 1));
  if (GetPendingLanguageErrorCode() != 0) return;
  auto* names = new nexa::VJSONArray();
  auto* types = new nexa::VJSONArray();
  for (sLONG i = 0; object.fObject && i < object->GetPropertyCount(); ++i) {
    names->Push(nexa::VJSONValue(object->GetNthName(i)));
    types->Push(nexa::VJSONValue(sLONG(JSONTypeToValueType(nexa::sWORD(object->GetNthValue(i).GetType())))));
  }
  struct Target {
    sLONG n;
    uint8_t arrayType;
    nexa::VJSONArray* values;
  } targets[] = {{2, VT_ARRAY_UNITEXT, names}, {3, VT_ARRAY_LONGINT, types}};
  for (const Target& target : targets) {
    if (target.n > call.parameterCount || GetPendingLanguageErrorCode() != 0) break;
    if (!SetArrayParameterFromJSON(call, target.n, target.arrayType, target.values)) break;
  }
  names->Release();
  types->Release();
}

namespace {

// Sets properties of the object variable of parameter 1; `value` gives the JSON value of the
// pair whose name is parameter N (false stops).
template <class ValueOf>
void SetObjectProperties(CommandCall& call, sLONG lastName, ValueOf value) {
  DataSourceRef source(IsReferenceParameter(call, 1) ? GetParameterDataSource(call, 1, false) : nullptr);
  if (!source) {
    RaiseCommandError(call.block, kErrWrongKind, kObjectType);
    return;
  }
  ObjectRef object(RetainObjectVariable(call, source.fSource));
  if (!object.fObject) return;
  for (sLONG n = 2; n <= lastName && GetPendingLanguageErrorCode() == 0; n += 2) {
    VString name;
    if (!GetTextParameter(call, n, name)) return;
    nexa::VJSONValue json;
    if (!value(n, json)) return;
    object->SetProperty(name, json);
  }
  source->ValueChanged();
}

}  // namespace

void SetObjectPropertiesCommand(CommandCall& call, sLONG) {
  // A name without a value after it is left out.
  sLONG lastName = call.parameterCount % 2 == 1 ? call.parameterCount - 1 : call.parameterCount - 2;
  SetObjectProperties(call, lastName, [&call](sLONG n, nexa::VJSONValue& out) {
    return GetJSONParameter(call, n + 1, out);
  });
}

void SetObjectPropertyNullCommand(CommandCall& call, sLONG) {
  SetObjectProperties(call, 2, [](sLONG, nexa::VJSONValue& out) {
    out.SetNull();
    return true;
  });
}

void SetObjectPropertyArrayCommand(CommandCall& call, sLONG) {
  SetObjectProperties(call, 2, [&call](sLONG, nexa::VJSONValue& out) {
    DataSourceRef source(GetParameterDataSource(call, 3, true));
    if (!source || source->GetJSONValue(out) != kValueOK) {
      RaiseCommandError(call.block, kErrWrongKind, kArrayType);
      return false;
    }
    if (!out.IsArray()) {
      auto* array = new nexa::VJSONArray();
      array->Push(out);
      out = nexa::VJSONValue(array);
      array->Release();
    }
    return true;
  });
}

void RemoveObjectPropertyCommand(CommandCall& call, sLONG) {
  ObjectRef object(RetainObjectParameter(call, 1));
  VString name;
  GetTextParameter(call, 2, name);
  if (object.fObject && GetPendingLanguageErrorCode() == 0) object->RemoveProperty(name);
}

void CopyObjectCommand(CommandCall& call, sLONG) {
  ObjectRef object(RetainObjectParameter(call, 1));
  if (GetPendingLanguageErrorCode() != 0) return;
  ValueCell source;
  InitValueCell(VT_OBJECT, 0, &source);
  source.u.object = object.fObject;
  ValueCell copy;
  if (!CopyValueCellCloningObjects(&source, &copy)) {
    RaiseCommandError(call.block, kCmdErrMemory, kObjectType, true);
    return;
  }
  SetValueResult(call, &copy, kObjectType);
}
