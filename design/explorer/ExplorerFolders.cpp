// The folders that commands and method texts name are the explorer's groups.
#include <map>

#include "database/VQzDatabase.h"
#include "design/VExplorerFolders.h"
#include "design/VMethodList.h"
#include "design/explorer/GroupMgr.h"
#include "forms/records/VFormList.h"

using namespace nexa;

namespace {

using Folder = VExplorerFolders::Folder;

bool ReadFolders(VQzDatabase& database, std::vector<Folder>& out) {
  out.clear();
  GroupMgr* manager = GetGroupMgr(&database);
  if (!manager) return false;
  for (const auto& [id, object] : manager->GetList(kExplorerGroup)->GetMap()) {
    auto* group = static_cast<ObjectQzGroup*>(object);
    Folder folder;
    folder.name = group->GetNameText();
    folder.trashed = group->IsTrashed();
    folder.group = id;
    for (const auto& [methodID, method] : group->GetMemberList(kExplorerMethod)->GetMap()) folder.methods.push_back(methodID);
    for (const auto& [key, form] : group->GetMemberList(kExplorerForm)->GetMap())
      if (!form->GetTable()) folder.forms.push_back(key);
    out.push_back(folder);
  }
  return true;
}

// Each object of the kind goes where the folders put it; objects of no folder leave their group,
// unless the trash holds them. False when a group could not be written.
bool FileObjects(GroupMgr& manager, sLONG kind, const std::map<sLONG, ObjectQzGroup*>& wanted) {
  std::vector<ObjectQz*> objects;
  manager.GetList(kind)->CollectObjects(objects);
  bool saved = true;
  for (ObjectQz* object : objects) {
    if (kind == kExplorerForm && object->GetTable()) continue;  // folders hold project forms only
    auto found = wanted.find(object->GetID());
    ObjectQzGroup* parent = object->GetParent();
    if (found != wanted.end()) {
      if (parent != found->second && manager.MoveObjectToGroup(object, found->second, false))
        saved = found->second->Save(true) && saved;
    } else if (parent && !parent->IsTrash()) {
      manager.RemoveObjectFromGroup(object, false, false);
    }
  }
  return saved;
}

bool FileFolders(GroupMgr* manager, VQzDatabase& database, std::vector<Folder>& folders) {
  std::map<sLONG, ObjectQzGroup*> methods, forms;
  for (Folder& folder : folders) {
    ObjectQzGroup* group = folder.group ? manager->FindGroupObject(folder.group) : nullptr;
    if (!group) group = manager->CreateGroup(folder.name, false);
    if (!group) return false;
    folder.group = group->GetID();
    if (folder.trashed && !group->IsTrashed())
      manager->MoveObjectToGroupAndSave(group, manager->GetTrash(), false, true, false);
    else if (!folder.trashed && group->IsTrashed())
      manager->RemoveObjectFromGroup(group, false, false);
    // A method or form made since the groups were read gets its object now.
    for (const sLONG id : folder.methods) {
      VString name;
      if (!manager->FindMethodObject(id) && database.GetMethodList() && database.GetMethodList()->GetMethodNameById(id, name))
        manager->AddMethodObject(id, true);
      methods[id] = group;
    }
    for (const sLONG key : folder.forms) {
      if (!manager->FindFormObject(key) && database.GetProjectFormList() && database.GetProjectFormList()->FindFormByKey(key))
        manager->AddFormObject(nullptr, 0, key, true);
      forms[key] = group;
    }
  }
  const bool saved = FileObjects(*manager, kExplorerMethod, methods) && FileObjects(*manager, kExplorerForm, forms);
  manager->RefreshLists();
  return saved;
}

bool WriteFolders(VQzDatabase& database, std::vector<Folder>& folders) {
  GroupMgr* manager = GetGroupMgr(&database);
  return manager && FileFolders(manager, database, folders);
}

}  // namespace

void GroupMgr::ImportStoredFolders() {
  std::vector<Folder> folders;
  if (!fDatabase || !VExplorerFolders::ReadStoredFolders(*fDatabase, folders)) return;
  for (Folder& folder : folders)
    if (ObjectQzGroup* same = FindGroupByName(folder.name)) folder.group = same->GetID();
  // Once they are groups the folders are read no more.
  if (FileFolders(this, *fDatabase, folders)) VExplorerFolders::RemoveStoredFolders(*fDatabase);
}

void InstallExplorerFolderStore() {
  VExplorerFolders::Store store;
  store.read = &ReadFolders;
  store.write = &WriteFolders;
  VExplorerFolders::SetStore(store);
}
