#include "commands/FieldQueryValueType.h"

#include <cmath>
#include <limits>

#include "database/TableProxyHelpers.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/CommandParameters.h"
#include "language/values/ArrayCells.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "runtime/DateTimeText.h"
#include "runtime/NumberText.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;

namespace {

constexpr sWORD kUndeclaredAlphaLength = 32;

bool IsUnicodeContext(VDBLanguageContext* context) {
  VDBLanguageRoot* root = context ? context->GetRoot() : nullptr;
  return !root || root->IsUnicodeMode();
}

// A whole number read from a text, within the limits of the type.
template <class T>
bool ParseWhole(const nexa::VString& text, T* out) {
  double value = std::trunc(ParseRealString(text));
  if (!(value >= double(std::numeric_limits<T>::min()) && value <= double(std::numeric_limits<T>::max())))
    return false;
  *out = T(value);
  return true;
}

// A text read as the type asks.
bool ParseTextAs(const nexa::VString& text, uint8_t type, ValueCell* out) {
  switch (type) {
    case VT_REAL:
      out->u.real = ParseRealString(text);
      break;
    case VT_INTEGER:
      if (!ParseWhole(text, &out->u.integer)) return false;
      break;
    case VT_LONGINT:
      if (!ParseWhole(text, &out->u.longint)) return false;
      break;
    case VT_LONG8:
      if (!ParseWhole(text, &out->u.long8)) return false;
      break;
    case VT_BOOLEAN:
      out->u.boolean = IsTrueWord(text) ? 1 : 0;
      break;
    case VT_DATE: {
      DateRecord date{};
      if (!ParseDateString(text, date)) return false;
      out->u.date = date;
      break;
    }
    case VT_TIME: {
      sLONG seconds = 0;
      if (!ParseTimeString(text, seconds)) return false;
      out->u.time = seconds;
      break;
    }
    default:
      return false;
  }
  out->type = type;
  return true;
}

}  // namespace

uint8_t GetFieldQueryValueType(VDBLanguageContext* context, VDBQzTableProxy* table, sLONG field, sWORD* outLength) {
  sWORD length = 0;
  uint8_t type = GetFieldValueType(table, field, &length, 0);
  if (outLength) *outLength = 0;
  switch (type) {
    case kQzType_Alpha:
    case kQzType_Text:
      if (IsUnicodeContext(context)) return VT_UNITEXT;
      if (type == kQzType_Text) return VT_TEXT;
      if (outLength) *outLength = length > 0 ? length : kUndeclaredAlphaLength;
      return VT_FIXED_STRING;
    case kQzType_Float:
      return VT_REAL;
    default:
      return type;
  }
}

bool ConvertToFieldQueryValue(VDBLanguageContext* context, VDBQzTableProxy* table, sLONG field, const ValueCell* value,
                              ValueCell* out) {
  out->type = VT_UNDEFINED;
  if (!value) return false;
  sWORD length = 0;
  uint8_t type = GetFieldQueryValueType(context, table, field, &length);
  switch (type) {
    case VT_STRING:
    case VT_TEXT:
    case VT_FIXED_STRING:
    case VT_UNITEXT:
      return IsTextValueType(value->type) && ConvertValueCellToType(value, out, type, length, 0);
    case VT_REAL:
    case VT_INTEGER:
    case VT_LONGINT:
    case VT_LONG8:
    case VT_BOOLEAN:
    case VT_TIME:
    case VT_DATE:
      break;
    default:
      return false;  // pictures, BLOBs, subtables and unknown fields have no query value
  }
  if (IsTextValueType(value->type)) {
    nexa::VString text;
    return TextCellToString(value, text) && ParseTextAs(text, type, out);
  }
  if (type == VT_DATE) {
    if (value->type != VT_DATE) return false;
    out->type = VT_DATE;
    out->u.date = value->u.date;
    return true;
  }
  return ConvertValueCellToType(value, out, type, 0, 0);
}

uint8_t ArrayTypeForValueType(uint8_t type, bool unicode) {
  switch (type) {
    case VT_STRING:
    case VT_FIXED_STRING: return unicode ? VT_ARRAY_UNITEXT : VT_ARRAY_STRING;
    case VT_TEXT:
    case VT_UNITEXT:
    case VT_ARRAY_TEXT:
    case VT_ARRAY_UNITEXT: return unicode ? VT_ARRAY_UNITEXT : VT_ARRAY_TEXT;
    default: return ArrayKindForType(&type, 0) ? type : 0;
  }
}

bool PrepareArrayForType(VDataSource_array* array, calcblock* block, uint8_t type, sLONG length, bool unicode) {
  uint8_t arrayType = ArrayTypeForValueType(type, unicode);
  sWORD code = arrayType ? array->EnsureArrayKind(arrayType, arrayType == VT_ARRAY_STRING ? length : 0)
                         : sWORD(kErrWrongKind);
  return RaiseCommandError(block, code, arrayType ? arrayType : uint8_t(VT_ARRAY_TEXT));
}
