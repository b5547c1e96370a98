#include "reports/VPrintingAccumulateContext.h"

#include <algorithm>
#include <cmath>

#include "app/base/taskuser.h"
#include "database/VDBBaseContext.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"

using nexa::sLONG;
using nexa::sWORD;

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

bool ReadFieldNumber(VDBLanguageContext* context, sLONG table, sLONG field, double* out) {
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  VDBTableContext* tableContext = base ? base->GetTableContextByNumber(table, true) : nullptr;
  VDBRecord* record = tableContext ? tableContext->GetCurrentRecord() : nullptr;
  if (!record) return false;
  ValueCell cell{};
  cell.type = VT_UNDEFINED;
  bool read = record->GetFieldValue(field, 0, &cell) == 0 && ValueCellToReal(&cell, out, false);
  ClearValueCell(&cell);
  return read;
}

void SetRealCell(ValueCell* cell, double value) {
  InitValueCell(VT_REAL, 0, cell);
  cell->u.real = value;
}

}  // namespace

void VPrintingAccumulateContext::Totals::Add(double value) {
  if (count == 0 || value < minimum) minimum = value;
  if (count == 0 || value > maximum) maximum = value;
  ++count;
  sum += value;
  squares += value * value;
}

bool VPrintingAccumulateContext::Totals::Compute(sLONG kind, double* out) const {
  double n = count;
  double variance = 0;
  if (count > 1) variance = std::max(0.0, (squares * n - sum * sum) / (n * (n - 1)));
  switch (kind) {
    case 1: *out = sum; return true;
    case 2: *out = count ? sum / n : 0; return true;
    case 3: *out = maximum; return true;
    case 4: *out = minimum; return true;
    case 5: *out = squares; return true;
    case 6: *out = std::sqrt(variance); return true;
    case 7: *out = variance; return true;
    default: return false;
  }
}

std::string VPrintingAccumulateContext::VariableKey(const VariableReference& reference) {
  // Only the meaningful bytes: the name's unused characters may hold anything. The context is
  // the process's own, so a process or interprocess variable is known by its name; a local one
  // also by its call level.
  const uint8_t length = std::min<uint8_t>(reference.u.variable.name[0], kMaxVariableNameLength);
  std::string key(1, char(reference.scope));
  key.append(reinterpret_cast<const char*>(reference.u.variable.name), size_t(length) + 1);
  key.append(reinterpret_cast<const char*>(&reference.u.variable.elementIndex), sizeof(sLONG));
  if (reference.scope == kScopeLocal)
    key.append(reinterpret_cast<const char*>(&reference.u.variable.owner), sizeof(sLONG));
  return key;
}

void VPrintingAccumulateContext::AccumulateField(sLONG table, sLONG field) { fFields.try_emplace({table, field}); }

void VPrintingAccumulateContext::AccumulateVariable(const VariableReference& reference) {
  fVariables.try_emplace(VariableKey(reference), reference, Totals{});
}

void VPrintingAccumulateContext::AccumulateRecord(VDBLanguageContext* context) {
  ++fRecordCount;
  for (auto& [key, totals] : fFields) {
    double value;
    if (ReadFieldNumber(context, key.first, key.second, &value)) totals.Add(value);
  }
  if (!context) return;
  for (auto& [key, entry] : fVariables) {
    auto* source = new VDataSource_variable(context, entry.first, kDataSourceConvert);
    double value;
    if (source->GetReal(&value) == 0) entry.second.Add(value);
    source->Release();
  }
}

void VPrintingAccumulateContext::ResetTotals() {
  fRecordCount = 0;
  for (auto& [key, totals] : fFields) totals = Totals{};
  for (auto& [key, entry] : fVariables) entry.second = Totals{};
}

sWORD VPrintingAccumulateContext::ComputeForField(VDBLanguageContext*, sLONG kind, sLONG table, sLONG field,
                                                  ValueCell* result) {
  auto it = fFields.find({table, field});
  double value = 0;
  if (!(it == fFields.end() ? Totals{} : it->second).Compute(kind, &value)) return kAccumulateErrBadKind;
  SetRealCell(result, value);
  return 0;
}

sWORD VPrintingAccumulateContext::ComputeForVariable(VDBLanguageContext*, sLONG kind,
                                                     const VariableReference& reference, ValueCell* result) {
  auto it = fVariables.find(VariableKey(reference));
  double value = 0;
  if (!(it == fVariables.end() ? Totals{} : it->second.second).Compute(kind, &value)) return kAccumulateErrBadKind;
  SetRealCell(result, value);
  return 0;
}

double VPrintingAccumulateContext::GetFieldSum(VDBLanguageContext*, bool squares, sLONG field, sLONG table) {
  auto it = fFields.find({table, field});
  if (it == fFields.end()) return 0;
  return squares ? it->second.squares : it->second.sum;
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
