#include "database/VNamedSetOperations.h"

#include "database/TableProxyHelpers.h"
#include "database/VNamedSetRemote.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/CDBQzSet.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzTable.h"

using nexa::CDBQzSelection;
using nexa::CDBQzSet;
using nexa::sLONG;
using nexa::sWORD;
using nexa::VRefPtr;
using nexa::VString;

VRefPtr<VNamedSet> GetNamedSet(VDBLanguageContext* context, const VString& name) {
  if (IQzRemoteEngine* server = ServerOfNamedSet(context, name)) return GetRemoteNamedSet(server, name);
  VString bare;
  sLONG kind = ParseSetName(context, name, bare);
  return FindNamedSet(context, kind, bare);
}

sWORD CountNamedSet(VDBLanguageContext* context, const VString& name, nexa::sLONG8* outCount) {
  if (IQzRemoteEngine* server = ServerOfNamedSet(context, name)) return CountRemoteNamedSet(server, name, outCount);
  VRefPtr<VNamedSet> set = GetNamedSet(context, name);
  if (outCount) *outCount = set ? set->CountRecords() : 0;
  return set ? 0 : kSetErr_NoSuchSet;
}

namespace {

// The named set of the table, or the code that tells why not.
sWORD FindSetOfTable(VDBLanguageContext* context, const VString& name, sLONG tableNumber, VRefPtr<VNamedSet>& out) {
  out = GetNamedSet(context, name);
  if (!out) return kSetErr_NoSuchSet;
  return out->GetTableNumber() == tableNumber ? 0 : kSetErr_OtherTable;
}

}  // namespace

sWORD SetRecordInNamedSet(VDBLanguageContext* context, const VString& name, sLONG tableNumber, sLONG recordNumber,
                          bool add) {
  if (IQzRemoteEngine* server = ServerOfNamedSet(context, name))
    return SetRecordInRemoteNamedSet(server, name, tableNumber, recordNumber, add);
  VRefPtr<VNamedSet> set;
  sWORD code = FindSetOfTable(context, name, tableNumber, set);
  if (code == 0) add ? set->AddRecord(recordNumber) : set->RemoveRecord(recordNumber);
  return code;
}

sWORD ClearNamedSetContents(VDBLanguageContext* context, const VString& name, sLONG tableNumber) {
  if (IQzRemoteEngine* server = ServerOfNamedSet(context, name))
    return ClearRemoteNamedSetContents(server, name, tableNumber);
  VRefPtr<VNamedSet> set;
  sWORD code = FindSetOfTable(context, name, tableNumber, set);
  if (code == 0) set->ClearRecords();
  return code;
}

sWORD CreateEmptyNamedSet(VDBLanguageContext* context, const VString& name, sLONG tableNumber) {
  if (IQzRemoteEngine* server = ServerOfNamedSet(context, name))
    return CreateEmptyRemoteNamedSet(server, name, tableNumber);
  VString bare;
  sLONG kind = ParseSetName(context, name, bare);
  VRefPtr<VNamedSet> set = NewEmptyNamedSet(tableNumber, bare);
  return set ? StoreNamedSet(context, kind, set.Get()) : sWORD(0);
}

sWORD ClearNamedSet(VDBLanguageContext* context, const VString& name) {
  if (IQzRemoteEngine* server = ServerOfNamedSet(context, name)) return ClearRemoteNamedSet(server, name);
  VString bare;
  sLONG kind = ParseSetName(context, name, bare);
  return RemoveNamedSetEntry(context, kind, bare);
}

sWORD CopyNamedSet(VDBLanguageContext* context, const VString& source, const VString& destination) {
  // Both names on the server: the copy is made there; else it passes through here.
  IQzRemoteEngine* server = ServerOfNamedSet(context, source);
  if (server && ServerOfNamedSet(context, destination)) return CopyRemoteNamedSet(server, source, destination);
  VRefPtr<VNamedSet> set = GetNamedSet(context, source);
  if (!set) return kSetErr_NoSuchSet;
  VRefPtr<CDBQzSet> copy = set->GetEngineSet() ? set->GetEngineSet()->Clone() : nullptr;
  if (!copy) return kSetErr_Memory;
  return StoreSetAsNamedSet(context, destination, set->GetTableNumber(), copy.Get(), set->GetRecordNumber(),
                            set->GetIndex());
}

sWORD StoreSelectionAsNamedSet(VDBLanguageContext* context, const VString& name, sLONG tableNumber,
                               CDBQzSelection* selection, sLONG recordNumber, sLONG index) {
  if (IQzRemoteEngine* server = ServerOfNamedSet(context, name))
    return StoreRemoteNamedSet(server, name, tableNumber, nullptr, selection, recordNumber, index);
  if (!selection) return StoreSetAsNamedSet(context, name, tableNumber, nullptr, recordNumber, index);
  VRefPtr<CDBQzSet> set = selection->ToSet();
  if (!set) {
    VString bare;
    RemoveNamedSetEntry(context, ParseSetName(context, name, bare), bare);
    return kSetErr_Memory;
  }
  return StoreSetAsNamedSet(context, name, tableNumber, set.Get(), recordNumber, index);
}

namespace {

// Up to this many records are looked up one by one: a read of every number of a large table costs
// a use of a small set far more.
constexpr size_t kLookedUpOneByOne = 4096;

// Of the records, those the engine table does not hold. Only the answer that there is no such row
// counts: a lookup that fails (a damaged page, a table that cannot be read) keeps the record.
std::vector<sLONG> RecordsNotInEngineTable(nexa::CDBQzTable& table, nexa::CDBQzBaseContext* context,
                                           const std::vector<sLONG>& records) {
  std::vector<sLONG> gone;
  if (records.size() <= kLookedUpOneByOne) {
    for (sLONG record : records) {
      nexa::VError err = nexa::VE_OK;
      if (!table.RecordExists(record, context, &err) && err == nexa::VE_OK) gone.push_back(record);
    }
    return gone;
  }
  nexa::VError err = nexa::VE_OK;
  VRefPtr<CDBQzSelection> all = table.SelectAllRecords(context, err);
  VRefPtr<CDBQzSet> existing = all ? all->ToSet() : nullptr;
  if (!existing) return gone;
  for (sLONG record : records)
    if (!existing->Contains(record)) gone.push_back(record);
  return gone;
}

}  // namespace

std::vector<sLONG> RecordsNotInTable(VDBTableContext* table, const std::vector<sLONG>& records) {
  if (!table || records.empty()) return {};
  VDBBaseContext* base = table->GetBaseContext();
  if (IQzRemoteEngine* server = base ? base->GetRemoteEngine() : nullptr)
    return RemoteRecordsNotInTable(server, table->GetTableNumber(), records);
  nexa::CDBQzTable* engine = table->GetEngineTable();
  nexa::CDBQzBase* owner = engine ? engine->GetBase() : nullptr;
  // A lookup that fails reads as a missing record: without a data file to look in, keep them all.
  if (!owner || owner->IsClosed() || !owner->HasDataFile() || !table->GetEngineContext()) return {};
  return RecordsNotInEngineTable(*engine, table->GetEngineContext(), records);
}

VRefPtr<CDBQzSelection> NewSelectionOfNamedSet(const VNamedSet& set, sLONG* outIndex, VDBTableContext* table) {
  const CDBQzSet* members = set.GetEngineSet();
  VRefPtr<CDBQzSet> existing;
  if (members && table && !members->IsEmpty()) {
    const std::vector<sLONG> gone = RecordsNotInTable(table, members->ToVector());
    if (!gone.empty() && (existing = members->Clone())) {
      for (sLONG record : gone) existing->Remove(record);
      members = existing.Get();
    }
  }
  VRefPtr<CDBQzSelection> selection = members ? members->ToSelection() : nullptr;
  if (!outIndex) return selection;
  *outIndex = -1;
  if (!selection || set.GetRecordNumber() == -1) return selection;
  sLONG index = set.GetIndex();
  if (index == -1 || selection->GetRecordAt(index + 1) != set.GetRecordNumber()) {
    index = selection->FindRecord(set.GetRecordNumber());
    if (index < 0 && selection->Count() > 0) index = 0;
  }
  *outIndex = index;
  return selection;
}

sWORD UseNamedSet(VDBLanguageContext* context, const VString& name, bool load, sLONG* outTableNumber,
                  sLONG* outIndex) {
  if (IQzRemoteEngine* server = ServerOfNamedSet(context, name))
    return UseRemoteNamedSet(context, server, name, load, outTableNumber, outIndex);
  if (outTableNumber) *outTableNumber = 0;
  if (outIndex) *outIndex = 0;
  VRefPtr<VNamedSet> set = GetNamedSet(context, name);
  if (!set) return kSetErr_NoSuchSet;
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  VDBTableContext* table = base ? base->GetTableContextByNumber(set->GetTableNumber(), true) : nullptr;
  sLONG index = -1;
  VRefPtr<CDBQzSelection> selection = NewSelectionOfNamedSet(*set, &index, table);
  if (!selection || !table) return kSetErr_Memory;
  table->UnloadRecord(false);
  table->SetCurrentSelection(selection.Get());
  // A client's table whose server refused the selection keeps its own: nothing of it is loaded.
  if (table->GetCurrentSelection() != selection.Get()) return kSetErr_Memory;
  if (load) {
    if (index < 1)
      table->GotoFirstSelectedRecord(0);
    else
      table->GotoSelectedRecord(index, 0);
  }
  if (outTableNumber) *outTableNumber = set->GetTableNumber();
  if (outIndex) *outIndex = index;
  return 0;
}

namespace {

void Combine(CDBQzSet& target, const CDBQzSet& other, sLONG operation) {
  switch (operation) {
    case kCombine_Intersection: target.Intersect(other); break;
    case kCombine_Union: target.Union(other); break;
    case kCombine_Difference: target.Difference(other); break;
    default: break;
  }
}

}  // namespace

sWORD CombineSets(VNamedSet* first, sLONG operation, VNamedSet* second, const VString& resultName,
                  VRefPtr<VNamedSet>& resultHolder) {
  if (!first || !second) return kSetErr_NoSuchSet;
  if (first->GetTableNumber() != second->GetTableNumber()) return kSetErr_OtherTable;
  CDBQzSet* a = first->GetEngineSet();
  CDBQzSet* b = second->GetEngineSet();
  if (!a || !b) return kSetErr_Memory;
  VRefPtr<CDBQzSet> r(resultHolder ? resultHolder->GetEngineSet() : nullptr);
  bool inPlace = false;
  if (r && r.Get() == a) {
    inPlace = true;
    Combine(*r, *b, operation);
  } else if (r && r.Get() == b) {
    inPlace = true;
    if (operation == kCombine_Difference) {
      // A minus B into B itself: B's complement within A's records, then A's.
      r->SetCapacity(std::max(a->GetCapacity(), r->GetCapacity()));
      r->Invert();
      r->Intersect(*a);
    } else {
      Combine(*r, *a, operation);
    }
  } else {
    r = a->Clone();
    if (!r) return kSetErr_Memory;
    Combine(*r, *b, operation);
  }
  if (inPlace) {
    // The holder keeps its engine set (now combined), with the first operand's record.
    VRefPtr<VNamedSet> updated = NewNamedSet(resultHolder->GetTableNumber(), resultHolder->GetName(), r.Get(),
                                             first->GetRecordNumber(), -1);
    resultHolder->ReplaceEngineSet(r.Get());
    if (updated) resultHolder = updated;
  } else {
    resultHolder = NewNamedSet(first->GetTableNumber(), resultName, r.Get(), first->GetRecordNumber(), -1);
  }
  return resultHolder ? 0 : kSetErr_Memory;
}

sWORD CombineNamedSets(VDBLanguageContext* context, sLONG operation, const VString& first, const VString& second,
                       const VString& result) {
  if (ServerOfNamedSet(context, first) || ServerOfNamedSet(context, second) || ServerOfNamedSet(context, result))
    return CombineRemoteNamedSets(context, operation, first, second, result);
  VRefPtr<VNamedSet> a = GetNamedSet(context, first);
  VRefPtr<VNamedSet> b = GetNamedSet(context, second);
  VString bare;
  sLONG kind = ParseSetName(context, result, bare);
  VRefPtr<VNamedSet> holder = FindNamedSet(context, kind, bare);
  sWORD code = CombineSets(a.Get(), operation, b.Get(), bare, holder);
  if (code == 0) code = StoreNamedSet(context, kind, holder.Get());
  return code;
}
