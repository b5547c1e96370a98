// Creating, saving, deleting and locking records in the engine table contexts.
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "app/base/taskuser.h"
#include "database/EngineErrorReporting.h"
#include "database/VDBBaseContext.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext_dbqz.h"
#include "database/VNamedSet.h"
#include "network/protocol/QzEngineRequests.h"
#include "platform/fundus/VTask.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzSet.h"
#include "platform/storex/DBQzErrors.h"
#include "runtime/VErrorQz_generic.h"

using nexa::CDBQzRecord;
using nexa::CDBQzSelection;
using nexa::CDBQzSet;
using nexa::sLONG;
using nexa::VE_OK;
using nexa::VError;
using nexa::VRefPtr;
using nexa::VString;

namespace {

// The language errors that stand beside the engine's save errors.
nexa::sWORD LanguageErrorOfSave(VError err) {
  if (nexa::IsDBError(err, nexa::kDBErr_DuplicateKey)) return -9998;
  if (nexa::IsDBError(err, nexa::kDBErr_RecordDeleted)) return -9987;
  if (nexa::IsDBError(err, nexa::kDBErr_DataReadOnly)) return -9999;
  return 0;
}

// Both are read once: every process's context names them, and reading the account database
// for each one costs more than a short web request takes to run.
const VString& LoginUserName() {
  static const VString name = [] {
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) return VString(entry->pw_name);
    const char* user = ::getenv("USER");
    return VString(user ? user : "");
  }();
  return name;
}

const VString& HostName() {
  static const VString host = [] {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return VString();
    return VString(name);
  }();
  return host;
}

}  // namespace

// --- saving -----------------------------------------------------------------------------------

bool VDBTableContext_dbqz::SaveEngineRecord(CDBQzRecord* record) {
  if (!record) return false;
  VDBRecord_dbqz* holder = GetCurrentEngineRecordObject();
  bool subtables = holder && holder->GetEngineRecord() == record && holder->HasModifiedSubtables();
  if (!record->IsNew() && !record->IsModified() && !subtables) return true;
  // A read-only record (loaded so, or held by another process) is not written: the changes made
  // to it are lost, which the caller must hear rather than a success, as a client's does.
  if (record->IsReadOnly()) {
    const bool held = GetLockInfo(nullptr, nullptr, nullptr, nullptr, nullptr) == 1;
    if (nexa::VTask* task = nexa::VTask::GetCurrent())
      task->PushRetainedError(held ? new VErrorQz_generic(kQzEngineStatus_Locked)
                                   : new VErrorQz_generic(kQzEngineStatus_SaveFailed, VString(),
                                                          VString("it was loaded read-only"), VString()));
    return false;
  }

  VError err;
  nexa::CDBQzBaseContext* engine = GetEngineContext();
  if (subtables && engine) {
    // The record and its subrecords are written together or not at all.
    err = engine->StartTransaction();
    if (err == VE_OK) err = record->Save();
    if (err == VE_OK) err = holder->SaveSubtables();
    VError end = err == VE_OK ? engine->ValidateTransaction() : engine->CancelTransaction();
    if (err == VE_OK) err = end;
  } else {
    err = record->Save();
  }
  if (err == VE_OK) return true;
  // A trigger's refusal ('QZRT') is on the error stack already: the trigger manager put it there.
  PushEngineFormulaError(err);
  if (nexa::sWORD code = LanguageErrorOfSave(err))
    nexa::VTask::GetCurrent()->PushRetainedError(new VErrorQz_generic(code));
  return false;
}

bool VDBTableContext_dbqz_Table::SaveCurrentRecord(sLONG flags) {
  CDBQzRecord* record = GetCurrentEngineRecord();
  if (!record) return true;
  bool result;
  if (flags & 1) {
    bool wasNew = record->IsNew();
    result = SaveEngineRecord(record);
    // A failed save keeps the selection: the record stays new and current.
    if (wasNew && result) SelectCurrentRecordOnly();
  } else {
    result = SaveEngineRecord(record);
  }
  return (flags & 2) && result ? SaveRelatedOneRecords() : result;
}

bool VDBTableContext_dbqz_Table::SaveRelatedOneRecords() {
  VDBBaseContext* base = GetBaseContext();
  if (!base) return true;
  ContextSet visited{this};
  std::vector<VDBTableContext*> pending{this};
  while (!pending.empty()) {
    VDBTableContext* from = pending.back();
    pending.pop_back();
    nexa::CDBQzTable* table = from->GetEngineTable();
    if (!table) continue;
    for (const auto& relation : table->GetRelationsStarting()) {
      auto* one = dynamic_cast<VDBTableContext_dbqz*>(
          base->GetTableContextByNumber(relation->GetDestinationTableNumber(), true));
      if (!one || visited.contains(one) || one->IsRecordHeld()) continue;
      visited.insert(one);
      if (CDBQzRecord* record = one->GetCurrentEngineRecord(); record && !one->SaveEngineRecord(record)) return false;
      pending.push_back(one);
    }
  }
  return true;
}

bool VDBTableContext_dbqz_Table::CreateRecord(sLONG flags) {
  VRefPtr<CDBQzRecord> record = TakePendingNewRecord();
  SetCurrentRecord(GetPosition(), record.Get());
  LoadRelatedRecords((flags & kLoad_ManyToOne) != 0, (flags & kLoad_OneToMany) != 0, 1);
  return record != nullptr;
}

bool VDBTableContext_dbqz_Table::AddNewRecord() {
  CreateRecord(kLoad_ManyToOne);
  if (CDBQzRecord* record = GetCurrentEngineRecord(); record && SaveEngineRecord(record)) {
    AddRecordToSelection(GetLoadedRecordNumber());
    return true;
  }
  UnloadRecord(false);
  return false;
}

// --- read-only state --------------------------------------------------------------------------

bool VDBTableContext_dbqz_Table::IsReadOnly() const {
  VDBBaseContext* base = GetBaseContext();
  return fReadOnly || (base && base->AreAllTablesReadOnly());
}

void VDBTableContext_dbqz_Table::SetReadOnly(bool readOnly) {
  fReadOnly = readOnly;
  if (VDBBaseContext* base = GetBaseContext()) base->NoteReadOnlyChange();
}

// --- deleting ---------------------------------------------------------------------------------

bool VDBTableContext_dbqz_Table::DeleteSelectedRecord(sLONG index, sLONG mode) {
  if (index < 0 || index >= GetSelectionCount() || IsReadOnly() || !GetEngineTable()) return false;
  sLONG recordNumber = GetCurrentSelection()->GetRecordAt(index + 1);
  VError err = PushEngineFormulaError(GetEngineTable()->DeleteRecord(recordNumber, GetEngineContext()),
                                      {nexa::kDBErr_RecordLocked});
  if (err != VE_OK) return false;
  if (CDBQzRecord* current = GetCurrentEngineRecord(); current && current->GetRecordNumber() == recordNumber)
    UnloadRecord(true);
  // A record that is gone never stays in the selection (a walk would meet an empty record there),
  // so mode 0 drops the entry as mode 1 does; the position stays.
  if (mode == 2) {
    ReplaceSelection(nullptr);
  } else {
    GetCurrentSelection()->RemoveAt(index);
    ++fSelectionChangeCount;
  }
  return true;
}

void VDBTableContext_dbqz_Table::StoreLockedSet(VDBLanguageContext* owner, CDBQzSet* set) {
  if (set) set->Keep();
  StoreSetAsNamedSet(owner, VString("LockedSet"), GetTableNumber(), set, -1, -1);
}

bool VDBTableContext_dbqz_Table::DeleteSelection(VDBLanguageContext* owner) {
  UnloadRecord(false);
  if (fSelection && GetEngineTable()) {
    VRefPtr<CDBQzSet> locked;
    if (IsReadOnly()) {
      // Nothing is deleted; every selected record is reported as locked.
      locked = fSelection->ToSet();
    } else {
      locked = GetEngineTable()->NewSet();
      PushEngineFormulaError(fSelection->DeleteRecords(GetEngineContext(), locked.Get()),
                             {nexa::kDBErr_RecordLocked, nexa::kDBErr_IntegrityReject, nexa::kDBErr_Interrupted});
    }
    StoreLockedSet(owner, locked.Get());
    ++fSelectionChangeCount;
  }
  fSelection = nullptr;
  return true;
}

bool VDBTableContext_dbqz_Table::DeleteAllRecords() {
  UnloadRecord(false);
  bool done = false;
  nexa::CDBQzTable* table = GetEngineTable();
  nexa::CDBQzBaseContext* engine = GetEngineContext();
  if (table && engine && !IsReadOnly() && engine->CanDeleteAllRecords(*table))
    done = PushEngineFormulaError(table->DeleteAllRecords(engine), {nexa::kDBErr_Interrupted}) == VE_OK;
  if (fSelection) {
    ++fSelectionChangeCount;
    fSelection = nullptr;
  }
  return done;
}

bool VDBTableContext_dbqz_Table::DeleteRecordNumber(sLONG recordNumber) {
  if (IsReadOnly() || !GetEngineTable()) return false;
  if (PushEngineFormulaError(GetEngineTable()->DeleteRecord(recordNumber, GetEngineContext())) != VE_OK) return false;
  // The deleted record leaves the selection; the position keeps naming the record it named.
  if (CDBQzSelection* selection = GetCurrentSelection()) {
    sLONG index = selection->FindRecord(recordNumber);
    if (index >= 0) {
      selection->RemoveAt(index);
      ++fSelectionChangeCount;
      if (index < GetSelectedRecordIndex()) SetPosition(GetPosition() - 1);
    }
  }
  return true;
}

// The answer is the deletion's own: true when the engine deleted every record it could (the
// locked ones are counted), false when it stopped on an error.
bool VDBTableContext_dbqz_Table::DeleteRecordsOfSet(sLONG, VNamedSet* set, sLONG* outLockedCount) {
  UnloadRecord(false);
  sLONG lockedCount = 0;
  bool done = true;
  VRefPtr<CDBQzSet> handed = set ? set->SwapInEmptySet() : nullptr;
  VRefPtr<CDBQzSelection> doomed = handed ? handed->ToSelection() : nullptr;
  if (doomed && GetEngineTable()) {
    VRefPtr<CDBQzSet> locked = GetEngineTable()->NewSet();
    VError err = doomed->DeleteRecords(GetEngineContext(), locked.Get());
    PushEngineFormulaError(err, {nexa::kDBErr_RecordLocked, nexa::kDBErr_IntegrityReject, nexa::kDBErr_Interrupted});
    done = err == VE_OK;
    lockedCount = sLONG(locked->Count());
    handed->Difference(*locked);
    if (fSelection) {
      std::vector<sLONG> kept;
      for (sLONG rn : fSelection->GetRecords())
        if (!handed->Contains(rn)) kept.push_back(rn);
      fSelection->Assign(std::move(kept));
    }
    ++fSelectionChangeCount;
  }
  if (outLockedCount) *outLockedCount = lockedCount;
  return done;
}

// --- locks ------------------------------------------------------------------------------------

sLONG VDBTableContext_dbqz_Table::GetLockInfo(sLONG* outProcess, sLONG* outUser, VString* outUserName,
                                              VString* outHostName, VString* outProcessName) {
  sLONG process = 0, user = 0, status = 6;
  CDBQzRecord* record = GetCurrentEngineRecord();
  if (record && GetEngineTable()) {
    VRefPtr<nexa::DBQzBag> owner;
    status = GetEngineTable()->GetLockStatus(record->GetRecordNumber(), GetEngineContext(), &owner);
    if (status != 0 && owner) {
      owner->GetLong("task_id", process);
      owner->GetLong("userqz_id", user);
      if (outUserName) owner->GetString("user_name", *outUserName);
      if (outHostName) owner->GetString("host_name", *outHostName);
      if (outProcessName) owner->GetString("task_name", *outProcessName);
    }
  }
  if (outProcess) *outProcess = process;
  if (outUser) *outUser = user;
  return status;
}

void DescribeContextLockOwner(nexa::CDBQzContext* engineContext, taskuser* record, bool keepExisting) {
  if (!engineContext || !record) return;
  if (keepExisting && engineContext->HasLockOwnerDescription()) return;
  // Each new process describes its new context: by fields, the bag made only if another asks.
  nexa::CDBQzContext::LockOwner owner;
  owner.taskID = record->GetProcessNumber();
  owner.userName = LoginUserName();
  owner.hostName = HostName();
  owner.taskName = record->GetName();
  owner.remoteContext = engineContext->IsRemote();
  engineContext->UpdateLockOwner(owner);
}
