#include "database/VDBTableContext_dbqz.h"

#include "database/EngineErrorReporting.h"
#include "database/VDBBaseContext.h"
#include "app/base/taskuser.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext_dbqz_SubTable.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzPageChecksum.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "runtime/QzErrorReporting.h"

using nexa::CDBQzRecord;
using nexa::CDBQzSelection;
using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::VError;
using nexa::VRefPtr;

// --- VDBTableContext_dbqz ---------------------------------------------------------------------

VDBTableContext_dbqz::VDBTableContext_dbqz(VDBBaseContext* baseContext, VDBQzTableProxy* proxy)
    : VDBTableContext(baseContext, proxy),
      fEngineTable(proxy ? proxy->RetainEngineTable() : nullptr),
      fBaseContext(baseContext) {}

VDBTableContext_dbqz::~VDBTableContext_dbqz() { ClearPushedRecords(); }

nexa::CDBQzBaseContext* VDBTableContext_dbqz::GetEngineContext() const {
  return fBaseContext ? fBaseContext->GetEngineContext() : nullptr;
}

CDBQzRecord* VDBTableContext_dbqz::GetCurrentEngineRecord() const { return GetCurrentRecord()->GetEngineRecord(); }

VDBRecord_dbqz* VDBTableContext_dbqz::GetCurrentEngineRecordObject() const {
  return dynamic_cast<VDBRecord_dbqz*>(GetCurrentRecord());
}

sLONG VDBTableContext_dbqz::GetSelectedRecordIndex() { return fPosition == 0 ? -1 : sLONG(fPosition - 1); }

sLONG VDBTableContext_dbqz::GetFieldChangeStamp(sLONG field) {
  CDBQzRecord* record = GetCurrentEngineRecord();
  if (!record) return fRecordChangeCount;
  return record->GetFieldStamp(field) ^ (sLONG(fRecordChangeCount) << 16);
}

bool VDBTableContext_dbqz::IsCurrentRecordModified(bool withRelated) {
  CDBQzRecord* record = GetCurrentEngineRecord();
  if (record && !record->IsReadOnly()) {
    VDBRecord_dbqz* holder = GetCurrentEngineRecordObject();
    if (record->IsModified() || (holder && holder->HasModifiedSubtables())) return true;
  }
  if (!withRelated) return false;
  ContextSet related;
  CollectManyToOneContexts(related);
  for (VDBTableContext* context : related)
    if (context->IsCurrentRecordModified(false)) return true;
  return false;
}

bool VDBTableContext_dbqz::IsCurrentRecordReadOnly() const {
  CDBQzRecord* record = GetCurrentEngineRecord();
  return !record || record->IsReadOnly();
}

bool VDBTableContext_dbqz::UnloadRecord(bool keepPosition) {
  SetCurrentRecord(keepPosition ? fPosition : 0, nullptr);
  return true;
}

void VDBTableContext_dbqz::SetCurrentRecord(sLONG8 position, CDBQzRecord* record) {
  fPosition = position;
  if (GetCurrentEngineRecord() == record) return;
  if (record) {
    auto wrapped = VRefPtr<VDBRecord>::Adopt(new VDBRecord_dbqz(this, record));
    SetCurrentRecordObject(wrapped.Get());
  } else {
    UnloadToNullRecord();
  }
  ++fRecordChangeCount;
  if (fBaseContext) fBaseContext->NoteDataAccess();
}

void VDBTableContext_dbqz::ClearPushedRecords() {
  while (!fPushStack.empty()) fPushStack.pop_back();
}

bool VDBTableContext_dbqz::PushRecord() {
  CDBQzRecord* record = GetCurrentEngineRecord();
  if (!record) return false;
  VRefPtr<CDBQzRecord> copy = record->CopyForPush();
  if (!copy) return false;
  fPushStack.push_back(std::move(copy));
  return true;
}

bool VDBTableContext_dbqz::PopRecord() {
  if (fPushStack.empty()) return false;
  VRefPtr<CDBQzRecord> copy = std::move(fPushStack.back());
  fPushStack.pop_back();
  SetCurrentRecord(fPosition, nullptr);
  SetCurrentRecord(fPosition, copy.Get());
  return true;
}

bool VDBTableContext_dbqz::SaveRecordState() {
  fStateStack.push_back(StateEntry{VRefPtr<VDBRecord>(GetCurrentRecord()), fPosition, fRecordChangeCount});
  UnloadToNullRecord();
  ++fRecordChangeCount;
  return true;
}

// An empty stack means the calls were not paired; they are refused rather than read past the end.
bool VDBTableContext_dbqz::RestoreRecordState() {
  if (fStateStack.empty()) return false;
  StateEntry entry = std::move(fStateStack.back());
  fStateStack.pop_back();
  SetCurrentRecordObject(entry.record.Get());
  fPosition = entry.position;
  fRecordChangeCount = entry.recordChangeCount;
  return true;
}

bool VDBTableContext_dbqz::SwapRecordState() {
  if (fStateStack.empty()) return false;
  StateEntry& top = fStateStack.back();
  StateEntry current{VRefPtr<VDBRecord>(GetCurrentRecord()), fPosition, fRecordChangeCount};
  SetCurrentRecordObject(top.record.Get());
  fPosition = top.position;
  fRecordChangeCount = top.recordChangeCount;
  top = std::move(current);
  return true;
}

bool VDBTableContext_dbqz::DropRecordState() {
  if (fStateStack.empty()) return false;
  fStateStack.pop_back();
  return true;
}

bool VDBTableContext_dbqz::ResetCurrentRecordState() { return true; }

// --- VDBTableContext_dbqz_Table: selection and navigation -------------------------------------

VDBTableContext_dbqz_Table::VDBTableContext_dbqz_Table(VDBBaseContext* baseContext, VDBQzTableProxy* proxy)
    : VDBTableContext_dbqz(baseContext, proxy) {}

VDBTableContext_dbqz_Table::~VDBTableContext_dbqz_Table() {
  fSelection = nullptr;
  fPendingNewRecord = nullptr;
  fSubTables.clear();
}

void VDBTableContext_dbqz_Table::ReleaseDependencies() {
  for (auto& subtable : fSubTables) subtable->ReleaseDependencies();
  fSubTables.clear();
  VDBTableContext_dbqz::ReleaseDependencies();
}

VDBTableContext* VDBTableContext_dbqz_Table::CreateSubTableContext(VDBQzTableProxy* subtable, sWORD field) {
  if (!subtable || !subtable->RetainEngineTable()) return nullptr;
  auto context = VRefPtr<VDBTableContext_dbqz_SubTable>::Adopt(new VDBTableContext_dbqz_SubTable(this, subtable, field));
  fSubTables.push_back(context);
  context->ResetToFirstSubrecord();
  return context.Get();
}

sLONG VDBTableContext_dbqz_Table::CountRecordsInTable() {
  return GetEngineTable() ? sLONG(GetEngineTable()->CountRecords(GetEngineContext())) : 0;
}

sLONG VDBTableContext_dbqz_Table::GetSelectionCount() { return fSelection ? fSelection->Count() : 0; }

sLONG VDBTableContext_dbqz_Table::GetSelectionChangeCount() {
  if (fSelection && fSelection->GetStamp() != fLastSelectionStamp) {
    ++fSelectionChangeCount;
    fLastSelectionStamp = fSelection->GetStamp();
  }
  return fSelectionChangeCount;
}

bool VDBTableContext_dbqz_Table::ReplaceSelection(CDBQzSelection* selection) {
  if (selection == fSelection.Get()) return false;
  ++fSelectionChangeCount;
  fSelection.Set(selection);
  return true;
}

VRefPtr<CDBQzSelection> VDBTableContext_dbqz_Table::DetachCurrentSelection() {
  ++fSelectionChangeCount;
  VRefPtr<CDBQzSelection> detached = std::move(fSelection);
  fSelection = nullptr;
  return detached;
}

namespace {

// A record on a damaged page is said as such (the record is there, its bytes are not what was
// written), other failed loads as a record that cannot be loaded.
void ReportFailedLoad(VError err, sLONG table, sLONG recordNumber) {
  taskuser* process = GetCurrentTaskUser();
  VDBLanguageContext* language = process ? process->GetLanguageContext() : nullptr;
  const sWORD code = nexa::IsDBError(err, nexa::kDBErr_PageChecksum) ? sWORD(nexa::kDBErr_PageChecksum) : sWORD(-10503);
  ReportTableFieldError(language ? language->GetCurrentCalcblock() : nullptr, 22, code, table, recordNumber);
}

}  // namespace

void VDBTableContext_dbqz_Table::SelectAllRecords(sLONG flags) {
  nexa::CDBQzTable* table = GetEngineTable();
  if (!table) return;
  VError err;
  VRefPtr<CDBQzSelection> all = table->SelectAllRecords(GetEngineContext(), err);
  PushEngineError(err);
  VRefPtr<CDBQzRecord> first;
  if (all && !(flags & kLoad_PositionOnly) && all->Count() > 0) {
    bool readOnly = (flags & kLoad_ReadOnly) || IsReadOnly();
    first = table->LoadRecord(all->GetRecordAt(1), !readOnly, GetEngineContext(), err);
    PushEngineError(err);
  }
  if (all) ReplaceSelection(all.Get());
  LoadAfterNewSelection(first.Get(), flags);
}

void VDBTableContext_dbqz_Table::ReduceSelection(sLONG count) {
  if (!fSelection) return;
  ++fSelectionChangeCount;
  if (count != 0) fSelection->Reduce(count);
  else fSelection = nullptr;
}

sLONG VDBTableContext_dbqz_Table::GetSequenceNumber() {
  CDBQzRecord* record = GetCurrentEngineRecord();
  if (record && record->IsNew()) return sLONG(record->GetSequenceNumber());
  if (!fPendingNewRecord && GetEngineTable()) {
    VError err;
    fPendingNewRecord = GetEngineTable()->NewRecord(GetEngineContext(), err);
  }
  return fPendingNewRecord ? sLONG(fPendingNewRecord->GetSequenceNumber()) : -1;
}

sLONG VDBTableContext_dbqz_Table::GetSelectedRecordIndex() {
  if (!fSelection) return -1;
  sLONG8 position = GetPosition();
  return position >= 1 && position <= sLONG8(fSelection->Count()) + 1 ? sLONG(position - 1) : -1;
}

bool VDBTableContext_dbqz_Table::GotoSelectedRecord(sLONG index, sLONG flags) {
  if (index < -1 || index >= GetSelectionCount()) return false;
  sLONG8 position = index + 1;
  sLONG recordNumber = (flags & kLoad_PositionOnly) || !fSelection ? -1 : fSelection->GetRecordAt(sLONG(position));
  return LoadRecord(nullptr, recordNumber, position, flags);
}

bool VDBTableContext_dbqz_Table::GotoRecordNumber(sLONG recordNumber, sLONG flags) {
  return LoadRecord(nullptr, recordNumber, GetPosition(), flags);
}

bool VDBTableContext_dbqz_Table::LoadRecord(CDBQzRecord* preloaded, sLONG recordNumber, sLONG8 position, sLONG flags) {
  bool manyToOne = (flags & kLoad_ManyToOne) != 0, oneToMany = (flags & kLoad_OneToMany) != 0;
  if (flags & kLoad_PositionOnly) {
    SetCurrentRecord(position, nullptr);
    LoadRelatedRecords(manyToOne, oneToMany, 1);
    return true;
  }
  bool readOnly = (flags & kLoad_ReadOnly) || IsReadOnly();
  CDBQzRecord* current = GetCurrentEngineRecord();
  bool locked = !current || current->IsReadOnly();
  if (current && current->GetRecordNumber() == recordNumber && !locked && !readOnly) {
    SetPosition(position);
    if (manyToOne || oneToMany) LoadRelatedRecords(manyToOne, oneToMany, 1);
    return true;
  }
  // The previous record goes first, so that its lock is given back before the load.
  if (current) {
    UnloadToNullRecord();
    BumpRecordChangeCount();
  }

  VRefPtr<CDBQzRecord> record;
  bool plainMiss = false;
  VError loadError = nexa::VE_OK;
  if (recordNumber == -1) {
    plainMiss = true;
  } else if (preloaded) {
    record = VRefPtr<CDBQzRecord>(preloaded);
  } else if (nexa::CDBQzTable* table = GetEngineTable()) {
    nexa::StErrorContextInstaller errors;
    VError err;
    record = table->LoadRecord(recordNumber, !readOnly, GetEngineContext(), err);
    // A damaged page is reported below with its table and record, once.
    PushEngineError(err, {nexa::kDBErr_PageChecksum});
    loadError = err;
    plainMiss = !record && err == nexa::VE_OK && errors.GetContext()->IsEmpty();
    if (flags & kLoad_Quiet) errors.Flush();
  }
  bool loaded = record != nullptr;
  if (!record && (flags & kLoad_PendingOnMiss)) record = TakePendingNewRecord();
  SetCurrentRecord(position, record.Get());
  if (record && (manyToOne || oneToMany)) LoadRelatedRecords(manyToOne, oneToMany, 1);
  if (!loaded && !(flags & kLoad_Quiet) && (!plainMiss || (flags & kLoad_ReportMissing))) {
    ReportFailedLoad(loadError, GetTableNumber(), recordNumber);
  }
  return loaded;
}

void VDBTableContext_dbqz_Table::SetCurrentRecord(sLONG8 position, CDBQzRecord* record) {
  VDBTableContext_dbqz::SetCurrentRecord(position, record);
  for (auto& subtable : fSubTables) subtable->ResetToFirstSubrecord();
}

bool VDBTableContext_dbqz_Table::GotoPastLastSelected() {
  sLONG n = GetSelectionCount();
  SetCurrentRecord(n < 1 ? 0 : n + 1, nullptr);
  return true;
}

bool VDBTableContext_dbqz_Table::MakeSingleRecordSelection(sLONG recordNumber) {
  if (fSelection) {
    fSelection->SetSingle(recordNumber);
  } else if (nexa::CDBQzTable* table = GetEngineTable()) {
    VRefPtr<CDBQzSelection> selection = table->NewSelection(4);
    selection->Append(recordNumber);
    ReplaceSelection(selection.Get());
  }
  return fSelection != nullptr;
}

bool VDBTableContext_dbqz_Table::AddRecordToSelection(sLONG recordNumber) {
  if (fSelection) fSelection->Append(recordNumber);
  else MakeSingleRecordSelection(recordNumber);
  if (recordNumber == GetLoadedRecordNumber()) SetPosition(GetSelectionCount());
  return true;
}

bool VDBTableContext_dbqz_Table::SelectCurrentRecordOnly() {
  CDBQzRecord* record = GetCurrentEngineRecord();
  if (!record || record->IsNew()) {
    if (fSelection) {
      ++fSelectionChangeCount;
      fSelection = nullptr;
    }
    SetPosition(0);
  } else {
    MakeSingleRecordSelection(record->GetRecordNumber());
    SetPosition(1);
  }
  return true;
}

sLONG VDBTableContext_dbqz_Table::FindRecordInSelection(sLONG recordNumber) {
  return fSelection ? fSelection->FindRecord(recordNumber) : -1;
}

sLONG VDBTableContext_dbqz_Table::GetSelectedRecordNumber(sLONG index) {
  if (!fSelection || index < 0 || index >= fSelection->Count()) return -1;
  return fSelection->GetRecordAt(index + 1);
}

bool VDBTableContext_dbqz_Table::RecordExists(sLONG recordNumber) {
  if (recordNumber == -1 || recordNumber == CDBQzRecord::kNewRecordNumber || !GetEngineTable()) return false;
  return GetEngineTable()->RecordExists(recordNumber, GetEngineContext());
}

VRefPtr<CDBQzRecord> VDBTableContext_dbqz_Table::TakePendingNewRecord() {
  if (fPendingNewRecord) return std::move(fPendingNewRecord);
  VError err = nexa::VE_OK;
  VRefPtr<CDBQzRecord> record = GetEngineTable() ? GetEngineTable()->NewRecord(GetEngineContext(), err) : nullptr;
  PushEngineError(err);
  return record;
}

bool VDBTableContext_dbqz_Table::LoadAfterNewSelection(CDBQzRecord* first, sLONG flags) {
  if (first) return LoadRecord(first, first->GetRecordNumber(), 1, flags);
  if (GetSelectionCount() > 0) return GotoSelectedRecord(0, flags);
  return UnloadRecord(false);
}

// --- holds and related contexts ---------------------------------------------------------------

void VDBTableContext_dbqz_Table::HoldRecord() {
  if (VDBBaseContext* base = GetBaseContext()) base->AdjustHoldCount(this, true);
}

void VDBTableContext_dbqz_Table::ReleaseRecordHold() {
  if (VDBBaseContext* base = GetBaseContext()) base->AdjustHoldCount(this, false);
}

bool VDBTableContext_dbqz_Table::IsRecordHeld() const {
  VDBBaseContext* base = GetBaseContext();
  return base && base->GetHoldCount(this) > 0;
}

void VDBTableContext_dbqz_Table::WalkManyToOne(VDBTableContext* from, VDBTableContext* start, ContextSet& out,
                                               bool manyToOne) {
  nexa::CDBQzTable* table = from->GetEngineTable();
  VDBBaseContext* base = GetBaseContext();
  if (!table || !base) return;
  auto relations = manyToOne ? table->GetRelationsStarting() : table->GetRelationsEnding();
  for (const auto& relation : relations) {
    VDBTableContext* other = base->GetRelationEndContext(relation.Get(), manyToOne, nullptr);
    if (!other || other == from || other == start || out.contains(other) || other->IsRecordHeld()) continue;
    out.insert(other);
    WalkManyToOne(other, start, out, manyToOne);
  }
}

void VDBTableContext_dbqz_Table::CollectManyToOneContexts(ContextSet& out) {
  out.clear();
  WalkManyToOne(this, this, out, true);
}

void VDBTableContext_dbqz_Table::CollectOneToManyContexts(ContextSet& out) {
  out.clear();
  WalkManyToOne(this, this, out, false);
}
