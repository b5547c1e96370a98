#include "lists/VEnumManager.h"

#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "legacy/compat/MacCharset.h"
#include "lists/VTree.h"
#include "lists/VTreeStorage.h"
#include "resources/CPseudoResContainer.h"
#include "platform/fundus/VPtrStream.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"

using nexa::sLONG;
using nexa::VString;
using nexa::VValueBag;

namespace {

const VString kEnumElement("Enum");
const VString kIDAttribute("ID");
const VString kNameAttribute("Name");

}  // namespace

void VEnumInfo::WriteToBag(VValueBag& bag) const {
  bag.SetLong(kIDAttribute, fID);
  bag.SetString(kNameAttribute, fName);
}

nexa::VRefPtr<VEnumInfo> NewEnumInfoFromBag(const VValueBag& bag) {
  sLONG id = 0;
  VString name;
  if (!bag.GetLong(kIDAttribute, id) || !bag.GetString(kNameAttribute, name)) return nullptr;
  return nexa::VRefPtr<VEnumInfo>::Adopt(new VEnumInfo(id, name));
}

VEnumManager::~VEnumManager() = default;

bool VEnumManager::LockForEditing(void*) { return true; }

namespace {
ChoiceListDialogRunner gPicker = nullptr;
}  // namespace

void SetChoiceListPicker(ChoiceListDialogRunner picker) { gPicker = picker; }

bool VEnumManager_resource::LoadDirectory() {
  CPseudoResManager* store = fDatabase ? fDatabase->GetPseudoResourceManager() : nullptr;
  if (!store) return true;
  std::vector<nexa::uBYTE> bytes;
  if (!store->GetResource(kResType_ChoiceListDirectory, 0, bytes) || bytes.empty()) return true;
  nexa::VConstPtrStream stream(bytes.data(), bytes.size());
  if (stream.OpenReading() != nexa::VE_OK) return false;
  VValueBag bag;
  nexa::VError err = bag.ReadFromStream(&stream);
  stream.CloseReading();
  if (err != nexa::VE_OK) return false;
  return LoadDirectoryFromBag(bag);
}

bool VEnumManager_resource::LoadDirectoryFromBag(const VValueBag& bag) {
  const nexa::VBagArray* entries = bag.GetElements(kEnumElement);
  for (nexa::VIndex i = 1; entries && i <= entries->GetCount(); ++i)
    if (nexa::VRefPtr<VEnumInfo> info = NewEnumInfoFromBag(*entries->GetNth(i))) AddEnumInfo(info.Get());
  return true;
}

void VEnumManager_resource::WriteDirectoryToBag(VValueBag& bag) const {
  for (const auto& [id, info] : fDirectory) info->WriteToBag(*bag.AddElement(kEnumElement));
}

void VEnumManager_resource::AddEnumInfo(VEnumInfo* info) {
  if (info) fDirectory[info->GetID()] = nexa::VRefPtr<VEnumInfo>(info);
}

bool VEnumManager_resource::GetEnumName(sLONG id, VString& out) const {
  auto found = fDirectory.find(id);
  if (found == fDirectory.end()) return false;
  found->second->GetName(out);
  return true;
}

bool VEnumManager_resource::FindIdByName(const VString& name, sLONG* outID) const {
  for (const auto& [id, info] : fDirectory) {
    VString entryName;
    info->GetName(entryName);
    if (entryName.EqualToString(name, false)) {
      if (outID) *outID = id;
      return true;
    }
  }
  if (outID) *outID = 0;
  return false;
}

nexa::VRefPtr<VEnumInfo> VEnumManager_resource::RetainEnumInfo(sLONG id) const {
  auto found = fDirectory.find(id);
  return found == fDirectory.end() ? nullptr : found->second;
}

VEnumManager_resource* NewEnumManagerForResources(VQzDatabase* database) {
  auto* manager = new VEnumManager_resource(database);
  if (manager->LoadDirectory()) return manager;
  delete manager;
  return nullptr;
}

void InstallEnumManagerServices() {
  VDatabaseServices& services = GetDatabaseServices();
  if (services.newEnumManager) return;
  services.deleteEnumManager = [](VEnumManager_resource* manager) { delete manager; };
  services.newEnumManager = [](VQzDatabase& database) { return NewEnumManagerForResources(&database); };
}

VEnumManager_resource* GetDatabaseEnumManager(VQzDatabase* database) {
  if (!database) return nullptr;
  InstallEnumManagerServices();
  return database->GetEnumManager();
}

void GetEnumNameOrEmpty(VQzDatabase* database, sLONG id, VString& out) {
  VEnumManager_resource* manager = GetDatabaseEnumManager(database);
  if (!manager || !manager->GetEnumName(id, out)) out.Clear();
}

// --- content and edits -------------------------------------------------------------------------

namespace {

CPseudoResManager* StoreOf(VQzDatabase* database) { return database ? database->GetPseudoResourceManager() : nullptr; }

}  // namespace

bool VEnumManager_resource::Reload() {
  fDirectory.clear();
  return LoadDirectory();
}

bool VEnumManager_resource::SaveDirectory() {
  CPseudoResManager* store = StoreOf(fDatabase);
  if (!store) return true;
  VValueBag bag;
  WriteDirectoryToBag(bag);
  nexa::VPtrStream stream;
  if (stream.OpenWriting() != nexa::VE_OK) return true;
  const nexa::VError err = bag.WriteToStream(&stream);
  stream.CloseWriting();
  // A directory that cannot be written stays as it was stored.
  if (err == nexa::VE_OK) store->WriteResource(kResType_ChoiceListDirectory, 0, stream.GetDataPtr(), stream.GetDataSize());
  return true;
}

VTree* VEnumManager_resource::LoadList(sLONG id) {
  CPseudoResManager* store = StoreOf(fDatabase);
  std::vector<nexa::uBYTE> bytes;
  if (!store || !store->GetResource(kResType_ChoiceList, id, bytes)) return nullptr;
  return ReadStoredTree(bytes, fDatabase);
}

sLONG VEnumManager_resource::SaveList(VTree* list, const VString& name, void* heldLock, sLONG* outID) {
  const std::vector<nexa::uBYTE> bytes = NewTreeBytesHandle(list);
  if (bytes.empty()) return -1;
  // Refused as the update is: without the design lock the save would write over another editor.
  if (!(heldLock || LockForEditing(nullptr))) return kResErr_Refused;
  CPseudoResManager* store = StoreOf(fDatabase);
  // Nowhere to write is no save.
  if (!store || !store->GetMainContainer()) return kResErr_Refused;
  sLONG id = 0;
  const bool known = FindIdByName(name, &id);
  if (!known) id = store->GetMainContainer()->UniqueID(kResType_ChoiceList);
  const nexa::sWORD error = store->WriteResource(kResType_ChoiceList, id, bytes.data(), bytes.size());
  if (error != 0) return error;
  if (!known) {
    AddEnumInfo(nexa::VRefPtr<VEnumInfo>::Adopt(new VEnumInfo(id, name)).Get());
    SaveDirectory();
  }
  if (outID) *outID = id;
  ++fChangeCounter;
  return 0;
}

sLONG VEnumManager_resource::UpdateList(VTree* list, sLONG id, void* heldLock) {
  const std::vector<nexa::uBYTE> bytes = NewTreeBytesHandle(list);
  if (bytes.empty()) return -1;
  // Without the design lock another editor's list would be overwritten: refused, not done.
  if (!(heldLock || LockForEditing(nullptr))) return kResErr_Refused;
  CPseudoResManager* store = StoreOf(fDatabase);
  if (!store || !fDirectory.count(id)) return 0;
  const nexa::sWORD error = store->WriteResource(kResType_ChoiceList, id, bytes.data(), bytes.size());
  ++fChangeCounter;
  return error;
}

bool VEnumManager_resource::RenameList(sLONG id, const VString& name, void* heldLock) {
  if (!(heldLock || LockForEditing(nullptr)) || !fDirectory.count(id)) return false;
  sLONG other = 0;
  if (FindIdByName(name, &other) && other != id) return false;
  AddEnumInfo(nexa::VRefPtr<VEnumInfo>::Adopt(new VEnumInfo(id, name)).Get());
  ++fChangeCounter;
  SaveDirectory();
  return true;
}

bool VEnumManager_resource::DeleteList(sLONG id, void* heldLock) {
  CPseudoResManager* store = StoreOf(fDatabase);
  if (!store || !(heldLock || LockForEditing(nullptr)) || !fDirectory.count(id)) return false;
  store->RemoveResource(kResType_ChoiceList, id);
  fDirectory.erase(id);
  ++fChangeCounter;
  SaveDirectory();
  return true;
}

namespace {
VString RecoveredName(sLONG id) {
  VString number, name("__recovered_");
  number.FromLong(id);
  name += number;
  return name;
}
}  // namespace

void VEnumManager_resource::AddRecoveredList(sLONG id) {
  AddEnumInfo(nexa::VRefPtr<VEnumInfo>::Adopt(new VEnumInfo(id, RecoveredName(id))).Get());
}

bool VEnumManager_resource::MergeDirectoryFromBag(const VValueBag& bag) {
  LoadDirectoryFromBag(bag);
  ++fChangeCounter;
  return true;
}

void VEnumManager_resource::CollectEnumInfos(std::vector<nexa::VRefPtr<VEnumInfo>>& out) const {
  out.reserve(out.size() + fDirectory.size());
  for (const auto& [id, info] : fDirectory) out.push_back(info);
}

bool VEnumManager_resource::LoadLegacyDirectory(const std::vector<nexa::uBYTE>* bytes) {
  if (!bytes) return false;
  auto word = [&](size_t at) { return nexa::sWORD(nexa::uWORD((*bytes)[at]) | nexa::uWORD((*bytes)[at + 1]) << 8); };
  if (bytes->size() < 2) return true;
  sLONG count = word(0);
  // Only the entries the bytes hold are read, whatever the count says.
  for (sLONG i = 0; i < count; ++i) {
    const size_t at = 6 + size_t(i) * 34;
    if (at + 34 > bytes->size()) break;
    const nexa::uBYTE length = std::min<nexa::uBYTE>((*bytes)[at], 31);
    VString name;
    MacStringToVString(bytes->data() + at + 1, length, name);
    AddEnumInfo(nexa::VRefPtr<VEnumInfo>::Adopt(new VEnumInfo(word(at + 32), name)).Get());
  }
  return true;
}

bool VEnumManager_resource::PickItem(void* window, sLONG id, VString& outText, sLONG& outReference) {
  return gPicker && gPicker(fDatabase, window, id, outText, outReference);
}

VEnumManager_resource* NewEnumManagerFromLegacyDirectory(const std::vector<nexa::uBYTE>* bytes) {
  if (!bytes) return nullptr;
  auto* manager = new VEnumManager_resource(nullptr);
  manager->LoadLegacyDirectory(bytes);
  return manager;
}

VEnumIterator::VEnumIterator(VQzDatabase* database) {
  if (VEnumManager_resource* manager = GetDatabaseEnumManager(database)) manager->CollectEnumInfos(fInfos);
}

VEnumInfo* VEnumIterator::Next() { return fPosition < fInfos.size() ? fInfos[fPosition++].Get() : nullptr; }
