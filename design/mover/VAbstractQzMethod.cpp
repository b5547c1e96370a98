#include "design/mover/VAbstractQzMethod.h"

#include <algorithm>
#include <cstring>

#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "design/VMethodList.h"
#include "design/explorer/ObjectQz.h"
#include "design/mover/VDBMover.h"
#include "design/mover/VQzFolder.h"
#include "design/mover/MoverNaming.h"
#include "design/mover/VQzTable.h"
#include "legacy/compat/MacCharset.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/calculLink.h"
#include "language/interpreter/VQzTokens.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"

using namespace nexa;

namespace {

constexpr sLONG kMaxMethodName = 31;

// Calls the function with every field token of the method's code (writable in place).
template <typename F>
bool ForEachFieldToken(VQzTokens& tokens, F f) {
  bool changed = false;
  for (sLONG n = 1; n <= tokens.CountLines(); ++n) {
    Handle line = tokens.GetLine(n);
    const sLONG8 size = GetHandleSizeOrZero(line);
    if (!line || size < kTokenLineHeaderSize) continue;
    auto* bytes = reinterpret_cast<uint8_t*>(*line);
    sWORD position = 0;
    while (const uint8_t* token = StepToken(bytes, size_t(size), &position)) {
      if (token[0] != kTokenField) continue;
      auto* writable = const_cast<uint8_t*>(token);
      if (f(writable)) changed = true;
    }
  }
  return changed;
}

void WriteWord(uint8_t* at, sWORD value) { std::memcpy(at, &value, 2); }

}  // namespace

bool MoverHasMethodCode(VQzDatabase* database, sLONG id) {
  CPseudoResManager* resources = database ? database->GetPseudoResourceManager() : nullptr;
  return resources && id != 0 && resources->GetResourceSize(kResType_MethodCode, id) >= 0 &&
         resources->FindContainerOf(kResType_MethodCode, id) != nullptr;
}

sLONG MoverNewCodeNumber(VQzDatabase* database) {
  CPseudoResManager* resources = database ? database->GetPseudoResourceManager() : nullptr;
  if (!resources) return 0;
  std::vector<sLONG> ids = resources->GetResourceIDs(kResType_MethodCode);
  return ids.empty() ? 1 : *std::max_element(ids.begin(), ids.end()) + 1;
}

VAbstractQzMethod::VAbstractQzMethod(VQzDatabase* database, sLONG id, const char* kindSuffix)
    : VQzObject(database, id, kindSuffix) {
  CollectTableMap();
}

VAbstractQzMethod::~VAbstractQzMethod() = default;

bool VAbstractQzMethod::CollectTableMap() {
  fTableMap.clear();
  if (!fDatabase || fID == 0) return false;
  VRefPtr<VQzTokens> tokens = fDatabase->LoadMethodTokens(fID, nullptr);
  if (!tokens) return false;
  ForEachFieldToken(*tokens, [this](uint8_t* token) {
    const VFieldToken t = VFieldToken::Read(token);
    const auto key = std::make_pair(sLONG(t.table), sLONG(t.field));
    if (fTableMap.count(key)) return false;
    VDBQzTableProxy* proxy = GetDatabaseTableProxy(fDatabase, t.table);
    if (!proxy) return false;
    VString text;
    if (t.field != 0) GetFieldReferenceText(proxy, t.field, text);
    else GetTableName(proxy, text);
    fTableMap[key] = text;
    return false;
  });
  return !fTableMap.empty();
}

std::vector<VString> VAbstractQzMethod::GetCalledMethodNames() const {
  std::vector<VString> names;
  VRefPtr<VQzTokens> tokens = fDatabase && fID != 0 ? fDatabase->LoadMethodTokens(fID, nullptr) : VRefPtr<VQzTokens>();
  if (!tokens) return names;
  for (sLONG n = 1; n <= tokens->CountLines(); ++n) {
    Handle line = tokens->GetLine(n);
    const sLONG8 size = GetHandleSizeOrZero(line);
    if (!line || size < kTokenLineHeaderSize) continue;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*line);
    sWORD position = 0;
    while (const uint8_t* token = StepToken(bytes, size_t(size), &position)) {
      if (token[0] != kTokenMethod) continue;
      uint8_t name[32];
      TokenName(token, name);
      VString text;
      if (!MacStringToVString(name + 1, name[0], text) || text.IsEmpty()) continue;
      if (std::none_of(names.begin(), names.end(), [&](const VString& n) { return n.EqualToString(text, false); }))
        names.push_back(text);
    }
  }
  return names;
}

bool VAbstractQzMethod::HasDependencies() { return GetMoverWithDependencies() && !fTableMap.empty(); }

void VAbstractQzMethod::CollectDependencies() {
  if (fDatabase && fDatabase->IsComponent()) return;
  MakeDependencies(true);
  for (const auto& [key, text] : fTableMap) {
    if (key.second != 0) continue;
    if (fOwner && fOwner->IsTable() && fOwner->fID == key.first) continue;
    if (fOwner && fOwner->IsTable() && GetMoverSelection() &&
        FindInTree(*GetMoverSelection(), MoverIdentifier(kMoverKindTable), text, key.first, this))
      continue;
    AddCollected(new VQzTable(fDatabase, key.first));
  }
}

std::unique_ptr<MoverData> VAbstractQzMethod::ExportData() {
  if (!fDatabase) return nullptr;
  CPseudoResManager* resources = fDatabase->GetPseudoResourceManager();
  if (!resources) return nullptr;
  uBYTE record[kMethodRecordSize] = {};
  if (IsProjectMethod()) {
    VMethodList* list = fDatabase->GetMethodList();
    if (const uBYTE* held = list ? list->GetRecordById(fID) : nullptr) std::memcpy(record, held, kMethodRecordSize);
    if (fName.IsEmpty()) fName = GetMethodRecordName(record);
    if (fDatabase->IsComponent() && record[kMethodRecordShared] == 0) return std::make_unique<MoverData>();
  }
  std::vector<uBYTE> code;
  if (!resources->GetResource(kResType_MethodCode, fID, code)) return std::make_unique<MoverData>();
  VPtrStream stream;
  stream.OpenWriting();
  stream.PutLong(sLONG(kMoverTagCode));
  if (IsProjectMethod()) stream.PutData(record, kMethodRecordSize);
  stream.PutLong(sLONG(code.size()));
  if (!code.empty()) stream.PutData(code.data(), code.size());
  WriteComment(kResType_MethodHelp, fID, stream);
  stream.PutByte(fTableMap.empty() ? 0 : 1);
  if (!fTableMap.empty()) {
    VValueBag bag;
    for (const auto& [key, text] : fTableMap) {
      VValueBag* entry = bag.AddElement(VString("table_map"));
      entry->SetLong(VString("id"), key.first);
      entry->SetLong(VString("field_id"), key.second);
      entry->SetString(VString("name"), text);
    }
    bag.WriteToStream(&stream);
  }
  stream.CloseWriting();
  const auto* p = static_cast<const uBYTE*>(stream.GetDataPtr());
  return std::make_unique<MoverData>(p, p + stream.GetDataSize());
}

namespace {

// The 'CCQZ' content read within its length: a project method's record, the code, and where
// what follows (the comment, the table map) begins.
struct MethodContent {
  uBYTE record[kMethodRecordSize] = {};
  std::vector<uBYTE> code;
  sLONG8 rest = 0;
};

bool ReadMethodContent(const MoverData& data, bool project, MethodContent& out) {
  if (data.size() < 8) return false;
  VConstPtrStream stream(data.data(), data.size());
  stream.OpenReading();
  if (uLONG(stream.GetLong()) != kMoverTagCode) return false;
  if (project && stream.GetData(out.record, kMethodRecordSize) != VE_OK) return false;
  const sLONG size = stream.GetLong();
  if (stream.GetLastError() != VE_OK || size < 0 || size > stream.GetRemaining()) return false;
  out.code.resize(size_t(size));
  if (size > 0 && stream.GetData(out.code.data(), VSize(size)) != VE_OK) return false;
  out.rest = stream.GetPos();
  return true;
}

}  // namespace

bool VAbstractQzMethod::IsDataReadable() const {
  MethodContent content;
  return !fData || ReadMethodContent(*fData, IsProjectMethod(), content);
}

bool VAbstractQzMethod::Withdraw(VQzDatabase* target) {
  if (!target || !fImported || fID == 0) return false;
  return IsProjectMethod() ? target->LockAndDeleteMethod(fID) : target->DeleteMethodResources(fID);
}

bool VAbstractQzMethod::Import(VQzDatabase* target, bool withDependencies, bool /*sameDatabase*/) {
  if (fAction == kMoverSkip) return false;
  if (!target) target = fDatabase;
  if (fImported || !fData || !target) return fImported;
  VMethodList* list = target->GetMethodList();
  if (IsProjectMethod() && (fAction == kMoverUseExisting || fAction == kMoverUseOther)) {
    const sLONG found = list ? list->FindIdByName(fName) : 0;
    fID = found > 0 ? found : 0;
    return fImported;
  }
  CPseudoResManager* resources = target->GetPseudoResourceManager();
  std::unique_ptr<MoverData> data = std::move(fData);
  MethodContent content;
  if (!resources || !ReadMethodContent(*data, IsProjectMethod(), content)) return fImported;
  uBYTE (&record)[kMethodRecordSize] = content.record;
  const std::vector<uBYTE>& code = content.code;
  VConstPtrStream stream(data->data(), data->size());
  stream.OpenReading();
  stream.SetPos(content.rest);

  // The method this one replaces; it goes only once the new code is stored.
  const sLONG existing = IsProjectMethod() && list && list->FindIdByName(fName) > 0 ? list->FindIdByName(fName) : fID;
  const bool replacing = fAction == kMoverReplace && MoverHasMethodCode(target, existing);
  const sLONG newID = TakesNewNumber() ? MoverNewCodeNumber(target) : fID;
  if (newID == 0 || resources->WriteResource(kResType_MethodCode, newID, code.data(), code.size()) != 0) return fImported;
  fDatabase = target;
  fID = newID;
  ReadComment(stream, kResType_MethodHelp, fID);
  fTableMap.clear();
  if (stream.GetRemaining() > 0 && stream.GetByte() == 1) {
    VValueBag bag;
    if (bag.ReadFromStream(&stream) == VE_OK) {
      if (const VBagArray* entries = bag.GetElements(VString("table_map"))) {
        for (VIndex i = 1; i <= entries->GetCount(); ++i) {
          const VValueBag* e = entries->GetNth(i);
          sLONG t = 0, f = 0;
          VString text;
          if (!e || !e->GetLong(VString("id"), t)) continue;
          e->GetLong(VString("field_id"), f);
          e->GetString(VString("name"), text);
          fTableMap.emplace(std::make_pair(t, f), text);
        }
      }
    }
  }
  // The new entry is in the list before the old one goes: a failed add leaves the old method.
  if (IsProjectMethod()) {
    if (!list) {
      target->DeleteMethodResources(fID);
      return fImported;
    }
    if (!replacing) GetUniqueName(fName, target);
    WriteMoverName(fName, record);
    std::memcpy(record + kMethodRecordCodeID, &fID, 4);
    record[kMethodRecordTrashed] = 0;
    if (!list->AddMethod(fID, fName, record[kMethodRecordShared] != 0)) {
      target->DeleteMethodResources(fID);
      return fImported;
    }
    list->SetMethodRecord(fID, record);
  }
  if (replacing && existing != newID) {
    const bool project = IsProjectMethod();
    const bool removed = RemoveReplacedAfterPaste(*this, [target, existing, project] {
      return project ? target->LockAndDeleteMethod(existing) : target->DeleteMethodResources(existing);
    });
    if (!removed) {
      if (IsProjectMethod()) target->LockAndDeleteMethod(newID);
      else target->DeleteMethodResources(newID);
      return fImported;
    }
  }
  fImported = true;
  if (IsProjectMethod()) FileIntoMovedFolder(target, *this, kExplorerMethod);
  if (withDependencies && (fDependencies || !fTableMap.empty())) ImportDependencies(target);
  return fImported;
}

void VAbstractQzMethod::ImportDependencies(VQzDatabase* target) {
  if (!target) return;
  if (fDependencies)
    for (VQzObject* dependency : *fDependencies)
      if (dependency && dependency->IsTable() && !dependency->fImported) dependency->Import(target, false, false);
  VRefPtr<VQzTokens> tokens = target->LoadMethodTokens(fID, nullptr);
  if (!tokens) return;
  const bool changed = ForEachFieldToken(*tokens, [this, target](uint8_t* token) {
    const VFieldToken t = VFieldToken::Read(token);
    bool changedToken = false;
    auto setTable = [&](sLONG number) {
      if (number != t.table) {
        WriteWord(token + 4, sWORD(number));
        changedToken = true;
      }
    };
    VString tableName;
    if (auto it = fTableMap.find({t.table, t.field}); it != fTableMap.end()) tableName = it->second;
    if (t.field != 0) {
      VString field;
      VString table;
      if (SplitFieldReference(tableName, table, field)) tableName = table;
    }
    if (fDependencies) {
      for (VQzObject* dependency : *fDependencies) {
        if (!dependency || !dependency->IsTable() || dependency->fAction == kMoverSkip ||
            dependency->fAction == kMoverUseExisting)
          continue;
        const sLONG source = dependency->fImported ? sLONG(dependency->fAttributes) : dependency->fID;
        if (source != t.table) continue;
        tableName = dependency->fName;
        if (dependency->fImported && dependency->fID != source) {
          setTable(dependency->fID);
          return changedToken;
        }
      }
    }
    if (tableName.IsEmpty() && fOwner && fOwner->IsTable()) tableName = fOwner->fName;
    // A trashed table of that name is not the one meant.
    const sLONG named = tableName.IsEmpty() ? 0 : FindMoverTable(target, tableName);
    VDBQzTableProxy* proxy = named > 0 ? GetDatabaseTableProxy(target, named) : nullptr;
    if (proxy) setTable(named);
    if (t.table > 0 && t.field > 0) {
      auto it = fTableMap.find({t.table, t.field});
      VString table, field;
      if (it != fTableMap.end() && SplitFieldReference(it->second, table, field) && proxy) {
        const sLONG number = FindFieldNumber(proxy, field);
        if (number > 0 && number != t.field) {
          WriteWord(token + 2, sWORD(number));
          changedToken = true;
        }
      }
    }
    return changedToken;
  });
  if (changed) target->SaveMethodTokens(*tokens, fID);
}

// --- the three kinds ---

VQzProjectMethod::VQzProjectMethod(VQzDatabase* database, sLONG id)
    : VAbstractQzMethod(database, id, kMoverKindProjectMethod) {
  VMethodList* list = database ? database->GetMethodList() : nullptr;
  if (list && id != 0) list->GetMethodNameById(id, fName);
}

bool VQzProjectMethod::ExistsIn(VQzDatabase* database) {
  if (!database) database = fDatabase;
  VMethodList* list = database ? database->GetMethodList() : nullptr;
  return list && list->FindIdByName(fName) != 0;
}

bool VQzProjectMethod::GetUniqueName(VString& outName, VQzDatabase* database) {
  if (!database) database = fDatabase;
  VMethodList* list = database ? database->GetMethodList() : nullptr;
  outName = MakeUniqueObjectName(fName, kMaxMethodName,
                                 [list](const VString& candidate) { return !list || list->FindIdByName(candidate) == 0; });
  return !outName.IsEmpty();
}

VQzTrigger::VQzTrigger(VQzDatabase* database, sLONG id) : VAbstractQzMethod(database, id, kMoverKindTrigger) {}

bool VQzTrigger::Import(VQzDatabase* target, bool withDependencies, bool sameDatabase) {
  if (!fOwner || !fOwner->IsTable() || !fOwner->fImported) return fImported;
  return VAbstractQzMethod::Import(target, withDependencies, sameDatabase);
}

bool VQzTrigger::ExistsIn(VQzDatabase* database) { return MoverHasMethodCode(database ? database : fDatabase, fID); }

bool VQzTrigger::GetUniqueName(VString& outName, VQzDatabase*) {
  outName = fName;
  return !outName.IsEmpty();
}

VQzMethod::VQzMethod(VQzDatabase* database, sLONG id) : VAbstractQzMethod(database, id, kMoverKindMethod) {}

bool VQzMethod::ExistsIn(VQzDatabase* database) { return MoverHasMethodCode(database ? database : fDatabase, fID); }

bool VQzMethod::GetUniqueName(VString& outName, VQzDatabase*) {
  outName = fName;
  return !outName.IsEmpty();
}
