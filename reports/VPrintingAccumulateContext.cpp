#include "reports/VPrintingAccumulateContext.h"

#include <algorithm>
#include <cmath>

#include "app/base/taskuser.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/ValueConversions.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uBYTE;

namespace {

struct ProcessPrintingState {
  bool printing = false;
  nexa::VRefPtr<VPrintingAccumulateContext> context;
};

// By the serial of the process record (0 for the main task): numbers are reused, serials not.
std::map<sLONG, ProcessPrintingState> gPrintingStates;

sLONG CurrentProcessKey() {
  taskuser* record = GetCurrentTaskUser();
  return record ? record->GetSerial() : 0;
}

VDBTableContext* AccTableContext(VDBLanguageContext* context, sLONG table) {
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  return base ? base->GetTableContextByNumber(table, true) : nullptr;
}

bool ReadFieldNumber(VDBLanguageContext* context, sLONG table, sLONG field, double* out) {
  VDBTableContext* tableContext = AccTableContext(context, table);
  VDBRecord* record = tableContext ? tableContext->GetCurrentRecord() : nullptr;
  if (!record) return false;
  ValueCell cell{};
  cell.type = VT_UNDEFINED;
  bool read = record->GetFieldValue(field, 0, &cell) == 0 && ValueCellToReal(&cell, out, false);
  ClearValueCell(&cell);
  return read;
}

bool AccReadVariable(VDBLanguageContext* context, const VariableReference& reference, double* out) {
  if (!context) return false;
  auto* source = new VDataSource_variable(context, reference, kDataSourceConvert);
  const bool read = source->GetReal(out) == 0;
  source->Release();
  return read;
}

bool AccReadItem(VDBLanguageContext* context, const VPrintingAccumulateContext::Item& item, double* out) {
  return item.isField ? ReadFieldNumber(context, item.table, item.field, out) : AccReadVariable(context, item.variable, out);
}

// Only the meaningful bytes: the name's unused characters may hold anything. The context is the
// process's own, so a process or interprocess variable is known by its name; a local one also by
// its call level.
std::string AccVariableKey(const VariableReference& reference) {
  const uint8_t length = std::min<uint8_t>(reference.u.variable.name[0], kMaxVariableNameLength);
  std::string key(1, char(reference.scope));
  key.append(reinterpret_cast<const char*>(reference.u.variable.name), size_t(length) + 1);
  key.append(reinterpret_cast<const char*>(&reference.u.variable.elementIndex), sizeof(sLONG));
  if (reference.scope == kScopeLocal) key.append(reinterpret_cast<const char*>(&reference.u.variable.owner), sizeof(sLONG));
  return key;
}

bool AccIsNumericType(uBYTE type) {
  return type == VT_REAL || type == VT_INTEGER || type == VT_LONGINT || type == VT_LONG8 || type == VT_REAL_OTHER;
}

void AccSetReal(ValueCell* cell, double value) {
  InitValueCell(VT_REAL, 0, cell);
  cell->u.real = value;
}

}  // namespace

VPrintingAccumulateContext::~VPrintingAccumulateContext() {
  for (ValueCell& cell : fBreakValues) ClearValueCell(&cell);
}

void VPrintingAccumulateContext::ClearLevelSums() {
  fLevelSums.clear();
  for (ValueCell& cell : fBreakValues) ClearValueCell(&cell);
  fBreakValues.assign(size_t(std::max<sLONG>(0, fLevels) + 1), ValueCell{});
  for (ValueCell& cell : fBreakValues) cell.type = VT_UNDEFINED;
  fFirstRecord = true;
}

void VPrintingAccumulateContext::SetLevels(sLONG levels) {
  fLevels = std::clamp<sLONG>(levels, 0, kAccumulateMaxLevel);
}

void VPrintingAccumulateContext::SetBreakLevels(sLONG levels, sLONG pageBreakLevel) {
  fLevelsSet = true;
  SetLevels(levels);
  fPageBreakLevel = pageBreakLevel;
}

void VPrintingAccumulateContext::AddItem(const Item& item) {
  for (sLONG kind = 0; kind <= 2; ++kind) {
    LevelSumEntry entry;
    entry.kind = kind;
    entry.item = item;
    if (kind == 1) std::fill(std::begin(entry.sums), std::end(entry.sums), kAccumulateNoMinimum);
    fLevelSums.push_back(entry);
  }
  for (sLONG kind = 0; kind <= 4; ++kind) {
    TotalEntry entry;
    entry.kind = kind;
    entry.item = item;
    entry.value = kind == 3 ? kAccumulateNoMinimum : 0;
    fTotals.push_back(entry);
  }
}

void VPrintingAccumulateContext::AddField(sLONG table, sLONG field) {
  Item item;
  item.isField = true;
  item.table = sWORD(table);
  item.field = sWORD(field);
  AddItem(item);
}

void VPrintingAccumulateContext::AddVariable(const VariableReference& reference) {
  Item item;
  item.isField = false;
  item.variable = reference;
  AddItem(item);
}

void VPrintingAccumulateContext::AccumulateVariable(const VariableReference& reference) {
  if (FindTotal(nullptr, 0, 0, 0, &reference) == 0) AddVariable(reference);
}

void VPrintingAccumulateContext::AddRecordToTotals(VDBLanguageContext* context) {
  for (TotalEntry& entry : fTotals) {
    if (entry.kind == 2) continue;
    double value = 0;
    if (!AccReadItem(context, entry.item, &value)) continue;
    switch (entry.kind) {
      case 0: entry.value += value; break;
      case 1: entry.value += value * value; break;
      case 3: entry.value = std::min(entry.value, value); break;
      case 4: entry.value = entry.hasValue ? std::max(entry.value, value) : value; break;
      default: break;
    }
    entry.hasValue = true;
  }
}

void VPrintingAccumulateContext::AddRecordToLevelSums(VDBLanguageContext* context, sLONG startLevel) {
  fFirstRecord = false;
  const sLONG last = std::min<sLONG>(fLevels, kAccumulateMaxLevel);
  for (LevelSumEntry& entry : fLevelSums) {
    for (sLONG level = std::max<sLONG>(0, startLevel); level <= last; ++level) entry.sums[level] = 0;
    if (entry.kind != 0) continue;
    double value = 0;
    if (!AccReadItem(context, entry.item, &value)) value = 0;
    for (sLONG level = 0; level <= last; ++level) entry.sums[level] += value;
  }
}

bool VPrintingAccumulateContext::SameItem(VDBLanguageContext*, const Item& entry, sLONG field, sLONG table,
                                          const VariableReference* variable) {
  if (!variable) return entry.isField && entry.field == field && entry.table == table;
  return !entry.isField && AccVariableKey(entry.variable) == AccVariableKey(*variable);
}

sLONG VPrintingAccumulateContext::FindTotal(VDBLanguageContext* context, sLONG kind, sLONG field, sLONG table,
                                            const VariableReference* variable) const {
  for (size_t i = 0; i < fTotals.size(); ++i)
    if (fTotals[i].kind == kind && SameItem(context, fTotals[i].item, field, table, variable)) return sLONG(i + 1);
  return 0;
}

sLONG VPrintingAccumulateContext::FindLevelSum(VDBLanguageContext* context, sLONG kind, sLONG field, sLONG table,
                                               const VariableReference* variable) const {
  for (size_t i = 0; i < fLevelSums.size(); ++i)
    if (fLevelSums[i].kind == kind && SameItem(context, fLevelSums[i].item, field, table, variable)) return sLONG(i + 1);
  return 0;
}

double VPrintingAccumulateContext::GetTotal(VDBLanguageContext* context, sLONG kind, sLONG field, sLONG table,
                                            const VariableReference* variable) const {
  const sLONG index = FindTotal(context, kind, field, table, variable);
  return index ? fTotals[size_t(index - 1)].value : 0;
}

double VPrintingAccumulateContext::GetTotalForFunction(VDBLanguageContext* context, sLONG function, sLONG field,
                                                       sLONG table, const VariableReference* variable) const {
  sLONG kind = function;
  if (function == 1 || function == 2) kind = 0;
  else if (function == 3) kind = 4;
  else if (function == 4) kind = 3;
  return GetTotal(context, kind, field, table, variable);
}

sWORD VPrintingAccumulateContext::StoreAggregate(sLONG function, double value, uBYTE itemType, ValueCell* result) const {
  if (function == 2) value = fRecordCount ? value / fRecordCount : 0;
  const auto rounded = [](double v) { return sLONG(std::clamp<double>(std::lround(v), -2147483647.0, 2147483647.0)); };
  switch (result->type) {
    case VT_REAL:
      result->u.real = value;
      break;
    case VT_UNDEFINED:
      if (itemType == VT_TIME) {
        InitValueCell(VT_TIME, 0, result);
        result->u.time = rounded(value);
      } else {
        AccSetReal(result, value);
      }
      break;
    case VT_TIME:
      result->u.time = rounded(value);
      break;
    default:
      break;
  }
  return 0;
}

sWORD VPrintingAccumulateContext::AggregateOfField(VDBLanguageContext* context, sLONG function, sLONG table,
                                                   sLONG field, ValueCell* result) const {
  VDBTableContext* tableContext = AccTableContext(context, table);
  sWORD length = 0;
  const uBYTE type = tableContext && tableContext->GetTableProxy()
                         ? uBYTE(GetFieldValueType(tableContext->GetTableProxy(), field, &length, 0))
                         : uBYTE(VT_UNDEFINED);
  if (!AccIsNumericType(type)) return kAccumulateErrNotNumeric;
  return StoreAggregate(function, GetTotalForFunction(context, function, field, table, nullptr), type, result);
}

sWORD VPrintingAccumulateContext::AggregateOfVariable(VDBLanguageContext* context, sLONG function,
                                                      const VariableReference& reference, ValueCell* result) const {
  uBYTE type = VT_UNDEFINED;
  if (context) {
    auto* source = new VDataSource_variable(context, reference, kDataSourceConvert);
    sLONG length = 0;
    type = source->GetValueType(&length);
    source->Release();
  }
  if (!AccIsNumericType(type)) return kAccumulateErrNotNumeric;
  return StoreAggregate(function, GetTotalForFunction(context, function, 0, 0, &reference), type, result);
}

double VPrintingAccumulateContext::GetLevelSum(VDBLanguageContext* context, sLONG kind, sLONG field, sLONG table,
                                               sLONG level, const VariableReference* variable) const {
  if (level < 0 || level > kAccumulateMaxLevel) return 0;
  const sLONG index = FindLevelSum(context, kind, field, table, variable);
  return index ? fLevelSums[size_t(index - 1)].sums[level] : 0;
}

void VPrintingAccumulateContext::AccumulateRecord(VDBLanguageContext* context) {
  AddRecordToTotals(context);
  ++fRecordCount;
}

void VPrintingAccumulateContext::ResetTotals() {
  fRecordCount = 0;
  for (TotalEntry& entry : fTotals) {
    entry.value = entry.kind == 3 ? kAccumulateNoMinimum : 0;
    entry.hasValue = false;
  }
}

sWORD VPrintingAccumulateContext::Compute(VDBLanguageContext* context, sLONG kind, sLONG field, sLONG table,
                                          const VariableReference* variable, ValueCell* result) const {
  if (kind < 1 || kind > 7) return kAccumulateErrBadKind;
  const bool declared = FindTotal(context, 0, field, table, variable) != 0;
  double value = 0;
  if (declared) {
    const double n = fRecordCount;
    const double s1 = GetTotal(context, 0, field, table, variable), s2 = GetTotal(context, 1, field, table, variable);
    const double variance = fRecordCount > 1 ? std::max(0.0, (s2 * n - s1 * s1) / (n * (n - 1))) : 0;
    switch (kind) {
      case 2: value = fRecordCount ? s1 / n : 0; break;
      case 5: value = s2; break;
      case 6: value = std::sqrt(variance); break;
      case 7: value = variance; break;
      default: value = GetTotalForFunction(context, kind, field, table, variable); break;
    }
  }
  AccSetReal(result, value);
  return 0;
}

sWORD VPrintingAccumulateContext::ComputeForField(VDBLanguageContext* context, sLONG kind, sLONG table, sLONG field,
                                                  ValueCell* result) {
  return Compute(context, kind, field, table, nullptr, result);
}

sWORD VPrintingAccumulateContext::ComputeForVariable(VDBLanguageContext* context, sLONG kind,
                                                     const VariableReference& reference, ValueCell* result) {
  return Compute(context, kind, 0, 0, &reference, result);
}

double VPrintingAccumulateContext::GetFieldSum(VDBLanguageContext* context, bool squares, sLONG field, sLONG table) {
  return GetTotal(context, squares ? 1 : 0, field, table, nullptr);
}

bool IsProcessPrinting() {
  auto it = gPrintingStates.find(CurrentProcessKey());
  return it != gPrintingStates.end() && it->second.printing;
}

void SetProcessPrinting(bool printing) {
  const sLONG key = CurrentProcessKey();
  if (printing) {
    gPrintingStates[key].printing = true;
  } else {
    gPrintingStates.erase(key);
  }
}

VPrintingAccumulateContext* GetPrintingAccumulateContext(bool create) {
  const sLONG key = CurrentProcessKey();
  auto it = gPrintingStates.find(key);
  if (it == gPrintingStates.end()) {
    if (!create) return nullptr;
    it = gPrintingStates.emplace(key, ProcessPrintingState{}).first;
  }
  if (!it->second.context && create)
    it->second.context = nexa::VRefPtr<VPrintingAccumulateContext>::Adopt(new VPrintingAccumulateContext);
  return it->second.context.Get();
}
