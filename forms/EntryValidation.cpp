#include "forms/EntryValidation.h"

#include <cmath>

#include "language/values/ValueConversions.h"
#include "lists/VTree.h"
#include "forms/records/VFormRecords.h"
#include "platform/fundus/VIntlMgr.h"
#include "runtime/DateTimeText.h"
#include "runtime/NumberText.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzStringLists.h"

using nexa::sLONG;
using nexa::VString;

namespace {

// String lists of the refusals.
constexpr sLONG kDateList = 14, kDateInvalid = 7;
constexpr sLONG kNumberList = 80;
constexpr sLONG kRulesList = 122, kNotInList = 1, kAboveMaximum = 2, kBelowMinimum = 3, kDateAfter = 4,
                kDateBefore = 5;
constexpr sLONG kEntryList = 132, kTimeInvalid = 2, kTooLong = 14;
constexpr sLONG kListedTextLimit = 255;

bool HasDigit(const VString& text) {
  for (sLONG i = 0; i < text.GetLength(); ++i)
    if (text[i] >= u'0' && text[i] <= u'9') return true;
  return false;
}

VString IndexedText(sLONG list, sLONG index) {
  VString text;
  if (!LookupIndexedString(text, list, index)) text = VString(("STR# " + std::to_string(list) + "," + std::to_string(index)).c_str());
  return text;
}

bool Refuse(const EntryRequest& request, const VString& text) {
  if (request.reason) *request.reason = text;
  if (!request.silent) ShowAlert(text, request.window);
  return false;
}

bool RefuseIndexed(const EntryRequest& request, sLONG list, sLONG index) {
  return Refuse(request, IndexedText(list, index));
}

// The bound's text in place of the message's first "^".
bool RefuseBound(const EntryRequest& request, sLONG index, const VString& bound) {
  std::string text = IndexedText(kRulesList, index).ToUTF8();
  const size_t mark = text.find('^');
  if (mark != std::string::npos) text.replace(mark, 1, bound.ToUTF8());
  return Refuse(request, VString(text.c_str()));
}

const ValueCell* Applying(const ValueCell* bound, uint8_t type) { return bound && bound->type == type ? bound : nullptr; }

// "low..high" split at the first "..": false for a single value.
bool SplitRange(const VString& item, VString& low, VString& high) {
  const std::string text = item.ToUTF8();
  const size_t at = text.find("..");
  if (at == std::string::npos) return false;
  low = VString(text.substr(0, at).c_str());
  high = VString(text.substr(at + 2).c_str());
  return true;
}

// Depth first through the items and their sublists.
template <typename Match>
bool FindInList(const VTree* list, const Match& match) {
  if (!list) return false;
  for (sLONG i = 1; i <= list->GetItemCount(); ++i) {
    VTreeItem* item = list->GetItemAt(i);
    if (!item) continue;
    if (match(item->GetTextRef())) return true;
    if (FindInList(item->GetSubList(), match)) return true;
  }
  return false;
}

sLONG DateOrder(const DateRecord& d) { return sLONG(d.year) * 10000 + d.month * 100 + d.day; }

// The two list rules shared by numbers, dates and times.
template <typename InList>
bool CheckLists(const EntryRequest& request, const InList& inList) {
  if (request.required && !inList(request.required)) return RefuseIndexed(request, kRulesList, kNotInList);
  if (request.excluded && inList(request.excluded)) return RefuseIndexed(request, kRulesList, kNotInList);
  return true;
}

bool ParseAndCheckNumber(const EntryRequest& request, const VString& text, bool (*rangeTest)(double), sLONG message,
                         double& out) {
  out = HasDigit(text) ? ParseRealString(text) : NAN;
  if (!rangeTest(out)) return request.noCheck ? false : RefuseIndexed(request, kNumberList, message);
  return CheckRealAgainstRules(request, out);
}

}  // namespace

bool IsFiniteEntry(double value) {
  if (!std::isfinite(value)) return false;
  VString text;
  RealToString(value, text, true);
  return !text.IsEmpty() && text.ToUTF8().find("nan") == std::string::npos;
}

bool IsInInteger16Range(double value) { return value >= -32768.0 && value <= 32767.0; }

bool IsInLongintRange(double value) { return value >= -2147483648.0 && value <= 2147483647.0; }

bool IsTextInList(const VTree* list, const VString& text, const nexa::VIntlMgr* collator) {
  if (!collator) collator = nexa::VIntlMgr::GetCurrentMgr();
  return FindInList(list, [&](const VString& item) {
    return collator ? collator->CompareString_Like(item, text, false) == nexa::CR_EQUAL : item == text;
  });
}

bool IsRealInList(const VTree* list, double value) {
  return FindInList(list, [&](const VString& item) {
    VString low, high;
    if (SplitRange(item, low, high)) return ParseRealString(low) <= value && value <= ParseRealString(high);
    return std::fabs(ParseRealString(item) - value) <= 0.000001;
  });
}

bool IsDateInList(const VTree* list, const DateRecord& date) {
  const sLONG order = DateOrder(date);
  return FindInList(list, [&](const VString& item) {
    VString low, high;
    DateRecord a{}, b{};
    if (SplitRange(item, low, high)) {
      ParseDateString(low, a);
      ParseDateString(high, b);
      return DateOrder(a) <= order && order <= DateOrder(b);
    }
    ParseDateString(item, a);
    return EqualDates(a, date);
  });
}

bool IsTimeInList(const VTree* list, sLONG seconds) {
  return FindInList(list, [&](const VString& item) {
    VString low, high;
    sLONG a = 0, b = 0;
    if (SplitRange(item, low, high))
      return ParseTimeString(low, a) && ParseTimeString(high, b) && a <= seconds && seconds <= b;
    return ParseTimeString(item, a) && a == seconds;
  });
}

bool CheckTextAgainstLists(const EntryRequest& request, const VString& text) {
  return CheckLists(request, [&](const VTree* list) { return IsTextInList(list, text, request.collator); });
}

bool CheckRealAgainstRules(const EntryRequest& request, double value) {
  if (!CheckLists(request, [&](const VTree* list) { return IsRealInList(list, value); })) return false;
  VString bound;
  if (const ValueCell* maximum = Applying(request.maximum, VT_REAL); maximum && value > maximum->u.real) {
    RealToString(maximum->u.real, bound, false);
    return RefuseBound(request, kAboveMaximum, bound);
  }
  if (const ValueCell* minimum = Applying(request.minimum, VT_REAL); minimum && value < minimum->u.real) {
    RealToString(minimum->u.real, bound, false);
    return RefuseBound(request, kBelowMinimum, bound);
  }
  return true;
}

bool CheckDateAgainstRules(const EntryRequest& request, const DateRecord& date) {
  if (!CheckLists(request, [&](const VTree* list) { return IsDateInList(list, date); })) return false;
  VString bound;
  if (const ValueCell* maximum = Applying(request.maximum, VT_DATE); maximum && DateAfter(date, maximum->u.date)) {
    FormatDate(maximum->u.date, 0, 0, bound);
    return RefuseBound(request, kDateAfter, bound);
  }
  if (const ValueCell* minimum = Applying(request.minimum, VT_DATE); minimum && DateBefore(date, minimum->u.date)) {
    FormatDate(minimum->u.date, 0, 0, bound);
    return RefuseBound(request, kDateBefore, bound);
  }
  return true;
}

bool CheckTimeAgainstRules(const EntryRequest& request, sLONG seconds) {
  if (!CheckLists(request, [&](const VTree* list) { return IsTimeInList(list, seconds); })) return false;
  VString bound;
  // Time bounds are seconds held as reals.
  if (const ValueCell* maximum = Applying(request.maximum, VT_TIME); maximum) {
    const sLONG limit = sLONG(std::lround(maximum->u.real));
    if (seconds > limit) {
      FormatTimeSeconds(limit, 1, bound);
      return RefuseBound(request, kAboveMaximum, bound);
    }
  }
  if (const ValueCell* minimum = Applying(request.minimum, VT_TIME); minimum) {
    const sLONG limit = sLONG(std::lround(minimum->u.real));
    if (seconds < limit) {
      FormatTimeSeconds(limit, 1, bound);
      return RefuseBound(request, kBelowMinimum, bound);
    }
  }
  return true;
}

bool ConvertEnteredValue(const EntryRequest& request) {
  const VString& text = *request.text;
  const uint8_t kind = request.kind;
  ValueCell* out = request.out;
  const bool empty = text.IsEmpty();
  switch (kind) {
    case VT_STRING:
    case VT_TEXT:
    case VT_UNDEFINED:
    case VT_FIXED_STRING:
    case VT_UNITEXT: {
      if (!empty && !request.noCheck) {
        if (text.GetLength() <= kListedTextLimit && !CheckTextAgainstLists(request, text)) return false;
        if (request.lengthLimit > 0) {
          const sLONG limit = kind == VT_STRING ? kListedTextLimit : kind == VT_FIXED_STRING ? request.lengthLimit : -1;
          if (limit >= 0 && text.GetLength() > limit) return RefuseIndexed(request, kEntryList, kTooLong);
        }
      }
      StringToTextCell(text, out);
      return true;
    }
    case VT_REAL:
    case VT_INTEGER:
    case VT_LONGINT:
    case VT_LONG8: {
      double number = 0;
      if (!empty) {
        bool (*test)(double) = kind == VT_REAL ? IsFiniteEntry : kind == VT_INTEGER ? IsInInteger16Range : IsInLongintRange;
        const sLONG message = kind == VT_INTEGER ? 3 : kind == VT_LONGINT ? 4 : 5;
        if (!ParseAndCheckNumber(request, text, test, message, number)) return false;
      }
      InitValueCell(kind, 0, out);
      if (kind == VT_REAL)
        out->u.real = number;
      else if (kind == VT_INTEGER)
        out->u.integer = nexa::sWORD(std::llround(number));
      else if (kind == VT_LONGINT)
        out->u.longint = sLONG(std::llround(number));
      else
        out->u.long8 = nexa::sLONG8(std::trunc(number));
      return true;
    }
    case VT_DATE: {
      DateRecord date{};
      if (!empty) {
        if (!ParseEnteredDate(text, date) || !IsValidDate(date))
          return request.noCheck ? false : RefuseIndexed(request, kDateList, kDateInvalid);
        if (!request.noCheck && !CheckDateAgainstRules(request, date)) return false;
      }
      InitValueCell(VT_DATE, 0, out)->u.date = date;
      return true;
    }
    case VT_TIME: {
      sLONG seconds = 0;
      if (!empty) {
        if (!ParseTimeString(text, seconds)) return request.noCheck ? false : RefuseIndexed(request, kEntryList, kTimeInvalid);
        if (!request.noCheck && !CheckTimeAgainstRules(request, seconds)) return false;
      }
      InitValueCell(VT_TIME, 0, out)->u.time = seconds;
      return true;
    }
    case VT_BOOLEAN: {
      // The language's word for true; a number other than 0 is true as well.
      const nexa::VIntlMgr* collator = request.collator ? request.collator : nexa::VIntlMgr::GetCurrentMgr();
      const VString word("True");
      bool value = !empty && (HasDigit(text) ? ParseRealString(text) != 0
                                             : collator ? collator->EqualString(text, word, false)
                                                        : text.EqualToString(word));
      InitValueCell(VT_BOOLEAN, 0, out)->u.boolean = value ? 1 : 0;
      return true;
    }
    default:
      InitValueCell(kind, 0, out);
      return true;
  }
}

bool IsPluginArea(const VObjectRecord* record) {
  auto* active = dynamic_cast<const VActiveObjectRecord*>(record);
  return active && active->kind == kRecordActive && (active->controlKind == 10 || active->controlKind == 11);
}

void SplitTextIntoLines(const VString& text, std::vector<VString>& out) {
  out.clear();
  if (text.IsEmpty()) return;
  std::u16string line;
  for (sLONG i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      out.emplace_back(line.data(), sLONG(line.size()));
      line.clear();
      if (c == u'\r' && i + 1 < text.GetLength() && text[i + 1] == u'\n') ++i;
    } else {
      line += c;
    }
  }
  out.emplace_back(line.data(), sLONG(line.size()));
}

bool ValidateEntry(const VString& text, uint8_t valueType, ValueCell* outCell, const VTree* required,
                   const VTree* excluded, VString* outReason) {
  EntryRequest request;
  request.text = &text;
  request.kind = valueType;
  request.out = outCell;
  request.required = required;
  request.excluded = excluded;
  request.silent = true;
  request.reason = outReason;
  return ConvertEnteredValue(request);
}
