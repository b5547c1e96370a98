#include "forms/EntryValidation.h"

#include <cmath>

#include "language/values/ValueConversions.h"
#include "lists/VTree.h"
#include "runtime/DateTimeText.h"
#include "runtime/NumberText.h"

using nexa::sLONG;
using nexa::VString;

namespace {

bool HasDigit(const VString& text) {
  for (sLONG i = 0; i < text.GetLength(); ++i)
    if (text[i] >= u'0' && text[i] <= u'9') return true;
  return false;
}

bool Refuse(VString* outReason, const char* reason) {
  if (outReason) *outReason = VString(reason);
  return false;
}

}  // namespace

bool ValidateEntry(const VString& text, uint8_t valueType, ValueCell* outCell, const VTree* required,
                   const VTree* excluded, VString* outReason) {
  if (!text.IsEmpty()) {
    if (required && required->GetItemCount() > 0 && !required->FindItemByText(text))
      return Refuse(outReason, "The value is not in the list of required values.");
    if (excluded && excluded->FindItemByText(text)) return Refuse(outReason, "The value is in the list of excluded values.");
  }
  switch (valueType) {
    case VT_REAL:
    case VT_INTEGER:
    case VT_LONGINT:
    case VT_LONG8: {
      if (!text.IsEmpty() && !HasDigit(text)) return Refuse(outReason, "A number is expected.");
      double number = text.IsEmpty() ? 0 : ParseRealString(text);
      if (valueType == VT_REAL) {
        InitValueCell(VT_REAL, 0, outCell)->u.real = number;
        return true;
      }
      double limit = valueType == VT_INTEGER ? 32767.0 : valueType == VT_LONGINT ? 2147483647.0 : 9.2e18;
      if (std::fabs(number) > limit) return Refuse(outReason, "The number is out of range.");
      if (valueType == VT_INTEGER)
        InitValueCell(VT_INTEGER, 0, outCell)->u.integer = nexa::sWORD(std::llround(number));
      else if (valueType == VT_LONGINT)
        InitValueCell(VT_LONGINT, 0, outCell)->u.longint = sLONG(std::llround(number));
      else
        InitValueCell(VT_LONG8, 0, outCell)->u.long8 = std::llround(number);
      return true;
    }
    case VT_DATE: {
      DateRecord date{};
      if (!text.IsEmpty() && !ParseDateString(text, date)) return Refuse(outReason, "A date is expected.");
      InitValueCell(VT_DATE, 0, outCell)->u.date = date;
      return true;
    }
    case VT_TIME: {
      sLONG seconds = 0;
      if (!text.IsEmpty() && !ParseTimeString(text, seconds)) return Refuse(outReason, "A time is expected.");
      InitValueCell(VT_TIME, 0, outCell)->u.time = seconds;
      return true;
    }
    case VT_BOOLEAN: {
      bool value = !text.IsEmpty() && (HasDigit(text) ? ParseRealString(text) != 0 : text.EqualToString(VString("true")));
      InitValueCell(VT_BOOLEAN, 0, outCell)->u.boolean = value ? 1 : 0;
      return true;
    }
    default:
      StringToTextCell(text, outCell);
      return true;
  }
}
