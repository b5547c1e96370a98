#include "design/VMethodList.h"

#include <algorithm>

#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "legacy/compat/MacCharset.h"
#include "resources/QzResourceTypes.h"

using namespace nexa;

namespace {

sLONG Read32(const uBYTE* p) { return sLONG(uLONG(p[0]) | uLONG(p[1]) << 8 | uLONG(p[2]) << 16 | uLONG(p[3]) << 24); }

void Write32(uBYTE* p, sLONG v) {
  for (int i = 0; i < 4; ++i) p[i] = uBYTE(uLONG(v) >> (8 * i));
}

VString RecordName(const uBYTE* record) {
  VString name;
  MacStringToVString(record + 1, std::min<sLONG>(record[0], 31), name);
  return name;
}

// A project method of a method list: a copy of its record.
class VMethodListInfo : public VMethodInfo {
 public:
  VMethodListInfo(IQzLanguageDatabase* database, const uBYTE* record)
      : VMethodInfo(database, Read32(record + kMethodRecordCodeID)), fRecord(record, record + kMethodRecordSize) {}
  void GetName(VString& out) const override { out = RecordName(fRecord.data()); }
  bool IsUsable(bool allowInvisible) const override {
    return GetCodeResource(0) && fRecord[kMethodRecordTrashed] == 0 && (allowInvisible || fRecord[kMethodRecordInvisible] == 0);
  }
  bool IsAvailableThroughActionURL() const override { return fRecord[kMethodRecordPublishedWeb] != 0; }
  bool IsAvailableThroughSQL() const override { return fRecord[kMethodRecordPublishedSQL] != 0; }
  bool IsOfferedAsWebService() const override { return fRecord[kMethodRecordPublishedSOAP] != 0; }
  bool IsPublishedInWSDL() const override { return fRecord[kMethodRecordPublishedWSDL] != 0; }

 private:
  std::vector<uBYTE> fRecord;
};

}  // namespace

VMethodList::VMethodList(VQzDatabase* database, std::vector<uBYTE> block) : fDatabase(database), fBlock(std::move(block)) {}

std::vector<uBYTE> VMethodList::NewEmptyBlock() {
  std::vector<uBYTE> block(kMethodListHeaderSize + kMethodRecordSize, 0);
  block[0] = block[1] = 0xFF;
  return block;
}

bool VMethodList::IsValidBlock(const std::vector<uBYTE>& block) {
  if (block.size() < kMethodListHeaderSize || block[0] != 0xFF || block[1] != 0xFF) return false;
  sLONG count = Read32(block.data() + 4);
  return count >= 0 && block.size() >= kMethodListHeaderSize + kMethodRecordSize * size_t(count);
}

VMethodList* VMethodList::Open(VQzDatabase& database, sLONG listID) {
  CPseudoResManager* resources = database.GetPseudoResourceManager();
  std::vector<uBYTE> block;
  if (!resources || !resources->GetResource(kResType_MethodList, listID, block)) return nullptr;
  if (block.empty()) block = NewEmptyBlock();
  if (!IsValidBlock(block)) return nullptr;
  return new VMethodList(&database, std::move(block));
}

VMethodList* VMethodList::FromBlock(std::vector<uBYTE> block) {
  return IsValidBlock(block) ? new VMethodList(nullptr, std::move(block)) : nullptr;
}

sLONG VMethodList::CountMethods() const { return Read32(fBlock.data() + 4); }

const uBYTE* VMethodList::GetRecordAt(sLONG position) const {
  if (position < 1 || position > CountMethods()) return nullptr;
  return fBlock.data() + kMethodListHeaderSize + kMethodRecordSize * size_t(position - 1);
}

sLONG VMethodList::GetIdAt(sLONG position) const {
  const uBYTE* record = GetRecordAt(position);
  return record ? Read32(record + kMethodRecordCodeID) : 0;
}

sLONG VMethodList::FindPositionById(sLONG id) const {
  for (sLONG i = 1; i <= CountMethods(); ++i)
    if (Read32(GetRecordAt(i) + kMethodRecordCodeID) == id) return i;
  return 0;
}

sLONG VMethodList::FindIdByName(const VString& name) const {
  auto known = fIdByName.find(std::u16string(name.View()));
  if (known != fIdByName.end()) return known->second;
  sLONG id = 0;
  for (sLONG i = 1; i <= CountMethods() && id == 0; ++i)
    if (RecordName(GetRecordAt(i)).EqualToString(name, false)) id = Read32(GetRecordAt(i) + kMethodRecordCodeID);
  fIdByName.emplace(std::u16string(name.View()), id);
  return id;
}

bool VMethodList::GetMethodNameById(sLONG id, VString& out) const {
  sLONG position = FindPositionById(id);
  out = position ? RecordName(GetRecordAt(position)) : VString();
  return position != 0;
}

bool VMethodList::IsShared(sLONG id) const {
  sLONG position = FindPositionById(id);
  return position && GetRecordAt(position)[kMethodRecordShared] != 0 && GetRecordAt(position)[kMethodRecordTrashed] == 0;
}

bool VMethodList::HasSharedMethods() const {
  for (sLONG i = 1; i <= CountMethods(); ++i)
    if (GetRecordAt(i)[kMethodRecordShared] != 0 && GetRecordAt(i)[kMethodRecordTrashed] == 0) return true;
  return false;
}

VMethodInfo* VMethodList::RetainMethodInfoById(sLONG id, IQzLanguageDatabase* database) const {
  // The stored list's methods are asked for by their own database: made once.
  const bool keep = fDatabase && database == fDatabase;
  if (keep) {
    auto known = fInfoById.find(id);
    if (known != fInfoById.end()) {
      known->second->Retain();
      return known->second.Get();
    }
  }
  sLONG position = FindPositionById(id);
  if (!position) return nullptr;
  auto* info = new VMethodListInfo(database, GetRecordAt(position));
  info->SetExecutedOnServer(GetRecordAt(position)[kMethodRecordExecutedOnServer] != 0);
  if (keep) fInfoById.emplace(id, nexa::VRefPtr<VMethodInfo>(info));
  return info;
}

bool VMethodList::AddMethod(sLONG id, const VString& name, bool shared) {
  sLONG count = CountMethods();
  fBlock.resize(kMethodListHeaderSize + kMethodRecordSize * size_t(count + 1), 0);
  uBYTE* record = fBlock.data() + kMethodListHeaderSize + kMethodRecordSize * size_t(count);
  std::fill(record, record + kMethodRecordSize, 0);
  VStringToMacString(name, record, 32);
  Write32(record + kMethodRecordCodeID, id);
  record[kMethodRecordShared] = shared ? 1 : 0;
  Write32(fBlock.data() + 4, count + 1);
  return Save();
}

bool VMethodList::SetRecordFlag(sLONG id, size_t offset, bool on) {
  sLONG position = FindPositionById(id);
  if (!position) return false;
  fBlock[kMethodListHeaderSize + kMethodRecordSize * size_t(position - 1) + offset] = on ? 1 : 0;
  return Save();
}

bool VMethodList::SetAvailableThroughActionURL(sLONG id, bool available) {
  return SetRecordFlag(id, kMethodRecordPublishedWeb, available);
}

bool VMethodList::SetAvailableThroughSQL(sLONG id, bool available) {
  return SetRecordFlag(id, kMethodRecordPublishedSQL, available);
}

bool VMethodList::SetExecutedOnServer(sLONG id, bool onServer) {
  return SetRecordFlag(id, kMethodRecordExecutedOnServer, onServer);
}

bool VMethodList::SetRestExposure(sLONG id, uBYTE scope, sWORD table) {
  const sLONG position = FindPositionById(id);
  if (!position) return false;
  uBYTE* record = fBlock.data() + kMethodListHeaderSize + kMethodRecordSize * size_t(position - 1);
  record[kMethodRecordRestScope] = scope;
  record[kMethodRecordRestTable] = uBYTE(uWORD(table));
  record[kMethodRecordRestTable + 1] = uBYTE(uWORD(table) >> 8);
  return Save();
}

void VMethodList::CollectRestMethods(sLONG table, std::vector<sLONG>& outIds) const {
  outIds.clear();
  for (sLONG position = 1; position <= CountMethods(); ++position) {
    const uBYTE* record = GetRecordAt(position);
    const sLONG owner = sWORD(uWORD(record[kMethodRecordRestTable] | record[kMethodRecordRestTable + 1] << 8));
    if (record[kMethodRecordTrashed] == 0 && record[kMethodRecordRestScope] != 0 && (table == 0 || owner == table))
      outIds.push_back(GetIdAt(position));
  }
}

bool VMethodList::SetPublishedAsWebService(sLONG id, bool soap, bool wsdl) {
  sLONG position = FindPositionById(id);
  if (!position) return false;
  uBYTE* record = fBlock.data() + kMethodListHeaderSize + kMethodRecordSize * size_t(position - 1);
  record[kMethodRecordPublishedSOAP] = soap ? 1 : 0;
  record[kMethodRecordPublishedWSDL] = wsdl ? 1 : 0;
  return Save();
}

bool VMethodList::DeleteMethod(sLONG id) {
  sLONG position = FindPositionById(id);
  if (!position) return false;
  auto first = fBlock.begin() + long(kMethodListHeaderSize + kMethodRecordSize * size_t(position - 1));
  fBlock.erase(first, first + long(kMethodRecordSize));
  Write32(fBlock.data() + 4, CountMethods() - 1);
  return Save();
}

const uBYTE* VMethodList::GetRecordById(sLONG id) const {
  const sLONG position = FindPositionById(id);
  return position ? GetRecordAt(position) : nullptr;
}

bool VMethodList::SetMethodRecord(sLONG id, const uBYTE (&record)[kMethodRecordSize]) {
  const sLONG position = FindPositionById(id);
  if (!position) return false;
  uBYTE* stored = fBlock.data() + kMethodListHeaderSize + kMethodRecordSize * size_t(position - 1);
  std::copy(record + kMethodRecordCodeID + 4, record + kMethodRecordSize, stored + kMethodRecordCodeID + 4);
  return Save();
}

bool VMethodList::Save() {
  fIdByName.clear();
  fInfoById.clear();
  if (!fDatabase) return true;
  CPseudoResManager* resources = fDatabase->GetPseudoResourceManager();
  return resources && resources->WriteResource(kResType_MethodList, 0, fBlock.data(), fBlock.size()) == 0;
}

void InstallMethodListServices() {
  VDatabaseServices& s = GetDatabaseServices();
  s.openMethodList = [](VQzDatabase& database) { return VMethodList::Open(database); };
  s.deleteMethodList = [](VMethodList* list) { delete list; };
  s.countMethods = [](const VMethodList& list) { return list.CountMethods(); };
  s.findMethodID = [](const VMethodList& list, const VString& name) { return list.FindIdByName(name); };
  s.getMethodName = [](const VMethodList& list, sLONG id, VString& out) { return list.GetMethodNameById(id, out); };
  s.isSharedMethod = [](const VMethodList& list, sLONG id) { return list.IsShared(id); };
  s.hasSharedMethods = [](const VMethodList& list) { return list.HasSharedMethods(); };
  s.addMethod = [](VMethodList& list, sLONG id, const VString& name) { return list.AddMethod(id, name); };
  s.deleteMethod = [](VMethodList& list, sLONG id) { return list.DeleteMethod(id); };
  s.retainMethodInfo = [](VMethodList& list, VQzDatabase& database, sLONG id) { return list.RetainMethodInfoById(id, &database); };
  s.collectRestMethods = [](VMethodList& list, VQzDatabase& database, std::vector<VRestMethod>& out) {
    out.clear();
    std::vector<sLONG> ids;
    list.CollectRestMethods(0, ids);
    for (sLONG id : ids) {
      auto info = nexa::VRefPtr<VMethodInfo>::Adopt(list.RetainMethodInfoById(id, &database));
      if (!info || !info->IsUsable(false)) continue;
      const uBYTE* record = list.GetRecordById(id);
      VRestMethod method;
      info->GetName(method.name);
      method.scope = record[kMethodRecordRestScope];
      method.table = sWORD(uWORD(record[kMethodRecordRestTable] | record[kMethodRecordRestTable + 1] << 8));
      out.push_back(std::move(method));
    }
  };
}
