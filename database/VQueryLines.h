#pragma once
// Query criteria as the query editor and the search commands give them: lines of (field,
// comparison, value) joined by conjunctions, or instead one formula. Line numbers are 1-based.
//
// Comparison codes: 1 equal, 2 not equal, 3 greater, 4 greater or equal, 5 lower, 6 lower or
// equal, 7 contains, 8 does not contain, 10 contains the keyword. Conjunction codes: 0 none, 1
// and (ignored on the first line), 2 or, 3 except.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/storex/DBQzValue.h"
#include "runtime/LegacyHandles.h"

class VDBQzTableProxy;

class VQueryLines : public nexa::VObject {
 public:
  VQueryLines() = default;
  ~VQueryLines() override;
  VQueryLines(const VQueryLines&) = delete;
  VQueryLines& operator=(const VQueryLines&) = delete;

  void AddLine(VDBQzTableProxy* table, nexa::sWORD field, nexa::sLONG comparison, nexa::sLONG conjunction,
               const nexa::DBQzValue& value);
  nexa::sLONG CountLines() const { return nexa::sLONG(fLines.size()); }
  // False past the last line.
  bool GetLine(nexa::sLONG line, VDBQzTableProxy** outTable, nexa::sWORD* outField, nexa::sLONG* outComparison,
               nexa::sLONG* outConjunction, nexa::DBQzValue* outValue) const;

  // A token line the lines then own (replacing the lines' meaning); null removes it.
  void SetFormula(Handle tokenLine);
  Handle GetFormula() const { return fFormula; }

  void Clear();

 private:
  struct Line {
    VDBQzTableProxy* table;  // not owned
    nexa::sWORD field;
    nexa::sLONG comparison;
    nexa::sLONG conjunction;
    nexa::DBQzValue value;
  };
  std::vector<Line> fLines;
  Handle fFormula = nullptr;
};
