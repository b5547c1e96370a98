// A client's process sets and named selections, kept in the lists of its session on the server
// (network/protocol/QzNamedSetRequests.h). Each handler parses the name with the session's
// language context and works on its lists and its table contexts, as the same command of a
// local process would; a use also makes the selection current in the session's table, which
// the client's remote table mirrors.
#include <algorithm>

#include "app/base/taskuser.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VNamedSelection.h"
#include "database/VNamedSetOperations.h"
#include "database/VNamedSetRemote.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VNamedSetList.h"
#include "network/protocol/QzNamedSetRequests.h"
#include "network/protocol/VQzRequest.h"
#include "network/server/QzServerServices.h"
#include "network/server/VQzEngineRequestHandler.h"
#include "network/server/VQzServer.h"
#include "platform/storex/CDBQzTable.h"

using namespace nexa;

namespace {

struct Call {
  VQzRequestReply& request;
  VDBLanguageContext* language;
  VDBBaseContext* base;
  VStream* in;
  VStream* out;

  VString Name() {
    VString name;
    in->GetString(name);
    return name;
  }
  sLONG Table() { return in->GetWord(); }
  // A status other than 0 comes with no body.
  void Status(sWORD status) { request.SetReplyStatus(status); }
  bool Failed(sWORD status) {
    Status(status);
    return status != 0;
  }
  VDBTableContext* TableContext(sLONG table) {
    return base && table > 0 ? base->GetTableContextByNumber(table, true) : nullptr;
  }
  bool EngineTableExists(sLONG table) {
    VDBTableContext* context = TableContext(table);
    return context && context->GetEngineTable();
  }
};

// The session's table takes the selection; with load, the record at index (0-based) is loaded,
// read-only when the client marked its table so. Reply of 21 and 36.
void ReplyUse(Call& call, sLONG table, CDBQzSelection* selection, sLONG index, bool load) {
  VDBTableContext* context = call.TableContext(table);
  if (!context) return call.Status(kSetErr_Memory);
  context->UnloadRecord(false);
  context->SetCurrentSelection(selection);
  bool loaded = false;
  if (load && index != -1) {
    bool readOnly = call.base->IsTableMarkedReadOnly(table);
    loaded = context->GotoSelectedRecord(index, readOnly ? kLoad_ReadOnly : 0) && context->HasCurrentRecord();
  }
  call.Status(0);
  call.out->PutWord(sWORD(table));
  call.out->PutLong(index);
  call.out->PutByte(kQzMarker_Set);
  WriteEngineSelection(call.out, *selection);
  if (loaded) {
    call.out->PutByte(kQzMarker_Record);
    VQzEngineRequestHandler::WriteLoadedRecord(call.out, context, call.base->IsTableMarkedReadOnly(table));
  }
  call.out->PutByte(kQzMarker_End);
}

// The load flag, and the client's read-only tables after it when set.
bool ReadLoadFlag(Call& call) {
  bool load = call.in->GetByte() == 1;
  if (load) call.base->ReadReadOnlyTables(*call.in);
  return load;
}

void HandleUseNamedSelectionRequest(Call& call) {
  VString name = call.Name();
  bool load = ReadLoadFlag(call);
  VString bare;
  sLONG kind = ParseSelectionName(call.language, name, bare);
  VRefPtr<VNamedSelection> named = FindNamedSelection(call.language, kind, bare);
  if (!named) return call.Status(kSelectionErr_NoSuchSelection);
  if (!named->GetSelection()) return call.Status(kSetErr_Memory);
  sLONG index = named->GetIndex();
  VRefPtr<CDBQzSelection> selection = LeaveOutDeletedRecords(call.TableContext(named->GetTableNumber()), *named, index);
  if (!selection)
    selection = named->IsCut() ? VRefPtr<CDBQzSelection>(named->GetSelection()) : named->GetSelection()->Clone();
  if (!selection) return call.Status(kSetErr_Memory);
  if (named->IsCut()) RemoveNamedSelectionEntry(call.language, kind, bare);
  // 0-based: an index of the count or above (copied past the last record) names none.
  index = std::max<sLONG>(index, 0);
  if (index >= selection->Count()) index = -1;
  ReplyUse(call, named->GetTableNumber(), selection.Get(), index, load);
}

void HandleClearNamedSelectionRequest(Call& call) { call.Status(ClearNamedSelection(call.language, call.Name())); }

void HandleStoreNamedSelectionRequest(Call& call) {
  VString name = call.Name();
  uBYTE flags = call.in->GetByte();
  sLONG table = call.Table();
  sLONG index = call.in->GetLong();
  uBYTE marker = call.in->GetByte();
  if (!call.EngineTableExists(table)) return call.Status(0);
  VRefPtr<CDBQzSelection> selection;
  if (marker == kQzMarker_Set) {
    if (!(selection = ReadEngineSelection(call.in, table))) return call.Status(kSetErr_Memory);
    marker = call.in->GetByte();
  }
  if (marker == kQzMarker_ManagerBlock) {
    // The engine keeps nothing in its manager's block here: its bytes are passed over.
    sLONG length = call.in->GetLong();
    if (length < 0 || length > call.in->GetRemaining()) return call.Status(kSetErr_Memory);
    call.in->Skip(length);
  }
  if (!selection) selection = call.TableContext(table)->GetEngineTable()->NewSelection(4);
  else if (flags & kQzStoreSelection_Copy) selection = selection->Clone();
  if (!selection) return call.Status(kSetErr_Memory);
  call.Status(StoreSelectionAsNamedSelection(call.language, name, table, selection.Get(), index,
                                             (flags & kQzStoreSelection_Cut) != 0));
}

void HandleGetNamedSelectionRequest(Call& call) {
  VRefPtr<VNamedSelection> named = GetNamedSelection(call.language, call.Name());
  if (!named) return call.Status(kSelectionErr_NoSuchSelection);
  if (!named->GetSelection()) return call.Status(kSetErr_Memory);
  call.Status(0);
  call.out->PutWord(named->GetTableNumber());
  call.out->PutLong(named->GetIndex());
  call.out->PutByte(named->IsCut() ? 1 : 0);
  call.out->PutLong(sLONG(named->GetStamp()));
  WriteEngineSelection(call.out, *named->GetSelection());
}

// 25 and 39: the change count, the bare names ascending, then an empty name.
void ReplyNames(Call& call, sLONG changes, std::vector<VString> names) {
  std::sort(names.begin(), names.end(), [](const VString& a, const VString& b) { return a.CompareTo(b) < 0; });
  call.Status(0);
  call.out->PutLong(changes);
  for (const VString& name : names) call.out->PutString(name);
  call.out->PutString(VString());
}

void HandleListNamedSelectionsRequest(Call& call) {
  std::vector<VString> names = GetNamedSelectionNames(call.language, kSetKind_Process);
  const sLONG count = sLONG(names.size());
  ReplyNames(call, count, std::move(names));
}

void HandleListSetsRequest(Call& call) {
  VNamedSetList* list = call.language ? call.language->GetNamedSetListOfProcess(false) : nullptr;
  ReplyNames(call, list ? list->GetCount() : 0, list ? list->GetNames() : std::vector<VString>());
}

void HandleRecordInSetRequest(Call& call) {
  VString name = call.Name();
  sLONG table = call.Table(), record = call.in->GetLong();
  VRefPtr<VNamedSet> set = GetNamedSet(call.language, name);
  if (!set) return call.Status(kSetErr_NoSuchSet);
  call.Status(0);
  call.out->PutWord(set->GetTableNumber());
  call.out->PutByte(set->GetTableNumber() == table && record >= 0 && set->ContainsRecord(record) ? 1 : 0);
}

void HandleCountSetRequest(Call& call) {
  sLONG8 count = 0;
  if (call.Failed(CountNamedSet(call.language, call.Name(), &count))) return;
  call.out->PutLong(sLONG(count));
}

void HandleStoreSetRequest(Call& call) {
  VString name = call.Name();
  sLONG table = call.Table(), record = call.in->GetLong(), index = call.in->GetLong();
  uBYTE kind = call.in->GetByte();
  VRefPtr<CDBQzSet> set;
  if (call.EngineTableExists(table)) {
    if (kind == 1) {
      if (VRefPtr<CDBQzSelection> selection = ReadEngineSelection(call.in, table)) set = selection->ToSet();
    } else if (kind == 0) {
      set = ReadEngineSet(call.in, table);
    }
  }
  if (!set) return call.Status(kSetErr_Memory);
  call.Status(StoreSetAsNamedSet(call.language, name, table, set.Get(), record, index));
}

void HandleCreateEmptySetRequest(Call& call) {
  VString name = call.Name();
  sLONG table = call.Table();
  CreateEmptyNamedSet(call.language, name, table);
  call.Status(0);
}

void HandleSetRecordInSetRequest(Call& call) {
  VString name = call.Name();
  sLONG table = call.Table(), record = call.in->GetLong();
  bool add = call.in->GetByte() == 1;
  call.Status(SetRecordInNamedSet(call.language, name, table, record, add));
}

void HandleAddRangeToSetRequest(Call& call) {
  VString name = call.Name();
  sLONG table = call.Table(), first = call.in->GetLong(), last = call.in->GetLong();
  bool sent = call.in->GetByte() == 1;
  VRefPtr<CDBQzSelection> selection;
  if (sent) selection = ReadEngineSelection(call.in, table);
  VRefPtr<VNamedSet> set = GetNamedSet(call.language, name);
  if (!set) return call.Status(kSetErr_NoSuchSet);
  if (set->GetTableNumber() != table) return call.Status(kSetErr_OtherTable);
  // Without a selection of its own the session's current one of the table gives the range.
  if (!sent)
    if (VDBTableContext* context = call.TableContext(table)) selection = VRefPtr<CDBQzSelection>(context->GetCurrentSelection());
  VRefPtr<CDBQzSet> range = selection ? selection->ToSet(first, last) : nullptr;
  if (range && set->GetEngineSet()) {
    VRefPtr<CDBQzSet> merged = set->GetEngineSet()->Clone();
    merged->Union(*range);
    set->ReplaceEngineSet(merged.Get());
  }
  call.Status(0);
}

void HandleClearSetContentsRequest(Call& call) {
  VString name = call.Name();
  sLONG table = call.Table();
  call.Status(ClearNamedSetContents(call.language, name, table));
}

void HandleReplaceSetContentsRequest(Call& call) {
  VRefPtr<VNamedSet> set = GetNamedSet(call.language, call.Name());
  if (!set) return call.Status(kSetErr_NoSuchSet);
  VRefPtr<CDBQzSet> read = call.EngineTableExists(set->GetTableNumber()) ? ReadEngineSet(call.in, set->GetTableNumber())
                                                                         : nullptr;
  if (!read) return call.Status(kSetErr_Memory);
  set->ReplaceEngineSet(read.Get());
  call.Status(0);
}

void HandleGetSetRequest(Call& call) {
  VRefPtr<VNamedSet> set = GetNamedSet(call.language, call.Name());
  if (!set) return call.Status(kSetErr_NoSuchSet);
  if (!set->GetEngineSet()) return call.Status(kSetErr_Memory);
  call.Status(0);
  call.out->PutWord(set->GetTableNumber());
  call.out->PutLong(set->GetRecordNumber());
  call.out->PutLong(set->GetIndex());
  call.out->PutLong(sLONG(set->GetStamp()));
  WriteEngineSet(call.out, *set->GetEngineSet());
}

void HandleClearSetRequest(Call& call) { call.Status(ClearNamedSet(call.language, call.Name())); }

void HandleUseSetRequest(Call& call) {
  VString name = call.Name();
  bool load = ReadLoadFlag(call);
  VRefPtr<VNamedSet> set = GetNamedSet(call.language, name);
  if (!set) return call.Status(kSetErr_NoSuchSet);
  sLONG index = -1;
  VRefPtr<CDBQzSelection> selection = NewSelectionOfNamedSet(*set, &index, call.TableContext(set->GetTableNumber()));
  if (!selection) return call.Status(kSetErr_Memory);
  if (load && index == -1 && selection->Count() > 0) index = 0;
  ReplyUse(call, set->GetTableNumber(), selection.Get(), index, load);
}

void HandleRecordsNotInTableRequest(Call& call) {
  sLONG table = call.Table();
  VRefPtr<CDBQzSelection> records = ReadEngineSelection(call.in, table);
  if (!records || !call.EngineTableExists(table)) return call.Status(kSetErr_Memory);
  VRefPtr<CDBQzSelection> gone = CDBQzSelection::New(table, 1);
  gone->Assign(RecordsNotInTable(call.TableContext(table), records->GetRecords()));
  call.Status(0);
  WriteEngineSelection(call.out, *gone);
}

// An operand of 37: a set of the session by name, or one the client sent. Null when neither.
VRefPtr<VNamedSet> ReadOperand(Call& call) {
  if (call.in->GetByte() == kQzMarker_Name) return GetNamedSet(call.language, call.Name());
  sLONG table = call.Table();
  VRefPtr<CDBQzSet> set = ReadEngineSet(call.in, table);
  return set ? NewNamedSet(table, VString(), set.Get(), -1, -1) : nullptr;
}

void HandleCombineSetsRequest(Call& call) {
  sLONG operation = call.in->GetWord();
  VRefPtr<VNamedSet> first = ReadOperand(call);
  VRefPtr<VNamedSet> second = ReadOperand(call);
  bool named = call.in->GetByte() == kQzMarker_Name;
  VString result, bare;
  sLONG kind = 0;
  VRefPtr<VNamedSet> holder;
  if (named) {
    result = call.Name();
    kind = ParseSetName(call.language, result, bare);
    holder = FindNamedSet(call.language, kind, bare);
  }
  if (call.Failed(CombineSets(first.Get(), operation, second.Get(), bare, holder))) return;
  if (named) return call.Status(StoreNamedSet(call.language, kind, holder.Get()));
  call.out->PutWord(holder->GetTableNumber());
  WriteEngineSet(call.out, *holder->GetEngineSet());
}

void HandleCopySetRequest(Call& call) {
  VString source = call.Name();
  VString destination = call.Name();
  call.Status(CopyNamedSet(call.language, source, destination));
}

}  // namespace

bool DispatchNamedSetRequest(VQzRequestReply& request, VQzClientSession& session) {
  sWORD id = request.GetRequestID();
  const bool ours =
      (id >= kQzRequest_UseNamedSelection && id <= kQzRequest_ListSets) || id == kQzRequest_RecordsNotInTable;
  if (!ours) return false;
  VDBLanguageContext* language = session.record ? session.record->GetLanguageContext() : nullptr;
  VDBBaseContext* base = session.record ? session.record->GetBaseContext() : nullptr;
  // The lists are a session process's: the server task has none to lend.
  if (!language || !base) {
    request.SetReplyStatus(kSetErr_Memory);
    return true;
  }
  Call call{request, language, base, request.GetRequestStream(), request.GetReplyStream()};
  switch (id) {
    case kQzRequest_RecordsNotInTable: HandleRecordsNotInTableRequest(call); break;
    case kQzRequest_UseNamedSelection: HandleUseNamedSelectionRequest(call); break;
    case kQzRequest_ClearNamedSelection: HandleClearNamedSelectionRequest(call); break;
    case kQzRequest_StoreNamedSelection: HandleStoreNamedSelectionRequest(call); break;
    case kQzRequest_GetNamedSelection: HandleGetNamedSelectionRequest(call); break;
    case kQzRequest_ListNamedSelections: HandleListNamedSelectionsRequest(call); break;
    case kQzRequest_RecordInSet: HandleRecordInSetRequest(call); break;
    case kQzRequest_CountSet: HandleCountSetRequest(call); break;
    case kQzRequest_StoreSet: HandleStoreSetRequest(call); break;
    case kQzRequest_CreateEmptySet: HandleCreateEmptySetRequest(call); break;
    case kQzRequest_SetRecordInSet: HandleSetRecordInSetRequest(call); break;
    case kQzRequest_AddRangeToSet: HandleAddRangeToSetRequest(call); break;
    case kQzRequest_ClearSetContents: HandleClearSetContentsRequest(call); break;
    case kQzRequest_ReplaceSetContents: HandleReplaceSetContentsRequest(call); break;
    case kQzRequest_GetSet: HandleGetSetRequest(call); break;
    case kQzRequest_ClearSet: HandleClearSetRequest(call); break;
    case kQzRequest_UseSet: HandleUseSetRequest(call); break;
    case kQzRequest_CombineSets: HandleCombineSetsRequest(call); break;
    case kQzRequest_CopySet: HandleCopySetRequest(call); break;
    case kQzRequest_ListSets: HandleListSetsRequest(call); break;
    default: return false;
  }
  return true;
}
