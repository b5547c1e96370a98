#include "design/mover/VQzFolder.h"

#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "design/explorer/GroupMgr.h"
#include "design/explorer/ObjectQz.h"
#include "design/explorer/ObjectQzGroup.h"
#include "design/mover/VAbstractQzMethod.h"
#include "design/mover/VDBMover.h"
#include "design/mover/VQzForm.h"
#include "design/mover/VQzTable.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {

GroupMgr* Groups(VQzDatabase* database) {
  return database && !database->IsComponent() ? GetGroupMgr(database) : nullptr;
}

ObjectQzGroup* GroupOf(VQzDatabase* database, sLONG id) {
  GroupMgr* groups = Groups(database);
  return groups && id > 0 ? groups->FindGroupObject(id) : nullptr;
}

}  // namespace

void FileIntoMovedFolder(VQzDatabase* target, const VQzObject& object, sLONG explorerKind) {
  const VQzObject* folder = object.fFolder;
  GroupMgr* groups = Groups(target);
  if (!folder || !folder->fImported || !groups) return;
  ObjectQzGroup* group = groups->FindGroupObject(folder->fID);
  ObjectQz* item = groups->FindObject(explorerKind, object.fID);
  if (!item && explorerKind == kExplorerMethod) item = groups->AddMethodObject(object.fID, false);
  if (!item && explorerKind == kExplorerTable) item = groups->AddTableObject(object.fID);
  if (!item && explorerKind == kExplorerForm) {
    const auto& form = static_cast<const VQzForm&>(object);
    item = groups->AddFormObject(form.fTableNumber > 0 ? GetDatabaseTableProxy(target, form.fTableNumber) : nullptr,
                                 form.fTableNumber, object.fID, false);
  }
  if (group && item) groups->MoveObjectToGroupAndSave(item, group, false, false, false);
}

VQzFolder::VQzFolder(VQzDatabase* database, sLONG id) : VQzObject(database, id, kMoverKindFolder) {
  if (ObjectQzGroup* group = GroupOf(database, id)) group->GetName(fName);
}

std::unique_ptr<MoverData> VQzFolder::ExportData() {
  if (!fDatabase) return nullptr;
  VValueBag bag;
  bag.SetLong(VString("id"), fID);
  bag.SetString(VString("name"), fName);
  return BagToData(bag);
}

bool VQzFolder::ExistsIn(VQzDatabase* database) {
  if (!database) database = fDatabase;
  GroupMgr* groups = Groups(database);
  ObjectQzGroup* group = groups ? groups->FindGroupByName(fName) : nullptr;
  return group && group->GetID() == fID;
}

bool VQzFolder::GetUniqueName(VString& outName, VQzDatabase* database) {
  if (!database) database = fDatabase;
  GroupMgr* groups = Groups(database);
  if (!groups) return false;
  groups->MakeUniqueName(kExplorerGroup, fName, outName);
  return !outName.IsEmpty();
}

bool VQzFolder::HasDependencies() {
  ObjectQzGroup* group = GroupOf(fDatabase, fID);
  return GetMoverWithDependencies() && group && group->CountMembers() > 0;
}

void VQzFolder::CollectDependencies() {
  ObjectQzGroup* group = GroupOf(fDatabase, fID);
  if (!group || group->CountMembers() == 0) return;
  MakeDependencies(true);
  for (sLONG kind : {kExplorerTable, kExplorerForm, kExplorerMethod, kExplorerGroup}) {
    const ObjectQzList* members = group->GetMemberList(kind);
    if (!members) continue;
    std::vector<ObjectQz*> objects;
    members->CollectObjects(objects);
    for (ObjectQz* member : objects) {
      VQzObject* object = nullptr;
      if (kind == kExplorerTable) object = new VQzTable(fDatabase, member->GetID());
      else if (kind == kExplorerForm) object = new VQzForm(fDatabase, member->GetID());
      else if (kind == kExplorerMethod) object = new VQzProjectMethod(fDatabase, member->GetID());
      else object = new VQzFolder(fDatabase, member->GetID());
      object->fFolder = this;
      AddCollected(object);
    }
  }
}

bool VQzFolder::Import(VQzDatabase* target, bool withDependencies, bool) {
  if (!target) target = fDatabase;
  if (!target || !fData) return fImported;
  if (!fImported) {
    GroupMgr* groups = Groups(target);
    VValueBag bag;
    if (!groups || !DataToBag(*fData, bag)) return fImported;
    VString name;
    bag.GetString(VString("name"), name);
    if (fName.IsEmpty()) fName = name;
    GetUniqueName(fName, target);
    // The explorer makes the group; a group inside a moved group goes into the copy of it.
    ObjectQzGroup* group = groups->CreateGroup(fName, false);
    if (!group) return fImported;
    if (fFolder && fFolder->fImported)
      if (ObjectQzGroup* parent = groups->FindGroupObject(fFolder->fID))
        groups->MoveObjectToGroupAndSave(group, parent, false, false, false);
    fDatabase = target;
    fID = group->GetID();
    fImported = true;
    groups->RefreshLists();
  }
  if (fDependencies) {
    for (VQzObject* child : *fDependencies) {
      if (!child || !(child->IsFolder() || withDependencies)) continue;
      child->fDatabase = target;
      const bool was = child->fImported;
      child->Import(target, withDependencies, false);
      if (!was && child->fImported) {
        const sLONG kind = child->IsTable() ? kExplorerTable : child->IsForm() ? kExplorerForm
                           : child->IsProjectMethod() ? kExplorerMethod : 0;
        if (kind) FileIntoMovedFolder(target, *child, kind);
      }
    }
  }
  return fImported;
}
