#include "network/server/VQzEngineRequestHandler.h"

#include <memory>
#include <utility>
#include <vector>

#include "app/base/taskuser.h"
#include "database/EngineFieldValues.h"
#include "database/RemoteSubrecords.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VDBTableContext_dbqz.h"
#include "database/VQueryLines.h"
#include "database/VQuerySettings.h"
#include "database/VQzDatabase.h"
#include "database/VSortLines.h"
#include "network/protocol/QzEngineRequests.h"
#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/VQzRequest.h"
#include "network/server/QzServerServices.h"
#include "network/server/VQzServer.h"
#include "platform/fundus/VBlob.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/CDBQzTable.h"

using namespace nexa;

namespace {

// The request's table context, or null after setting the status.
VDBTableContext* TableOf(VQzRequestReply& request, VQzClientSession& session, sLONG table) {
  VDBBaseContext* base = session.record ? session.record->GetBaseContext() : nullptr;
  VDBTableContext* context = base && table > 0 ? base->GetTableContextByNumber(table, true) : nullptr;
  if (!context || !context->GetEngineTable()) {
    request.SetReplyStatus(kQzEngineStatus_NoSuchTable);
    return nullptr;
  }
  return context;
}

VRefPtr<CDBQzField> FieldOf(VDBTableContext* context, sLONG field) {
  CDBQzTable* table = context->GetEngineTable();
  return table && field > 0 ? table->RetainField(field) : nullptr;
}

// A subtable's link to its parent travels as the number it holds; the subtable field itself does not.
bool Stored(DBQzFieldKind kind) { return kind != DB_SUBTABLE && kind != DB_NONE; }

void Handshake(VQzRequestReply& request, VQzClientSession&) {
  request.GetRequestStream()->GetLong();  // the client's engine version: one version is spoken
  VStream* out = request.GetReplyStream();
  out->PutLong(kQzEngineVersion);
  out->PutLong(sLONG(GetMaxRequestSize()));
}

void Structure(VQzRequestReply& request, VQzClientSession& session) {
  VQzDatabase* database = ServedDatabase(request);
  VStream* out = request.GetReplyStream();
  std::vector<VRefPtr<CDBQzTable>> tables;
  for (sLONG n = 1; database && n <= database->CountTableProxies(); ++n)
    if (VDBQzTableProxy* proxy = database->GetTableProxy(n))
      if (VRefPtr<CDBQzTable> table = proxy->RetainEngineTable()) tables.push_back(table);
  (void)session;
  out->PutLong(sLONG(tables.size()));
  for (auto& table : tables) {
    out->PutLong(table->GetNumber());
    out->PutString(table->GetName());
    std::vector<VRefPtr<CDBQzField>> fields;
    for (sLONG f = 1; f <= table->CountFields(); ++f)
      if (VRefPtr<CDBQzField> field = table->RetainField(f)) fields.push_back(field);
    out->PutLong(sLONG(fields.size()));
    for (auto& field : fields) {
      out->PutLong(field->GetNumber());
      out->PutString(field->GetName());
      out->PutLong(field->GetKind());
    }
  }
}

void Query(VQzRequestReply& request, VQzClientSession& session) {
  VStream* in = request.GetRequestStream();
  VDBTableContext* context = TableOf(request, session, in->GetLong());
  if (!context) return;
  sLONG count = in->GetLong();
  if (count < 1 || count > 64) {
    request.SetReplyStatus(kQzEngineStatus_BadRequest);
    return;
  }
  VQueryLines lines;
  for (sLONG i = 0; i < count; ++i) {
    sLONG conjunction = in->GetLong(), fieldNumber = in->GetLong(), comparison = in->GetLong();
    std::unique_ptr<VValue> value(in->GetValue());
    VRefPtr<CDBQzField> field = FieldOf(context, fieldNumber);
    if (in->GetLastError() != VE_OK || !value) {
      request.SetReplyStatus(kQzEngineStatus_BadRequest);
      return;
    }
    if (!field) {
      request.SetReplyStatus(kQzEngineStatus_NoSuchField);
      return;
    }
    lines.AddLine(context->GetTableProxy(), sWORD(fieldNumber), comparison, i == 0 ? 0 : conjunction,
                  ToolboxValueToEngine(field->GetKind(), *value));
  }
  VQuerySettings settings;
  if (!context->QueryByFormula(session.record->GetLanguageContext(), &lines, &settings)) {
    request.ReplyError(0);
    return;
  }
  request.GetReplyStream()->PutLong(context->GetSelectionCount());
}

void AllRecords(VQzRequestReply& request, VQzClientSession& session) {
  VDBTableContext* context = TableOf(request, session, request.GetRequestStream()->GetLong());
  if (!context) return;
  context->SelectAllRecords(0);
  request.GetReplyStream()->PutLong(context->GetSelectionCount());
}

void OrderBy(VQzRequestReply& request, VQzClientSession& session) {
  VStream* in = request.GetRequestStream();
  VDBTableContext* context = TableOf(request, session, in->GetLong());
  if (!context) return;
  sLONG count = in->GetLong();
  if (count < 1 || count > 32) {
    request.SetReplyStatus(kQzEngineStatus_BadRequest);
    return;
  }
  VSortLines lines;
  for (sLONG i = 0; i < count; ++i) {
    sLONG field = in->GetLong(), direction = in->GetLong();
    if (!FieldOf(context, field) ||
        !lines.AddField(context->GetTableProxy(), sWORD(field), uBYTE(direction ? 1 : 0), lines.CountLines() + 1)) {
      request.SetReplyStatus(kQzEngineStatus_NoSuchField);
      return;
    }
  }
  if (!context->OrderSelection(&lines)) {
    request.ReplyError(0);
    return;
  }
  request.GetReplyStream()->PutLong(context->GetSelectionCount());
}

void Selection(VQzRequestReply& request, VQzClientSession& session) {
  VDBTableContext* context = TableOf(request, session, request.GetRequestStream()->GetLong());
  if (!context) return;
  sLONG count = context->GetSelectionCount();
  VStream* out = request.GetReplyStream();
  out->PutLong(count);
  for (sLONG i = 0; i < count; ++i) out->PutLong(context->GetSelectedRecordNumber(i));
}

void TakeSelection(VQzRequestReply& request, VQzClientSession& session) {
  VStream* in = request.GetRequestStream();
  VDBTableContext* context = TableOf(request, session, in->GetLong());
  if (!context) return;
  const sLONG count = in->GetLong();
  // The count comes from the wire: no more records than the body holds.
  if (in->GetLastError() != VE_OK || count < -1 || count > sLONG(in->GetRemaining() / 4)) {
    request.SetReplyStatus(kQzEngineStatus_BadRequest);
    return;
  }
  VRefPtr<CDBQzSelection> selection;
  if (count >= 0) {
    std::vector<sLONG> records(size_t(count), -1);
    for (sLONG& record : records) record = in->GetLong();
    selection = CDBQzSelection::New(context->GetTableNumber(), 1);
    selection->Assign(std::move(records));
  }
  context->SetCurrentSelection(selection.Get());
}

void Load(VQzRequestReply& request, VQzClientSession& session) {
  VStream* in = request.GetRequestStream();
  VDBTableContext* context = TableOf(request, session, in->GetLong());
  if (!context) return;
  sLONG index = in->GetLong(), flags = in->GetLong();
  if (index < 0 || index >= context->GetSelectionCount() ||
      !context->GotoSelectedRecord(index, (flags & 1) ? kLoad_ReadOnly : 0) || !context->HasCurrentRecord()) {
    request.SetReplyStatus(kQzEngineStatus_NoRecord);
    return;
  }
  VQzEngineRequestHandler::WriteLoadedRecord(request.GetReplyStream(), context, (flags & 1) != 0);
  if (auto* record = dynamic_cast<VDBRecord_dbqz*>(context->GetCurrentRecord()))
    PutAllSubrecords(request.GetReplyStream(), *record);
}

void NewRecord(VQzRequestReply& request, VQzClientSession& session) {
  VDBTableContext* context = TableOf(request, session, request.GetRequestStream()->GetLong());
  if (context && !context->CreateRecord(0)) request.SetReplyStatus(kQzEngineStatus_SaveFailed);
}

void SaveFields(VQzRequestReply& request, VQzClientSession& session) {
  VStream* in = request.GetRequestStream();
  VDBTableContext* context = TableOf(request, session, in->GetLong());
  if (!context) return;
  if (!context->HasCurrentRecord()) {
    request.SetReplyStatus(kQzEngineStatus_NoRecord);
    return;
  }
  // A record loaded while another process held it is read-only here: nothing is written.
  if (context->IsCurrentRecordReadOnly()) {
    request.SetReplyStatus(kQzEngineStatus_Locked);
    return;
  }
  sLONG count = in->GetLong();
  if (count < 0 || count > 4096) {
    request.SetReplyStatus(kQzEngineStatus_BadRequest);
    return;
  }
  VDBRecord* record = context->GetCurrentRecord();
  // The whole body is read before the record changes: a request refused half-way leaves nothing
  // in the loaded record that a later save would write.
  std::vector<std::pair<sLONG, std::unique_ptr<VValue>>> values;
  for (sLONG i = 0; i < count; ++i) {
    sLONG field = in->GetLong();
    std::unique_ptr<VValue> value(in->GetValue());
    if (in->GetLastError() != VE_OK || !value) {
      request.SetReplyStatus(kQzEngineStatus_BadRequest);
      return;
    }
    if (!FieldOf(context, field)) {
      request.SetReplyStatus(kQzEngineStatus_NoSuchField);
      return;
    }
    values.emplace_back(field, std::move(value));
  }
  // The subrecords, when the client sent them, after the fields.
  auto* engineRecord = dynamic_cast<VDBRecord_dbqz*>(record);
  if (in->GetRemaining() > 0 && (!engineRecord || !ApplySubrecords(in, *engineRecord))) {
    request.SetReplyStatus(kQzEngineStatus_BadRequest);
    return;
  }
  for (auto& [field, value] : values)
    if (record->SetFieldVValue(field, value.get(), 0) != 0) {
      request.SetReplyStatus(kQzEngineStatus_NoSuchField);
      return;
    }
  if (!context->SaveCurrentRecord(1)) {
    request.ReplyError(0);
    return;
  }
  request.GetReplyStream()->PutLong(context->GetCurrentRecord()->GetRecordNumber());
  if (auto* saved = dynamic_cast<VDBRecord_dbqz*>(context->GetCurrentRecord()))
    PutAllSubrecords(request.GetReplyStream(), *saved);
}

void Delete(VQzRequestReply& request, VQzClientSession& session) {
  VDBTableContext* context = TableOf(request, session, request.GetRequestStream()->GetLong());
  if (!context) return;
  if (!context->HasCurrentRecord()) {
    request.SetReplyStatus(kQzEngineStatus_NoRecord);
  } else if (context->IsCurrentRecordReadOnly()) {
    request.SetReplyStatus(kQzEngineStatus_Locked);
  } else if (!context->DeleteCurrentRecord(1)) {
    request.ReplyError(0);
  }
}

void Unload(VQzRequestReply& request, VQzClientSession& session) {
  VDBTableContext* context = TableOf(request, session, request.GetRequestStream()->GetLong());
  if (context) context->UnloadRecord(false);
}

// The client sets its loaded record aside while it reads others (a print, a list's rows): the
// one here goes aside with it, lock and all, so that its load of the others neither drops a new
// record nor gives the lock of a changed one away.
void RecordState(VQzRequestReply& request, VQzClientSession& session) {
  VStream* in = request.GetRequestStream();
  VDBTableContext* context = TableOf(request, session, in->GetLong());
  if (!context) return;
  const sLONG action = in->GetLong();
  // The client's depth, when it sends one: after a lost reply the two stacks differ, and an
  // action on the wrong entry would give back (or free the lock of) a record the client no
  // longer keeps.
  const bool counted = in->GetRemaining() > 0;
  const sLONG depth = counted ? in->GetLong() : 0;
  if (in->GetLastError() != VE_OK) {
    request.SetReplyStatus(kQzEngineStatus_BadRequest);
    return;
  }
  auto* own = dynamic_cast<VDBTableContext_dbqz*>(context);
  if (counted && (!own || depth != sLONG(own->CountRecordStates()))) {
    request.SetReplyStatus(kQzEngineStatus_StateMismatch);
    return;
  }
  // Prints and lists nest a few deep; a client that only sets aside would keep every record of
  // the table locked and the server's memory growing for as long as it stays connected.
  constexpr size_t kMostRecordStates = 32;
  if (action == kQzRecordState_SetAside && own && own->CountRecordStates() >= kMostRecordStates) {
    request.SetReplyStatus(kQzEngineStatus_BadRequest);
    return;
  }
  bool done = false;
  switch (action) {
    case kQzRecordState_SetAside: done = context->SaveRecordState(); break;
    case kQzRecordState_GiveBack: done = context->RestoreRecordState(); break;
    case kQzRecordState_Swap: done = context->SwapRecordState(); break;
    case kQzRecordState_Drop: done = context->DropRecordState(); break;
    default:
      request.SetReplyStatus(kQzEngineStatus_BadRequest);
      return;
  }
  // The stack is empty: the client asked for a state it never set aside.
  if (!done) {
    request.SetReplyStatus(kQzEngineStatus_NoRecord);
    return;
  }
  if (own) request.GetReplyStream()->PutLong(sLONG(own->CountRecordStates()));
}

void Transaction(VQzRequestReply& request, VQzClientSession& session, sWORD id) {
  VDBBaseContext* base = session.record ? session.record->GetBaseContext() : nullptr;
  if (!base) {
    request.SetReplyStatus(kQzEngineStatus_NoSuchTable);
    return;
  }
  bool done = id == kQzEngine_StartTransaction      ? base->StartTransaction()
              : id == kQzEngine_ValidateTransaction ? base->ValidateTransaction()
                                                    : base->CancelTransaction();
  if (!done) {
    request.ReplyError(0);
    return;
  }
  request.GetReplyStream()->PutLong(base->GetTransactionLevel());
}

void SequenceNumber(VQzRequestReply& request, VQzClientSession& session) {
  VDBTableContext* context = TableOf(request, session, request.GetRequestStream()->GetLong());
  if (context) request.GetReplyStream()->PutLong(context->GetSequenceNumber());
}

void RecordsInTable(VQzRequestReply& request, VQzClientSession& session) {
  VDBTableContext* context = TableOf(request, session, request.GetRequestStream()->GetLong());
  if (context) request.GetReplyStream()->PutLong(context->CountRecordsInTable());
}

void ReadBlob(VQzRequestReply& request, VQzClientSession& session) {
  VStream* in = request.GetRequestStream();
  VDBTableContext* context = TableOf(request, session, in->GetLong());
  if (!context) return;
  sLONG field = in->GetLong();
  if (!context->HasCurrentRecord()) {
    request.SetReplyStatus(kQzEngineStatus_NoRecord);
    return;
  }
  VValue* value = nullptr;
  bool owned = false;
  if (!FieldOf(context, field) || context->GetCurrentRecord()->GetFieldVValue(field, 0, &value, &owned) != 0 || !value) {
    request.SetReplyStatus(kQzEngineStatus_NoSuchField);
    return;
  }
  std::unique_ptr<VValue> keep(owned ? value : nullptr);
  auto* blob = dynamic_cast<VBlob*>(value);
  if (!blob) {
    request.SetReplyStatus(kQzEngineStatus_NoSuchField);
    return;
  }
  std::vector<char> bytes(blob->GetSize());
  if (!bytes.empty()) blob->GetData(bytes.data(), VSize(bytes.size()));
  request.GetReplyStream()->PutLong(sLONG(bytes.size()));
  request.GetReplyStream()->PutData(bytes.data(), VSize(bytes.size()));
}

}  // namespace

void VQzEngineRequestHandler::WriteLoadedRecord(VStream* out, VDBTableContext* context, bool readOnly) {
  VDBRecord* record = context->GetCurrentRecord();
  sLONG process = 0, user = 0;
  VString userName, hostName, processName;
  sLONG lock = readOnly ? 0 : context->GetLockInfo(&process, &user, &userName, &hostName, &processName);
  out->PutLong(record->GetRecordNumber());
  out->PutLong(lock == 0 ? 0 : 1);
  out->PutString(userName);
  out->PutString(hostName);
  out->PutString(processName);
  CDBQzTable* table = context->GetEngineTable();
  std::vector<std::pair<sLONG, std::unique_ptr<VValue>>> values;
  for (sLONG f = 1; f <= table->CountFields(); ++f) {
    VRefPtr<CDBQzField> field = table->RetainField(f);
    if (!field || !Stored(field->GetKind())) continue;
    VValue* value = nullptr;
    bool owned = false;
    if (record->GetFieldVValue(f, 0, &value, &owned) != 0 || !value) continue;
    values.emplace_back(f, owned ? std::unique_ptr<VValue>(value) : std::unique_ptr<VValue>(value->Clone()));
  }
  out->PutLong(sLONG(values.size()));
  for (auto& [f, value] : values) {
    out->PutLong(f);
    out->PutValue(*value);
  }
}

bool VQzEngineRequestHandler::HandleRequest(VQzRequestReply& request, VQzClientSession& session) {
  sWORD id = request.GetRequestID();
  switch (id) {
    case kQzEngine_Handshake: Handshake(request, session); return true;
    case kQzEngine_Structure: Structure(request, session); return true;
    case kQzEngine_Query: Query(request, session); return true;
    case kQzEngine_AllRecords: AllRecords(request, session); return true;
    case kQzEngine_OrderBy: OrderBy(request, session); return true;
    case kQzEngine_Selection: Selection(request, session); return true;
    case kQzEngine_RecordsInTable: RecordsInTable(request, session); return true;
    case kQzEngine_TakeSelection: TakeSelection(request, session); return true;
    case kQzEngine_Load: Load(request, session); return true;
    case kQzEngine_NewRecord: NewRecord(request, session); return true;
    case kQzEngine_SaveFields: SaveFields(request, session); return true;
    case kQzEngine_Delete: Delete(request, session); return true;
    case kQzEngine_Unload: Unload(request, session); return true;
    case kQzEngine_RecordState: RecordState(request, session); return true;
    case kQzEngine_StartTransaction:
    case kQzEngine_ValidateTransaction:
    case kQzEngine_CancelTransaction: Transaction(request, session, id); return true;
    case kQzEngine_SequenceNumber: SequenceNumber(request, session); return true;
    case kQzEngine_ReadBlob: ReadBlob(request, session); return true;
    default: return false;
  }
}
