// The explorer objects as items of hierarchical lists: the home list, the trash list and the
// members of each group.
#include <functional>

#include "database/TableProxyHelpers.h"
#include "design/explorer/GroupMgr.h"
#include "forms/records/VFormList.h"
#include "lists/VTree.h"

using namespace nexa;

namespace {
// Style bit 2 is italic: a trashed object (flags bit 1) shows in italic.
constexpr sLONG kItalic = 2;
}  // namespace

VTreeItem* ObjectQz::NewTreeItem(VTree* list) {
  if (!list) return nullptr;
  RetainInfo();
  VTreeItem* item = list->AddNewItem(GetNameText(), GetID(), GetIconID(), this, 0);
  ReleaseInfo();
  item->SetEnterable(IsEnterable());
  item->SetStyle(IsTrashed() ? kItalic : 0);
  item->SetCollapsed(!IsExpanded());
  item->SetLongProperty(VString("X"), GetID());
  return item;
}

VTreeItem* ObjectQzForm::NewTreeItem(VTree* list) {
  VTreeItem* item = ObjectQz::NewTreeItem(list);
  if (!item || !GetTable()) return item;
  const bool input = IsInputForm(), output = IsOutputForm();
  if (!input && !output) return item;
  const VString mark = ExplorerText(kFormMarkStringList, input && output ? 17 : input ? 2 : 1, input && output ? "*" : input ? "I" : "O");
  item->SetTextProperty(VString("Qz_additional_text"), mark.GetSubString(1, 1));
  return item;
}

VTreeItem* ObjectQzGroup::NewTreeItem(VTree* list) {
  VTreeItem* item = ObjectQz::NewTreeItem(list);
  if (!item) return item;
  auto members = VRefPtr<VTree>::Adopt(new VTree(list->GetDatabase()));
  for (const ObjectQzList* kind : {&fTables, &fForms, &fMethods, &fGroups}) AddListToTree(*kind, members.Get(), false, true);
  item->SetSubList(members.Get());
  return item;
}

void AddListToTree(const ObjectQzList& objects, VTree* list, bool topLevelOnly, bool includeLocked) {
  std::vector<std::pair<VString, ObjectQz*>> named;
  objects.CollectSortedNames(named);
  for (const auto& [name, object] : named) {
    if ((object->IsLocked() && !includeLocked) || object->IsIncomplete()) continue;
    if (topLevelOnly && object->GetParent()) continue;
    if (VTreeItem* item = object->NewTreeItem(list)) item->Release();
  }
}

void GroupMgr::FillHomeList(VTree* list) {
  if (!list) return;
  list->RemoveAllItems(true, false, false, false, 1);
  for (const ObjectQzList* kind : {&fTables, &fForms, &fMethods}) AddListToTree(*kind, list, true, true);
  AddListToTree(fGroups, list, true, false);
  list->DataChanged();
}

void GroupMgr::FillTrashList(VTree* list) {
  if (!list) return;
  list->RemoveAllItems(false, false, false, false, 1);
  if (fTrash)
    for (sLONG kind : {kExplorerTable, kExplorerForm, kExplorerMethod, kExplorerGroup})
      AddListToTree(*fTrash->GetMemberList(kind), list, false, true);
  list->DataChanged();
}

void GroupMgr::FillGroupPopup(std::vector<VString>& outTexts, sLONG& outSelected, sLONG kind,
                              std::vector<ObjectQzGroup*>& outGroups) const {
  outTexts.assign(1, ExplorerText(447, 4, "No group"));
  outGroups.assign(1, nullptr);
  const ObjectQzGroup* target = GetTargetGroup(kind);
  outSelected = target ? 0 : 1;
  std::function<void(const ObjectQzList&, sLONG)> append = [&](const ObjectQzList& groups, sLONG depth) {
    for (const auto& [id, object] : groups.GetMap()) {
      auto* group = static_cast<ObjectQzGroup*>(object);
      if (group->IsLocked() || (depth == 0 && group->GetParent())) continue;
      VString text;
      for (sLONG i = 0; i < depth; ++i) text.AppendCString("   ");
      text += group->GetNameText();
      outTexts.push_back(text);
      outGroups.push_back(group);
      if (group == target) outSelected = sLONG(outTexts.size());
      if (const ObjectQzList* below = group->GetMemberList(kExplorerGroup)) append(*below, depth + 1);
    }
  };
  append(fGroups, 0);
}
