// Statistics over a field of the current selection, an array, or (while the process prints) the
// printed records. The selector is the statistic kind: 1 sum, 2 average, 3 maximum, 4 minimum,
// 5 sum of squares, 6 standard deviation, 7 variance.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/StTemporaryCell.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VQzPointer.h"
#include "language/interpreter/VariableToken.h"
#include "language/values/ArrayCells.h"
#include "language/values/ArrayStatistics.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueCellToolboxValues.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VValue.h"
#include "reports/VPrintingAccumulateContext.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

// A value for the result: handed over as it is, or a real 0 when none came, so that an
// expression never receives an undefined statistic.
void SetStatisticResult(CommandCall& call, ValueCell* value) {
  if (value->type == VT_UNDEFINED) {
    SetRealResult(call, 0);
    return;
  }
  SetValueResult(call, value, VT_REAL);
}

enum class ArrayOutcome { kNotAnArray, kFailed, kDone };

// The kind over the array of parameter 1 into the result.
ArrayOutcome ComputeOverArray(CommandCall& call, sLONG kind) {
  DataSourceRef source(GetParameterDataSource(call, 1, false));
  if (!source) return ArrayOutcome::kNotAnArray;
  ValueCell array;
  array.type = VT_UNDEFINED;
  if (source->GetValue(&array) != 0 || !IsArrayValueType(array.type)) return ArrayOutcome::kNotAnArray;
  VDBLanguageContext* context = GetCallLanguageContext(call);
  nexa::VValue* value = nullptr;
  sWORD code = ArrayAggregate(&array, kind, context ? context->GetCollator() : nullptr, &value);
  // Elements and no value: the array's kind has no such statistic (a text array's sum).
  if (code == 0 && !value && GetArrayValueCount(&array) > 0) code = kErrWrongKind;
  if (!RaiseCommandError(call.block, code, VT_ARRAY_2D)) {
    delete value;
    return ArrayOutcome::kFailed;
  }
  StTemporaryCell result;
  code = value ? VValueToValueCell(value, &result.cell) : sWORD(0);
  delete value;
  if (!RaiseCommandError(call.block, code, VT_REAL, true)) return ArrayOutcome::kFailed;
  SetStatisticResult(call, &result.cell);
  return ArrayOutcome::kDone;
}

// While a form prints, the figures of a field declared for accumulation are those of the records
// printed so far; any other field's are over its table's selection, as on screen.
bool IsFieldAccumulatedInPrint(VDBQzTableProxy* proxy, sLONG field) {
  return IsProcessPrinting() && GetPrintingAccumulateContext(true)->IsFieldAccumulated(GetTableNumber(proxy), field);
}

// Sum, sum of squares and count of a field over the current selection of its table.
bool SumsOverSelection(VDBTableContext* context, sLONG field, double* s1, double* s2, double* n) {
  StTemporaryCell sum, squares, count;
  if (!context) return false;
  bool computed = context->ComputeStatisticOnSelection(field, kStat_Sum, &sum.cell);
  computed = context->ComputeStatisticOnSelection(field, kStat_SumOfSquares, &squares.cell) && computed;
  computed = context->ComputeStatisticOnSelection(field, kStat_Count, &count.cell) && computed;
  *s1 = *s2 = *n = 0;
  ValueCellToReal(&sum.cell, s1, false);
  ValueCellToReal(&squares.cell, s2, false);
  ValueCellToReal(&count.cell, n, false);
  return computed;
}

// Kinds 5, 6 and 7 from the two sums and the count; a variance of fewer than two values is 0.
double MomentFromSums(sLONG kind, double s1, double s2, double n) {
  if (kind == kStat_SumOfSquares) return s2;
  double variance = n < 2 ? 0.0 : std::max(0.0, (s2 * n - s1 * s1) / (n * (n - 1)));
  return kind == kStat_StandardDeviation ? std::sqrt(variance) : variance;
}

double ComputeMomentOfField(CommandCall& call, sLONG kind, VDBQzTableProxy* proxy, sLONG field) {
  VDBLanguageContext* language = GetCallLanguageContext(call);
  if (proxy->GetParent()) {
    StTemporaryCell value;
    double result = 0;
    if (VDBTableContext* context = TableContextForProxy(call, proxy))
      if (context->ComputeStatisticOnSelection(field, kind, &value.cell)) ValueCellToReal(&value.cell, &result, false);
    return result;
  }
  double s1 = 0, s2 = 0, n = 0;
  if (IsFieldAccumulatedInPrint(proxy, field)) {
    VPrintingAccumulateContext* accumulated = GetPrintingAccumulateContext(true);
    const sLONG table = GetTableNumber(proxy);
    s1 = accumulated->GetFieldSum(language, false, field, table);
    s2 = accumulated->GetFieldSum(language, true, field, table);
    n = accumulated->GetRecordCount();
  } else {
    SumsOverSelection(TableContextForProxy(call, proxy), field, &s1, &s2, &n);
  }
  return MomentFromSums(kind, s1, s2, n);
}

}  // namespace

// Sum, average, maximum and minimum of a field, an array, or a variable being printed.
void Command_1(CommandCall& call, sLONG kind) {
  VDBLanguageContext* language = GetCallLanguageContext(call);
  StTemporaryCell value;
  sWORD accumulateCode = 0;
  bool computed = false;
  if (IsFieldEntry(call, 1)) {
    VDBQzTableProxy* proxy = nullptr;
    sLONG field = 0;
    if (!ReadFieldReferenceParameter(call, 1, &proxy, &field, false)) {
      SetRealResult(call, 0);
      SetOKVariable(call, false);
      return;
    }
    if (IsFieldAccumulatedInPrint(proxy, field)) {
      accumulateCode = GetPrintingAccumulateContext(true)->ComputeForField(language, kind, GetTableNumber(proxy),
                                                                          field, &value.cell);
      computed = true;
    } else {
      VDBTableContext* context = TableContextForProxy(call, proxy);
      computed = context && context->ComputeStatisticOnSelection(field, kind, &value.cell);
    }
  } else {
    switch (ComputeOverArray(call, kind)) {
      case ArrayOutcome::kDone:
        SetOKVariable(call, true);
        return;
      case ArrayOutcome::kFailed:
        SetOKVariable(call, false);
        return;
      case ArrayOutcome::kNotAnArray:
        break;
    }
    if (!IsVariableEntry(call, 1)) {
      RaiseCallError(kCmdErrNotAVariable, call);
      SetOKVariable(call, false);
      return;
    }
    if (IsProcessPrinting()) {
      VariableToken token;
      std::memcpy(&token, GetCommandReferenceParameter(call, 1), sizeof token);
      VariableReference reference;
      TokenToReference(&token, &reference);
      accumulateCode =
          GetPrintingAccumulateContext(true)->ComputeForVariable(language, kind, reference, &value.cell);
      computed = true;
    }
  }
  if (computed && accumulateCode != 0) {
    RaiseCallError(accumulateCode, call);
    SetOKVariable(call, false);
    return;
  }
  SetStatisticResult(call, &value.cell);
  SetOKVariable(call, computed);
}

// Standard deviation, variance and sum of squares of a numeric field or an array; a real.
void Command_26(CommandCall& call, sLONG kind) {
  if (IsFieldEntry(call, 1)) {
    VDBQzTableProxy* proxy = nullptr;
    sLONG field = 0;
    if (!ReadFieldReferenceParameter(call, 1, &proxy, &field, false)) {
      SetRealResult(call, 0);
      return;
    }
    if (!IsNumericValueType(GetFieldValueType(proxy, field, nullptr, 0))) {
      RaiseCallError(kCmdErrNotNumericField, call);
      return;
    }
    SetRealResult(call, ComputeMomentOfField(call, kind, proxy, field));
    return;
  }
  if (ComputeOverArray(call, kind) == ArrayOutcome::kNotAnArray) RaiseCallError(kCmdErrNotAnArray, call);
}
