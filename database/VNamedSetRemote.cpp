#include "database/VNamedSetRemote.h"

#include <algorithm>
#include <functional>

#include "database/IQzRemoteEngine.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext_dbqz.h"
#include "database/VNamedSelection.h"
#include "database/VNamedSet.h"
#include "database/VNamedSetOperations.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "network/protocol/QzEngineRequests.h"
#include "network/protocol/QzNamedSetRequests.h"
#include "network/protocol/QzTransport.h"
#include "platform/fundus/VStream.h"

using nexa::CDBQzSelection;
using nexa::CDBQzSet;
using nexa::sLONG;
using nexa::sWORD;
using nexa::VRefPtr;
using nexa::VStream;
using nexa::VString;

namespace {

using Writer = std::function<void(VStream*)>;

// The request's status: the server's code, or the broken connection's.
sWORD Ask(IQzRemoteEngine* server, sWORD id, const Writer& write, const Writer& read = nullptr) {
  sWORD status = 0;
  nexa::VError err = server->Request(id, write, read, &status);
  if (status != 0) return status;
  return err == nexa::VE_OK ? sWORD(0) : kQzStatus_ConnectionBroken;
}

// A count read from the wire, refused when the stream cannot hold that many longs.
bool ReadCount(VStream* in, sLONG& count) {
  count = in->GetLong();
  return in->GetLastError() == nexa::VE_OK && count >= 0 && sLONG(count) <= in->GetRemaining() / 4;
}

// The table context here that mirrors the server's table, when it is a remote one.
VDBTableContext_dbqz_Table_remote* RemoteTable(VDBLanguageContext* context, sLONG tableNumber) {
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  return base ? dynamic_cast<VDBTableContext_dbqz_Table_remote*>(base->GetTableContextByNumber(tableNumber, true))
              : nullptr;
}

// The reply of a use (21, 36): the table here takes the server's new selection, and loads the
// record the server names (the server loaded nothing: the load flag was not sent).
sWORD AdoptUseReply(VDBLanguageContext* context, VStream* in, bool load, sLONG* outTable, sLONG* outIndex) {
  sLONG table = in->GetWord();
  sLONG index = in->GetLong();
  if (in->GetByte() != kQzMarker_Set) return kSetErr_Memory;
  VRefPtr<CDBQzSelection> selection = ReadEngineSelection(in, table);
  if (!selection) return kSetErr_Memory;
  VDBTableContext_dbqz_Table_remote* here = RemoteTable(context, table);
  if (!here) return kSetErr_Memory;
  here->AdoptServerSelection(selection.Get());
  if (load && index >= 0 && index < selection->Count()) here->GotoSelectedRecord(index, 0);
  if (outTable) *outTable = table;
  if (outIndex) *outIndex = index;
  return 0;
}

bool IsKeptHere(VDBLanguageContext* context, const VString& name) {
  VString bare;
  return ParseSetName(context, name, bare) == kSetKind_ClientLocal;
}

// Sets and selections travel alike: a count, then the record numbers.
void WriteRecordNumbers(VStream* out, const std::vector<sLONG>& records) {
  out->PutLong(sLONG(records.size()));
  for (sLONG record : records) out->PutLong(record);
}

}  // namespace

// --- encodings ---------------------------------------------------------------------------------

void WriteEngineSet(VStream* out, const CDBQzSet& set) { WriteRecordNumbers(out, set.ToVector()); }

void WriteEngineSelection(VStream* out, const CDBQzSelection& selection) {
  WriteRecordNumbers(out, selection.GetRecords());
}

VRefPtr<CDBQzSet> ReadEngineSet(VStream* in, sLONG tableNumber) {
  sLONG count = 0;
  if (!ReadCount(in, count)) return nullptr;
  VRefPtr<CDBQzSet> set = CDBQzSet::New(tableNumber);
  for (sLONG i = 0; i < count; ++i) {
    sLONG record = in->GetLong();
    if (record < 0) return nullptr;
    set->Add(record);
  }
  return in->GetLastError() == nexa::VE_OK ? set : nullptr;
}

VRefPtr<CDBQzSelection> ReadEngineSelection(VStream* in, sLONG tableNumber) {
  sLONG count = 0;
  if (!ReadCount(in, count)) return nullptr;
  std::vector<sLONG> records(size_t(count), -1);
  for (sLONG& record : records) record = in->GetLong();
  if (in->GetLastError() != nexa::VE_OK) return nullptr;
  VRefPtr<CDBQzSelection> selection = CDBQzSelection::New(tableNumber, 1);
  selection->Assign(std::move(records));
  return selection;
}

// --- the client's side -------------------------------------------------------------------------

IQzRemoteEngine* ServerOfNamedSet(VDBLanguageContext* context, const VString& name) {
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  IQzRemoteEngine* server = base ? base->GetRemoteEngine() : nullptr;
  return server && !IsKeptHere(context, name) ? server : nullptr;
}

VRefPtr<VNamedSet> GetRemoteNamedSet(IQzRemoteEngine* server, const VString& name) {
  VRefPtr<VNamedSet> found;
  Ask(server, kQzRequest_GetSet, [&](VStream* out) { out->PutString(name); },
      [&](VStream* in) {
        sLONG table = in->GetWord(), record = in->GetLong(), index = in->GetLong();
        in->GetLong();  // the server's stamp: the copy here is read once
        if (VRefPtr<CDBQzSet> set = ReadEngineSet(in, table)) found = NewNamedSet(table, name, set.Get(), record, index);
      });
  return found;
}

sWORD CountRemoteNamedSet(IQzRemoteEngine* server, const VString& name, nexa::sLONG8* outCount) {
  sLONG count = 0;
  sWORD code = Ask(server, kQzRequest_CountSet, [&](VStream* out) { out->PutString(name); },
                   [&](VStream* in) { count = in->GetLong(); });
  if (outCount) *outCount = code == 0 ? count : 0;
  return code;
}

sWORD SetRecordInRemoteNamedSet(IQzRemoteEngine* server, const VString& name, sLONG tableNumber, sLONG recordNumber,
                                bool add) {
  return Ask(server, kQzRequest_SetRecordInSet, [&](VStream* out) {
    out->PutString(name);
    out->PutWord(sWORD(tableNumber));
    out->PutLong(recordNumber);
    out->PutByte(add ? 1 : 0);
  });
}

sWORD ClearRemoteNamedSetContents(IQzRemoteEngine* server, const VString& name, sLONG tableNumber) {
  return Ask(server, kQzRequest_ClearSetContents, [&](VStream* out) {
    out->PutString(name);
    out->PutWord(sWORD(tableNumber));
  });
}

sWORD CreateEmptyRemoteNamedSet(IQzRemoteEngine* server, const VString& name, sLONG tableNumber) {
  return Ask(server, kQzRequest_CreateEmptySet, [&](VStream* out) {
    out->PutString(name);
    out->PutWord(sWORD(tableNumber));
  });
}

sWORD ClearRemoteNamedSet(IQzRemoteEngine* server, const VString& name) {
  return Ask(server, kQzRequest_ClearSet, [&](VStream* out) { out->PutString(name); });
}

sWORD CopyRemoteNamedSet(IQzRemoteEngine* server, const VString& source, const VString& destination) {
  return Ask(server, kQzRequest_CopySet, [&](VStream* out) {
    out->PutString(source);
    out->PutString(destination);
  });
}

sWORD StoreRemoteNamedSet(IQzRemoteEngine* server, const VString& name, sLONG tableNumber, const CDBQzSet* set,
                          const CDBQzSelection* selection, sLONG recordNumber, sLONG index) {
  VRefPtr<CDBQzSet> empty = !set && !selection ? CDBQzSet::New(tableNumber) : nullptr;
  return Ask(server, kQzRequest_StoreSet, [&](VStream* out) {
    out->PutString(name);
    out->PutWord(sWORD(tableNumber));
    out->PutLong(recordNumber);
    out->PutLong(index);
    out->PutByte(selection ? 1 : 0);
    if (selection)
      WriteEngineSelection(out, *selection);
    else
      WriteEngineSet(out, set ? *set : *empty);
  });
}

sWORD UseRemoteNamedSet(VDBLanguageContext* context, IQzRemoteEngine* server, const VString& name, bool load,
                        sLONG* outTableNumber, sLONG* outIndex) {
  if (outTableNumber) *outTableNumber = 0;
  if (outIndex) *outIndex = 0;
  sWORD adopted = 0;
  sWORD code = Ask(
      server, kQzRequest_UseSet,
      [&](VStream* out) {
        out->PutString(name);
        out->PutByte(0);
      },
      [&](VStream* in) { adopted = AdoptUseReply(context, in, load, outTableNumber, outIndex); });
  return code != 0 ? code : adopted;
}

sWORD CombineRemoteNamedSets(VDBLanguageContext* context, sLONG operation, const VString& first,
                             const VString& second, const VString& result) {
  IQzRemoteEngine* server = context && context->GetBaseContext() ? context->GetBaseContext()->GetRemoteEngine() : nullptr;
  if (!server) return kSetErr_Memory;
  // The operands kept here travel whole.
  VRefPtr<VNamedSet> local[2];
  const VString* names[2] = {&first, &second};
  for (int i = 0; i < 2; ++i)
    if (IsKeptHere(context, *names[i]) && !(local[i] = GetNamedSet(context, *names[i]))) return kSetErr_NoSuchSet;
  bool resultHere = IsKeptHere(context, result);
  sLONG table = 0;
  VRefPtr<CDBQzSet> combined;
  sWORD code = Ask(
      server, kQzRequest_CombineSets,
      [&](VStream* out) {
        out->PutWord(sWORD(operation));
        for (int i = 0; i < 2; ++i) {
          if (local[i] && local[i]->GetEngineSet()) {
            out->PutByte(kQzMarker_Set);
            out->PutWord(local[i]->GetTableNumber());
            WriteEngineSet(out, *local[i]->GetEngineSet());
          } else {
            out->PutByte(kQzMarker_Name);
            out->PutString(*names[i]);
          }
        }
        out->PutByte(resultHere ? kQzMarker_Set : kQzMarker_Name);
        if (!resultHere) out->PutString(result);
      },
      [&](VStream* in) {
        if (!resultHere) return;
        table = in->GetWord();
        combined = ReadEngineSet(in, table);
      });
  if (code != 0 || !resultHere) return code;
  if (!combined) return kSetErr_Memory;
  return StoreSetAsNamedSet(context, result, table, combined.Get(), -1, -1);
}

std::vector<sLONG> RemoteRecordsNotInTable(IQzRemoteEngine* server, sLONG tableNumber,
                                           const std::vector<sLONG>& records) {
  std::vector<sLONG> gone;
  // An older server cannot tell: the records are kept, as they were before it could.
  if (server->GetServerEngineVersion() < kQzEngineVersion_SelectionsFromClient) return gone;
  VRefPtr<CDBQzSelection> answer;
  const sWORD code = Ask(
      server, kQzRequest_RecordsNotInTable,
      [&](VStream* out) {
        out->PutWord(sWORD(tableNumber));
        WriteRecordNumbers(out, records);
      },
      [&](VStream* in) { answer = ReadEngineSelection(in, tableNumber); });
  if (code == 0 && answer) gone = answer->GetRecords();
  return gone;
}

VRefPtr<VNamedSelection> GetRemoteNamedSelection(IQzRemoteEngine* server, const VString& name) {
  VRefPtr<VNamedSelection> found;
  Ask(server, kQzRequest_GetNamedSelection, [&](VStream* out) { out->PutString(name); },
      [&](VStream* in) {
        sLONG table = in->GetWord(), index = in->GetLong();
        bool cut = in->GetByte() != 0;
        in->GetLong();  // the server's stamp
        if (VRefPtr<CDBQzSelection> selection = ReadEngineSelection(in, table))
          found = NewNamedSelection(table, name, selection.Get(), index, cut);
      });
  return found;
}

sWORD UseRemoteNamedSelection(VDBLanguageContext* context, IQzRemoteEngine* server, const VString& name, bool load) {
  sWORD adopted = 0;
  sWORD code = Ask(
      server, kQzRequest_UseNamedSelection,
      [&](VStream* out) {
        out->PutString(name);
        out->PutByte(0);
      },
      [&](VStream* in) { adopted = AdoptUseReply(context, in, load, nullptr, nullptr); });
  return code != 0 ? code : adopted;
}

sWORD ClearRemoteNamedSelection(IQzRemoteEngine* server, const VString& name) {
  return Ask(server, kQzRequest_ClearNamedSelection, [&](VStream* out) { out->PutString(name); });
}

sWORD StoreRemoteNamedSelection(IQzRemoteEngine* server, const VString& name, sLONG tableNumber,
                                const CDBQzSelection* selection, sLONG index, bool cut) {
  return Ask(server, kQzRequest_StoreNamedSelection, [&](VStream* out) {
    out->PutString(name);
    out->PutByte(cut ? kQzStoreSelection_Cut : 0);
    out->PutWord(sWORD(tableNumber));
    out->PutLong(index);
    if (selection) {
      out->PutByte(kQzMarker_Set);
      WriteEngineSelection(out, *selection);
    }
    out->PutByte(kQzMarker_ManagerBlock);
    out->PutLong(0);
    out->PutByte(kQzMarker_End);
  });
}
