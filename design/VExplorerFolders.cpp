#include "design/VExplorerFolders.h"

#include <algorithm>

#include "database/VQzDatabase.h"
#include "platform/fundus/VValueBag.h"
#include "resources/CPseudoResManager.h"

using namespace nexa;

namespace {

constexpr OsType kResType_ExplorerFolders = MakeOsType('E', 'X', 'F', 'O');

std::vector<sLONG> Numbers(const VValueBag& folder, const char* element, const char* attribute) {
  std::vector<sLONG> out;
  for (VIndex i = 1; i <= folder.GetElementsCount(VString(element)); ++i) {
    sLONG n = 0;
    if (folder.GetElement(VString(element), i)->GetLong(VString(attribute), n) && n != 0) out.push_back(n);
  }
  return out;
}

void Remove(std::vector<sLONG>& list, sLONG value) { list.erase(std::remove(list.begin(), list.end(), value), list.end()); }

VExplorerFolders::Store gStore;

}  // namespace

void VExplorerFolders::SetStore(const Store& store) { gStore = store; }

VExplorerFolders::VExplorerFolders(VQzDatabase& database) : fDatabase(database) {
  if (gStore.read) gStore.read(database, fFolders);
}

bool VExplorerFolders::ReadStoredFolders(VQzDatabase& database, std::vector<Folder>& out) {
  out.clear();
  std::vector<uBYTE> bytes;
  CPseudoResManager* resources = database.GetPseudoResourceManager();
  if (!resources || !resources->GetResource(kResType_ExplorerFolders, 1, bytes) || bytes.empty()) return false;
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  VString root;
  if (bag->LoadFromXMLBytes(bytes.data(), VSize(bytes.size()), &root) != VE_OK || root.ToUTF8() != "folders") return false;
  for (VIndex i = 1; i <= bag->GetElementsCount(VString("folder")); ++i) {
    const VValueBag* element = bag->GetElement(VString("folder"), i);
    Folder folder;
    element->GetString(VString("name"), folder.name);
    if (folder.name.IsEmpty()) continue;
    element->GetBool(VString("trashed"), folder.trashed);
    folder.methods = Numbers(*element, "method", "id");
    folder.forms = Numbers(*element, "form", "key");
    out.push_back(folder);
  }
  return true;
}

void VExplorerFolders::RemoveStoredFolders(VQzDatabase& database) {
  if (CPseudoResManager* resources = database.GetPseudoResourceManager())
    resources->RemoveResource(kResType_ExplorerFolders, 1);
}

sLONG VExplorerFolders::FindFolder(const VString& name) const {
  for (size_t i = 0; i < fFolders.size(); ++i)
    if (!fFolders[i].trashed && fFolders[i].name.EqualToString(name)) return sLONG(i);
  return -1;
}

sLONG VExplorerFolders::GetFolderOfMethod(sLONG codeID) const {
  for (size_t i = 0; i < fFolders.size(); ++i)
    if (std::find(fFolders[i].methods.begin(), fFolders[i].methods.end(), codeID) != fFolders[i].methods.end())
      return sLONG(i);
  return -1;
}

sLONG VExplorerFolders::AddFolder(const VString& name) {
  if (sLONG at = FindFolder(name); at >= 0) return at;
  Folder folder;
  folder.name = name;
  fFolders.push_back(folder);
  return sLONG(fFolders.size() - 1);
}

void VExplorerFolders::SetTrashed(sLONG folder, bool trashed) {
  if (folder >= 0 && size_t(folder) < fFolders.size()) fFolders[size_t(folder)].trashed = trashed;
}

void VExplorerFolders::MoveMethod(sLONG codeID, sLONG folder) {
  for (Folder& f : fFolders) Remove(f.methods, codeID);
  if (folder >= 0 && size_t(folder) < fFolders.size()) fFolders[size_t(folder)].methods.push_back(codeID);
}

void VExplorerFolders::MoveForm(sLONG formKey, sLONG folder) {
  for (Folder& f : fFolders) Remove(f.forms, formKey);
  if (folder >= 0 && size_t(folder) < fFolders.size()) fFolders[size_t(folder)].forms.push_back(formKey);
}

bool VExplorerFolders::MoveMethodToFolderNamed(sLONG codeID, const VString& name) {
  const sLONG target = name.IsEmpty() ? -1 : FindFolder(name);
  if ((!name.IsEmpty() && target < 0) || target == GetFolderOfMethod(codeID)) return false;
  MoveMethod(codeID, target);
  return true;
}

bool VExplorerFolders::Save() { return gStore.write && gStore.write(fDatabase, fFolders); }
