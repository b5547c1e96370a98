#pragma once
// The totals a print job keeps for a printed form: for each field and variable declared for
// accumulation, the count of accumulated values, their sum, the sum of their squares, the
// smallest and the largest. The job feeds it once per printed record; the statistics commands
// read it while the process prints.
//
// Statistic kinds: 1 sum, 2 average, 3 maximum, 4 minimum, 5 sum of squares, 6 standard
// deviation, 7 variance (sample variance; 0 with fewer than two values).
#include <map>
#include <string>
#include <utility>

#include "language/values/VariableReference.h"
#include "platform/fundus/VObject.h"

class VDBLanguageContext;
struct ValueCell;

// Language error of a statistic kind outside 1..7.
constexpr nexa::sWORD kAccumulateErrBadKind = 48;

class VPrintingAccumulateContext : public nexa::VRefCountable {
 public:
  VPrintingAccumulateContext() = default;

  // Declarations, made before the records are printed.
  void AccumulateField(nexa::sLONG table, nexa::sLONG field);
  void AccumulateVariable(const VariableReference& reference);
  // Adds the values of the record being printed: each declared field read from the current
  // record of its table, each declared variable as it stands. Values that cannot be read as
  // numbers are left out.
  void AccumulateRecord(VDBLanguageContext* context);
  // Totals back to zero, declarations kept.
  void ResetTotals();
  nexa::sLONG GetRecordCount() const { return fRecordCount; }
  // Whether the field was declared for accumulation in this print.
  bool IsFieldAccumulated(nexa::sLONG table, nexa::sLONG field) const { return fFields.contains({table, field}); }

  // The kind over what was accumulated, as a real in the cell (which must hold nothing); 0, or
  // kAccumulateErrBadKind. An item never declared gives 0.
  nexa::sWORD ComputeForField(VDBLanguageContext* context, nexa::sLONG kind, nexa::sLONG table, nexa::sLONG field,
                              ValueCell* result);
  nexa::sWORD ComputeForVariable(VDBLanguageContext* context, nexa::sLONG kind, const VariableReference& reference,
                                 ValueCell* result);
  // The sum of the field's values, or of their squares; GetRecordCount gives the count beside it.
  double GetFieldSum(VDBLanguageContext* context, bool squares, nexa::sLONG field, nexa::sLONG table);

  struct Totals {
    nexa::sLONG count = 0;
    double sum = 0;
    double squares = 0;
    double minimum = 0;
    double maximum = 0;
    void Add(double value);
    // False for a kind outside 1..7.
    bool Compute(nexa::sLONG kind, double* out) const;
  };

 protected:
  ~VPrintingAccumulateContext() override = default;

 private:
  static std::string VariableKey(const VariableReference& reference);

  nexa::sLONG fRecordCount = 0;
  std::map<std::pair<nexa::sLONG, nexa::sLONG>, Totals> fFields;  // by (table, field)
  std::map<std::string, std::pair<VariableReference, Totals>> fVariables;
};

// Whether the current process is printing records: the print job sets it when it starts and
// clears it when it ends; clearing drops the process's accumulation context.
bool IsProcessPrinting();
void SetProcessPrinting(bool printing);
// The current process's accumulation context; made when missing with create, else null then.
VPrintingAccumulateContext* GetPrintingAccumulateContext(bool create);
