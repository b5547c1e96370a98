#include "design/debugger/watch/WatchTexts.h"

#include <cinttypes>
#include <cstdio>

#include "app/base/VQzLocalizationManager.h"
#include "language/values/ArrayCells.h"
#include "language/values/ArrayElementText.h"
#include "language/values/PointerToText.h"
#include "language/values/ValueCellJSON.h"
#include "language/values/ValueConversions.h"
#include "language/values/VariableReference.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VJSONWriter.h"
#include "runtime/DateTimeText.h"
#include "runtime/NumberText.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::VString;

namespace {

constexpr sLONG kWatchWordsList = 852;
constexpr sLONG kElementsItem = 4;
constexpr sLONG kBytesItem = 12;
constexpr sLONG kKilobytesItem = 13;
constexpr sLONG kBooleanList = 50;

bool WatchTextIsTextType(uint8_t type) {
  return type == VT_STRING || type == VT_TEXT || type == VT_FIXED_STRING || type == VT_UNITEXT ||
         type == VT_ARRAY_STRING || type == VT_ARRAY_TEXT || type == VT_ARRAY_UNITEXT;
}

void WatchTextQuote(VString& text) {
  VString quoted("\"");
  quoted.AppendString(text);
  quoted.AppendUniChar(u'"');
  text = quoted;
}

void WatchTextHex(sLONG8 value, VString& out) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%" PRIX64, static_cast<uint64_t>(value));
  out = buffer;
}

void WatchTextScalar(const ValueCell* cell, VString& out, sLONG flags, VDBLanguageContext* context) {
  out.Clear();
  switch (cell->type) {
    case VT_UNDEFINED:
      return;
    case VT_BOOLEAN:
      out = WatchListText(kBooleanList, cell->u.boolean ? 7 : 8);
      return;
    case VT_INTEGER:
      if (flags & kDisplayHexadecimal) return WatchTextHex(uint16_t(cell->u.integer), out);
      out.AppendLong(cell->u.integer);
      return;
    case VT_LONGINT:
      if (flags & kDisplayHexadecimal) return WatchTextHex(uint32_t(cell->u.longint), out);
      out.AppendLong(cell->u.longint);
      return;
    case VT_REAL:
      RealToString(cell->u.real, out, true);
      return;
    case VT_LONG8:
      if (flags & kDisplayHexadecimal) return WatchTextHex(cell->u.long8, out);
      out.AppendLong8(cell->u.long8);
      return;
    case VT_POINTER:
      if (cell->u.pointer && *cell->u.pointer) {
        PointerToText(*reinterpret_cast<const VariableReference*>(*cell->u.pointer), out, context);
      }
      return;
    case VT_BLOB:
      SizeText(sLONG8(cell->u.blob.size), out);
      return;
    // As String shows them: no conversion to a text takes them.
    case VT_DATE:
      FormatDate(cell->u.date, 0, 0, out);
      return;
    case VT_TIME:
      FormatTimeSeconds(cell->u.time, 0, out);
      return;
    case VT_OBJECT: {
      if (!cell->u.object) {
        out = nexa::VJSONWriter::sUndefinedString;
        return;
      }
      nexa::VJSONWriter writer(0);
      if (writer.StringifyObject(cell->u.object, out) != 0) out.Clear();
      return;
    }
    default:
      break;
  }
  ValueCell text;
  text.type = VT_UNDEFINED;
  text.marker = 0;
  if (ConvertValueCellToType(cell, &text, VT_UNITEXT, 0, 0)) TextCellToString(&text, out);
  ClearValueCell(&text);
  if ((flags & kDisplayQuoted) && WatchTextIsTextType(cell->type)) WatchTextQuote(out);
}

}  // namespace

VString WatchListText(sLONG list, sLONG item) {
  VString out;
  if (VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager())
    manager->GetIndexedString(list, item, out);
  return out;
}

void CutToCapacity(VString& text, sLONG capacity) {
  if (capacity > 0 && text.GetLength() > capacity - 1) text.Truncate(capacity - 1);
}

void SizeText(sLONG8 bytes, VString& out) {
  out.Clear();
  if (bytes >= 10240 || bytes > sLONG8(INT32_MAX)) {
    out.AppendLong8(bytes / 1024);
    out.AppendString(WatchListText(kWatchWordsList, kKilobytesItem));
  } else {
    out.AppendLong8(bytes);
    out.AppendString(WatchListText(kWatchWordsList, kBytesItem));
  }
}

void ApplyNumberFormat(sLONG8 number, const char* format, VString& out) {
  // The places are the format's leading run of '#', '0' and spaces; what follows is kept.
  std::string places, tail;
  const std::string text(format);
  size_t at = 0;
  while (at < text.size() && (text[at] == '#' || text[at] == '0' || text[at] == ' ')) places += text[at++];
  while (!places.empty() && places.back() == ' ') {
    places.pop_back();
  }
  tail = text.substr(places.size());
  const bool negative = number < 0;
  std::string digits = std::to_string(negative ? -number : number);
  // Fill the places from the right: '#' and '0' take a digit, a space stays a separator only
  // while digits remain on its left.
  std::string result;
  size_t d = digits.size();
  for (size_t p = places.size(); p-- > 0;) {
    const char c = places[p];
    if (c == ' ') {
      if (d > 0) result.insert(result.begin(), ' ');
    } else if (d > 0) {
      result.insert(result.begin(), digits[--d]);
    } else if (c == '0') {
      result.insert(result.begin(), '0');
    }
  }
  if (d > 0) result.insert(0, digits.substr(0, d));
  if (result.empty()) result = "0";
  if (negative) result.insert(result.begin(), '-');
  out.FromUTF8(result + tail);
}

void ValueCellToDisplayText(const ValueCell* cell, sLONG index, VString& out, sLONG flags,
                            VDBLanguageContext* context) {
  out.Clear();
  if (!cell) return;
  if (!IsArrayValueType(cell->type)) {
    WatchTextScalar(cell, out, flags, context);
    return;
  }
  if (index == -2) {
    out.AppendLong(cell->u.array.selected);
    return;
  }
  if (index == -1) {
    if (flags & kDisplayElementNumber) {
      out.AppendLong(cell->u.array.selected);
      out.AppendCString(" / ");
    }
    if (cell->type == VT_ARRAY_2D) {
      const sLONG rows = cell->u.array.count;
      sLONG columns = 0;
      if (rows > 0 && cell->u.array.block) {
        const ArrayRow* first = reinterpret_cast<const ArrayRow*>(*cell->u.array.block) + 1;
        columns = first->array.count;
      }
      out.AppendLong(rows);
      out.AppendCString(" x ");
      out.AppendLong(columns);
    } else {
      out.AppendLong(cell->u.array.count);
    }
    out.AppendString(WatchListText(kWatchWordsList, kElementsItem));
    return;
  }
  if (index > cell->u.array.count) return;
  if (cell->type == VT_ARRAY_BOOLEAN || cell->type == VT_ARRAY_INTEGER || cell->type == VT_ARRAY_LONGINT ||
      cell->type == VT_ARRAY_LONG8 || cell->type == VT_ARRAY_POINTER || cell->type == VT_ARRAY_OBJECT) {
    ValueCell element;
    element.type = VT_UNDEFINED;
    element.marker = 0;
    bool owned = false;
    if (GetArrayElementCell(cell, index, -1, &element, &owned) == 0) WatchTextScalar(&element, out, flags, context);
    if (owned) ClearValueCell(&element);
    return;
  }
  FormatArrayElement(cell, index, out, 0, VString(), context);
  if ((flags & kDisplayQuoted) && WatchTextIsTextType(cell->type)) WatchTextQuote(out);
}

void ValueTypeName(uint8_t type, sLONG declaredLength, VString& out) {
  static const char* const kNames[] = {
      "String",        "Real",           "Text",          "Picture",        "Date",           "Undefined",
      "Boolean",       "Subtable",       "Integer",       "Longint",        "Picture",        "Time",
      "Untyped",       "Array 2D",       "Real array",    "Integer array",  "Longint array",  "Date array",
      "Text array",    "Picture array",  "Pointer array", "String array",   "Boolean array",  "Pointer",
      "String",        "Integer 64 bits", "Long8 array",  "",               "",               "",
      "BLOB",          "BLOB array",     "Time array",    "Text",           "Text array",     "Real",
      "",              "",               "Object",        "Object array"};
  out.Clear();
  if (type < sizeof kNames / sizeof kNames[0]) out = kNames[type];
  if (type == VT_FIXED_STRING || (type == VT_STRING && declaredLength > 0)) {
    out.AppendCString(" (");
    out.AppendLong(declaredLength);
    out.AppendUniChar(u')');
  }
}
