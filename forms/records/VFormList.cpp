#include "forms/VFormList.h"

#include <algorithm>

#include "forms/VFilterManager_resource.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "legacy/compat/MacCharset.h"
#include "resources/QzResourceTypes.h"

using namespace nexa;

namespace {

sLONG ReadBE(const uBYTE* p) { return sLONG(uLONG(p[0]) << 24 | uLONG(p[1]) << 16 | uLONG(p[2]) << 8 | uLONG(p[3])); }

void WriteBE(uBYTE* p, sLONG v) {
  for (int i = 0; i < 4; ++i) p[i] = uBYTE(uLONG(v) >> (24 - 8 * i));
}

}  // namespace

VFormList::VFormList(VQzDatabase* database, VDBQzTableProxy* table, sLONG id, std::vector<uBYTE> block)
    : fDatabase(database), fTable(table), fID(id), fBlock(std::move(block)) {}

VFormList* VFormList::New(VQzDatabase& database, VDBQzTableProxy* table, sLONG* outID) {
  CPseudoResManager* resources = database.GetPseudoResourceManager();
  CPseudoResContainer* container = resources ? resources->GetMainContainer() : nullptr;
  if (!container) return nullptr;
  // A structure that cannot be written gets its lists in memory: they have no id.
  if (container->IsReadOnly()) {
    if (outID) *outID = 0;
    return new VFormList(nullptr, table, 0, std::vector<uBYTE>(kFormListHeaderSize + kFormEntrySize, 0));
  }
  sLONG id = container->UniqueID(kResType_FormList);
  auto* list = new VFormList(&database, table, id, std::vector<uBYTE>(kFormListHeaderSize + kFormEntrySize, 0));
  if (!list->Save()) {
    delete list;
    return nullptr;
  }
  if (outID) *outID = id;
  return list;
}

VFormList* VFormList::Load(VQzDatabase& database, VDBQzTableProxy* table, sLONG id) {
  CPseudoResManager* resources = database.GetPseudoResourceManager();
  std::vector<uBYTE> block;
  if (!resources || !resources->GetResource(kResType_FormList, id, block) || block.size() < kFormListHeaderSize) return nullptr;
  sLONG count = ReadBE(block.data());
  if (count < 0 || block.size() < kFormListHeaderSize + kFormEntrySize * size_t(count)) return nullptr;
  return new VFormList(&database, table, id, std::move(block));
}

VFormList* VFormList::FromBlock(std::vector<uBYTE> block) {
  if (block.size() < kFormListHeaderSize) return nullptr;
  sLONG count = ReadBE(block.data());
  if (count < 0 || block.size() < kFormListHeaderSize + kFormEntrySize * size_t(count)) return nullptr;
  return new VFormList(nullptr, nullptr, 0, std::move(block));
}

sLONG VFormList::CountForms() const { return ReadBE(fBlock.data()); }

const uBYTE* VFormList::Entry(sLONG index) const {
  return index >= 1 && index <= CountForms() ? fBlock.data() + kFormListHeaderSize + kFormEntrySize * size_t(index - 1)
                                             : nullptr;
}

bool VFormList::GetFormAt(sLONG index, sLONG* outKey, VString* outName) const {
  const uBYTE* entry = Entry(index);
  if (!entry) return false;
  if (outKey) *outKey = ReadBE(entry + kFormEntryKey);
  if (outName) MacStringToVString(entry + 1, std::min<sLONG>(entry[0], 31), *outName);
  return true;
}

sLONG VFormList::FindFormByName(const VString& name) const {
  for (sLONG i = 1; i <= CountForms(); ++i) {
    VString formName;
    if (GetFormAt(i, nullptr, &formName) && formName.EqualToString(name, false)) return i;
  }
  return 0;
}

sLONG VFormList::FindFormByKey(sLONG key) const {
  for (sLONG i = 1; i <= CountForms(); ++i)
    if (ReadBE(Entry(i) + kFormEntryKey) == key) return i;
  return 0;
}

bool VFormList::AddForm(sLONG key, const VString& name, sLONG methodID) {
  sLONG count = CountForms();
  fBlock.resize(kFormListHeaderSize + kFormEntrySize * size_t(count + 1), 0);
  uBYTE* entry = fBlock.data() + kFormListHeaderSize + kFormEntrySize * size_t(count);
  std::fill(entry, entry + kFormEntrySize, 0);
  VStringToMacString(name, entry, 32);
  WriteBE(entry + kFormEntryKey, key);
  WriteBE(entry + kFormEntryMethod, methodID);
  WriteBE(fBlock.data(), count + 1);
  return Save();
}

bool VFormList::RemoveForm(sLONG key) {
  sLONG index = FindFormByKey(key);
  if (!index) return false;
  auto first = fBlock.begin() + long(kFormListHeaderSize + kFormEntrySize * size_t(index - 1));
  fBlock.erase(first, first + long(kFormEntrySize));
  sLONG count = CountForms() - 1;
  WriteBE(fBlock.data(), count);
  fBlock.resize(kFormListHeaderSize + kFormEntrySize * size_t(count + 1), 0);
  return Save();
}

bool VFormList::Save() {
  if (!fDatabase) return true;
  CPseudoResManager* resources = fDatabase->GetPseudoResourceManager();
  return resources && resources->WriteResource(kResType_FormList, fID, fBlock.data(), fBlock.size()) == 0;
}

void InstallFormListServices() {
  VDatabaseServices& s = GetDatabaseServices();
  s.newFormList = [](VQzDatabase& database, VDBQzTableProxy* table, sLONG* outID) {
    return VFormList::New(database, table, outID);
  };
  s.loadFormList = [](VQzDatabase& database, VDBQzTableProxy* table, sLONG id) {
    return VFormList::Load(database, table, id);
  };
  s.deleteFormList = [](VFormList* list) { delete list; };
  s.countForms = [](const VFormList& list) { return list.CountForms(); };
  s.getFormAt = [](const VFormList& list, sLONG index, sLONG* outID, VString* outName) {
    return list.GetFormAt(index, outID, outName);
  };
  s.hasFormNamed = [](const VFormList& list, const VString& name) { return list.FindFormByName(name) != 0; };
  s.addForm = [](VFormList& list, sLONG id, const VString& name) { return list.AddForm(id, name); };
  s.upgradeFormListFormat = [](VFormList& list) { return list.UpgradeFormat(); };
  s.newFilterManager = [](VQzDatabase& database) { return new VFilterManager_resource(database); };
  s.deleteFilterManager = [](VFilterManager_resource* manager) { delete manager; };
  VDBQzTableProxy::sDisposeFormList = [](VFormList* list) { delete list; };
}
