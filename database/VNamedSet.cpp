#include "database/VNamedSet.h"

#include <atomic>

#include "database/TableProxyHelpers.h"
#include "database/VNamedSetRemote.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/VNamedSetList.h"

using nexa::CDBQzSet;
using nexa::sLONG;
using nexa::sWORD;
using nexa::VRefPtr;
using nexa::VString;

namespace {

std::atomic<nexa::uLONG> gSetSerial{0};

nexa::uLONG NewStamp() { return (gSetSerial.fetch_add(1) + 1) << 16; }

VNamedSetList* NamedSetListOfKind(VDBLanguageContext* context, sLONG kind, bool create) {
  if (!context) return nullptr;
  if (kind == kSetKind_Interprocess) return context->GetRoot() ? context->GetRoot()->GetNamedSetList(create) : nullptr;
  return context->GetNamedSetListOfProcess(create);
}

// A client opened on its own copy of the structure has a local application database over a
// remote engine: it is a client too.
bool IsClientOfServer() {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  VQzDatabase* application = database ? database->GetApplicationDatabase() : nullptr;
  return application && application->IsClientOfServer();
}

}  // namespace

VNamedSet::VNamedSet(sLONG tableNumber, const VString& name, CDBQzSet* set, sLONG recordNumber, sLONG index)
    : fTable(::GetTableProxy(tableNumber)),
      fTableNumber(sWORD(tableNumber)),
      fName(name),
      fSet(set),
      fRecordNumber(recordNumber),
      fIndex(index),
      fStamp(NewStamp()) {}

nexa::sLONG8 VNamedSet::CountRecords() const { return fSet ? fSet->Count() : 0; }
bool VNamedSet::ContainsRecord(sLONG recordNumber) const { return fSet && fSet->Contains(recordNumber); }

void VNamedSet::AddRecord(sLONG recordNumber) {
  if (fSet) fSet->Add(recordNumber);
  ++fStamp;
}

void VNamedSet::RemoveRecord(sLONG recordNumber) {
  if (fSet) fSet->Remove(recordNumber);
  ++fStamp;
}

void VNamedSet::ClearRecords() {
  if (fSet) fSet->Clear();
  ++fStamp;
}

void VNamedSet::ReplaceEngineSet(CDBQzSet* set) {
  fSet.Set(set);
  ++fStamp;
}

VRefPtr<CDBQzSet> VNamedSet::SwapInEmptySet() {
  VRefPtr<CDBQzSet> empty = CDBQzSet::New(fTableNumber);
  if (!empty) return nullptr;
  VRefPtr<CDBQzSet> previous = fSet;
  fSet = empty;
  ++fStamp;
  return previous;
}

VUserSet::VUserSet(sLONG tableNumber, CDBQzSet* set) : VNamedSet(tableNumber, VString("UserSet"), set, -1, -1) {}

VRefPtr<VNamedSet> NewNamedSet(sLONG tableNumber, const VString& name, CDBQzSet* set, sLONG recordNumber, sLONG index) {
  if (!set) return nullptr;
  return VRefPtr<VNamedSet>::Adopt(new VNamedSet(tableNumber, name, set, recordNumber, index));
}

VRefPtr<VNamedSet> NewEmptyNamedSet(sLONG tableNumber, const VString& name) {
  VRefPtr<CDBQzSet> set = NewTableEngineSet(GetTableProxy(tableNumber));
  return NewNamedSet(tableNumber, name, set.Get(), -1, -1);
}

VRefPtr<VUserSet> NewUserSet(sLONG tableNumber) {
  VRefPtr<CDBQzSet> set = CDBQzSet::New(tableNumber);
  return VRefPtr<VUserSet>::Adopt(new VUserSet(tableNumber, set.Get()));
}

sLONG ParseSetName(VDBLanguageContext*, const VString& name, VString& outBareName) {
  outBareName.Clear();
  if (name.IsEmpty()) return kSetKind_Process;
  if (name.GetUniChar(1) == '$' && IsClientOfServer()) {
    outBareName = name.GetSubString(2, name.GetLength() - 1);
    return kSetKind_ClientLocal;
  }
  if (name.GetLength() >= 2 && name.GetUniChar(1) == '<' && name.GetUniChar(2) == '>') {
    outBareName = name.GetSubString(3, name.GetLength() - 2);
    return kSetKind_Interprocess;
  }
  if (name.GetUniChar(1) == 0x25CA) {
    outBareName = name.GetSubString(2, name.GetLength() - 1);
    return kSetKind_Interprocess;
  }
  outBareName = name;
  return name == VString("UserSet") ? kSetKind_ClientLocal : kSetKind_Process;
}

void BuildSetName(sLONG kind, const VString& bareName, VString& outFullName) {
  if (kind < kSetKind_Process || kind > kSetKind_ClientLocal) return;
  outFullName = kind == kSetKind_Interprocess ? VString("<>") : VString();
  if (kind == kSetKind_ClientLocal && bareName != VString("UserSet")) outFullName = VString("$");
  outFullName.AppendString(bareName);
}

VRefPtr<VNamedSet> FindNamedSet(VDBLanguageContext* context, sLONG kind, const VString& bareName) {
  VNamedSetList* list = NamedSetListOfKind(context, kind, false);
  return VRefPtr<VNamedSet>(list ? dynamic_cast<VNamedSet*>(list->GetEntry(bareName)) : nullptr);
}

sWORD StoreNamedSet(VDBLanguageContext* context, sLONG kind, VNamedSet* set) {
  VNamedSetList* list = NamedSetListOfKind(context, kind, true);
  if (!list) return kSetErr_Memory;
  if (set) list->SetEntry(set->GetName(), set);
  return 0;
}

sWORD RemoveNamedSetEntry(VDBLanguageContext* context, sLONG kind, const VString& bareName) {
  VNamedSetList* list = NamedSetListOfKind(context, kind, false);
  return list && list->RemoveEntry(bareName) ? 0 : kSetErr_NoSuchSet;
}

sWORD StoreSetAsNamedSet(VDBLanguageContext* context, const VString& name, sLONG tableNumber, CDBQzSet* set,
                         sLONG recordNumber, sLONG index) {
  if (IQzRemoteEngine* server = ServerOfNamedSet(context, name))
    return StoreRemoteNamedSet(server, name, tableNumber, set, nullptr, recordNumber, index);
  VString bare;
  sLONG kind = ParseSetName(context, name, bare);
  VRefPtr<CDBQzSet> stored(set);
  if (!stored) stored = NewTableEngineSet(GetTableProxy(tableNumber));
  if (!stored) {
    RemoveNamedSetEntry(context, kind, bare);
    return 0;
  }
  return StoreNamedSet(context, kind, NewNamedSet(tableNumber, bare, stored.Get(), recordNumber, index).Get());
}
