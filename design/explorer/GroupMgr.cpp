#include "design/explorer/GroupMgr.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "database/StructureProperties.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "design/VMethodList.h"
#include "design/formeditor/VFormEditorWindow.h"
#include "design/methodeditor/VOMSignalHolder.h"
#include "forms/records/VFormList.h"
#include "network/protocol/QzChangeNotices.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/vuzorere/MacSystem.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

VString ExplorerString(sLONG index, const char* fallback) { return ExplorerText(kExplorerStringList, index, fallback); }

}  // namespace

GroupMgr::GroupMgr(VQzDatabase* database) : fDatabase(database) {}

GroupMgr::~GroupMgr() {
  fTrash.reset();
  for (ObjectQzList* list : {&fTables, &fForms, &fMethods, &fGroups}) {
    std::vector<ObjectQz*> objects;
    list->CollectObjects(objects);
    list->Clear();
    for (ObjectQz* object : objects) delete object;
  }
  fEngineContext = nullptr;
}

bool GroupMgr::IsClientOfServer() const {
  return fDatabase && fDatabase->IsClientOfServer();
}

CPseudoResContainer* GroupMgr::GetContainer() const {
  CPseudoResManager* resources = fDatabase ? fDatabase->GetPseudoResourceManager() : nullptr;
  return resources ? resources->GetMainContainer() : nullptr;
}

// --- lookups ---

ObjectQzList* GroupMgr::GetList(sLONG kind) { return ObjectQzList::OfKind(kind, fTables, fForms, fMethods, fGroups); }

const ObjectQzList* GroupMgr::GetList(sLONG kind) const { return const_cast<GroupMgr*>(this)->GetList(kind); }

size_t GroupMgr::CountObjects(sLONG kind) const {
  const ObjectQzList* list = GetList(kind);
  return list ? list->Count() : 0;
}

ObjectQz* GroupMgr::FindObject(sLONG kind, sLONG id) const {
  const ObjectQzList* list = GetList(kind);
  return list ? list->Find(id) : nullptr;
}

ObjectQzForm* GroupMgr::FindFormObject(sLONG id) const { return static_cast<ObjectQzForm*>(FindObject(kExplorerForm, id)); }

ObjectQzGroup* GroupMgr::FindGroupObject(sLONG id) const {
  return static_cast<ObjectQzGroup*>(FindObject(kExplorerGroup, id));
}

ObjectQz* GroupMgr::FindObjectByResourceType(OsType type, sLONG id) const {
  if (type == MakeOsType('C', 'C', 'Q', 'Z')) return FindObject(kExplorerMethod, id);
  if (type == MakeOsType('F', 'I', 'Q', 'Z')) return FindObject(kExplorerTable, id);
  if (type == MakeOsType('F', 'O', 'Q', 'Z')) return FindObject(kExplorerForm, id);
  return nullptr;
}

bool GroupMgr::IsObjectLive(OsType type, sLONG id) const {
  ObjectQz* object = FindObjectByResourceType(type, id);
  return object && !object->IsTrashed();
}

ObjectQz* GroupMgr::FindObjectByName(sLONG kind, const VString& name) const {
  const ObjectQzList* list = GetList(kind);
  if (!list) return nullptr;
  std::vector<std::pair<VString, ObjectQz*>> names;
  list->CollectSortedNames(names);
  auto found = std::find_if(names.begin(), names.end(), [&](const auto& pair) {
    return pair.first.CompareToString(name, false) != CR_SMALLER;
  });
  return found != names.end() && found->first.EqualToString(name, false) ? found->second : nullptr;
}

ObjectQzGroup* GroupMgr::FindGroupByName(const VString& name) const {
  for (const auto& [id, group] : fGroups.GetMap())
    if (group->GetNameText().EqualToString(name, false)) return static_cast<ObjectQzGroup*>(group);
  return nullptr;
}

bool GroupMgr::MakeUniqueName(sLONG kind, const VString& name, VString& outName) const {
  outName = name;
  auto taken = [&](const VString& candidate) {
    return kind == kExplorerGroup ? FindGroupByName(candidate) != nullptr : FindObjectByName(kind, candidate) != nullptr;
  };
  if (!taken(name)) return false;
  for (sLONG n = 1;; ++n) {
    outName = name;
    outName += VString("_");
    outName.AppendLong(n);
    if (!taken(outName)) return true;
  }
}

// --- engine context ---

CDBQzBaseContext* GroupMgr::RetainEngineContext() {
  if (!fEngineContext && fDatabase && fDatabase->GetEngineDatabase()) {
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    fEngineContext = context ? context->RetainBaseContext(fDatabase->GetEngineDatabase()) : nullptr;
  }
  ++fEngineUses;
  return fEngineContext.Get();
}

void GroupMgr::ReleaseEngineContext() {
  if (fEngineUses > 0 && --fEngineUses == 0) fEngineContext = nullptr;
}

// --- target groups ---

void GroupMgr::SetTargetGroup(ObjectQzGroup* group, sLONG kind) {
  switch (kind) {
    case kExplorerTable: fTableTarget = group; break;
    case kExplorerMethod: fMethodTarget = group; break;
    case kExplorerForm:
    case kExplorerSubForm: fFormTarget = group; break;
    default: fDefaultTarget = group; break;
  }
}

ObjectQzGroup* GroupMgr::GetTargetGroup(sLONG kind) const {
  switch (kind) {
    case kExplorerTable: return fTableTarget;
    case kExplorerMethod: return fMethodTarget;
    case kExplorerForm:
    case kExplorerSubForm: return fFormTarget;
    default: return fDefaultTarget;
  }
}

// --- objects for design objects ---

void GroupMgr::AddTableForms(VDBQzTableProxy* table, sLONG number) {
  if (VFormList* forms = table ? table->GetFormList() : nullptr)
    for (sLONG i = 1; i <= forms->CountForms(); ++i) AddFormObject(table, number, forms->GetKeyAtIndex(i), false);
  for (sLONG field = 1; table && field <= CountFields(table); ++field) {
    if (!IsSubtableField(table, field)) continue;
    VDBQzTableProxy* sub = GetSubtableProxyOfField(table, field);
    if (VFormList* forms = sub ? sub->GetFormList() : nullptr)
      for (sLONG i = 1; i <= forms->CountForms(); ++i) AddSubFormObject(table, sWORD(field), forms->GetKeyAtIndex(i), false);
  }
}

ObjectQz* GroupMgr::Adopt(ObjectQz* object, sLONG kind, bool notify, sLONG action, sLONG table) {
  if (ObjectQz* old = GetList(kind)->Find(object->GetID())) {
    // The same design object again: the one already filed stays.
    delete object;
    return old;
  }
  GetList(kind)->Insert(object);
  ObjectQzGroup* target = GetTargetGroup(kind);
  if (notify && action) SendNotice(action, object->GetID(), table, target ? target->GetID() : -1, 0);
  if (target && MoveObjectToGroup(object, target, false)) {
    target->Save(true);
    RefreshLists();
  }
  return object;
}

ObjectQz* GroupMgr::AddTableObject(sLONG number) {
  VDBQzTableProxy* table = GetDatabaseTableProxy(fDatabase, number);
  if (!table) return nullptr;
  if (ObjectQz* old = fTables.Find(number)) return old;
  auto* object = new ObjectQzTable(this, number);
  fTables.Insert(object);
  AddTableForms(table, number);
  if (fTableTarget && MoveObjectToGroup(object, fTableTarget, false)) {
    fTableTarget->Save(true);
    RefreshLists();
  }
  return object;
}

ObjectQz* GroupMgr::AddMethodObject(sLONG id, bool notify) {
  return Adopt(new ObjectQzMethod(this, id), kExplorerMethod, notify, 0x60001, 0);
}

ObjectQz* GroupMgr::AddFormObject(VDBQzTableProxy* table, sLONG tableNumber, sLONG key, bool notify) {
  return Adopt(new ObjectQzForm(this, key, table), kExplorerForm, notify, 0x60002, tableNumber);
}

ObjectQz* GroupMgr::AddSubFormObject(VDBQzTableProxy* parent, sWORD field, sLONG key, bool notify) {
  return Adopt(new ObjectQzSubForm(this, key, parent, field), kExplorerForm, notify, 0x60003, 0);
}

ObjectQzGroup* GroupMgr::AddGroupObject(sLONG id, const VString& name, bool notify) {
  return static_cast<ObjectQzGroup*>(Adopt(new ObjectQzGroup(this, id, name), kExplorerGroup, notify, 0x60005, 0));
}

void GroupMgr::DeleteGroupIfEmpty(ObjectQzGroup* group) {
  if (group && group->CountMembers() == 0 && fGroups.Find(group->GetID()) == group) fGroups.DeleteById(group->GetID());
}

void GroupMgr::MarkTableTrashed(sLONG id, bool value) {
  if (ObjectQz* object = FindTableObject(id)) object->MarkTrashed(value);
}

void GroupMgr::MarkMethodTrashed(sLONG id, bool value) {
  if (ObjectQz* object = IsClientOfServer() ? FindMethodObject(id) : nullptr) object->MarkTrashed(value);
}

void GroupMgr::MarkFormTrashed(sLONG id, bool value) {
  if (ObjectQz* object = FindFormObject(id)) object->MarkTrashed(value);
}

void GroupMgr::MarkGroupTrashed(sLONG id, bool value) {
  if (ObjectQz* object = FindGroupObject(id)) object->MarkTrashed(value);
}

void GroupMgr::RenameTableObject(VDBQzTableProxy* table, const VString& name) {
  if (ObjectQz* object = FindTableObject(GetTableNumber(table))) object->SetName(name, false);
}

void GroupMgr::RenameMethodObject(sLONG id, const VString& name) {
  if (ObjectQz* object = FindMethodObject(id)) object->SetName(name, false);
}

void GroupMgr::RenameFormObject(sWORD key, const VString& name) {
  if (ObjectQz* object = FindFormObject(key)) object->SetName(name, false);
}

// --- the explorer's operations ---

ObjectQzGroup* GroupMgr::CreateGroup(const VString& name, bool refresh) {
  CPseudoResContainer* container = GetContainer();
  if (!container) return nullptr;
  sLONG id = container->UniqueID(kExplorerGroupResource);
  // The trash owns id 0; a container's first free id may be it.
  while (id <= 0 || container->HasResource(kExplorerGroupResource, id) || fGroups.Find(id)) id = std::max<sLONG>(id + 1, 1);
  VString unique;
  MakeUniqueName(kExplorerGroup, name, unique);
  auto* group = new ObjectQzGroup(this, id, unique);
  fGroups.Insert(group);
  group->Save(true);
  if (refresh) RefreshLists();
  return group;
}

bool GroupMgr::RenameObject(ObjectQz* object, const VString& name, bool notify, void* window) {
  if (!object) return false;
  switch (object->GetKind()) {
    case kExplorerTable: {
      VDBQzTableProxy* table = object->GetTable();
      VString current;
      GetTableName(table, current);
      if (!table || current.EqualToString(name, true)) return false;
      const StTableStructureLock lock(this, table, window);
      if (!lock.IsGranted() || !CheckTableName(name, true, table) || object->SetName(name, notify) != VE_OK) return false;
      RefreshLists();
      return true;
    }
    case kExplorerGroup: {
      ObjectQzGroup* holder = FindGroupByName(name);
      if (holder == object) return false;
      if (holder) {
        ShowExplorerAlert(1);
        return false;
      }
      object->SetName(name, notify);
      RefreshLists();
      return true;
    }
    case kExplorerForm:
    case kExplorerSubForm: {
      VString tablePart, formPart, reference;
      SplitFormReference(name, tablePart, formPart);
      static_cast<ObjectQzForm*>(object)->GetTableReference(reference);
      if (tablePart.EqualToString(reference, true)) {
        RefreshLists();
        return true;
      }
      ShowExplorerAlert(9);
      return false;
    }
    default: return false;
  }
}

bool GroupMgr::RenameObjectAndRefresh(ObjectQz* object, const VString& name, void* window) {
  const bool done = RenameObject(object, name, true, window);
  RefreshLists();
  return done;
}

bool GroupMgr::DeleteObject(ObjectQz* object) {
  if (!object || !fDatabase) return false;
  switch (object->GetKind()) {
    case kExplorerMethod: {
      const sLONG id = object->GetID();
      if (!fDatabase->LockAndDeleteMethod(id)) return false;
      RemoveMethodObject(id);
      return true;
    }
    case kExplorerForm:
    case kExplorerSubForm: {
      auto* form = static_cast<ObjectQzForm*>(object);
      VFormList* list = form->GetFormList();
      const sLONG key = form->GetID();
      if (!list || !list->RemoveForm(key)) return false;
      RemoveFormObject(key);
      return true;
    }
    case kExplorerGroup:
      DeleteGroupIfEmpty(static_cast<ObjectQzGroup*>(object));
      RefreshLists();
      return true;
    default: return false;
  }
}

bool GroupMgr::MoveObjectToGroup(ObjectQz* object, ObjectQzGroup* target, bool force) {
  if (!object || !target) return false;
  if (object->IsTrashed() && !target->IsTrash() && !object->SetInTrash(false, false)) return false;
  if (target->IsTrash() && !force && !object->CanBeTrashed()) {
    vuzorere::SysBeep(5);
    return false;
  }
  // Renamed into the trash before it leaves its group: a refusal leaves it where it was.
  if (target->IsTrash() && !object->IsTrashed() && !object->SetInTrash(true, false)) return false;
  if (ObjectQzGroup* parent = object->GetParent()) parent->RemoveMember(object, false);
  target->AddMember(object);
  return true;
}

bool GroupMgr::MoveObjectToGroupAndSave(ObjectQz* object, ObjectQzGroup* target, bool refresh, bool force,
                                        bool doNotSave) {
  if (!MoveObjectToGroup(object, target, force)) return false;
  if (!doNotSave) target->Save(true);
  if (refresh) RefreshLists();
  return true;
}

void GroupMgr::MoveObjectUp(ObjectQz* object, bool refresh) {
  ObjectQzGroup* group = object ? object->GetParent() : nullptr;
  if (!group) return;
  if (ObjectQzGroup* above = group->GetParent()) {
    if (MoveObjectToGroup(object, above, false)) above->Save(true);
  } else {
    group->RemoveMember(object, false);
  }
  if (refresh) RefreshLists();
}

bool GroupMgr::RemoveObjectFromGroup(ObjectQz* object, bool refresh, bool doNotSave) {
  if (!object) return false;
  if (object->IsTrashed() && !object->SetInTrash(false, false)) return false;
  if (ObjectQzGroup* group = object->GetParent()) group->RemoveMember(object, doNotSave);
  if (refresh) RefreshLists();
  return true;
}

void GroupMgr::TrashFormsOfList(VFormList* list, const std::vector<sLONG>& keys) {
  if (!list || !fTrash) return;
  for (const sLONG key : keys) {
    ObjectQzForm* form = list->FindFormByKey(key) ? FindFormObject(key) : nullptr;
    if (form && !form->IsTrashed()) MoveObjectToGroup(form, fTrash.get(), false);
  }
  list->UpdateHiddenFlags();
  fTrash->Save(true);
  RefreshLists();
}

void GroupMgr::RebindForms(VFormList* list, const std::vector<sLONG>& keys, bool refresh) {
  for (const sLONG key : keys)
    if (ObjectQzForm* form = FindFormObject(key)) form->SetTable(list ? list->GetTable() : nullptr);
  if (refresh) RefreshLists();
}

// --- loading ---

void GroupMgr::UpgradeStoredGroups() {
  CPseudoResContainer* container = GetContainer();
  if (!container) return;
  for (const sLONG id : container->GetResourceIDs(kExplorerGroupResource)) {
    std::vector<uBYTE> data;
    std::vector<GroupEntry> entries;
    if (container->GetResourceData(kExplorerGroupResource, id, data, nullptr) != 0 || ReadGroupEntries(data, entries) ||
        !ReadLegacyGroupEntries(data, entries))
      continue;
    // Entries in the order today's writer keeps: by kind, then by id.
    auto rank = [](sLONG kind) { return kind == kExplorerTable ? 0 : kind == kExplorerForm ? 1 : kind == kExplorerMethod ? 2 : 3; };
    std::sort(entries.begin(), entries.end(), [&](const GroupEntry& a, const GroupEntry& b) {
      return rank(a.first) != rank(b.first) ? rank(a.first) < rank(b.first) : a.second < b.second;
    });
    const std::vector<uBYTE> upgraded = WriteGroupEntries(entries);
    container->ReplaceResourceData(kExplorerGroupResource, id, upgraded.data(), sLONG(upgraded.size()), nullptr);
  }
}

bool GroupMgr::SyncWithDatabase() {
  if (!fDatabase) return false;
  bool changed = false;
  // Methods: the method list is the reference.
  if (VMethodList* methods = fDatabase->GetMethodList()) {
    std::set<sLONG> listed;
    for (sLONG i = 1; i <= methods->CountMethods(); ++i)
      if (const sLONG id = methods->GetIdAt(i)) {
        listed.insert(id);
        if (!fMethods.Find(id)) {
          AddMethodObject(id, false);
          changed = true;
        }
      }
    std::vector<ObjectQz*> objects;
    fMethods.CollectObjects(objects);
    for (ObjectQz* object : objects)
      if (!listed.count(object->GetID())) {
        RemoveMethodObject(object->GetID());
        changed = true;
      }
  }
  // Forms: each form list, the project forms first.
  std::set<sLONG> keys;
  auto syncList = [&](VDBQzTableProxy* table, sLONG number, VFormList* list) {
    for (sLONG i = 1; list && i <= list->CountForms(); ++i) {
      const sLONG key = list->GetKeyAtIndex(i);
      keys.insert(key);
      if (!fForms.Find(key)) {
        AddFormObject(table, number, key, false);
        changed = true;
      }
    }
  };
  syncList(nullptr, 0, fDatabase->GetProjectFormList());
  for (sLONG t = GetDatabaseFirstTableNumber(fDatabase); t > 0; t = GetNextTableNumber(fDatabase, t))
    if (VDBQzTableProxy* table = GetDatabaseTableProxy(fDatabase, t)) syncList(table, t, table->GetFormList());
  std::vector<ObjectQz*> forms;
  fForms.CollectObjects(forms);
  for (ObjectQz* form : forms)
    // Subtable forms live in lists of their own.
    if (form->GetKind() == kExplorerForm && !keys.count(form->GetID())) {
      RemoveFormObject(form->GetID());
      changed = true;
    }
  return changed;
}

void GroupMgr::LoadGroupFromResource(sLONG id, const VString& name) {
  if (id == 0) {
    if (!fTrash) fTrash = std::make_unique<ObjectQzTrash>(this, name);
    return;
  }
  if (!fGroups.Find(id)) fGroups.Insert(new ObjectQzGroup(this, id, name));
}

void GroupMgr::LoadAllGroupMembers() {
  for (const auto& [id, group] : fGroups.GetMap()) static_cast<ObjectQzGroup*>(group)->LoadMembers();
}

void GroupMgr::EnsureTrash() {
  if (fTrash) {
    fTrash->LoadMembers();
    return;
  }
  fTrash = std::make_unique<ObjectQzTrash>(this, SingularForm(ExplorerString(33, "Trash")));
  fTrash->Save(true);
}

void GroupMgr::CreateDefaultGroups() {
  ObjectQzGroup* groups[4] = {CreateGroup(PluralForm(ExplorerString(32, "Project")), false),
                              CreateGroup(PluralForm(ExplorerString(34, "Table(s)")), false),
                              CreateGroup(PluralForm(ExplorerString(35, "Form(s)")), false),
                              CreateGroup(PluralForm(ExplorerString(36, "Method(s)")), false)};
  for (ObjectQzGroup* group : groups)
    if (!group) return;
  for (int i = 1; i < 4; ++i) MoveObjectToGroup(groups[i], groups[0], false);
  groups[0]->Save(true);
  const sLONG kinds[3] = {kExplorerTable, kExplorerForm, kExplorerMethod};
  for (int i = 0; i < 3; ++i) {
    std::vector<ObjectQz*> objects;
    GetList(kinds[i])->CollectObjects(objects);
    for (ObjectQz* object : objects) MoveObjectToGroup(object, groups[i + 1], false);
    groups[i + 1]->Save(true);
  }
}

void GroupMgr::SyncAllGroups() {
  for (const auto& [id, group] : fGroups.GetMap()) static_cast<ObjectQzGroup*>(group)->SyncFromResource();
}

void GroupMgr::Load(bool createDefaultGroups) {
  if (VFormList* forms = fDatabase ? fDatabase->GetProjectFormList() : nullptr)
    for (sLONG i = 1; i <= forms->CountForms(); ++i) AddFormObject(nullptr, 0, forms->GetKeyAtIndex(i), false);
  for (sLONG t = GetDatabaseFirstTableNumber(fDatabase); t > 0; t = GetNextTableNumber(fDatabase, t)) AddTableObject(t);
  if (VMethodList* methods = fDatabase ? fDatabase->GetMethodList() : nullptr)
    for (sLONG i = 1; i <= methods->CountMethods(); ++i)
      if (const sLONG id = methods->GetIdAt(i)) AddMethodObject(id, false);
  UpgradeStoredGroups();
  if (CPseudoResContainer* container = GetContainer()) {
    std::vector<sLONG> ids = container->GetResourceIDs(kExplorerGroupResource);
    std::sort(ids.begin(), ids.end());
    for (const sLONG id : ids) {
      VString name;
      container->GetResourceName(kExplorerGroupResource, id, name);
      LoadGroupFromResource(id, name);
    }
  }
  LoadAllGroupMembers();
  EnsureTrash();
  ImportStoredFolders();
  if (createDefaultGroups && fGroups.IsEmpty()) CreateDefaultGroups();
}

void GroupMgr::CollectGroupMemberIds(sLONG groupID, sLONG kind, bool withSubgroups, std::vector<sLONG>& out) const {
  ObjectQzGroup_volatile stored(const_cast<GroupMgr*>(this), groupID);
  std::vector<GroupEntry> entries;
  if (!stored.ReadStoredEntries(entries, nullptr)) return;
  for (const auto& [entryKind, id] : entries)
    if (entryKind == kind) out.push_back(id);
  if (!withSubgroups) return;
  for (const auto& [entryKind, id] : entries)
    if (entryKind == kExplorerGroup && id != groupID) CollectGroupMemberIds(id, kind, true, out);
}

bool GroupMgr::RepairGroupResource(VQzDatabase* database, std::vector<GroupEntry>& dropped, std::vector<uBYTE>& data,
                                   sLONG ownID) {
  if (data.size() < 8 || data.size() % 4 != 0) return false;
  uWORD mark = 0;
  std::memcpy(&mark, data.data(), 2);
  if (mark != 251) return false;
  VMethodList* methods = database ? database->GetMethodList() : nullptr;
  auto exists = [&](sLONG kind, sLONG id) {
    switch (kind) {
      case kExplorerTable: return id >= 1 && id <= CountDatabaseTables(database) && GetDatabaseTableProxy(database, id) != nullptr;
      case kExplorerMethod: {
        VString name;
        return methods && methods->GetMethodNameById(id, name);
      }
      case kExplorerGroup: return id != ownID;
      case kExplorerForm: {
        if (VFormList* projects = database ? database->GetProjectFormList() : nullptr)
          if (projects->FindFormByKey(id)) return true;
        for (sLONG t = GetDatabaseFirstTableNumber(database); t > 0; t = GetNextTableNumber(database, t)) {
          VDBQzTableProxy* table = GetDatabaseTableProxy(database, t);
          if (table && table->GetFormList() && table->GetFormList()->FindFormByKey(id)) return true;
        }
        return false;
      }
      default: return false;
    }
  };
  std::vector<GroupEntry> kept;
  const size_t before = dropped.size();
  for (size_t at = 4; at + 4 <= data.size(); at += 8) {
    sLONG kind = 0, id = 0;
    std::memcpy(&kind, data.data() + at, 4);
    if (kind == -1) break;
    if (at + 8 <= data.size()) std::memcpy(&id, data.data() + at + 4, 4);
    const bool known = kind == kExplorerTable || kind == kExplorerMethod || kind == kExplorerGroup || kind == kExplorerForm;
    if (known && exists(kind, id)) {
      kept.emplace_back(kind, id);
      continue;
    }
    dropped.emplace_back(kind, id);
    // Past an unknown kind nothing can be trusted.
    if (!known) break;
  }
  if (dropped.size() == before) return false;
  data = WriteGroupEntries(kept);
  return true;
}

bool GroupMgr::FindTableGroup(sLONG table, sLONG& outGroup) const {
  auto found = fTableGroups.find(table);
  if (found == fTableGroups.end()) return false;
  outGroup = found->second;
  return true;
}

void GroupMgr::RememberTrashStamp() {
  CPseudoResContainer* container = GetContainer();
  if (fTrash && container && container->HasResource(kExplorerGroupResource, 0)) container->GetResourceStamp(kExplorerGroupResource, 0, fTrashStamp);
}

bool GroupMgr::IsTrashUnchanged() const {
  CPseudoResContainer* container = GetContainer();
  sLONG8 stamp = 0;
  if (!fTrash || !container || !container->HasResource(kExplorerGroupResource, 0)) return false;
  container->GetResourceStamp(kExplorerGroupResource, 0, stamp);
  return stamp == fTrashStamp;
}

void GroupMgr::RefreshLists() { fRefreshSignal.Trigger(); }

// --- notices ---

void GroupMgr::SendNotice(sLONG action, sLONG id, sLONG table, sLONG group, sLONG parameter) const {
  if (!IsClientOfServer()) return;
  VStructInfo info(action, id, table);
  info.group_id = group;
  info.parameter = parameter;
  info.Send();
}

void GroupMgr::HandleStructureChange(const VStructInfo& notice) {
  if (!IsClientOfServer()) return;
  // Another client changed a table, a form or a method: what the explorer lists is read again.
  if ((notice.action & 0xFFFF0000) == 0x30000 || (notice.action & 0xFFFF0000) == 0x40000) {
    if (VMethodList* methods = fDatabase ? fDatabase->GetMethodList() : nullptr) methods->RefreshIfChanged();
    SyncWithDatabase();
    RefreshLists();
    return;
  }
  if (notice.action < 0x60000 || notice.action > 0x6FFFF) return;
  switch (notice.action) {
    case 0x60000: {
      // A notice of our own change, or one heard twice, finds the stamp it knows.
      ObjectQzGroup* group = notice.id == 0 ? fTrash.get() : FindGroupObject(notice.id);
      if (group && group->SyncFromResource()) RefreshLists();
      break;
    }
    case 0x60001: {
      ObjectQzGroup* previous = fMethodTarget;
      fMethodTarget = FindGroupObject(notice.group_id);
      AddMethodObject(notice.id, false);
      fMethodTarget = previous;
      RefreshLists();
      break;
    }
    case 0x60002: {
      ObjectQzGroup* previous = fFormTarget;
      fFormTarget = nullptr;
      VDBQzTableProxy* table = notice.table_id ? GetDatabaseTableProxy(fDatabase, notice.table_id) : nullptr;
      AddFormObject(table, sWORD(notice.table_id), notice.id, false);
      fFormTarget = previous;
      RefreshLists();
      break;
    }
    case 0x60003: break;  // its form arrives with its table's list
    case 0x60005: {
      VString name;
      if (CPseudoResContainer* container = GetContainer()) container->GetResourceName(kExplorerGroupResource, notice.id, name);
      LoadGroupFromResource(notice.id, name);
      ObjectQzGroup* group = FindGroupObject(notice.id);
      if (group) group->LoadMembers();
      if (ObjectQzGroup* parent = FindGroupObject(notice.group_id); parent && group && parent != group) {
        MoveObjectToGroup(group, parent, false);
        parent->Save(false);
      }
      RefreshLists();
      break;
    }
    case 0x6000B:
      if (fTrash) fTrash->SyncEmptied();
      break;
    default: break;  // moved objects follow when their groups announce their resources
  }
}

// --- locks ---

StTableStructureLock::StTableStructureLock(GroupMgr* manager, VDBQzTableProxy* table, void* window)
    : fManager(manager), fTable(table), fContext(manager->RetainEngineContext()) {
  fGranted = table && fContext && LockTableStructure(fContext, table, 0, kLockInteractive, window);
}

StTableStructureLock::~StTableStructureLock() {
  if (fGranted)
    if (VRefPtr<CDBQzTable> engine = fTable->RetainEngineTable()) fContext->UnlockTableStructure(*engine);
  fManager->ReleaseEngineContext();
}

// --- the database's services ---

GroupMgr* GetGroupMgr(VQzDatabase* database) {
  return database ? dynamic_cast<GroupMgr*>(database->GetGroupManager()) : nullptr;
}

bool ApplyStructureNotice(VQzDatabase* database, const VValueBag& bag) {
  VString kind;
  if (!bag.GetString(VString("kind"), kind) || kind.ToUTF8() != kQzMessage_StructureChanged) return false;
  VStructInfo notice;
  notice.ReadFromBag(bag);
  if (GroupMgr* groups = GetGroupMgr(database)) groups->HandleStructureChange(notice);
  return true;
}

namespace {
// The database's notices reach its group manager once, whichever manager it has then: a second
// handler would apply each notice twice.
void FollowStructureNotices(VQzDatabase* database) {
  const VString marker("explorer_follows_info_struct");
  if (database->HasNamedSignal(marker)) return;
  database->CreateNamedSignal(marker);
  const VString kind(kQzMessage_StructureChanged);
  if (!database->HasNamedSignal(kind)) database->CreateNamedSignal(kind);
  database->ConnectNamedSignal(kind, [](VQzDatabase* target, VValueBag* bag) {
    if (bag) ApplyStructureNotice(target, *bag);
  });
}
}  // namespace

namespace {
// What goes to the trash closes the editors of its code at once, storing nothing: the editors
// sit below the groups and hear of it only so.
void CloseEditorsOfTrashedCode(GroupMgr& manager, VQzDatabase* database) {
  using Removed = VOMSignalHolder::RemovedCode;
  manager.GetMethodSignal().Connect(
      [database](sLONG id) { VOMSignalHolder::CodeRemoved({Removed::Kind::Method, database, id, 0}); });
  manager.GetFormSignal().Connect([database](VDBQzTableProxy* table, sLONG key) {
    VOMSignalHolder::CodeRemoved({Removed::Kind::Form, database, key, table ? table->GetTableNumber() : 0});
    VFormEditorMgr::FormRemoved(database, table ? table->GetTableNumber() : 0, key);
  });
  manager.GetTableSignal().Connect([database](VDBQzTableProxy* table) {
    if (table) VOMSignalHolder::CodeRemoved({Removed::Kind::Table, database, 0, table->GetTableNumber()});
  });
}
}  // namespace

GroupMgr* NewGroupMgr(VQzDatabase* database, bool createDefaultGroups) {
  auto* manager = new GroupMgr(database);
  manager->Load(createDefaultGroups);
  if (database) {
    FollowStructureNotices(database);
    CloseEditorsOfTrashedCode(*manager, database);
  }
  return manager;
}

void InstallGroupServices() {
  InstallExplorerFolderStore();
  GetDatabaseServices().newGroupManager = [](VQzDatabase& database, bool createDefaultGroups) -> VRefCountable* {
    return NewGroupMgr(&database, createDefaultGroups);
  };
}
