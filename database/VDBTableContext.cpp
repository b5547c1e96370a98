#include "database/VDBTableContext.h"

#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBRecord.h"
#include "database/VNamedSet.h"
#include "database/VQzDatabase.h"
#include "database/VSettingKey.h"
#include "language/values/ValueCell.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VError;
using nexa::VString;

namespace {

// Preferences of the database's "server/misc" settings; no settings store answers the default.
constexpr VBooleanSettingKey kQueryByFormulaOnServer{"query_by_formula_on_server", true};
constexpr VBooleanSettingKey kOrderByFormulaOnServer{"order_by_formula_on_server", true};

const VError kNotForThisKind = nexa::MakeVError(nexa::MakeOsType('n', 'e', 'x', 'a'), 2);

sWORD TableNumberOf(const VDBQzTableProxy* proxy) {
  if (!proxy) return 0;
  return proxy->GetParent() ? proxy->GetParent()->GetTableNumber() : proxy->GetTableNumber();
}

bool IsNumericFieldType(QzValueType type) {
  return type == kQzType_Real || type == kQzType_Integer || type == kQzType_Longint || type == kQzType_Integer64 ||
         type == kQzType_Float;
}

void SetCell(ValueCell* cell, uint8_t type) {
  ClearValueCell(cell);
  cell->type = type;
}

}  // namespace

VDBTableContext::VDBTableContext(VDBBaseContext*, VDBQzTableProxy* proxy)
    : fProxy(proxy), fTableNumber(TableNumberOf(proxy)) {
  if (proxy && !proxy->GetParent()) fUserSet = NewUserSet(fTableNumber);
  fNullRecord = nexa::VRefPtr<VDBRecord>::Adopt(new VDBRecord_null(this));
  fCurrentRecord = fNullRecord;
}

VDBTableContext::~VDBTableContext() {
  for (Handle& h : fHandles) DisposeHandleIfAny(h);
  fCurrentRecord = nullptr;
  fNullRecord = nullptr;
}

void VDBTableContext::DoOnRefCountZero() const {
  const_cast<VDBTableContext*>(this)->ReleaseDependencies();
  VRefCountable::DoOnRefCountZero();
}

void VDBTableContext::ReleaseDependencies() {
  fCurrentRecord = fNullRecord;
  fUserSet = nullptr;
}

// --- neutral answers --------------------------------------------------------------------------

void VDBTableContext::DebugDump(VString& out) const {
  out = VString("table context ");
  out.AppendLong(fTableNumber);
}

VDBTableContext* VDBTableContext::CreateSubTableContext(VDBQzTableProxy*, sWORD) { return nullptr; }
void VDBTableContext::SelectAllRecords(sLONG) {}
void VDBTableContext::ReduceSelection(sLONG) {}
sLONG VDBTableContext::GetLoadedRecordNumber() const { return fCurrentRecord->GetRecordNumber(); }
sLONG VDBTableContext::GetFieldChangeStamp(sLONG) { return 0; }
bool VDBTableContext::IsCurrentRecordModified(bool) { return false; }
void VDBTableContext::NotifyEntryValidation(sLONG) {}
bool VDBTableContext::GotoSelectedRecord(sLONG, sLONG) { return false; }
bool VDBTableContext::GotoRecordNumber(sLONG, sLONG) { return false; }
bool VDBTableContext::SaveCurrentRecord(sLONG) { return false; }
bool VDBTableContext::CreateRecord(sLONG) { return false; }
bool VDBTableContext::UnloadRecord(bool) { return false; }
bool VDBTableContext::DeleteSelectedRecord(sLONG, sLONG) { return false; }
bool VDBTableContext::DeleteSelection(VDBLanguageContext*) { return false; }
bool VDBTableContext::DeleteRecordNumber(sLONG) { return false; }

bool VDBTableContext::DeleteRecordsOfSet(sLONG, VNamedSet*, sLONG* outLockedCount) {
  if (outLockedCount) *outLockedCount = 0;
  return false;
}

bool VDBTableContext::AddRecordToSelection(sLONG) { return false; }
void VDBTableContext::SetReadOnly(bool) {}
sLONG VDBTableContext::FindRecordInSelection(sLONG) { return 0; }
sLONG VDBTableContext::GetSelectedRecordNumber(sLONG) { return 0; }
bool VDBTableContext::IsPristineNewRecord() const { return fCurrentRecord->IsPristineNewRecord(); }
bool VDBTableContext::RecordExists(sLONG) { return false; }
void VDBTableContext::SetCurrentSelection(nexa::CDBQzSelection*) {}
VError VDBTableContext::ReadSelectionReply(nexa::VStream*, bool, sLONG) { return kNotForThisKind; }

sWORD VDBTableContext::StoreQueryResult(VDBLanguageContext*, VQuerySettings*, nexa::CDBQzSelection*, nexa::CDBQzSet*) {
  return -1;
}

VError VDBTableContext::ReadRecordReply(VQzRequest*, sLONG) { return kNotForThisKind; }
bool VDBTableContext::IsManyToOneAutomatic(sLONG) { return false; }
bool VDBTableContext::IsOneToManyAutomatic(sLONG) { return false; }
sLONG VDBTableContext::GetManyToOneMode(sLONG) { return 0; }
sLONG VDBTableContext::GetOneToManyMode(sLONG) { return 0; }
bool VDBTableContext::SetFieldRelationModes(sLONG, sLONG, sLONG) { return false; }
void VDBTableContext::SetTableRelationModes(sLONG, sLONG) {}
bool VDBTableContext::HasAutomaticOneToMany(sLONG) { return false; }
void VDBTableContext::LoadRelatedRecords(bool, bool, sLONG) {}
void VDBTableContext::RelateManyByField(sLONG, sLONG) {}
void VDBTableContext::RelateOneByField(sLONG, sLONG) {}

VDBTableContext* VDBTableContext::GetRelatedTableContext(sLONG, sWORD* outField) {
  if (outField) *outField = 0;
  return nullptr;
}

bool VDBTableContext::RelateOneByValue(bool, sLONG, sLONG, sLONG, bool, calcblock*) { return false; }
void VDBTableContext::CollectManyToOneContexts(ContextSet& out) { out.clear(); }
void VDBTableContext::CollectOneToManyContexts(ContextSet& out) { out.clear(); }
bool VDBTableContext::QueryByFormula(VDBLanguageContext*, VQueryLines*, VQuerySettings*) { return false; }

bool VDBTableContext::QueryByFormulaPerRecord(VDBLanguageContext*, VQzTokens*, sLONG, ValueCell*,
                                              VQuerySettings*) {
  return false;
}

bool VDBTableContext::QueryWithArray(VDBLanguageContext*, sLONG, VDataSource_array*, VQuerySettings*) { return false; }
bool VDBTableContext::QueryByText(VDBLanguageContext*, const VString&, VQuerySettings*, sLONG, sLONG) { return false; }

bool VDBTableContext::FindInField(sLONG, const ValueCell*, bool, ValueCell*, sLONG* outRecordNumber) {
  if (outRecordNumber) *outRecordNumber = -1;
  return false;
}

bool VDBTableContext::ApplyToSelection(VDBLanguageContext*, VQzTokens*) { return false; }
bool VDBTableContext::OrderSelection(VSortLines*) { return false; }
bool VDBTableContext::DistinctValues(sLONG, VDataSource_array*) { return false; }

bool VDBTableContext::ComputeStatistic(sLONG field, sLONG kind, nexa::CDBQzSelection*, ValueCell* out) {
  if (kind == kStat_Count) {
    SetCell(out, VT_LONGINT);
    out->u.longint = 0;
    return true;
  }
  QzValueType type = GetFieldValueType(fProxy, field, nullptr, 0);
  if (IsNumericFieldType(type)) {
    if (kind >= kStat_Sum && kind <= kStat_SumOfSquares) {
      SetCell(out, VT_REAL);
      out->u.real = 0.0;
    }
    return true;
  }
  if (type == kQzType_Time) {
    SetCell(out, VT_TIME);
    out->u.time = 0;
    return true;
  }
  SetCell(out, VT_UNDEFINED);
  return false;
}

bool VDBTableContext::ScanIndex(VDBLanguageContext*, sLONG, bool, VQuerySettings*) { return false; }
bool VDBTableContext::RelateOneSelection(VDBLanguageContext*, sLONG, VQuerySettings*) { return false; }
bool VDBTableContext::RelateManySelection(VDBLanguageContext*, sLONG, VDBQzTableProxy*, VQuerySettings*) {
  return false;
}
bool VDBTableContext::SelectionToArrays(VSelectionToArraySettings*, sLONG, sLONG) { return true; }
void VDBTableContext::ArraysToSelection(VDBLanguageContext*, VArrayToSelectionSettings*, sLONG, sLONG) {}
bool VDBTableContext::SelectionToJSON(VDBLanguageContext*, const nexa::VJSONObject*, VString&) { return false; }
bool VDBTableContext::JSONToSelection(VDBLanguageContext*, const VString&) { return false; }
sLONG VDBTableContext::GetLockInfo(sLONG*, sLONG*, VString*, VString*, VString*) { return 0; }

// --- computed answers -------------------------------------------------------------------------

bool VDBTableContext::IsPastLastSelected() {
  sLONG n = GetSelectionCount(), i = GetSelectedRecordIndex();
  return !(n > 0 && i < n);
}

bool VDBTableContext::DeleteCurrentRecord(sLONG mode) {
  sLONG index = GetSelectedRecordIndex();
  if (fCurrentRecord->GetRecordNumber() == -1) return index == -1 || DeleteSelectedRecord(index, mode);
  sLONG loaded = GetLoadedRecordNumber();
  if (GetSelectedRecordNumber(index) == loaded) {
    bool done = DeleteSelectedRecord(index, mode);
    UnloadRecord(mode == 0);
    return done;
  }
  bool done = DeleteRecordNumber(loaded);
  UnloadRecord(false);
  if (done && mode == 2) ReduceSelection(0);
  return done;
}

// --- helpers ----------------------------------------------------------------------------------

bool VDBTableContext::HasCurrentRecord() const { return fCurrentRecord->GetRecordNumber() != -1; }
bool VDBTableContext::IsCurrentRecordNew() const { return fCurrentRecord->IsNew(); }

void VDBTableContext::SetCurrentRecordObject(VDBRecord* record) {
  if (record && record != fCurrentRecord.Get()) fCurrentRecord.Set(record);
}

void VDBTableContext::UnloadToNullRecord() { SetCurrentRecordObject(fNullRecord.Get()); }
nexa::VRefPtr<VDBRecord> VDBTableContext::GetNullRecord() const { return fNullRecord; }

bool VDBTableContext::CanGotoNextSelectedRecord() { return GetSelectedRecordIndex() + 1 < GetSelectionCount(); }
bool VDBTableContext::CanGotoPreviousSelectedRecord() { return GetSelectedRecordIndex() > 0; }
bool VDBTableContext::CanGotoFirstSelectedRecord() { return GetSelectionCount() > 0; }
bool VDBTableContext::CanGotoLastSelectedRecord() { return GetSelectionCount() > 0; }
bool VDBTableContext::IsBeforeFirstSelected() { return GetSelectionCount() == 0 || GetSelectedRecordIndex() == -1; }

bool VDBTableContext::GotoNextSelectedRecord(sLONG flags) {
  sLONG i = GetSelectedRecordIndex(), n = GetSelectionCount();
  if (i + 1 < n) return GotoSelectedRecord(i + 1, flags);
  if (i + 1 == n) return GotoPastLastSelected();
  if (i == n) return true;
  return UnloadRecord(false);
}

bool VDBTableContext::GotoPreviousSelectedRecord(sLONG flags) {
  sLONG i = GetSelectedRecordIndex();
  return i < 1 ? UnloadRecord(false) : GotoSelectedRecord(i - 1, flags);
}

bool VDBTableContext::GotoFirstSelectedRecord(sLONG flags) {
  return GetSelectionCount() < 1 ? UnloadRecord(false) : GotoSelectedRecord(0, flags);
}

bool VDBTableContext::GotoLastSelectedRecord(sLONG flags) {
  sLONG n = GetSelectionCount();
  return n < 1 ? UnloadRecord(false) : GotoSelectedRecord(n - 1, flags);
}

bool VDBTableContext::ComputeStatisticOnSelection(sLONG field, sLONG kind, ValueCell* out) {
  return ComputeStatistic(field, kind, GetCurrentSelection(), out);
}

VUserSet* VDBTableContext::GetUserSet(bool create) {
  if (!fUserSet && create && !IsSubTable()) fUserSet = NewUserSet(fTableNumber);
  return fUserSet.Get();
}

bool VDBTableContext::IsRemoteDatabase() const {
  VDBBaseContext* base = GetBaseContext();
  return base && base->GetDatabase() && base->GetDatabase()->IsRemote();
}

bool VDBTableContext::QueryByFormulaOnServer() const {
  return fQueryOnServer == 0 ? kQueryByFormulaOnServer.defaultValue : fQueryOnServer == 2;
}

bool VDBTableContext::OrderByFormulaOnServer() const {
  return fOrderOnServer == 0 ? kOrderByFormulaOnServer.defaultValue : fOrderOnServer == 2;
}

void VDBTableContext::ResetTableContext() {
  ClearPushedRecords();
  UnloadToNullRecord();
  ReduceSelection(0);
  fUserSet = nullptr;
  fSortLines.Clear();
  fSortLinesUsed = false;
  for (VQueryLines& lines : fQueryLines) lines.Clear();
  for (Handle& h : fHandles) DisposeHandleIfAny(h);
  fQueryOnServer = fOrderOnServer = 0;
}

// --- VDBTableContext_void ---------------------------------------------------------------------

VDBTableContext_void::VDBTableContext_void(VDBBaseContext* baseContext, VDBQzTableProxy* proxy)
    : VDBTableContext(baseContext, proxy), fBaseContext(baseContext) {}

bool VDBTableContext_void::GotoSelectedRecord(sLONG index, sLONG) { return index == -1; }
bool VDBTableContext_void::GotoRecordNumber(sLONG recordNumber, sLONG) { return recordNumber == -1; }
bool VDBTableContext_void::IsSubTable() const { return GetTableProxy() && GetTableProxy()->GetParent(); }

bool VDBTableContext_void::FindInField(sLONG, const ValueCell*, bool, ValueCell* outValue, sLONG* outRecordNumber) {
  if (outValue) {
    SetCell(outValue, VT_LONGINT);
    outValue->u.longint = 0;
  }
  if (outRecordNumber) *outRecordNumber = -1;
  return true;
}

bool VDBTableContext_void::ComputeStatistic(sLONG, sLONG, nexa::CDBQzSelection*, ValueCell* out) {
  SetCell(out, VT_UNDEFINED);
  return false;
}

sLONG VDBTableContext_void::GetLockInfo(sLONG* outProcess, sLONG*, VString*, VString*, VString*) {
  if (outProcess) *outProcess = 0;
  return 0;
}
