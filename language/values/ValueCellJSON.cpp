#include "language/values/ValueCellJSON.h"

#include <cmath>
#include <cstring>
#include <string>

#include "language/values/ArrayCells.h"
#include "language/values/LegacyText.h"
#include "language/values/VJSONObject_pointer.h"
#include "language/values/ValueConversions.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VJSONCloner.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VJSONWriter.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VTime.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::VError;
using nexa::VJSONValue;
using nexa::VString;

namespace {

constexpr VError kErrorTextConversion = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 100);
constexpr VError kErrorNoJSONForm = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3);

// Truncation toward zero that stays defined for any double (NaN gives 0, the rest saturates).
sLONG8 TruncateToLong8(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return sLONG8(value);
}

sLONG TruncateToLong(double value) { return sLONG(uint32_t(uint64_t(TruncateToLong8(value)))); }

// Milliseconds back to seconds; a number of milliseconds outside the 32-bit range gives 0.
sLONG MillisecondsToSeconds(double milliseconds) {
  if (!(milliseconds >= -2147483648.0 && milliseconds <= 2147483647.0)) return 0;
  return sLONG(TruncateToLong8(milliseconds / 1000.0));
}

VJSONValue DateToJSON(const DateRecord& date, bool localDates) {
  nexa::VTime time;
  if (!IsEmptyDate(date)) {
    if (localDates) {
      time.FromLocalTime(date.year, date.month, date.day);
    } else {
      time.FromUTCTime(date.year, date.month, date.day);
    }
  }
  return VJSONValue(time);
}

DateRecord JSONToDate(const VJSONValue& value, bool localDates) {
  nexa::VTime time;
  if (!value.IsString() || !time.FromJSONString(value.GetString())) return DateRecord{};
  nexa::sWORD year, month, day, hour, minute, second, millisecond;
  if (localDates) {
    time.GetLocalTime(year, month, day, hour, minute, second, millisecond);
  } else {
    time.GetUTCTime(year, month, day, hour, minute, second, millisecond);
  }
  return DateRecord{day, month, year};
}

VJSONValue PointerToJSON(const VariableReference& reference) {
  auto* pointer = new VJSONObject_pointer(reference);
  VJSONValue value(static_cast<nexa::VJSONObject*>(pointer));
  pointer->Release();
  return value;
}

VariableReference ReferenceOf(Handle block) {
  VariableReference reference;
  ClearVariableReference(&reference);
  if (block && GetHandleSizeOrZero(block) >= sLONG(sizeof reference)) std::memcpy(&reference, *block, sizeof reference);
  return reference;
}

template <class T>
T& ElementAt(const ValueCell* array, sLONG width, sLONG index) {
  return *reinterpret_cast<T*>(ArrayElementAddress(array, width, index));
}

bool IsJSONArrayKind(uint8_t type) {
  switch (type) {
    case VT_ARRAY_REAL:
    case VT_ARRAY_INTEGER:
    case VT_ARRAY_LONGINT:
    case VT_ARRAY_DATE:
    case VT_ARRAY_TEXT:
    case VT_ARRAY_POINTER:
    case VT_ARRAY_STRING:
    case VT_ARRAY_BOOLEAN:
    case VT_ARRAY_TIME:
    case VT_ARRAY_UNITEXT:
    case VT_ARRAY_OBJECT:
      return true;
    default:
      return false;
  }
}

// Element i of an array of one of the kinds above.
sWORD ElementToJSON(const ValueCell* array, sLONG i, bool localDates, VJSONValue& out) {
  switch (array->type) {
    case VT_ARRAY_REAL:
    case VT_ARRAY_INTEGER:
    case VT_ARRAY_LONGINT:
      out.SetNumber(GetRealElement(array, i));
      return 0;
    case VT_ARRAY_DATE: {
      DateRecord date{};
      GetDateElement(array, i, &date);
      out = DateToJSON(date, localDates);
      return 0;
    }
    case VT_ARRAY_TEXT:
    case VT_ARRAY_STRING:
    case VT_ARRAY_UNITEXT: {
      VString text;
      if (sWORD err = GetTextElement(array, i, text)) return err;
      out.SetString(text);
      return 0;
    }
    case VT_ARRAY_POINTER: {
      VariableReference reference;
      std::memcpy(&reference, ArrayElementAddress(array, kPointerElementWidth, i), sizeof reference);
      out = PointerToJSON(reference);
      return 0;
    }
    case VT_ARRAY_BOOLEAN:
      out.SetBool(GetBooleanElement(array, i));
      return 0;
    case VT_ARRAY_TIME:
      out.SetNumber(double(ElementAt<sLONG>(array, kTimeElementWidth, i)) * 1000.0);
      return 0;
    case VT_ARRAY_OBJECT:
      out.SetObject(ObjectElement(array, i));
      return 0;
    default:
      return kErrWrongKind;
  }
}

sLONG LastExportedElement(const ValueCell* array) {
  sLONG last = ArrayLastStoredElement(array);
  return last < array->u.array.count ? last : array->u.array.count;
}

sWORD ElementFromJSON(ValueCell* array, sLONG i, const VJSONValue& value, bool localDates) {
  switch (array->type) {
    case VT_ARRAY_REAL:
      ElementAt<double>(array, kRealElementWidth, i) = value.GetNumber();
      return 0;
    case VT_ARRAY_INTEGER:
      ElementAt<sWORD>(array, kIntegerElementWidth, i) = sWORD(TruncateToLong(value.GetNumber()));
      return 0;
    case VT_ARRAY_LONGINT:
      ElementAt<sLONG>(array, kLongElementWidth, i) = TruncateToLong(value.GetNumber());
      return 0;
    case VT_ARRAY_DATE:
      ElementAt<DateRecord>(array, kDateElementWidth, i) = JSONToDate(value, localDates);
      return 0;
    case VT_ARRAY_TEXT:
    case VT_ARRAY_STRING:
    case VT_ARRAY_UNITEXT:
      return SetTextElementFromString(array, i, value.GetString()) ? sWORD(0) : sWORD(kErrOutOfMemory);
    case VT_ARRAY_POINTER: {
      VariableReference reference;
      if (!GetJSONPointerReference(value, &reference)) ClearVariableReference(&reference);
      std::memcpy(ArrayElementAddress(array, kPointerElementWidth, i), &reference, sizeof reference);
      return 0;
    }
    case VT_ARRAY_BOOLEAN:
      if (value.GetBool()) reinterpret_cast<uint8_t*>(*array->u.array.block)[i / 8] |= uint8_t(1u << (i % 8));
      return 0;
    case VT_ARRAY_TIME:
      ElementAt<sLONG>(array, kTimeElementWidth, i) = MillisecondsToSeconds(value.GetNumber());
      return 0;
    case VT_ARRAY_OBJECT: {
      nexa::VJSONObject* object = value.GetObject();
      nexa::VJSONObject*& slot = ObjectElement(array, i);
      if (object == slot) return 0;
      if (object) object->Retain();
      if (slot) slot->Release();
      slot = object;
      return 0;
    }
    default:
      return kErrWrongKind;
  }
}

sWORD ArrayFromJSON(const VJSONValue& value, ValueCell* cell, bool localDates) {
  if (cell->u.array.count > 0) {
    if (sWORD err = DeleteArrayElements(cell, 1, cell->u.array.count)) return err;
  }
  const nexa::VJSONArray* array = value.GetArray();
  if (!array || array->GetCount() == 0) return 0;
  if (sWORD err = InsertArrayElements(cell, 1, array->GetCount())) return err;
  for (sLONG i = 1; i <= array->GetCount(); ++i) {
    if (sWORD err = ElementFromJSON(cell, i, array->GetNth(i - 1), localDates)) return err;
  }
  return 0;
}

// A scalar cell of the JSON value's kind.
sWORD UndefinedFromJSON(const VJSONValue& value, ValueCell* cell, bool* taken) {
  switch (value.GetType()) {
    case nexa::JSON_true:
    case nexa::JSON_false:
      cell->type = VT_BOOLEAN;
      cell->u.boolean = value.GetBool() ? 1 : 0;
      return 0;
    case nexa::JSON_number:
      cell->type = VT_REAL;
      cell->u.real = value.GetNumber();
      return 0;
    case nexa::JSON_object: {
      VariableReference reference;
      if (GetJSONPointerReference(value, &reference)) {
        cell->type = VT_POINTER;
        cell->u.pointer = NewHandleChecked(sizeof reference);
        if (!cell->u.pointer) return kErrOutOfMemory;
        std::memcpy(*cell->u.pointer, &reference, sizeof reference);
      } else {
        cell->type = VT_OBJECT;
        cell->u.object = value.GetObject();
        cell->u.object->Retain();
      }
      *taken = true;
      return 0;
    }
    case nexa::JSON_array:
      return kErrWrongKind;
    default:  // string, null, undefined
      cell->type = VT_UNITEXT;
      InitTextPayload(&cell->u.unitext, value.GetString());
      *taken = true;
      return 0;
  }
}

VError PushNoJSONFormError() {
  nexa::VTask::GetCurrent()->PushRetainedError(new nexa::VErrorBase(kErrorNoJSONForm));
  return kErrorNoJSONForm;
}

// Text of one value written inside an array: strings are always quoted there.
VError StringifyNested(nexa::VJSONWriter& writer, const VJSONValue& value, std::u16string& out) {
  VString text;
  VError err = nexa::VE_OK;
  if (value.IsString()) {
    nexa::VJSONWriter::StringifyString(value.GetString(), text);
  } else if (value.IsUndefined()) {
    text = nexa::VJSONWriter::sNullString;
  } else {
    err = writer.StringifyValue(value, text);
  }
  out.append(text.View());
  return err;
}

VError StringifyArrayCell(nexa::VJSONWriter& writer, const ValueCell* cell, VString& out) {
  sLONG last = LastExportedElement(cell);
  if (last < 1) {
    out = "[]";
    return nexa::VE_OK;
  }
  std::u16string text = u"[";
  writer.IncrementLevel();
  VError err = nexa::VE_OK;
  for (sLONG i = 1; i <= last && err == nexa::VE_OK; ++i) {
    if (i > 1) text.push_back(u',');
    text.append(writer.GetIndentString().View());
    VJSONValue element;
    if (ElementToJSON(cell, i, false, element) != 0) {
      err = kErrorTextConversion;
      break;
    }
    err = StringifyNested(writer, element, text);
  }
  writer.DecrementLevel();
  text.append(writer.GetIndentString().View());
  text.push_back(u']');
  out = err == nexa::VE_OK ? VString(std::u16string_view(text)) : VString();
  return err;
}

bool CloneObjectSlot(nexa::VJSONObject*& slot) {
  if (!slot) return true;
  nexa::VJSONCloner cloner;
  VJSONValue copy;
  if (cloner.CloneObject(slot, copy) != nexa::VE_OK || !copy.IsObject()) return false;
  nexa::VJSONObject* clone = copy.GetObject();
  clone->Retain();
  slot->Release();
  slot = clone;
  return true;
}

bool CloneArrayObjects(ValueCell* array) {
  if (array->type != VT_ARRAY_OBJECT) return true;
  sLONG last = ArrayLastStoredElement(array);
  for (sLONG i = 0; i <= last; ++i) {
    if (!CloneObjectSlot(ObjectElement(array, i))) return false;
  }
  return true;
}

}  // namespace

sWORD ValueCellToJSONValue(const ValueCell* cell, VJSONValue& out, bool localDates) {
  switch (cell->type) {
    case VT_STRING:
    case VT_TEXT:
    case VT_FIXED_STRING: {
      VString text;
      if (!TextCellToString(cell, text)) return kErrOutOfMemory;
      out.SetString(text);
      return 0;
    }
    case VT_UNITEXT: {
      VString text;
      TextPayloadToString(&cell->u.unitext, text);
      out.SetString(text);
      return 0;
    }
    case VT_REAL:
      out.SetNumber(cell->u.real);
      return 0;
    case VT_INTEGER:
      out.SetNumber(cell->u.integer);
      return 0;
    case VT_LONGINT:
      out.SetNumber(cell->u.longint);
      return 0;
    case VT_LONG8:
      out.SetNumber(double(cell->u.long8));
      return 0;
    case VT_TIME:
      out.SetNumber(double(cell->u.time) * 1000.0);
      return 0;
    case VT_BOOLEAN:
      out.SetBool(cell->u.boolean != 0);
      return 0;
    case VT_DATE:
      out = DateToJSON(cell->u.date, localDates);
      return 0;
    case VT_OBJECT:
      out.SetObject(cell->u.object);
      return 0;
    case VT_POINTER:
      out = PointerToJSON(ReferenceOf(cell->u.pointer));
      return 0;
    default:
      break;
  }
  if (!IsJSONArrayKind(cell->type)) return kErrWrongKind;
  auto* array = new nexa::VJSONArray;
  VJSONValue result(array);
  array->Release();
  sLONG last = LastExportedElement(cell);
  for (sLONG i = 1; i <= last; ++i) {
    VJSONValue element;
    if (sWORD err = ElementToJSON(cell, i, localDates, element)) return err;
    if (!array->SetNth(i - 1, element)) return kErrOutOfMemory;
  }
  out = result;
  return 0;
}

bool SetPlainProperty(nexa::VJSONObject* object, std::u16string_view name, const ValueCell* value) {
  if (!(value->type == VT_UNITEXT || value->type == VT_REAL || value->type == VT_LONGINT ||
        value->type == VT_BOOLEAN))
    return false;
  // A value it holds of these kinds releases nothing when written over: it takes the new one as
  // it stands, with no value made and copied in.
  VJSONValue* held = object->FindPropertyToChange(name);
  if (held && (held->IsNumber() || held->IsString() || held->IsBool()))
    return ValueCellToJSONValue(value, *held, false) == 0;
  VJSONValue json;
  if (ValueCellToJSONValue(value, json, false) != 0) return false;
  if (held)
    *held = json;
  else
    object->SetProperty(VString(name), json);
  return true;
}

// A value read as a text: a string as it is, a number or a boolean as JSON writes it (a text
// asked of a number is its digits, not nothing).
namespace {
nexa::VString TextOfJSONScalar(const VJSONValue& value) {
  nexa::VString text;
  if (value.IsNumber()) {
    nexa::VJSONWriter::StringifyNumber(value.GetNumber(), text);
  } else if (value.IsBool()) {
    text = nexa::VString(value.GetBool() ? nexa::VJSONWriter::sTrueString : nexa::VJSONWriter::sFalseString);
  } else {
    text = value.GetString();
  }
  return text;
}
}  // namespace

sWORD JSONValueToValueCell(const VJSONValue& value, ValueCell* cell, bool localDates, bool* taken) {
  *taken = false;
  switch (cell->type) {
    case VT_STRING:
      VStringToMacString(TextOfJSONScalar(value), cell->u.string, 256);
      return 0;
    case VT_FIXED_STRING:
      VStringToMacString(TextOfJSONScalar(value), cell->u.fixedString.string, cell->u.fixedString.declaredLength + 1);
      return 0;
    case VT_TEXT: {
      std::string bytes;
      if (!VStringToMacBytes(TextOfJSONScalar(value), bytes, kMaxLegacyTextLength)) return kErrOutOfMemory;
      LegacyTextPayload text{0, nullptr};
      if (!JoinLegacyTextPayload(bytes.data(), nullptr, sLONG(bytes.size()), 0, &text)) return kErrOutOfMemory;
      cell->u.text = text;
      *taken = true;
      return 0;
    }
    case VT_UNITEXT:
      InitTextPayload(&cell->u.unitext, TextOfJSONScalar(value));
      *taken = true;
      return 0;
    case VT_REAL:
      cell->u.real = value.GetNumber();
      return 0;
    case VT_INTEGER:
      cell->u.integer = sWORD(TruncateToLong(value.GetNumber()));
      return 0;
    case VT_LONGINT:
      cell->u.longint = TruncateToLong(value.GetNumber());
      return 0;
    case VT_LONG8:
      cell->u.long8 = TruncateToLong8(value.GetNumber());
      return 0;
    case VT_TIME:
      cell->u.time = MillisecondsToSeconds(value.GetNumber());
      return 0;
    case VT_BOOLEAN:
      cell->u.boolean = value.GetBool() ? 1 : 0;
      return 0;
    case VT_DATE:
      cell->u.date = JSONToDate(value, localDates);
      return 0;
    case VT_POINTER: {
      VariableReference reference;
      cell->u.pointer = nullptr;
      *taken = true;
      if (!GetJSONPointerReference(value, &reference)) return 0;
      cell->u.pointer = NewHandleChecked(sizeof reference);
      if (!cell->u.pointer) return kErrOutOfMemory;
      std::memcpy(*cell->u.pointer, &reference, sizeof reference);
      return 0;
    }
    case VT_OBJECT:
      cell->u.object = value.GetObject();
      if (cell->u.object) cell->u.object->Retain();
      *taken = true;
      return 0;
    case VT_UNDEFINED:
      return UndefinedFromJSON(value, cell, taken);
    default:
      if (IsJSONArrayKind(cell->type)) return ArrayFromJSON(value, cell, localDates);
      return kErrWrongKind;
  }
}

VError StringifyValueCell(nexa::VJSONWriter& writer, const ValueCell* cell, VString& out) {
  out.Clear();
  switch (cell->type) {
    case VT_STRING:
    case VT_TEXT:
    case VT_FIXED_STRING:
    case VT_UNITEXT: {
      VString text;
      if (!TextCellToString(cell, text)) return kErrorTextConversion;
      return writer.StringifyValue(VJSONValue(text), out);
    }
    case VT_REAL:
      nexa::VJSONWriter::StringifyNumber(cell->u.real, out);
      return nexa::VE_OK;
    case VT_INTEGER:
      out.AppendLong(cell->u.integer);
      return nexa::VE_OK;
    case VT_LONGINT:
      out.AppendLong(cell->u.longint);
      return nexa::VE_OK;
    case VT_LONG8:
      out.AppendLong8(cell->u.long8);
      return nexa::VE_OK;
    case VT_TIME:
      out.AppendLong8(sLONG8(cell->u.time) * 1000);
      return nexa::VE_OK;
    case VT_BOOLEAN:
      out = cell->u.boolean ? nexa::VJSONWriter::sTrueString : nexa::VJSONWriter::sFalseString;
      return nexa::VE_OK;
    case VT_DATE:
      return writer.StringifyValue(DateToJSON(cell->u.date, false), out);
    case VT_OBJECT:
      if (!cell->u.object) {
        out = nexa::VJSONWriter::sUndefinedString;
        return nexa::VE_OK;
      }
      return writer.StringifyObject(cell->u.object, out);
    case VT_POINTER:
      return writer.StringifyValue(PointerToJSON(ReferenceOf(cell->u.pointer)), out);
    default:
      if (IsJSONArrayKind(cell->type)) return StringifyArrayCell(writer, cell, out);
      return PushNoJSONFormError();
  }
}

uint8_t JSONTypeToValueType(sWORD jsonKind) {
  switch (jsonKind) {
    case nexa::JSON_null:
      return 255;
    case nexa::JSON_true:
    case nexa::JSON_false:
      return VT_BOOLEAN;
    case nexa::JSON_string:
      return VT_TEXT;
    case nexa::JSON_number:
      return VT_REAL;
    case nexa::JSON_object:
      return VT_OBJECT;
    case nexa::JSON_array:
      return VT_ARRAY_OBJECT;
    default:
      return VT_UNDEFINED;
  }
}

bool CloneObjectValue(ValueCell* cell) {
  if (cell->type != VT_OBJECT) return true;
  return CloneObjectSlot(cell->u.object);
}

bool CopyValueCellCloningObjects(const ValueCell* source, ValueCell* target) {
  target->type = VT_UNDEFINED;
  target->marker = 0;
  if (!CopyValueCell(source, target)) return false;
  switch (target->type) {
    case VT_OBJECT:
      return CloneObjectValue(target);
    case VT_ARRAY_OBJECT:
      return CloneArrayObjects(target);
    case VT_ARRAY_2D: {
      sLONG last = ArrayLastStoredElement(target);
      for (sLONG i = 0; i <= last; ++i) {
        if (!CloneArrayObjects(RowElement(target, i))) return false;
      }
      return true;
    }
    default:
      return true;
  }
}
