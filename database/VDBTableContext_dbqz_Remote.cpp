// The table context of a table whose data an application server holds. Every operation that
// reads or changes records is an engine request run by the server on the same table context of
// the session's process; the client keeps a copy of the resulting selection (record numbers)
// and of the loaded record, so that reads of positions and fields cost no round trip.
//
// Both sides stay in step: a load here is a load there (with its lock), a save sends the fields
// changed here to the record loaded there.
#include <memory>
#include <utility>
#include <vector>

#include "database/EngineErrorReporting.h"
#include "database/EngineFieldValues.h"
#include "database/IQzRemoteEngine.h"
#include "database/RemoteSubrecords.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext_dbqz.h"
#include "database/VQueryLines.h"
#include "database/VQuerySettings.h"
#include "database/VSortLines.h"
#include "network/protocol/QzEngineRequests.h"
#include "network/protocol/QzRequestIDs.h"
#include "platform/fundus/VStream.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VValue.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/CDBQzTable.h"
#include "runtime/VErrorQz_generic.h"

using nexa::CDBQzRecord;
using nexa::CDBQzSelection;
using nexa::sLONG;
using nexa::sWORD;
using nexa::VE_OK;
using nexa::VError;
using nexa::VRefPtr;
using nexa::VStream;
using nexa::VString;

namespace {

// What a remote table cannot do here (formulas, keywords, other destinations): said, not guessed.
constexpr sWORD kRemoteNotAvailable = -10530;

// A refused status that came without the server's own error stack gets one of its code.
bool Refused(VError err, sWORD status) {
  if (err == VE_OK) return false;
  nexa::VTask* task = nexa::VTask::GetCurrent();
  if (task && status != kQzReply_ErrorStack && status != kQzReply_ErrorValue)
    task->PushRetainedError(new VErrorQz_generic(status != 0 ? status : sWORD(-10002)));
  return true;
}

bool NotAvailable() {
  if (nexa::VTask* task = nexa::VTask::GetCurrent()) task->PushRetainedError(new VErrorQz_generic(kRemoteNotAvailable));
  return false;
}

// A field's engine value as the requests carry it: the toolbox value of the field's kind.
void PutFieldValue(VStream* out, nexa::CDBQzTable* table, sLONG field, const nexa::DBQzValue& value) {
  VRefPtr<nexa::CDBQzField> engineField = table->RetainField(field);
  nexa::DBQzFieldKind kind = engineField ? engineField->GetKind() : nexa::DB_STRING;
  std::unique_ptr<nexa::VValue> toolbox(NewToolboxFieldValue(kind));
  if (!toolbox) return;
  EngineValueIntoToolbox(kind, value, *toolbox);
  out->PutValue(*toolbox);
}

// The loaded record takes the subrecords the server sent; the subtable contexts start over.
void AdoptSubrecords(VDBTableContext_dbqz_Table& context, HeldSubtables& subrecords) {
  VDBRecord_dbqz* loaded = context.GetCurrentEngineRecordObject();
  if (!loaded || subrecords.empty()) return;
  AdoptHeldSubrecords(*loaded, subrecords);
  context.SetCurrentRecord(context.GetPosition(), loaded->GetEngineRecord());
}

// The body of a record state request: the action at the depth of the stack before it.
void PutRecordState(VStream* out, sLONG table, sLONG action, sLONG depth) {
  out->PutLong(table);
  out->PutLong(action);
  out->PutLong(depth);
}

// Comparisons the server's query request carries: the plain ones.
bool IsPlainComparison(sLONG comparison) { return comparison >= 1 && comparison <= 6; }

}  // namespace

IQzRemoteEngine* VDBTableContext_dbqz_Table_remote::Remote() const {
  auto* base = dynamic_cast<VDBBaseContext_dbqz*>(GetBaseContext());
  return base ? base->GetRemoteEngine() : nullptr;
}

VError VDBTableContext_dbqz_Table_remote::Send(sWORD id, const std::function<void(VStream*)>& write,
                                               const std::function<void(VStream*)>& read, sWORD* outStatus) const {
  sWORD status = 0;
  IQzRemoteEngine* remote = Remote();
  VError err = remote ? remote->Request(id, write, read, &status) : nexa::MakeVError(nexa::MakeOsType('Q', 'Z', 'R', 'T'), 3);
  if (outStatus) *outStatus = status;
  return err;
}

bool VDBTableContext_dbqz_Table_remote::FetchSelection() {
  std::vector<sLONG> numbers;
  sWORD status = 0;
  VError err = Send(
      kQzEngine_Selection, [&](VStream* out) { out->PutLong(GetTableNumber()); },
      [&](VStream* in) {
        sLONG count = in->GetLong();
        // The count comes from the wire: reserve no more than the body can hold.
        for (sLONG i = 0; i < count && in->GetLastError() == VE_OK; ++i) numbers.push_back(in->GetLong());
        if (in->GetLastError() != VE_OK) numbers.clear();
      },
      &status);
  if (Refused(err, status)) return false;
  VRefPtr<CDBQzSelection> selection = CDBQzSelection::New(GetTableNumber(), 1);
  selection->Assign(std::move(numbers));
  ReplaceSelection(selection.Get());
  return true;
}

void VDBTableContext_dbqz_Table_remote::AdoptServerSelection(CDBQzSelection* selection) {
  // The server unloaded its record when its table took the selection.
  VDBTableContext_dbqz_Table::UnloadRecord(false);
  fHolder = LockHolder();
  ReplaceSelection(selection);
}

void VDBTableContext_dbqz_Table_remote::SetCurrentSelection(CDBQzSelection* selection) {
  if (selection == GetCurrentSelection()) return;
  // An older server cannot take it: the selection is this side's only, as it was before.
  IQzRemoteEngine* remote = Remote();
  if (remote && remote->GetServerEngineVersion() < kQzEngineVersion_SelectionsFromClient) {
    ReplaceSelection(selection);
    return;
  }
  sWORD status = 0;
  VError err = Send(
      kQzEngine_TakeSelection,
      [&](VStream* out) {
        out->PutLong(GetTableNumber());
        out->PutLong(selection ? selection->Count() : -1);
        if (selection)
          for (sLONG record : selection->GetRecords()) out->PutLong(record);
      },
      nullptr, &status);
  if (!Refused(err, status)) ReplaceSelection(selection);
}

bool VDBTableContext_dbqz_Table_remote::AfterNewSelection(sLONG flags) {
  if (!FetchSelection()) return false;
  if (flags & kLoad_PositionOnly) {
    SetCurrentRecord(GetSelectionCount() > 0 ? 1 : 0, nullptr);
    return true;
  }
  if (GetSelectionCount() > 0) return GotoSelectedRecord(0, flags);
  return UnloadRecord(false);
}

sLONG VDBTableContext_dbqz_Table_remote::CountRecordsInTable() {
  sLONG count = 0;
  sWORD status = 0;
  VError err = Send(kQzEngine_RecordsInTable, [&](VStream* out) { out->PutLong(GetTableNumber()); },
                    [&](VStream* in) { count = in->GetLong(); }, &status);
  return Refused(err, status) ? 0 : count;
}

void VDBTableContext_dbqz_Table_remote::SelectAllRecords(sLONG flags) {
  sWORD status = 0;
  VError err = Send(kQzEngine_AllRecords, [&](VStream* out) { out->PutLong(GetTableNumber()); }, nullptr, &status);
  if (!Refused(err, status)) AfterNewSelection(flags);
}

sLONG VDBTableContext_dbqz_Table_remote::GetSequenceNumber() {
  sLONG number = -1;
  sWORD status = 0;
  VError err = Send(kQzEngine_SequenceNumber, [&](VStream* out) { out->PutLong(GetTableNumber()); },
                    [&](VStream* in) { number = in->GetLong(); }, &status);
  return Refused(err, status) ? -1 : number;
}

bool VDBTableContext_dbqz_Table_remote::GotoSelectedRecord(sLONG index, sLONG flags) {
  if (index < -1 || index >= GetSelectionCount()) return false;
  if (index == -1 || (flags & kLoad_PositionOnly)) {
    if (GetCurrentEngineRecord()) Send(kQzEngine_Unload, [&](VStream* out) { out->PutLong(GetTableNumber()); }, nullptr, nullptr);
    SetCurrentRecord(index + 1, nullptr);
    return true;
  }
  bool readOnly = (flags & kLoad_ReadOnly) || IsReadOnly();
  nexa::CDBQzTable* table = GetEngineTable();
  VRefPtr<CDBQzRecord> record;
  LockHolder holder;
  HeldSubtables subrecords;
  sWORD status = 0;
  VError err = Send(
      kQzEngine_Load,
      [&](VStream* out) {
        out->PutLong(GetTableNumber());
        out->PutLong(index);
        out->PutLong(readOnly ? 1 : 0);
      },
      [&](VStream* in) {
        sLONG number = in->GetLong();
        holder.locked = in->GetLong() != 0;
        in->GetString(holder.user);
        in->GetString(holder.host);
        in->GetString(holder.process);
        sLONG count = in->GetLong();
        if (in->GetLastError() != VE_OK || !table) return;
        record = CDBQzRecord::NewRemote(table, GetEngineContext(), number, readOnly || holder.locked);
        for (sLONG i = 0; i < count && in->GetLastError() == VE_OK; ++i) {
          sLONG field = in->GetLong();
          std::unique_ptr<nexa::VValue> value(in->GetValue());
          VRefPtr<nexa::CDBQzField> engineField = table->RetainField(field);
          if (value && engineField) record->SetFieldValue(field, ToolboxValueToEngine(engineField->GetKind(), *value));
        }
        if (in->GetLastError() != VE_OK) record = nullptr;
        else record->NoteSavedRemotely(number);
        if (record && in->GetRemaining() > 0 && !ReadHeldSubrecords(in, *record, subrecords)) record = nullptr;
      },
      &status);
  if (err != VE_OK || !record) {
    if (status != kQzEngineStatus_NoRecord || !(flags & kLoad_Quiet)) Refused(err == VE_OK ? -1 : err, status);
    SetCurrentRecord(index + 1, nullptr);
    return false;
  }
  fHolder = holder;
  BumpRecordChangeCount();
  SetCurrentRecord(index + 1, record.Get());
  AdoptSubrecords(*this, subrecords);
  return true;
}


bool VDBTableContext_dbqz_Table_remote::GotoRecordNumber(sLONG recordNumber, sLONG flags) {
  sLONG index = FindRecordInSelection(recordNumber);
  if (index >= 0) return GotoSelectedRecord(index, flags);
  // The server loads by position in its selection: a record outside it is not reachable here.
  if (nexa::VTask* task = nexa::VTask::GetCurrent()) task->PushRetainedError(new VErrorQz_generic(-10503));
  return false;
}

bool VDBTableContext_dbqz_Table_remote::UnloadRecord(bool keepPosition) {
  if (GetCurrentEngineRecord())
    Send(kQzEngine_Unload, [&](VStream* out) { out->PutLong(GetTableNumber()); }, nullptr, nullptr);
  fHolder = LockHolder();
  return VDBTableContext_dbqz_Table::UnloadRecord(keepPosition);
}

bool VDBTableContext_dbqz_Table_remote::GotoPastLastSelected() {
  // Past the end no record is loaded: the server gives its lock back as a local table would.
  if (GetCurrentEngineRecord())
    Send(kQzEngine_Unload, [&](VStream* out) { out->PutLong(GetTableNumber()); }, nullptr, nullptr);
  fHolder = LockHolder();
  return VDBTableContext_dbqz_Table::GotoPastLastSelected();
}

bool VDBTableContext_dbqz_Table_remote::AskRecordState(sLONG action, sLONG depth, bool* outAnswered) {
  const sLONG expected = action == kQzRecordState_SetAside ? depth + 1 : action == kQzRecordState_Swap ? depth : depth - 1;
  sLONG answered = expected;  // a server that counts nothing answers no depth
  sWORD status = 0;
  VError err = Send(
      kQzEngine_RecordState,
      [&](VStream* out) { PutRecordState(out, GetTableNumber(), action, depth); },
      [&](VStream* in) {
        if (in->GetRemaining() >= 4) answered = in->GetLong();
      },
      &status);
  // Without a status no reply came: the action may or may not have been done there.
  if (outAnswered) *outAnswered = err == VE_OK || status != 0;
  if (Refused(err, status)) return false;
  if (answered == expected) return true;
  if (nexa::VTask* task = nexa::VTask::GetCurrent())
    task->PushRetainedError(new VErrorQz_generic(kQzEngineStatus_StateMismatch));
  return false;
}

bool VDBTableContext_dbqz_Table_remote::SaveRecordState() {
  const sLONG depth = sLONG(fHolderStack.size());
  bool answered = true;
  if (!AskRecordState(kQzRecordState_SetAside, depth, &answered)) {
    // A lost reply may hide a set-aside done there: it is given back at once, a request the
    // server refuses, changing nothing, when its depth says the set-aside never happened.
    if (!answered)
      Send(kQzEngine_RecordState,
           [&](VStream* out) { PutRecordState(out, GetTableNumber(), kQzRecordState_GiveBack, depth + 1); }, nullptr,
           nullptr);
    return false;
  }
  fHolderStack.push_back(fHolder);
  fHolder = LockHolder();
  return VDBTableContext_dbqz_Table::SaveRecordState();
}

bool VDBTableContext_dbqz_Table_remote::RestoreRecordState() {
  if (fHolderStack.empty()) return false;
  const sLONG depth = sLONG(fHolderStack.size());
  const bool given = AskRecordState(kQzRecordState_GiveBack, depth, nullptr);
  // The record comes back here even when the server failed: what the user typed stays on screen.
  VDBTableContext_dbqz_Table::RestoreRecordState();
  fHolder = fHolderStack.back();
  fHolderStack.pop_back();
  if (given) return true;
  // The server did not give it back (or its answer was lost). Its entry is dropped there, lock
  // and all, rather than held until the session ends. Here the record turns read-only at once: a
  // save says it wrote nothing instead of meeting the server's "no record".
  // A drop refused for its depth says the give-back was done there and only its answer was lost:
  // the server holds the record loaded and locked, and it is unloaded so that the lock goes too.
  if (ForgetRecordState(depth) == kQzEngineStatus_StateMismatch)
    Send(kQzEngine_Unload, [&](VStream* out) { out->PutLong(GetTableNumber()); }, nullptr, nullptr);
  fHolder = LockHolder();
  fHolder.notGivenBack = true;
  if (CDBQzRecord* record = GetCurrentEngineRecord()) {
    VRefPtr<CDBQzRecord> shown = record->Clone();
    SetCurrentRecord(GetPosition(), shown.Get());
  }
  return false;
}

bool VDBTableContext_dbqz_Table_remote::SwapRecordState() {
  if (fHolderStack.empty() || !AskRecordState(kQzRecordState_Swap, sLONG(fHolderStack.size()), nullptr)) return false;
  std::swap(fHolder, fHolderStack.back());
  return VDBTableContext_dbqz_Table::SwapRecordState();
}

sWORD VDBTableContext_dbqz_Table_remote::ForgetRecordState(sLONG depth) {
  // The server refuses the drop, changing nothing, when its depth says the entry is gone already.
  sWORD status = 0;
  Send(kQzEngine_RecordState, [&](VStream* out) { PutRecordState(out, GetTableNumber(), kQzRecordState_Drop, depth); },
       nullptr, &status);
  return status;
}

bool VDBTableContext_dbqz_Table_remote::DropRecordState() {
  if (fHolderStack.empty()) return false;
  const sLONG depth = sLONG(fHolderStack.size());
  bool answered = true;
  const bool dropped = AskRecordState(kQzRecordState_Drop, depth, &answered);
  // Without an answer the entry may still be there: one kept would put the stacks out of step,
  // and the server would refuse every later request of the table.
  if (!answered) ForgetRecordState(depth);
  fHolderStack.pop_back();
  VDBTableContext_dbqz_Table::DropRecordState();
  return dropped;
}

bool VDBTableContext_dbqz_Table_remote::CreateRecord(sLONG) {
  sWORD status = 0;
  VError err = Send(kQzEngine_NewRecord, [&](VStream* out) { out->PutLong(GetTableNumber()); }, nullptr, &status);
  if (Refused(err, status) || !GetEngineTable()) return false;
  fHolder = LockHolder();
  VRefPtr<CDBQzRecord> record = CDBQzRecord::NewRemote(GetEngineTable(), GetEngineContext(), CDBQzRecord::kNewRecordNumber, false);
  HeldSubtables none;
  HoldNoSubrecords(*record, none);
  SetCurrentRecord(GetPosition(), record.Get());
  AdoptSubrecords(*this, none);
  return true;
}

bool VDBTableContext_dbqz_Table_remote::SaveCurrentRecord(sLONG) {
  CDBQzRecord* record = GetCurrentEngineRecord();
  nexa::CDBQzTable* table = GetEngineTable();
  if (!record || !table) return true;
  VDBRecord_dbqz* loaded = GetCurrentEngineRecordObject();
  bool subtables = loaded && loaded->HasModifiedSubtables();
  if (!record->IsNew() && !record->IsModified() && !subtables) return true;
  // A read-only record (loaded so, or held by another process) is not written: the changes made
  // to it are lost, which the caller must hear rather than a success.
  if (record->IsReadOnly()) {
    const char* why = fHolder.notGivenBack ? "the server did not give it back after it was set aside"
                                           : "it was loaded read-only";
    if (nexa::VTask* task = nexa::VTask::GetCurrent())
      task->PushRetainedError(fHolder.locked ? new VErrorQz_generic(kQzEngineStatus_Locked)
                                             : new VErrorQz_generic(kQzEngineStatus_SaveFailed, VString(),
                                                                    VString(why), VString()));
    return false;
  }
  std::vector<sLONG> fields = record->GetModifiedFields();
  bool wasNew = record->IsNew();
  sLONG number = -1;
  HeldSubtables saved;
  sWORD status = 0;
  VError err = Send(
      kQzEngine_SaveFields,
      [&](VStream* out) {
        out->PutLong(GetTableNumber());
        out->PutLong(sLONG(fields.size()));
        for (sLONG field : fields) {
          const nexa::DBQzValue* stored = record->GetFieldValue(field);
          out->PutLong(field);
          PutFieldValue(out, table, field, stored ? *stored : nexa::DBQzValue());
        }
        if (subtables) PutChangedSubrecords(out, *loaded);
      },
      [&](VStream* in) {
        number = in->GetLong();
        if (in->GetRemaining() > 0) ReadHeldSubrecords(in, *record, saved);
      },
      &status);
  if (Refused(err, status)) return false;
  record->NoteSavedRemotely(number);
  // A saved new record may have changed the server's selection (it becomes that record alone):
  // the copy here follows, and the position with it.
  if (wasNew) {
    if (!FetchSelection()) return false;
    SetPosition(FindRecordInSelection(number) + 1);
  }
  // The subrecords as the server stored them, with the numbers it gave the new ones.
  if (GetCurrentEngineRecord() == record) AdoptSubrecords(*this, saved);
  return true;
}

bool VDBTableContext_dbqz_Table_remote::DeleteCurrentRecord(sLONG) {
  CDBQzRecord* record = GetCurrentEngineRecord();
  if (!record) return true;
  if (record->IsReadOnly()) return false;
  sWORD status = 0;
  VError err = Send(kQzEngine_Delete, [&](VStream* out) { out->PutLong(GetTableNumber()); }, nullptr, &status);
  if (Refused(err, status)) return false;
  // The server took the record out of its selection: the copy here follows.
  VDBTableContext_dbqz_Table::UnloadRecord(true);
  fHolder = LockHolder();
  return FetchSelection();
}

bool VDBTableContext_dbqz_Table_remote::QueryByFormula(VDBLanguageContext* context, VQueryLines* lines,
                                                        VQuerySettings* destination) {
  if (!destination) return false;
  if (destination->SkipsSearch(GetCurrentSelection() != nullptr)) return StoreQueryResult(context, destination, GetCurrentSelection(), nullptr) == 0;
  nexa::CDBQzTable* table = GetEngineTable();
  bool plain = lines && table && !lines->GetFormula() && lines->CountLines() > 0 &&
               destination->GetDestinationKind() == kQueryTo_CurrentSelection && destination->GetRecordLimit() == 0;
  for (sLONG i = 1; plain && i <= lines->CountLines(); ++i) {
    VDBQzTableProxy* proxy = nullptr;
    sLONG comparison = 0;
    lines->GetLine(i, &proxy, nullptr, &comparison, nullptr, nullptr);
    plain = proxy == GetTableProxy() && IsPlainComparison(comparison);
  }
  // Formulas, keywords, related tables and other destinations are not the server's requests.
  if (!plain) return NotAvailable();
  sWORD status = 0;
  VError err = Send(
      kQzEngine_Query,
      [&](VStream* out) {
        out->PutLong(GetTableNumber());
        out->PutLong(lines->CountLines());
        for (sLONG i = 1; i <= lines->CountLines(); ++i) {
          sWORD field = 0;
          sLONG comparison = 0, conjunction = 0;
          nexa::DBQzValue value;
          lines->GetLine(i, nullptr, &field, &comparison, &conjunction, &value);
          out->PutLong(i == 1 ? 0 : conjunction);
          out->PutLong(field);
          out->PutLong(comparison);
          PutFieldValue(out, table, field, value);
        }
      },
      nullptr, &status);
  if (Refused(err, status)) return false;
  return AfterNewSelection(0);
}

bool VDBTableContext_dbqz_Table_remote::OrderSelection(VSortLines* lines) {
  if (!GetCurrentSelection()) return true;
  if (!lines || lines->CountLines() < 1 || lines->HasFormulaLine() || !lines->AllLinesOnTable(GetTableProxy()))
    return NotAvailable();
  sWORD status = 0;
  VError err = Send(
      kQzEngine_OrderBy,
      [&](VStream* out) {
        out->PutLong(GetTableNumber());
        out->PutLong(lines->CountLines());
        for (sLONG i = 1; i <= lines->CountLines(); ++i) {
          sWORD field = 0;
          nexa::uBYTE direction = 1;
          lines->GetLine(i, nullptr, &field, nullptr, &direction, nullptr);
          out->PutLong(field);
          out->PutLong(direction);
        }
      },
      nullptr, &status);
  if (Refused(err, status)) return false;
  // The sort moved the loaded record: the position follows it, on both sides.
  sLONG loaded = GetLoadedRecordNumber();
  if (!FetchSelection()) return false;
  if (loaded >= 0) {
    sLONG index = FindRecordInSelection(loaded);
    if (index >= 0) SetPosition(index + 1);
  }
  return true;
}

sLONG VDBTableContext_dbqz_Table_remote::GetLockInfo(sLONG* outProcess, sLONG* outUser, VString* outUserName,
                                                     VString* outHostName, VString* outProcessName) {
  if (outProcess) *outProcess = 0;
  if (outUser) *outUser = 0;
  if (!GetCurrentEngineRecord()) return 6;
  if (!fHolder.locked) return 0;
  if (outUserName) *outUserName = fHolder.user;
  if (outHostName) *outHostName = fHolder.host;
  if (outProcessName) *outProcessName = fHolder.process;
  return 1;
}

// --- what the requests do not carry yet ------------------------------------------------------

bool VDBTableContext_dbqz_Table_remote::DeleteSelectedRecord(sLONG, sLONG) { return NotAvailable(); }
bool VDBTableContext_dbqz_Table_remote::DeleteSelection(VDBLanguageContext*) { return NotAvailable(); }
bool VDBTableContext_dbqz_Table_remote::DeleteAllRecords() { return NotAvailable(); }
bool VDBTableContext_dbqz_Table_remote::DeleteRecordNumber(sLONG) { return NotAvailable(); }
bool VDBTableContext_dbqz_Table_remote::DeleteRecordsOfSet(sLONG, VNamedSet*, sLONG* outLockedCount) {
  if (outLockedCount) *outLockedCount = 0;
  return NotAvailable();
}
bool VDBTableContext_dbqz_Table_remote::RecordExists(sLONG) { return NotAvailable(); }
bool VDBTableContext_dbqz_Table_remote::QueryByFormulaPerRecord(VDBLanguageContext*, VQzTokens*, sLONG, ValueCell*,
                                                                VQuerySettings*) {
  return NotAvailable();
}
bool VDBTableContext_dbqz_Table_remote::QueryWithArray(VDBLanguageContext*, sLONG, VDataSource_array*,
                                                       VQuerySettings*) {
  return NotAvailable();
}
bool VDBTableContext_dbqz_Table_remote::FindInField(sLONG, const ValueCell*, bool, ValueCell*, sLONG* outRecordNumber) {
  if (outRecordNumber) *outRecordNumber = -1;
  return NotAvailable();
}
bool VDBTableContext_dbqz_Table_remote::ScanIndex(VDBLanguageContext*, sLONG, bool, VQuerySettings*) {
  return NotAvailable();
}
bool VDBTableContext_dbqz_Table_remote::RelateOneSelection(VDBLanguageContext*, sLONG, VQuerySettings*) {
  return NotAvailable();
}
bool VDBTableContext_dbqz_Table_remote::RelateManySelection(VDBLanguageContext*, sLONG, VDBQzTableProxy*,
                                                            VQuerySettings*) {
  return NotAvailable();
}
bool VDBTableContext_dbqz_Table_remote::ApplyToSelection(VDBLanguageContext*, VQzTokens*) { return NotAvailable(); }
bool VDBTableContext_dbqz_Table_remote::DistinctValues(sLONG, VDataSource_array*) { return NotAvailable(); }
bool VDBTableContext_dbqz_Table_remote::ComputeStatistic(sLONG, sLONG, CDBQzSelection*, ValueCell*) {
  return NotAvailable();
}
bool VDBTableContext_dbqz_Table_remote::SelectionToArrays(VSelectionToArraySettings*, sLONG, sLONG) {
  return NotAvailable();
}
void VDBTableContext_dbqz_Table_remote::ArraysToSelection(VDBLanguageContext*, VArrayToSelectionSettings*, sLONG,
                                                          sLONG) {
  NotAvailable();
}
bool VDBTableContext_dbqz_Table_remote::SelectionToJSON(VDBLanguageContext*, const nexa::VJSONObject*, VString& out) {
  out.Clear();
  return NotAvailable();
}
bool VDBTableContext_dbqz_Table_remote::JSONToSelection(VDBLanguageContext*, const VString&) { return NotAvailable(); }
