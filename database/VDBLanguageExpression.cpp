#include "database/VDBLanguageExpression.h"

#include "database/EngineFieldValues.h"
#include "database/VDBBaseContext.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VQzTokens.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueCellToolboxValues.h"
#include "platform/fundus/VTask.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/storex/DBQzErrors.h"
#include "runtime/VErrorQz_generic.h"

using nexa::VError;
using nexa::VE_OK;

namespace {

// The language's formula errors travel as errors of component 'QZRT'.
constexpr nexa::OsType kLanguageComponent = 0x515A5254;  // 'QZRT'

struct StCell {
  ValueCell cell{};
  StCell() { cell.type = VT_UNDEFINED; }
  ~StCell() { ClearValueCell(&cell); }
};

}  // namespace

VDBLanguageExpression::VDBLanguageExpression(VDBLanguageContext* context, Handle tokenLine, nexa::sLONG parameterCount,
                                             ValueCell* parameters)
    : fContext(context), fTokens(NewEmptyTokens()), fParameterCount(parameterCount), fParameters(parameters) {
  if (fTokens && tokenLine) {
    fTokens->AppendLine(tokenLine);
  } else {
    DisposeHandleIfAny(tokenLine);
  }
}

VDBLanguageExpression::~VDBLanguageExpression() {
  if (fTokens) fTokens->Release();
}

VError VDBLanguageExpression::EvaluateForRecord(nexa::CDBQzBaseContext* context, nexa::CDBQzRecord* record,
                                                ValueCell* result) {
  result->type = VT_UNDEFINED;
  VDBBaseContext* base = fContext ? fContext->GetBaseContext() : nullptr;
  // Only the process that runs the query may run its formulas.
  if (!base || !record || !fTokens || base->GetEngineContext() != context) return VE_OK;
  VDBTableContext* table = base->GetTableContextByNumber(record->GetTable()->GetNumber(), true);
  if (!table) return VE_OK;
  if (!table->SaveRecordState()) {
    // The formula would run on this record in place of the current one, which would be lost.
    nexa::VTask::GetCurrent()->PushRetainedError(new VErrorQz_generic(kErrRecordNotSetAside));
    return nexa::MakeVError(kLanguageComponent, kErrRecordNotSetAside);
  }
  auto wrapped = nexa::VRefPtr<VDBRecord>::Adopt(new VDBRecord_dbqz(table, record));
  table->SetCurrentRecordObject(wrapped.Get());
  if (!fNeedsComputed) ComputeRelationNeeds(base, table);
  if (fManyToOne || fOneToMany) table->LoadRelatedRecords(fManyToOne, fOneToMany, 1);
  nexa::sWORD code = VDBLanguageContext::ExecuteCode(fContext, fTokens, table->GetTableProxy(), nullptr, 0, result,
                                                     fParameterCount, fParameters);
  table->RestoreRecordState();
  return code == 0 ? VE_OK : nexa::MakeVError(kLanguageComponent, code);
}

void VDBLanguageExpression::ComputeRelationNeeds(VDBBaseContext* base, VDBTableContext* table) {
  fNeedsComputed = true;
  VDBTableContext::ContextSet manyToOne, oneToMany;
  table->CollectManyToOneContexts(manyToOne);
  table->CollectOneToManyContexts(oneToMany);
  if (manyToOne.empty() && oneToMany.empty()) return;
  Handle line = fTokens->GetLine(1);
  const auto* bytes = line ? reinterpret_cast<const uint8_t*>(*line) : nullptr;
  const size_t size = size_t(GetHandleSizeOrZero(line));
  nexa::sWORD position = 0;
  for (const uint8_t* token; bytes && (token = StepToken(bytes, size, &position));) {
    const nexa::sLONG code = token[2] | token[3] << 8;
    // Calls may read any record: a method, a plug-in command, a formula or method run by name,
    // what a pointer designates.
    if ((token[0] == kTokenCommand && (code == 1007 || code == 63)) || token[0] == kTokenMethod ||
        token[0] == kTokenPluginCommand || token[0] == kTokenPointer) {
      fManyToOne = fOneToMany = true;
      break;
    }
    if (token[0] != kTokenField) continue;
    const nexa::sLONG number = token[4] | token[5] << 8;
    VDBTableContext* reached = number > 0 ? base->GetTableContextByNumber(number, true) : nullptr;
    if (reached && manyToOne.count(reached)) fManyToOne = true;
    if (reached && oneToMany.count(reached)) fOneToMany = true;
  }
  fManyToOne = fManyToOne && !manyToOne.empty();
  fOneToMany = fOneToMany && !oneToMany.empty();
}

bool VDBLanguageExpression::EvaluateToBoolean(nexa::CDBQzBaseContext* context, nexa::CDBQzRecord* record,
                                              VError& outErr) {
  StCell result;
  outErr = EvaluateForRecord(context, record, &result.cell);
  return outErr == VE_OK && result.cell.type == VT_BOOLEAN && result.cell.u.boolean != 0;
}

nexa::DBQzValue VDBLanguageExpression::EvaluateToValue(nexa::CDBQzBaseContext* context, nexa::CDBQzRecord* record,
                                                       VError& outErr) {
  StCell result;
  outErr = EvaluateForRecord(context, record, &result.cell);
  nexa::DBQzValue value;
  if (outErr != VE_OK) return value;
  switch (result.cell.type) {
    case VT_BOOLEAN: return nexa::DBQzValue::Boolean(result.cell.u.boolean != 0);
    case VT_INTEGER: return nexa::DBQzValue::Integer(result.cell.u.integer);
    case VT_LONGINT: return nexa::DBQzValue::Integer(result.cell.u.longint);
    case VT_LONG8: return nexa::DBQzValue::Integer(result.cell.u.long8);
    case VT_REAL: return nexa::DBQzValue::FromReal(result.cell.u.real);
    case VT_TIME: return nexa::DBQzValue::Duration(nexa::sLONG8(result.cell.u.time) * 1000);
    default: break;
  }
  nexa::VValue* toolbox = nullptr;
  if (ValueCellToVValue(&result.cell, &toolbox) == 0 && toolbox) {
    if (IsTextValueType(result.cell.type)) value = ToolboxValueToEngine(nexa::DB_TEXT, *toolbox);
    else if (result.cell.type == VT_DATE) value = ToolboxValueToEngine(nexa::DB_TIME, *toolbox);
    delete toolbox;
  } else {
    // A formula that gives nothing the engine can order is an error of its own.
    outErr = nexa::VE_MEMORY_FULL;
  }
  return value;
}

VError VDBLanguageExpression::GetSourceText(nexa::VString& outText) const {
  outText.Clear();
  return VE_OK;
}
