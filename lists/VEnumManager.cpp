#include "lists/VEnumManager.h"

#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "platform/fundus/VPtrStream.h"
#include "resources/CPseudoResManager.h"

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
