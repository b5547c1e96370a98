#include "database/VDBQzDataSourceArray.h"

#include <algorithm>
#include <cmath>

#include "platform/storex/CDBQzQuery.h"

using nexa::DBQzValue;

VDBQzDataSourceArray_cv::VDBQzDataSourceArray_cv(std::vector<DBQzValue> values, nexa::DBQzFieldKind kind,
                                                 const nexa::DBQzCollator* collator)
    : fKind(kind), fCollator(const_cast<nexa::DBQzCollator*>(collator)) {
  for (DBQzValue& value : values) {
    DBQzValue converted;
    if (IsText() && value.GetKind() == DBQzValue::kString) {
      if (fCollator && fCollator->HasWildcard(value.GetString().ToU16())) {
        fPatterns.push_back(value.GetString());
        continue;
      }
      converted = value;
    } else if (!value.ConvertTo(kind, converted)) {
      continue;
    }
    fValues.push_back(std::move(converted));
  }
  std::stable_sort(fValues.begin(), fValues.end(),
                   [this](const DBQzValue& a, const DBQzValue& b) { return Compare(a, b) < 0; });
}

int VDBQzDataSourceArray_cv::Compare(const DBQzValue& a, const DBQzValue& b) const {
  if (fCollator) return nexa::DBQzCompareValues(a, b, *fCollator);
  if (a.GetKind() == DBQzValue::kReal || b.GetKind() == DBQzValue::kReal)
    return a.GetReal() < b.GetReal() ? -1 : a.GetReal() > b.GetReal() ? 1 : 0;
  return a.RawInteger() < b.RawInteger() ? -1 : a.RawInteger() > b.RawInteger() ? 1 : 0;
}

bool VDBQzDataSourceArray_cv::ContainsValue(const DBQzValue& value, double epsilon) const {
  DBQzValue wanted;
  if (IsText()) {
    if (value.GetKind() != DBQzValue::kString) return false;
    wanted = value;
  } else if (!value.ConvertTo(fKind, wanted)) {
    return false;
  }
  if (wanted.GetKind() == DBQzValue::kReal) {
    // The first element not smaller than the value by more than epsilon.
    auto it = std::lower_bound(fValues.begin(), fValues.end(), wanted, [&](const DBQzValue& e, const DBQzValue& v) {
      return e.GetReal() < v.GetReal() - epsilon;
    });
    return it != fValues.end() && std::fabs(it->GetReal() - wanted.GetReal()) <= epsilon;
  }
  auto it = std::lower_bound(fValues.begin(), fValues.end(), wanted,
                             [this](const DBQzValue& e, const DBQzValue& v) { return Compare(e, v) < 0; });
  if (it != fValues.end() && Compare(*it, wanted) == 0) return true;
  if (!fCollator) return false;
  std::u16string text = wanted.GetString().ToU16();
  for (const nexa::VString& pattern : fPatterns)
    if (fCollator->Like(text, pattern.ToU16())) return true;
  return false;
}
