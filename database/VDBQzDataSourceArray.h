#pragma once
// The values of a language array as a searchable set for a search with an array: sorted once,
// then asked whether a value is among them. Text follows the rules of a query's "=": case and
// diacritics ignored by the database's collator, and an element holding the wildcard matches
// the values its pattern matches.
#include <vector>

#include "platform/storex/DBQzCollator.h"
#include "platform/storex/DBQzValue.h"

class VDBQzDataSourceArray_cv : public nexa::VRefCountable {
 public:
  // Values that have no form in the field's kind are left out.
  VDBQzDataSourceArray_cv(std::vector<nexa::DBQzValue> values, nexa::DBQzFieldKind kind,
                          const nexa::DBQzCollator* collator);

  nexa::sLONG CountValues() const { return nexa::sLONG(fValues.size() + fPatterns.size()); }
  // Reals are equal within epsilon.
  bool ContainsValue(const nexa::DBQzValue& value, double epsilon = 0) const;

 private:
  bool IsText() const { return fKind == nexa::DB_STRING || fKind == nexa::DB_TEXT; }
  int Compare(const nexa::DBQzValue& a, const nexa::DBQzValue& b) const;

  nexa::DBQzFieldKind fKind;
  nexa::VRefPtr<nexa::DBQzCollator> fCollator;
  std::vector<nexa::DBQzValue> fValues;       // sorted
  std::vector<nexa::VString> fPatterns;       // text elements holding the wildcard
};
