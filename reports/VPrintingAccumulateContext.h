#pragma once
// The figures a process keeps while it prints records through a form: the items declared for
// accumulation (fields and variables), their totals over the printed records (kinds 0 sum,
// 1 sum of squares, 2 not accumulated, 3 minimum, 4 maximum), their sums per break level
// (levels 0 to 20; kinds 0, 1 and 2, only kind 0 accumulates), the number of break levels, the
// page-break level, the level being printed and the sort values of the last printed record
// that break detection compares against.
//
// Statistic kinds of the language's functions: 1 sum, 2 average, 3 maximum, 4 minimum, 5 sum of
// squares, 6 standard deviation, 7 variance. The average and the moments divide by the record
// count: the printed selection's size once a print sets it.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "language/values/ValueCell.h"
#include "language/values/VariableReference.h"
#include "platform/fundus/VObject.h"

class VDBLanguageContext;

// Language error of a statistic kind outside 1..7.
constexpr nexa::sWORD kAccumulateErrBadKind = 48;
// Language error of an aggregate asked of a value that is not a number.
constexpr nexa::sWORD kAccumulateErrNotNumeric = 28;
constexpr nexa::sLONG kAccumulateMaxLevel = 20;
// What a minimum holds before any value.
constexpr double kAccumulateNoMinimum = 1e50;

class VPrintingAccumulateContext : public nexa::VRefCountable {
 public:
  VPrintingAccumulateContext() = default;

  struct Item {
    bool isField = true;
    nexa::sWORD field = 0, table = 0;
    VariableReference variable{};
  };
  struct LevelSumEntry {
    nexa::sLONG kind = 0;
    double sums[kAccumulateMaxLevel + 1] = {};
    Item item;
  };
  struct TotalEntry {
    nexa::sLONG kind = 0;
    double value = 0;
    bool hasValue = false;  // a maximum starts at the first value added
    Item item;
  };

  // --- the lists ---
  void ClearTotals() { fTotals.clear(); }
  // Also sizes the break values for the levels and marks the next record as the first.
  void ClearLevelSums();
  void AddField(nexa::sLONG table, nexa::sLONG field);
  void AddVariable(const VariableReference& reference);
  // The record about to print: read every total item and add it by kind (a field whose table
  // has no current record, and a value that is no number, are left out).
  void AddRecordToTotals(VDBLanguageContext* context);
  // The levels from startLevel to the last are reset, then the kind-0 entries add the record's
  // value (0 when it cannot be read) to every level.
  void AddRecordToLevelSums(VDBLanguageContext* context, nexa::sLONG startLevel);
  // 1-based, 0 when none: the entry of that kind for the field (no variable) or the variable.
  nexa::sLONG FindTotal(VDBLanguageContext* context, nexa::sLONG kind, nexa::sLONG field, nexa::sLONG table,
                        const VariableReference* variable) const;
  nexa::sLONG FindLevelSum(VDBLanguageContext* context, nexa::sLONG kind, nexa::sLONG field, nexa::sLONG table,
                           const VariableReference* variable) const;
  double GetTotal(VDBLanguageContext* context, nexa::sLONG kind, nexa::sLONG field, nexa::sLONG table,
                  const VariableReference* variable) const;
  // Function kinds 1 and 2 read kind 0, 3 kind 4, 4 kind 3; others as they are.
  double GetTotalForFunction(VDBLanguageContext* context, nexa::sLONG function, nexa::sLONG field, nexa::sLONG table,
                             const VariableReference* variable) const;
  // The figure into the cell by the cell's type (an average divided by the record count): a real
  // takes it, an undefined cell becomes a real (a time for a time item), a time takes it rounded;
  // other cells are left alone. 0.
  nexa::sWORD StoreAggregate(nexa::sLONG function, double value, nexa::uBYTE itemType, ValueCell* result) const;
  // 28 (result untouched) when the item is not numeric, else 0.
  nexa::sWORD AggregateOfField(VDBLanguageContext* context, nexa::sLONG function, nexa::sLONG table, nexa::sLONG field,
                               ValueCell* result) const;
  nexa::sWORD AggregateOfVariable(VDBLanguageContext* context, nexa::sLONG function, const VariableReference& reference,
                                  ValueCell* result) const;
  // 0 when no entry or a level above 20.
  double GetLevelSum(VDBLanguageContext* context, nexa::sLONG kind, nexa::sLONG field, nexa::sLONG table,
                     nexa::sLONG level, const VariableReference* variable) const;
  const std::vector<TotalEntry>& GetTotals() const { return fTotals; }
  void SetTotals(const std::vector<TotalEntry>& totals) { fTotals = totals; }
  const std::vector<LevelSumEntry>& GetLevelSums() const { return fLevelSums; }

  // --- levels and breaks ---
  bool IsFirstRecord() const { return fFirstRecord; }
  bool AreLevelsSet() const { return fLevelsSet; }
  // The break-level command: the levels and the page-break level.
  void SetBreakLevels(nexa::sLONG levels, nexa::sLONG pageBreakLevel);
  void ClearLevelsSet() { fLevelsSet = false; }
  nexa::sLONG GetLevels() const { return fLevels; }
  void SetLevels(nexa::sLONG levels);
  nexa::sLONG GetCurrentLevel() const { return fCurrentLevel; }
  void SetCurrentLevel(nexa::sLONG level) { fCurrentLevel = level; }
  nexa::sLONG GetPageBreakLevel() const { return fPageBreakLevel; }
  void SetPageBreakLevel(nexa::sLONG level) { fPageBreakLevel = level; }
  nexa::sLONG GetRecordCount() const { return fRecordCount; }
  void SetRecordCount(nexa::sLONG count) { fRecordCount = count; }
  // Cell j - 1 holds sort value j of the last printed record (levels + 1 cells).
  std::vector<ValueCell>& GetBreakValues() { return fBreakValues; }

  // --- what the statistics commands and the simple print loop use ---
  void AccumulateField(nexa::sLONG table, nexa::sLONG field) {
    if (!IsFieldAccumulated(table, field)) AddField(table, field);
  }
  void AccumulateVariable(const VariableReference& reference);
  // One more record printed: added to the totals and counted.
  void AccumulateRecord(VDBLanguageContext* context);
  // Totals back to their start, the count to 0; the items kept.
  void ResetTotals();
  bool IsFieldAccumulated(nexa::sLONG table, nexa::sLONG field) const {
    return FindTotal(nullptr, 0, field, table, nullptr) != 0;
  }
  // The statistic kind (1..7) as a real in the cell; 0, or kAccumulateErrBadKind. An item
  // never declared gives 0.
  nexa::sWORD ComputeForField(VDBLanguageContext* context, nexa::sLONG kind, nexa::sLONG table, nexa::sLONG field,
                              ValueCell* result);
  nexa::sWORD ComputeForVariable(VDBLanguageContext* context, nexa::sLONG kind, const VariableReference& reference,
                                 ValueCell* result);
  // The sum of the field's values, or of their squares.
  double GetFieldSum(VDBLanguageContext* context, bool squares, nexa::sLONG field, nexa::sLONG table);

 protected:
  ~VPrintingAccumulateContext() override;

 private:
  static bool SameItem(VDBLanguageContext* context, const Item& entry, nexa::sLONG field, nexa::sLONG table,
                       const VariableReference* variable);
  nexa::sWORD Compute(VDBLanguageContext* context, nexa::sLONG kind, nexa::sLONG field, nexa::sLONG table,
                      const VariableReference* variable, ValueCell* result) const;
  void AddItem(const Item& item);

  std::vector<LevelSumEntry> fLevelSums;
  bool fFirstRecord = false;
  bool fLevelsSet = false;
  nexa::sLONG fCurrentLevel = 0;
  nexa::sLONG fPageBreakLevel = 0;
  nexa::sLONG fLevels = 0;
  nexa::sLONG fRecordCount = 0;
  std::vector<TotalEntry> fTotals;
  std::vector<ValueCell> fBreakValues;
};

// Whether the current process is printing records: the print job sets it when it starts and
// clears it when it ends; clearing drops the process's accumulation context.
bool IsProcessPrinting();
void SetProcessPrinting(bool printing);
// The current process's accumulation context; made when missing with create, else null then.
VPrintingAccumulateContext* GetPrintingAccumulateContext(bool create);
inline VPrintingAccumulateContext* GetAccumulateContext(bool create) { return GetPrintingAccumulateContext(create); }
