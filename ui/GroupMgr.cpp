#include "ui/GroupMgr.h"

#include <algorithm>

#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "design/VMethodList.h"
#include "forms/records/VFormList.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

constexpr OsType kGroupType = MakeOsType('#', 'G', 'R', 'P');
constexpr sLONG kGroupStrings = 437;
constexpr size_t kMemberSize = 12;

// A name from the explorer's strings: every parenthesised part dropped, or only the parentheses.
VString GroupString(sLONG index, const char* fallback, bool dropParenthesised) {
  VString text;
  if (!LookupIndexedString(text, kGroupStrings, index)) text = VString(fallback);
  std::string in = text.ToUTF8(), out;
  int depth = 0;
  for (char c : in) {
    if (c == '(') {
      ++depth;
      continue;
    }
    if (c == ')' && depth > 0) {
      --depth;
      continue;
    }
    if (!dropParenthesised || depth == 0) out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return VString(out.c_str());
}

void PutLong(std::vector<uBYTE>& out, uLONG value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uBYTE(value >> shift));
}

uLONG GetLong(const uBYTE* p) { return uLONG(p[0]) << 24 | uLONG(p[1]) << 16 | uLONG(p[2]) << 8 | uLONG(p[3]); }

CPseudoResContainer* StructureContainer(VQzDatabase* database) {
  CPseudoResManager* resources = database ? database->GetPseudoResourceManager() : nullptr;
  return resources ? resources->GetMainContainer() : nullptr;
}

}  // namespace

GroupMgr::GroupMgr(VQzDatabase* database) : fDatabase(database) {}

bool GroupMgr::ReadMembers(const std::vector<uBYTE>& data, std::vector<ExplorerObject>& out) {
  if (data.size() < 4) return false;
  const uLONG count = GetLong(data.data());
  // The count must match the bytes that follow: a damaged resource gives an empty group.
  if ((data.size() - 4) % kMemberSize != 0 || (data.size() - 4) / kMemberSize != count) return false;
  out.clear();
  for (uLONG i = 0; i < count; ++i) {
    const uBYTE* p = data.data() + 4 + i * kMemberSize;
    out.push_back({sLONG(GetLong(p)), sLONG(GetLong(p + 4)), sLONG(GetLong(p + 8))});
  }
  return true;
}

std::vector<uBYTE> GroupMgr::WriteMembers(const std::vector<ExplorerObject>& members) {
  std::vector<uBYTE> data;
  data.reserve(4 + members.size() * kMemberSize);
  PutLong(data, uLONG(members.size()));
  for (const ExplorerObject& m : members) {
    PutLong(data, uLONG(m.kind));
    PutLong(data, uLONG(m.table));
    PutLong(data, uLONG(m.id));
  }
  return data;
}

void GroupMgr::AddForm(sLONG tableNumber, sLONG formID) {
  const ExplorerObject form{ExplorerObject::kForm, tableNumber, formID};
  if (std::find(fForms.begin(), fForms.end(), form) == fForms.end()) fForms.push_back(form);
}

void GroupMgr::AddTable(sLONG tableNumber) {
  const ExplorerObject table{ExplorerObject::kTable, tableNumber, tableNumber};
  if (std::find(fTables.begin(), fTables.end(), table) != fTables.end()) return;
  fTables.push_back(table);
  VDBQzTableProxy* proxy = GetDatabaseTableProxy(fDatabase, tableNumber);
  VFormList* forms = proxy ? proxy->GetFormList() : nullptr;
  sLONG key = 0;
  for (sLONG i = 1; forms && i <= forms->CountForms(); ++i)
    if (forms->GetFormAt(i, &key, nullptr)) AddForm(tableNumber, key);
}

void GroupMgr::AddMethod(sLONG methodID) {
  const ExplorerObject method{ExplorerObject::kMethod, 0, methodID};
  if (std::find(fMethods.begin(), fMethods.end(), method) == fMethods.end()) fMethods.push_back(method);
}

void GroupMgr::AddGroupFromResource(sLONG id, const VString& name) {
  if (id == 0) {
    fHasTrash = true;
    fTrash = ObjectQzGroup{0, name, {}};
    return;
  }
  for (const ObjectQzGroup& group : fGroups)
    if (group.id == id) return;
  fGroups.push_back(ObjectQzGroup{id, name, {}});
}

bool GroupMgr::ReadGroup(ObjectQzGroup& group) const {
  CPseudoResContainer* container = StructureContainer(fDatabase);
  std::vector<uBYTE> data;
  group.members.clear();
  if (!container || container->GetResourceData(kGroupType, group.id, data, nullptr) != 0) return false;
  if (!ReadMembers(data, group.members)) group.members.clear();
  return true;
}

void GroupMgr::LoadGroupContents() {
  for (ObjectQzGroup& group : fGroups) ReadGroup(group);
}

void GroupMgr::LoadOrCreateTrash() {
  if (fHasTrash) {
    ReadGroup(fTrash);
    return;
  }
  fHasTrash = true;
  fTrash = ObjectQzGroup{0, GroupString(33, "Trash", true), {}};
  SaveGroup(fTrash);
}

ObjectQzGroup* GroupMgr::NewGroup(const VString& name) {
  sLONG id = 1;
  for (const ObjectQzGroup& group : fGroups) id = std::max(id, group.id + 1);
  fGroups.push_back(ObjectQzGroup{id, name, {}});
  return &fGroups.back();
}

void GroupMgr::CreateDefaultGroups() {
  const sLONG top = NewGroup(GroupString(32, "Project", false))->id;
  const sLONG tables = NewGroup(GroupString(34, "Tables", false))->id;
  const sLONG forms = NewGroup(GroupString(35, "Forms", false))->id;
  const sLONG methods = NewGroup(GroupString(36, "Methods", false))->id;
  auto group = [this](sLONG id) -> ObjectQzGroup& {
    return *std::find_if(fGroups.begin(), fGroups.end(), [id](const ObjectQzGroup& g) { return g.id == id; });
  };
  for (const sLONG inner : {tables, forms, methods}) group(top).members.push_back({ExplorerObject::kGroup, 0, inner});
  SaveGroup(group(top));
  group(tables).members = fTables;
  SaveGroup(group(tables));
  group(forms).members = fForms;
  SaveGroup(group(forms));
  group(methods).members = fMethods;
  SaveGroup(group(methods));
}

bool GroupMgr::SaveGroup(const ObjectQzGroup& group) {
  CPseudoResContainer* container = StructureContainer(fDatabase);
  if (!container) return false;
  const std::vector<uBYTE> data = WriteMembers(group.members);
  if (container->WriteResourceData(data.data(), sLONG(data.size()), kGroupType, group.id, nullptr, nullptr, false) != 0)
    return false;
  return container->SetResourceName(kGroupType, group.id, group.name) == 0;
}

const ObjectQzGroup* GroupMgr::FindGroup(const VString& name) const {
  for (const ObjectQzGroup& group : fGroups)
    if (group.name == name) return &group;
  return nullptr;
}

void GroupMgr::Load(bool createDefaultGroups) {
  // Project forms first: the explorer lists them before the tables' forms.
  if (VFormList* forms = fDatabase ? fDatabase->GetProjectFormList() : nullptr) {
    sLONG key = 0;
    for (sLONG i = 1; i <= forms->CountForms(); ++i)
      if (forms->GetFormAt(i, &key, nullptr)) AddForm(0, key);
  }
  for (sLONG t = GetDatabaseFirstTableNumber(fDatabase); t > 0; t = GetNextTableNumber(fDatabase, t)) AddTable(t);
  if (VMethodList* methods = fDatabase ? fDatabase->GetMethodList() : nullptr)
    for (sLONG i = 1; i <= methods->CountMethods(); ++i)
      if (const sLONG id = methods->GetIdAt(i)) AddMethod(id);
  if (CPseudoResContainer* container = StructureContainer(fDatabase)) {
    std::vector<sLONG> ids = container->GetResourceIDs(kGroupType);
    std::sort(ids.begin(), ids.end());
    for (const sLONG id : ids) {
      VString name;
      container->GetResourceName(kGroupType, id, name);
      AddGroupFromResource(id, name);
    }
  }
  LoadGroupContents();
  LoadOrCreateTrash();
  if (createDefaultGroups && fGroups.empty()) CreateDefaultGroups();
}

GroupMgr* NewGroupMgr(VQzDatabase* database, bool createDefaultGroups) {
  auto* manager = new GroupMgr(database);
  manager->Load(createDefaultGroups);
  return manager;
}

void InstallGroupServices() {
  GetDatabaseServices().newGroupManager = [](VQzDatabase& database, bool createDefaultGroups) -> VRefCountable* {
    return NewGroupMgr(&database, createDefaultGroups);
  };
}
