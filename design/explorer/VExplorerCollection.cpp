#include "design/explorer/VExplorerCollection.h"

#include "database/TableProxyHelpers.h"
#include "design/explorer/GroupMgr.h"
#include "lists/PropertyBagUtilities.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {

const VString kItemInfo("item_info");

void PutLong(VValueBag& bag, const char* key, sLONG value) {
  if (value != -1) bag.SetLong(VString(key), value);
}

sLONG TakeLong(const VValueBag& bag, const char* key) {
  sLONG value = 0;
  return GetLongFromBag(bag, VString(key), value) ? value : -1;
}

}  // namespace

void VExplorerCollection::FillItemInfo(const ObjectQz* object, ExplorerItemInfo& out) {
  out = ExplorerItemInfo();
  if (!object) return;
  out.id = object->GetID();
  out.type = object->GetKind();
  out.name = object->GetNameText();
  out.trashed = object->IsTrashed();
  out.parent_group_id = object->GetParent() ? object->GetParent()->GetID() : -1;
  if (out.type == kExplorerForm) out.table_no = object->GetTable() ? GetTableNumber(object->GetTable()) : 0;
  if (out.type == kExplorerMethod) out.method_kind = 0;
}

void VExplorerCollection::AddObject(const ObjectQz* object) {
  if (!object) return;
  ExplorerItemInfo info;
  FillItemInfo(object, info);
  push_back(info);
}

void VExplorerCollection::AddTable(sLONG number) { AddObject(fManager->FindTableObject(number)); }
void VExplorerCollection::AddForm(sLONG key) { AddObject(fManager->FindFormObject(key)); }
void VExplorerCollection::AddMethod(sLONG id) { AddObject(fManager->FindMethodObject(id)); }
void VExplorerCollection::AddGroup(sWORD id) { AddObject(fManager->FindGroupObject(id)); }

void VExplorerCollection::AddMethodOfKind(sLONG kind, const sLONG* id, const sLONG* table, const sLONG* secondID) {
  if (kind < 1 || kind > 4) return;
  ExplorerItemInfo info;
  info.id = id ? *id : secondID ? *secondID : -1;
  info.table_no = table ? *table : -1;
  info.method_kind = kind;
  push_back(info);
}

void VExplorerCollection::WriteToBag(VValueBag& bag) const {
  for (const ExplorerItemInfo& info : *this) {
    VValueBag* element = bag.AddElement(kItemInfo);
    PutLong(*element, "id", info.id);
    PutLong(*element, "type", info.type);
    if (!info.name.IsEmpty()) element->SetString(VString("name"), info.name);
    PutLong(*element, "parent_group_id", info.parent_group_id);
    PutLong(*element, "table_no", info.table_no);
    if (info.trashed) element->SetBool(VString("trashed"), true);
    PutLong(*element, "method_kind", info.method_kind);
  }
}

void VExplorerCollection::ReadFromBag(const VValueBag& bag) {
  clear();
  for (VIndex i = 1; i <= bag.GetElementsCount(kItemInfo); ++i) {
    const VValueBag* element = bag.GetElement(kItemInfo, i);
    ExplorerItemInfo info;
    info.id = TakeLong(*element, "id");
    info.type = TakeLong(*element, "type");
    element->GetString(VString("name"), info.name);
    info.parent_group_id = TakeLong(*element, "parent_group_id");
    info.table_no = TakeLong(*element, "table_no");
    element->GetBool(VString("trashed"), info.trashed);
    info.method_kind = TakeLong(*element, "method_kind");
    push_back(info);
  }
}

bool VExplorerCollection::MatchesItem(const ExplorerItemInfo& item, const ObjectQzGroup& storedTrash) const {
  if (item.type == -1) return true;
  ObjectQz* object = fManager->FindObject(item.type, item.id);
  const bool inStoredTrash = storedTrash.FindMember(item.id, item.type, false) != nullptr;
  if (!object || item.trashed != inStoredTrash) return false;
  ExplorerItemInfo now;
  FillItemInfo(object, now);
  if (!now.name.EqualToStringRaw(item.name) || now.parent_group_id != item.parent_group_id) return false;
  if (item.type == kExplorerForm && now.table_no != item.table_no) return false;
  return now.trashed == item.trashed;
}

bool VExplorerCollection::IsStillValid(const ObjectQzGroup* group) const {
  ObjectQzGroup_volatile trash(fManager, 0);
  trash.LoadStoredMembersOf(0);
  if (group && !group->IsTrash()) {
    ExplorerItemInfo own;
    FillItemInfo(group, own);
    if (!MatchesItem(own, trash)) return false;
  }
  for (const ExplorerItemInfo& item : *this)
    if (!MatchesItem(item, trash)) return false;
  return true;
}
