#include "database/VNamedSelection.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VNamedSet.h"
#include "database/VNamedSetOperations.h"
#include "database/VNamedSetRemote.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/VNamedSetList.h"
#include "platform/storex/CDBQzTable.h"

using nexa::CDBQzSelection;
using nexa::sLONG;
using nexa::sWORD;
using nexa::VRefPtr;
using nexa::VString;

namespace {

// Separate from the serial of the sets.
std::atomic<nexa::uLONG> gSelectionSerial{0};

VNamedSelectionList* ListOfKind(VDBLanguageContext* context, sLONG kind, bool create) {
  if (!context) return nullptr;
  if (kind == kSetKind_Interprocess)
    return context->GetRoot() ? context->GetRoot()->GetNamedSelectionList(create) : nullptr;
  return context->GetNamedSelectionListOfProcess(create);
}

VDBTableContext* TableContextOf(VDBLanguageContext* context, sLONG tableNumber) {
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  return base ? base->GetTableContextByNumber(tableNumber, true) : nullptr;
}

}  // namespace

VNamedSelection::VNamedSelection(sLONG tableNumber, const VString& name, CDBQzSelection* selection, sLONG index,
                                 bool cut)
    : fTable(::GetTableProxy(tableNumber)),
      fTableNumber(sWORD(tableNumber)),
      fName(name),
      fSelection(selection),
      fIndex(index),
      fStamp((gSelectionSerial.fetch_add(1) + 1) << 16),
      fCut(cut) {}

sLONG VNamedSelection::GetRecordNumberAt(sLONG index, VDBBaseContext* base) const {
  if (!fSelection || !base || index < 0 || index >= fSelection->Count()) return -1;
  return fSelection->GetRecordAt(index + 1);
}

VRefPtr<VNamedSelection> NewNamedSelection(sLONG tableNumber, const VString& name, CDBQzSelection* selection,
                                           sLONG index, bool cut) {
  if (!selection) return nullptr;
  return VRefPtr<VNamedSelection>::Adopt(new VNamedSelection(tableNumber, name, selection, index, cut));
}

sLONG ParseSelectionName(VDBLanguageContext* context, const VString& name, VString& outBareName) {
  // The set rules, without "UserSet".
  if (name == VString("UserSet")) {
    outBareName = name;
    return kSetKind_Process;
  }
  return ParseSetName(context, name, outBareName);
}

void BuildSelectionName(sLONG kind, const VString& bareName, VString& outFullName) {
  if (kind == kSetKind_ClientLocal && bareName == VString("UserSet")) {
    outFullName = VString("$UserSet");
    return;
  }
  BuildSetName(kind, bareName, outFullName);
}

VRefPtr<VNamedSelection> FindNamedSelection(VDBLanguageContext* context, sLONG kind, const VString& bareName) {
  VNamedSelectionList* list = ListOfKind(context, kind, false);
  return VRefPtr<VNamedSelection>(list ? dynamic_cast<VNamedSelection*>(list->GetEntry(bareName)) : nullptr);
}

sWORD StoreNamedSelection(VDBLanguageContext* context, sLONG kind, VNamedSelection* selection) {
  VNamedSelectionList* list = ListOfKind(context, kind, true);
  if (!list) return kSetErr_Memory;
  if (selection && list->GetEntry(selection->GetName()) != selection) list->SetEntry(selection->GetName(), selection);
  return 0;
}

bool RemoveNamedSelectionEntry(VDBLanguageContext* context, sLONG kind, const VString& bareName) {
  VNamedSelectionList* list = ListOfKind(context, kind, false);
  return list && list->RemoveEntry(bareName);
}

std::vector<VString> GetNamedSelectionNames(VDBLanguageContext* context, sLONG kind) {
  VNamedSelectionList* list = ListOfKind(context, kind, false);
  return list ? list->GetNames() : std::vector<VString>();
}

VRefPtr<VNamedSelection> GetNamedSelection(VDBLanguageContext* context, const VString& name) {
  if (IQzRemoteEngine* server = ServerOfNamedSet(context, name)) return GetRemoteNamedSelection(server, name);
  VString bare;
  sLONG kind = ParseSelectionName(context, name, bare);
  return FindNamedSelection(context, kind, bare);
}

VRefPtr<CDBQzSelection> LeaveOutDeletedRecords(VDBTableContext* table, const VNamedSelection& named, sLONG& ioIndex) {
  if (!table || !named.GetSelection()) return nullptr;
  const std::vector<sLONG>& records = named.GetSelection()->GetRecords();
  std::vector<sLONG> gone = RecordsNotInTable(table, records);
  if (gone.empty()) return nullptr;
  const sLONG current = named.GetRecordNumberAt(ioIndex, table->GetBaseContext());
  std::sort(gone.begin(), gone.end());
  std::vector<sLONG> kept;
  kept.reserve(records.size() - std::min(records.size(), gone.size()));
  for (sLONG record : records)
    if (!std::binary_search(gone.begin(), gone.end(), record)) kept.push_back(record);
  VRefPtr<CDBQzSelection> selection = CDBQzSelection::New(named.GetTableNumber(), named.GetSelection()->GetKind());
  selection->Assign(std::move(kept));
  ioIndex = current >= 0 ? selection->FindRecord(current) : -1;
  return selection;
}

sWORD UseNamedSelection(VDBLanguageContext* context, const VString& name, bool load) {
  if (IQzRemoteEngine* server = ServerOfNamedSet(context, name)) return UseRemoteNamedSelection(context, server, name, load);
  VString bare;
  sLONG kind = ParseSelectionName(context, name, bare);
  VRefPtr<VNamedSelection> named = FindNamedSelection(context, kind, bare);
  if (!named) return kSelectionErr_NoSuchSelection;
  VDBTableContext* table = TableContextOf(context, named->GetTableNumber());
  if (!table) return kSetErr_Memory;
  sLONG index = named->GetIndex();
  VRefPtr<CDBQzSelection> selection = named->IsCut() ? VRefPtr<CDBQzSelection>(named->GetSelection()) : nullptr;
  if (VRefPtr<CDBQzSelection> kept = LeaveOutDeletedRecords(table, *named, index)) selection = kept;
  if (!selection) selection = named->GetSelection()->Clone();
  if (!selection) return kSetErr_Memory;
  table->SetCurrentSelection(selection.Get());
  // A client's table whose server refused the selection keeps its own, and a cut one its name.
  if (table->GetCurrentSelection() != selection.Get()) return kSetErr_Memory;
  if (named->IsCut()) RemoveNamedSelectionEntry(context, kind, bare);
  if (load) {
    if (index > 0)
      table->GotoSelectedRecord(index, 0);
    else
      table->GotoFirstSelectedRecord(0);
  }
  return 0;
}

sWORD ClearNamedSelection(VDBLanguageContext* context, const VString& name) {
  if (IQzRemoteEngine* server = ServerOfNamedSet(context, name)) return ClearRemoteNamedSelection(server, name);
  VString bare;
  sLONG kind = ParseSelectionName(context, name, bare);
  return RemoveNamedSelectionEntry(context, kind, bare) ? 0 : kSelectionErr_NoSuchToClear;
}

namespace {

sWORD StoreCurrentSelection(VDBLanguageContext* context, const VString& name, sLONG tableNumber, bool cut) {
  VDBTableContext* table = TableContextOf(context, tableNumber);
  if (!table) return 0;
  VRefPtr<CDBQzSelection> selection;
  if (CDBQzSelection* current = table->GetCurrentSelection())
    selection = cut ? VRefPtr<CDBQzSelection>(current) : current->Clone();
  else if (nexa::CDBQzTable* engine = table->GetEngineTable())
    selection = engine->NewSelection(4);
  sWORD code = StoreSelectionAsNamedSelection(context, name, tableNumber, selection.Get(),
                                              table->GetSelectedRecordIndex(), cut);
  if (cut) table->SetCurrentSelection(nullptr);
  return code;
}

}  // namespace

sWORD CopyNamedSelection(VDBLanguageContext* context, const VString& name, sLONG tableNumber) {
  return StoreCurrentSelection(context, name, tableNumber, false);
}

sWORD CutNamedSelection(VDBLanguageContext* context, const VString& name, sLONG tableNumber) {
  return StoreCurrentSelection(context, name, tableNumber, true);
}

sWORD StoreSelectionAsNamedSelection(VDBLanguageContext* context, const VString& name, sLONG tableNumber,
                                     CDBQzSelection* selection, sLONG index, bool cut) {
  if (IQzRemoteEngine* server = ServerOfNamedSet(context, name))
    return selection ? StoreRemoteNamedSelection(server, name, tableNumber, selection, index, cut) : sWORD(kSetErr_Memory);
  if (!selection) return kSetErr_Memory;
  VString bare;
  sLONG kind = ParseSelectionName(context, name, bare);
  VRefPtr<VNamedSelection> named = NewNamedSelection(tableNumber, bare, selection, index, cut);
  if (!named) return kSetErr_Memory;
  return StoreNamedSelection(context, kind, named.Get());
}
