#include "design/explorer/ObjectQzGroup.h"

#include <algorithm>
#include <cstring>

#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/VMethodList.h"
#include "design/explorer/GroupMgr.h"
#include "forms/records/VFormList.h"
#include "resources/CPseudoResContainer.h"
#include "resources/VResourceInfo.h"

using namespace nexa;

namespace {

constexpr uWORD kGroupMark = 251;

sLONG NativeLong(const uBYTE* p) {
  sLONG value = 0;
  std::memcpy(&value, p, 4);
  return value;
}

void PutNative(std::vector<uBYTE>& out, const void* value, size_t size) {
  // Grown, then copied into: GCC 12 optimising takes an insert of a few bytes from a local for a
  // read past it (-Warray-bounds, -Wstringop-overflow).
  const size_t at = out.size();
  out.resize(at + size);
  std::memcpy(out.data() + at, value, size);
}

sLONG BigLong(const uBYTE* p) {
  return sLONG(uLONG(p[0]) << 24 | uLONG(p[1]) << 16 | uLONG(p[2]) << 8 | uLONG(p[3]));
}

bool IsStoredKind(sLONG kind) {
  return kind == kExplorerTable || kind == kExplorerMethod || kind == kExplorerGroup || kind == kExplorerForm;
}

// A form counts its table once, a project form counts itself.
void NoteFormTable(ObjectQz* form, sLONG& projectForms, std::vector<VDBQzTableProxy*>& tables) {
  if (VDBQzTableProxy* table = form->GetTable()) {
    if (std::find(tables.begin(), tables.end(), table) == tables.end()) tables.push_back(table);
  } else {
    ++projectForms;
  }
}

// The lists that follow a change of the trash's contents: methods, project forms, table forms.
void ReloadChangedLists(GroupMgr* manager, sLONG methods, sLONG projectForms, const std::vector<VDBQzTableProxy*>& tables) {
  VQzDatabase* database = manager->GetDatabase();
  if (!database) return;
  if (methods > 0 && database->GetMethodList()) database->GetMethodList()->RefreshIfChanged();
  (void)projectForms;
  (void)tables;
}

}  // namespace

// --- stored data ---

bool ReadGroupEntries(const std::vector<uBYTE>& data, std::vector<GroupEntry>& out) {
  out.clear();
  if (data.size() < 8 || data.size() % 4 != 0) return false;
  uWORD mark = 0;
  std::memcpy(&mark, data.data(), 2);
  if (mark != kGroupMark) return false;
  for (size_t at = 4; at + 4 <= data.size(); at += 8) {
    const sLONG kind = NativeLong(data.data() + at);
    if (kind == -1 || !IsStoredKind(kind) || at + 8 > data.size()) break;
    out.emplace_back(kind, NativeLong(data.data() + at + 4));
  }
  return true;
}

std::vector<uBYTE> WriteGroupEntries(const std::vector<GroupEntry>& entries) {
  std::vector<uBYTE> data;
  data.reserve(8 + entries.size() * 8);
  const uWORD header[2] = {kGroupMark, 0};
  PutNative(data, header, sizeof header);
  for (const auto& [kind, id] : entries) {
    PutNative(data, &kind, 4);
    PutNative(data, &id, 4);
  }
  const sLONG end = -1;
  PutNative(data, &end, 4);
  return data;
}

bool ReadLegacyGroupEntries(const std::vector<uBYTE>& data, std::vector<GroupEntry>& out) {
  out.clear();
  constexpr size_t kEntry = 12;
  if (data.size() < 4 || (data.size() - 4) % kEntry != 0 || uLONG(BigLong(data.data())) != (data.size() - 4) / kEntry)
    return false;
  for (size_t at = 4; at < data.size(); at += kEntry) {
    const sLONG id = BigLong(data.data() + at + 8);
    switch (BigLong(data.data() + at)) {
      case 1: out.emplace_back(kExplorerTable, id); break;
      case 2:
      case 3: out.emplace_back(kExplorerForm, id); break;
      case 4: out.emplace_back(kExplorerMethod, id); break;
      case 5: out.emplace_back(kExplorerGroup, id); break;
      default: break;  // nothing else was ever filed
    }
  }
  return true;
}

// --- ObjectQzList ---

ObjectQz* ObjectQzList::Find(sLONG id) const {
  auto found = fObjects.find(id);
  return found == fObjects.end() ? nullptr : found->second;
}

void ObjectQzList::Insert(ObjectQz* object) {
  if (object) fObjects[object->GetID()] = object;
}

void ObjectQzList::Detach(ObjectQz* object) {
  auto found = object ? fObjects.find(object->GetID()) : fObjects.end();
  if (found != fObjects.end() && found->second == object) fObjects.erase(found);
}

void ObjectQzList::DeleteById(sLONG id) {
  ObjectQz* object = Find(id);
  if (!object) return;
  if (ObjectQzGroup* parent = object->GetParent()) parent->RemoveMember(object, false);
  fObjects.erase(id);
  delete object;
}

void ObjectQzList::CollectObjects(std::vector<ObjectQz*>& out) const {
  for (const auto& [id, object] : fObjects) out.push_back(object);
}

void ObjectQzList::CollectSortedNames(std::vector<std::pair<VString, ObjectQz*>>& out) const {
  for (const auto& [id, object] : fObjects) {
    object->RetainInfo();
    out.emplace_back(object->GetNameText(), object);
    object->ReleaseInfo();
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return a.first.CompareToString(b.first, true) == CR_SMALLER;
  });
}

// --- ObjectQzGroup ---

CPseudoResContainer* ObjectQzGroup::GetContainer() const { return GetManager()->GetContainer(); }

void ObjectQzGroup::GetName(VString& out) const {
  out = fName;
  if (CPseudoResContainer* container = GetContainer()) {
    VString stored;
    if (container->HasResource(kExplorerGroupResource, GetID()) && container->GetResourceName(kExplorerGroupResource, GetID(), stored) == 0)
      out = stored;
  }
}

VError ObjectQzGroup::SetName(const VString& name, bool notify) {
  fName = name;
  if (CPseudoResContainer* container = GetContainer())
    if (container->HasResource(kExplorerGroupResource, GetID())) container->SetResourceName(kExplorerGroupResource, GetID(), name);
  if (notify) SendNotice(0x60000, GetID(), 0, 0, 0);
  return VE_OK;
}

ObjectQzList* ObjectQzList::OfKind(sLONG kind, ObjectQzList& tables, ObjectQzList& forms, ObjectQzList& methods,
                                   ObjectQzList& groups) {
  switch (kind) {
    case kExplorerTable: return &tables;
    case kExplorerMethod: return &methods;
    case kExplorerGroup: return &groups;
    case kExplorerForm:
    case kExplorerSubForm: return &forms;
    default: return nullptr;
  }
}

ObjectQzList* ObjectQzGroup::GetMemberList(sLONG kind) { return ObjectQzList::OfKind(kind, fTables, fForms, fMethods, fGroups); }

const ObjectQzList* ObjectQzGroup::GetMemberList(sLONG kind) const {
  return const_cast<ObjectQzGroup*>(this)->GetMemberList(kind);
}

bool ObjectQzGroup::CanMoveInto(const ObjectQzGroup* target) const {
  if (!target || target == this || target == GetParent() || ContainsGroup(target)) return false;
  return !target->IsLocked() && !IsLocked();
}

void ObjectQzGroup::MarkTrashed(bool trashed) {
  for (ObjectQzList* list : {&fTables, &fForms, &fMethods, &fGroups})
    for (const auto& [id, member] : list->GetMap()) member->MarkTrashed(trashed);
  ObjectQz::MarkTrashed(trashed);
}

bool ObjectQzGroup::CanBeTrashed() const {
  if (IsTrashed()) return false;
  for (const ObjectQzList* list : {&fTables, &fForms, &fMethods, &fGroups})
    for (const auto& [id, member] : list->GetMap())
      if (!member->CanBeTrashed()) return false;
  return true;
}

bool ObjectQzGroup::HasMembers() const {
  if (!fTables.IsEmpty() || !fForms.IsEmpty() || !fMethods.IsEmpty()) return true;
  for (const auto& [id, group] : fGroups.GetMap())
    if (group->HasMembers()) return true;
  return false;
}

bool ObjectQzGroup::SetInTrash(bool trashed, bool notify) {
  // The members first, whatever each answers: a refusal keeps that member where it is.
  std::vector<ObjectQz*> members;
  for (const ObjectQzList* list : {&fTables, &fMethods, &fForms, &fGroups}) list->CollectObjects(members);
  for (ObjectQz* member : members) member->SetInTrash(trashed, notify);
  GroupMgr* manager = GetManager();
  if (trashed) {
    VString name = GetNameText();
    for (sLONG n = 0;; ++n) {
      const VString candidate = FormatTrashedName(name, n);
      if (!manager->FindGroupByName(candidate)) {
        name = candidate;
        break;
      }
    }
    SetName(name, false);
    MarkTrashed(true);
  } else if (RestoreName(GetNameText()) < 0) {
    return false;
  }
  if (notify) SendNotice(0x6000A, GetID(), 0, 0, trashed ? 1 : 0);
  return true;
}

void ObjectQzGroup::TouchChanged() {
  ++fChanges;
  GetManager()->TriggerGroupSignal(GetID());
}

void ObjectQzGroup::AddMember(ObjectQz* object) {
  ObjectQzList* list = object ? GetMemberList(object->GetKind()) : nullptr;
  if (!list) return;
  list->Insert(object);
  object->SetParent(this);
  TouchChanged();
}

bool ObjectQzGroup::AddFound(ObjectQz* object) {
  if (!object) return false;
  object->SetParent(this);
  object->MarkTrashed(IsTrash());
  GetMemberList(object->GetKind())->Insert(object);
  fIncomplete = false;
  TouchChanged();
  return true;
}

void ObjectQzGroup::AddTableById(sLONG id) { AddFound(GetManager()->FindTableObject(id)); }

void ObjectQzGroup::AddMethodById(sLONG id) {
  if (!AddFound(GetManager()->FindMethodObject(id))) fIncomplete = true;
}

void ObjectQzGroup::AddFormById(sLONG id) { AddFound(GetManager()->FindFormObject(id)); }

void ObjectQzGroup::AddGroupById(sLONG id) {
  ObjectQzGroup* group = GetManager()->FindGroupObject(id);
  if (group && !group->GetParent() && group != this && !group->ContainsGroup(this)) {
    group->SetParent(this);
    group->MarkTrashed(IsTrash());
    fGroups.Insert(group);
    TouchChanged();
  }
  MarkTrashed(IsTrash());
}

void ObjectQzGroup::RemoveMember(ObjectQz* object, bool doNotSave) {
  ObjectQzList* list = object ? GetMemberList(object->GetKind()) : nullptr;
  if (!list) return;
  list->Detach(object);
  object->SetParent(nullptr);
  if (IsTrash()) object->MarkTrashed(false);
  TouchChanged();
  if (!doNotSave) Save(true);
}

void ObjectQzGroup::ClearMembers() {
  for (ObjectQzList* list : {&fTables, &fForms, &fMethods, &fGroups}) {
    for (const auto& [id, member] : list->GetMap())
      if (member->GetParent() == this) member->SetParent(nullptr);
    list->Clear();
  }
  TouchChanged();
}

ObjectQz* ObjectQzGroup::FindMember(sLONG id, sLONG kind, bool topLevelOnly) const {
  const ObjectQzList* list = GetMemberList(kind);
  if (ObjectQz* found = list ? list->Find(id) : nullptr) return found;
  if (topLevelOnly) return nullptr;
  for (const auto& [groupID, group] : fGroups.GetMap())
    if (ObjectQz* found = static_cast<ObjectQzGroup*>(group)->FindMember(id, kind, false)) return found;
  return nullptr;
}

bool ObjectQzGroup::ContainsGroup(const ObjectQzGroup* group) const {
  for (const auto& [id, member] : fGroups.GetMap())
    if (member == group || static_cast<ObjectQzGroup*>(member)->ContainsGroup(group)) return true;
  return false;
}

size_t ObjectQzGroup::CountMembers() const {
  return fTables.Count() + fForms.Count() + fMethods.Count() + fGroups.Count();
}

size_t ObjectQzGroup::CountMembersOfKind(sLONG kind) const {
  const ObjectQzList* list = GetMemberList(kind);
  size_t count = list && kind != kExplorerGroup ? list->Count() : 0;
  if (kind == kExplorerGroup) count = fGroups.Count();
  for (const auto& [id, group] : fGroups.GetMap()) count += static_cast<ObjectQzGroup*>(group)->CountMembersOfKind(kind);
  return count;
}

bool ObjectQzGroup::ReadStoredEntries(std::vector<GroupEntry>& out, sLONG8* outStamp) const {
  out.clear();
  CPseudoResContainer* container = GetContainer();
  std::vector<uBYTE> data;
  if (!container || !container->HasResource(kExplorerGroupResource, GetID()) ||
      container->GetResourceData(kExplorerGroupResource, GetID(), data, nullptr) != 0)
    return false;
  if (outStamp) {
    *outStamp = 0;
    container->GetResourceStamp(kExplorerGroupResource, GetID(), *outStamp);
  }
  return ReadGroupEntries(data, out);
}

void ObjectQzGroup::LoadMembers() {
  std::vector<GroupEntry> entries;
  if (!ReadStoredEntries(entries, &fStamp)) return;
  for (const auto& [kind, id] : entries) {
    switch (kind) {
      case kExplorerTable: AddTableById(id); break;
      case kExplorerMethod: AddMethodById(id); break;
      case kExplorerGroup: AddGroupById(id); break;
      case kExplorerForm: AddFormById(id); break;
      default: break;
    }
  }
}

void ObjectQzGroup::CollectMemberPairs(sLONG kind, std::vector<GroupEntry>& out) const {
  const ObjectQzList* list = GetMemberList(kind);
  if (!list) return;
  // Subtable forms are stored as forms.
  const sLONG stored = kind == kExplorerSubForm ? kExplorerForm : kind;
  for (const auto& [id, member] : list->GetMap()) out.emplace_back(stored, id);
}

std::vector<GroupEntry> ObjectQzGroup::CollectAllMemberPairs() const {
  std::vector<GroupEntry> pairs;
  for (const sLONG kind : {kExplorerTable, kExplorerForm, kExplorerMethod, kExplorerGroup}) CollectMemberPairs(kind, pairs);
  return pairs;
}

bool ObjectQzGroup::Save(bool notify) {
  CPseudoResContainer* container = GetContainer();
  if (!container) return false;
  const std::vector<uBYTE> data = WriteGroupEntries(CollectAllMemberPairs());
  // An existing resource keeps its name; a new one takes the group's.
  if (container->HasResource(kExplorerGroupResource, GetID())) {
    if (container->ReplaceResourceData(kExplorerGroupResource, GetID(), data.data(), sLONG(data.size()), nullptr) != 0)
      return false;
  } else {
    const VResourceInfo info(fName, VTime());
    if (container->WriteResourceData(data.data(), sLONG(data.size()), kExplorerGroupResource, GetID(), &info, nullptr,
                                     false) != 0)
      return false;
  }
  // Our own change is no news when the notice comes back.
  container->GetResourceStamp(kExplorerGroupResource, GetID(), fStamp);
  if (notify) SendNotice(0x60000, GetID(), 0, 0, 0);
  return true;
}

bool ObjectQzGroup::SyncFromResource() {
  GroupMgr* manager = GetManager();
  std::vector<GroupEntry> entries;
  sLONG8 stamp = 0;
  CPseudoResContainer* container = GetContainer();
  if (!container || !container->HasResource(kExplorerGroupResource, GetID())) return false;
  container->GetResourceStamp(kExplorerGroupResource, GetID(), stamp);
  if (stamp == fStamp || !ReadStoredEntries(entries, nullptr)) return false;
  std::vector<ObjectQz*> before;
  for (const ObjectQzList* list : {&fMethods, &fForms, &fTables, &fGroups}) list->CollectObjects(before);
  sLONG methods = 0, projectForms = 0;
  std::vector<VDBQzTableProxy*> tables;
  std::vector<ObjectQz*> listed;
  for (const auto& [kind, id] : entries) {
    ObjectQz* object = manager->FindObject(kind, id);
    if (!object) continue;
    listed.push_back(object);
    if (object->GetParent() == this) continue;
    const bool wasInTrash = object->GetParent() && object->GetParent()->IsTrash();
    if (ObjectQzGroup* old = object->GetParent()) old->RemoveMember(object, true);
    switch (kind) {
      case kExplorerTable:
        AddTableById(id);
        if (IsTrash()) manager->TriggerTableSignal(object->GetTable());
        break;
      case kExplorerMethod:
        AddMethodById(id);
        if (wasInTrash || IsTrash()) ++methods;
        if (IsTrash()) manager->TriggerMethodSignal(id);
        break;
      case kExplorerGroup:
        AddGroupById(id);
        if (wasInTrash || IsTrash()) static_cast<ObjectQzGroup*>(object)->NotifyTrashedMembers(methods, projectForms, tables);
        break;
      default:
        AddFormById(id);
        if (wasInTrash || IsTrash()) NoteFormTable(object, projectForms, tables);
        if (IsTrash()) manager->TriggerFormSignal(object->GetTable(), id);
        break;
    }
  }
  for (ObjectQz* old : before) {
    if (std::find(listed.begin(), listed.end(), old) != listed.end()) continue;
    RemoveMember(old, true);
    if (!IsTrash()) continue;
    if (old->GetKind() == kExplorerMethod) ++methods;
    if (old->GetKind() == kExplorerForm || old->GetKind() == kExplorerSubForm) NoteFormTable(old, projectForms, tables);
    if (old->GetKind() == kExplorerGroup) static_cast<ObjectQzGroup*>(old)->NotifyTrashedMembers(methods, projectForms, tables);
  }
  ReloadChangedLists(manager, methods, projectForms, tables);
  fStamp = stamp;
  return true;
}

void ObjectQzGroup::NotifyTrashedMembers(sLONG& methods, sLONG& projectForms, std::vector<VDBQzTableProxy*>& tables) {
  GroupMgr* manager = GetManager();
  if (!manager->IsClientOfServer()) return;
  for (const auto& [id, table] : fTables.GetMap())
    if (IsTrashed() && table->GetTable()) manager->TriggerTableSignal(table->GetTable());
  for (const auto& [id, method] : fMethods.GetMap()) {
    ++methods;
    if (IsTrashed()) manager->TriggerMethodSignal(id);
  }
  for (const auto& [id, form] : fForms.GetMap()) {
    NoteFormTable(form, projectForms, tables);
    if (IsTrashed()) manager->TriggerFormSignal(form->GetTable(), id);
  }
  for (const auto& [id, group] : fGroups.GetMap())
    static_cast<ObjectQzGroup*>(group)->NotifyTrashedMembers(methods, projectForms, tables);
}

void ObjectQzGroup::ForgetMembers(sLONG& methods, sLONG& projectForms, std::vector<VDBQzTableProxy*>& tables) {
  GroupMgr* manager = GetManager();
  if (!manager->IsClientOfServer()) return;
  auto drop = [&](ObjectQzList& members, sLONG kind) {
    std::vector<ObjectQz*> objects;
    members.CollectObjects(objects);
    for (ObjectQz* object : objects) {
      if (kind == kExplorerMethod) ++methods;
      if (kind == kExplorerForm) NoteFormTable(object, projectForms, tables);
      if (kind == kExplorerGroup) static_cast<ObjectQzGroup*>(object)->ForgetMembers(methods, projectForms, tables);
      manager->GetList(kind)->Detach(object);
      delete object;
    }
    members.Clear();
  };
  drop(fMethods, kExplorerMethod);
  drop(fForms, kExplorerForm);
  drop(fTables, kExplorerTable);
  drop(fGroups, kExplorerGroup);
  TouchChanged();
}

// --- volatile group and trash ---

void ObjectQzGroup_volatile::LoadStoredMembersOf(sLONG id) {
  ObjectQzGroup_volatile stored(GetManager(), id);
  std::vector<GroupEntry> entries;
  if (!stored.ReadStoredEntries(entries, nullptr)) return;
  for (const auto& [kind, memberID] : entries)
    if (ObjectQz* object = GetManager()->FindObject(kind, memberID)) GetMemberList(kind)->Insert(object);
}

void ObjectQzTrash::GetName(VString& out) const { out = fName; }

void ObjectQzTrash::SyncEmptied() {
  GroupMgr* manager = GetManager();
  if (!manager->IsClientOfServer()) return;
  std::vector<ObjectQz*> methods, forms, tables, groups;
  fMethods.CollectObjects(methods);
  fForms.CollectObjects(forms);
  fTables.CollectObjects(tables);
  fGroups.CollectObjects(groups);
  ClearMembers();
  LoadMembers();
  sLONG methodCount = 0, projectForms = 0;
  std::vector<VDBQzTableProxy*> formTables;
  for (ObjectQz* method : methods)
    if (!fMethods.Find(method->GetID())) {
      manager->GetList(kExplorerMethod)->Detach(method);
      delete method;
      ++methodCount;
    }
  for (ObjectQz* form : forms)
    if (!fForms.Find(form->GetID())) {
      NoteFormTable(form, projectForms, formTables);
      manager->GetList(kExplorerForm)->Detach(form);
      delete form;
    }
  for (ObjectQz* table : tables)
    if (!fTables.Find(table->GetID())) {
      manager->GetList(kExplorerTable)->Detach(table);
      delete table;
    }
  for (ObjectQz* object : groups) {
    auto* group = static_cast<ObjectQzGroup*>(object);
    group->ForgetMembers(methodCount, projectForms, formTables);
    if (!fGroups.Find(group->GetID())) {
      manager->GetList(kExplorerGroup)->Detach(group);
      delete group;
    }
  }
  ReloadChangedLists(manager, methodCount, projectForms, formTables);
  manager->RefreshLists();
}
