#include "language/values/ArraySearch.h"

#include <cmath>

#include "language/values/ArrayCells.h"
#include "language/values/ArrayElementRead.h"
#include "language/values/LegacyText.h"
#include "language/values/ValueConversions.h"
#include "language/values/VariableReference.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/compat/MacStringCompare.h"
#include "platform/fundus/VCollator.h"
#include "runtime/LanguageContextServices.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr sWORD kErrKind = -2;
constexpr sWORD kErrRange = -7;

// The kind of cell a searched value becomes; VT_UNDEFINED when the array kind has no search.
uint8_t SearchValueType(uint8_t arrayType) {
  switch (arrayType) {
    case VT_ARRAY_INTEGER:
      return VT_LONGINT;
    case VT_ARRAY_REAL:
    case VT_ARRAY_LONGINT:
    case VT_ARRAY_DATE:
    case VT_ARRAY_TEXT:
    case VT_ARRAY_STRING:
    case VT_ARRAY_BOOLEAN:
    case VT_ARRAY_TIME:
    case VT_ARRAY_POINTER:
    case VT_ARRAY_UNITEXT:
      return ElementTypeOfArray(arrayType);
    default:
      return VT_UNDEFINED;
  }
}

struct Bytes {
  const void* data;
  sLONG count;
};

Bytes LegacyTextElementBytes(const ValueCell* array, sLONG index) {
  const LegacyTextPayload& text = TextElement(array, index);
  sLONG count = text.block ? LegacyTextLength(&text) : 0;
  return {count ? *text.block : nullptr, count};
}

Bytes StringElementBytes(const ValueCell* array, sLONG stride, sLONG index) {
  const uint8_t* p = StringElement(array, stride, index);
  return {p + 1, p[0]};
}

// The legacy texts' matching: the value is a pattern; an empty element matches only an empty
// value (the wildcard alone would match it otherwise).
bool LegacyTextsMatch(Bytes element, Bytes value) {
  if (element.count == 0) return value.count == 0;
  return CompareMacStrings(element.data, value.data, element.count, value.count, true) == 0;
}

// Scans elements first..last; `matches` tells whether element i is equal to the value.
template <class Matches>
void Scan(sLONG first, sLONG last, sLONG* outIndex, sLONG* outCount, Matches matches) {
  sLONG found = -1, count = 0;
  for (sLONG i = first; i <= last; ++i) {
    if (!matches(i)) continue;
    if (found < 0) found = i;
    ++count;
    if (!outCount) break;
  }
  *outIndex = found;
  if (outCount) *outCount = count;
}

bool IsWhole(double value, double low, double high) { return value >= low && value <= high && value == std::trunc(value); }

// The first element from max(start, 1) equal to the value.
template <class T>
sLONG FindExact(const ValueCell* array, sLONG width, T value, sLONG start) {
  sLONG index;
  Scan(start < 1 ? 1 : start, ArrayLastStoredElement(array), &index, nullptr,
       [&](sLONG i) { return ReadArrayElement<T>(array, width, i) == value; });
  return index;
}

sLONG FindLegacyText(const ValueCell* array, Bytes value, sLONG start) {
  sLONG index;
  sLONG last = ArrayLastStoredElement(array);
  sLONG first = start < 1 ? 1 : start;
  if (array->type == VT_ARRAY_TEXT) {
    Scan(first, last, &index, nullptr, [&](sLONG i) { return LegacyTextsMatch(LegacyTextElementBytes(array, i), value); });
  } else {
    sLONG stride = GetStringArrayStride(array);
    Scan(first, last, &index, nullptr,
         [&](sLONG i) { return LegacyTextsMatch(StringElementBytes(array, stride, i), value); });
  }
  return index;
}

}  // namespace

sWORD FindInArray(const ValueCell* array, const ValueCell* value, sLONG start, sLONG* outIndex, sLONG* outCount,
                  VDBLanguageContext* context) {
  sLONG index = -1;
  if (outIndex) *outIndex = -1;
  if (outCount) *outCount = 0;
  uint8_t valueType = SearchValueType(array->type);
  if (valueType == VT_UNDEFINED) return kErrKind;
  if (start < 0) return kErrRange;

  ValueCell v;
  InitValueCell(valueType, 255, &v);
  if (!AssignValueCellConverted(value, &v, false, true)) {
    ClearValueCell(&v);
    return kErrKind;
  }
  sLONG last = ArrayLastStoredElement(array);
  switch (array->type) {
    case VT_ARRAY_REAL:
      Scan(start, last, &index, outCount,
           [&](sLONG i) { return RealsNearlyEqual(ReadArrayElement<double>(array, kRealElementWidth, i), v.u.real); });
      break;
    case VT_ARRAY_INTEGER:
      Scan(start, last, &index, outCount, [&](sLONG i) {
        return ReadArrayElement<sWORD>(array, kIntegerElementWidth, i) == sWORD(v.u.longint);
      });
      break;
    case VT_ARRAY_LONGINT:
    case VT_ARRAY_TIME:
      Scan(start, last, &index, outCount,
           [&](sLONG i) { return ReadArrayElement<sLONG>(array, kLongElementWidth, i) == v.u.longint; });
      break;
    case VT_ARRAY_DATE:
      Scan(start, last, &index, outCount, [&](sLONG i) {
        return EqualDates(ReadArrayElement<DateRecord>(array, kDateElementWidth, i), v.u.date);
      });
      break;
    case VT_ARRAY_BOOLEAN:
      Scan(start, last, &index, outCount,
           [&](sLONG i) { return GetBooleanElement(array, i) == (v.u.boolean != 0); });
      break;
    case VT_ARRAY_TEXT: {
      Bytes pattern{v.u.text.block ? *v.u.text.block : nullptr, v.u.text.block ? LegacyTextLength(&v.u.text) : 0};
      Scan(start, last, &index, outCount,
           [&](sLONG i) { return LegacyTextsMatch(LegacyTextElementBytes(array, i), pattern); });
      break;
    }
    case VT_ARRAY_STRING: {
      sLONG stride = GetStringArrayStride(array);
      Bytes pattern{v.u.fixedString.string + 1, v.u.fixedString.string[0]};
      Scan(start, last, &index, outCount,
           [&](sLONG i) { return LegacyTextsMatch(StringElementBytes(array, stride, i), pattern); });
      break;
    }
    case VT_ARRAY_UNITEXT: {
      nexa::VCollator* collator = GetLanguageCollator(context);
      VString pattern, element;
      TextPayloadToString(&v.u.unitext, pattern);
      Scan(start, last, &index, outCount, [&](sLONG i) {
        TextPayloadToString(&UniTextElement(array, i), element);
        return collator->EqualString_Like(element, pattern, false);
      });
      break;
    }
    case VT_ARRAY_POINTER: {
      VariableReference nil;
      ClearVariableReference(&nil);
      const void* reference = v.u.pointer ? static_cast<const void*>(*v.u.pointer) : &nil;
      Scan(start, last, &index, outCount, [&](sLONG i) {
        return EqualVariableReferences(context, ArrayElementAddress(array, kPointerElementWidth, i), reference);
      });
      break;
    }
    default:
      break;
  }
  ClearValueCell(&v);
  if (outIndex) *outIndex = index;
  return 0;
}

sLONG FindTextInArray(const ValueCell* array, const VString& text, sLONG start, VDBLanguageContext* context) {
  switch (array->type) {
    case VT_ARRAY_TEXT:
    case VT_ARRAY_STRING: {
      uint8_t pstring[256];
      VStringToMacString(text, pstring, 256);
      return FindPStringInArray(array, pstring, start, context);
    }
    case VT_ARRAY_UNITEXT: {
      ValueCell value;
      StringToTextCell(text, &value);  // shares the string's buffer
      sLONG index = -1;
      FindInArray(array, &value, start, &index, nullptr, context);
      ClearValueCell(&value);
      return index;
    }
    default:
      return -1;
  }
}

sLONG FindPStringInArray(const ValueCell* array, const uint8_t* pstring, sLONG start, VDBLanguageContext* context) {
  switch (array->type) {
    case VT_ARRAY_TEXT:
    case VT_ARRAY_STRING:
      return FindLegacyText(array, Bytes{pstring + 1, pstring[0]}, start);
    case VT_ARRAY_UNITEXT: {
      VString text;
      MacStringToVString(pstring + 1, pstring[0], text);
      return FindTextInArray(array, text, start, context);
    }
    default:
      return -1;
  }
}

sLONG FindRealInArray(const ValueCell* array, double value, sLONG start) {
  switch (array->type) {
    case VT_ARRAY_REAL:
      return FindExact(array, kRealElementWidth, value, start);
    case VT_ARRAY_INTEGER:
      return IsWhole(value, -32768, 32767) ? FindIntegerInArray(array, sWORD(value), start) : -1;
    case VT_ARRAY_LONGINT:
      return IsWhole(value, -2147483648.0, 2147483647.0) ? FindLongInArray(array, sLONG(value), start) : -1;
    default:
      return -1;
  }
}

sLONG FindLongInArray(const ValueCell* array, sLONG value, sLONG start) {
  switch (array->type) {
    case VT_ARRAY_LONGINT:
      return FindExact(array, kLongElementWidth, value, start);
    case VT_ARRAY_REAL:
      return FindRealInArray(array, value, start);
    case VT_ARRAY_INTEGER:
      return value >= -32768 && value <= 32767 ? FindIntegerInArray(array, sWORD(value), start) : -1;
    default:
      return -1;
  }
}

sLONG FindIntegerInArray(const ValueCell* array, sWORD value, sLONG start) {
  switch (array->type) {
    case VT_ARRAY_INTEGER:
      return FindExact(array, kIntegerElementWidth, value, start);
    case VT_ARRAY_REAL:
      return FindRealInArray(array, value, start);
    case VT_ARRAY_LONGINT:
      return FindLongInArray(array, value, start);
    default:
      return -1;
  }
}
