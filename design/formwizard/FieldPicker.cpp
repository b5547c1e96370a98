#include "design/formwizard/FieldPicker.h"

#include <algorithm>

#include "database/QzValueTypes.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "design/formwizard/AFGSampleManager.h"
#include "lists/VTree.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

const VString& FPFieldKey() {
  static const VString key("X");
  return key;
}

bool FPIsChosen(const VTree& chosen, const VDBQzTableProxy* table, sLONG field) {
  VTreeItemIterator items(&chosen);
  for (VTreeItem* item = items.Next(); item; item = items.Next()) {
    if (item->GetUserData() == table && item->GetLongProperty(FPFieldKey()) == field) return true;
    if (const VTree* sub = item->GetSubList(); sub && !item->GetUserData() && FPIsChosen(*sub, table, field)) return true;
  }
  return false;
}

// One field into the list at the position (1-based; -1 the end).
bool FPAddField(VTree& chosen, VTree& into, sLONG position, VDBQzTableProxy* table, sLONG field,
                VDBQzTableProxy* formTable, bool select) {
  if (!table || field < 1) return false;
  const QzValueType type = GetFieldValueType(table, field, nullptr, 0);
  if (type == kQzType_Subtable || type == kQzType_Blob) return false;
  if (table->GetParent() && table != formTable) return false;
  if (FPIsChosen(chosen, table, field)) return false;
  VString text;
  if (table == formTable)
    GetFieldName(table, field, text);
  else
    GetFieldReferenceText(table, field, text);
  VTreeItem* item = into.AddNewItem(text, field, 0, table, position);
  if (!item) return false;
  item->SetLongProperty(FPFieldKey(), field);
  if (select) into.SetCurrentItem(item);
  item->Release();
  return true;
}

}  // namespace

sLONG AddChosenItem(const VTreeItem& source, VTree& chosen, VDBQzTableProxy* formTable, VTreeItem* into, bool select) {
  VTree* target = &chosen;
  sLONG position = -1;
  VRefPtr<VTree> group;
  if (into && !into->GetUserData() && into->GetParentTree() == &chosen) {
    group = VRefPtr<VTree>::Adopt(into->RetainSubList());
    if (group) {
      target = group.Get();
      position = 1;
      into->SetCollapsed(false);
    }
  }
  const sLONG field = source.GetLongProperty(FPFieldKey());
  auto* table = static_cast<VDBQzTableProxy*>(source.GetUserData());
  if (field > 0) return FPAddField(chosen, *target, position, table, field, formTable, select) ? 1 : 0;
  // A node: its fields, the last first when they go to the top of a group, so that they keep
  // their order.
  const VTree* fields = source.GetSubList();
  if (!fields) return 0;
  sLONG added = 0;
  const sLONG count = fields->GetItemCount();
  for (sLONG k = 1; k <= count; ++k) {
    const VTreeItem* item = fields->GetItemAt(position == 1 ? count + 1 - k : k);
    if (item && item->GetLongProperty(FPFieldKey()) > 0)
      added += FPAddField(chosen, *target, position, static_cast<VDBQzTableProxy*>(item->GetUserData()),
                          item->GetLongProperty(FPFieldKey()), formTable, select)
                   ? 1
                   : 0;
  }
  return added;
}

bool ApplyPickerButton(const VString& hit, VTree& available, VTree& chosen, VDBQzTableProxy* formTable,
                       bool allowsGroups) {
  if (hit.EqualToString(VString("bOne"))) {
    VRefPtr<VTreeItem> selected = VRefPtr<VTreeItem>::Adopt(available.RetainCurrentItem());
    if (selected) {
      AddChosenItem(*selected, chosen, formTable, nullptr, true);
      // Repeated clicks walk down the list.
      if (selected->GetLongProperty(FPFieldKey()) > 0)
        if (VTree* list = selected->GetParentTree())
          if (VTreeItem* next = list->GetItemAt(list->IndexOfItem(selected.Get()) + 1)) list->SetCurrentItem(next);
    }
    return true;
  }
  if (hit.EqualToString(VString("bAll"))) {
    VTreeItemIterator items(&available);
    for (VTreeItem* item = items.Next(); item; item = items.Next()) AddChosenItem(*item, chosen, formTable);
    return true;
  }
  if (hit.EqualToString(VString("bNewGroup"))) {
    if (!allowsGroups) return true;
    VString name;
    if (!LookupIndexedString(name, 852, 18)) name = VString("Group");
    if (VTreeItem* group = chosen.AddNewItem(name, 0, 0, nullptr, -1)) {
      group->SetEnterable(true);
      VRefPtr<VTree> sub = VRefPtr<VTree>::Adopt(group->RetainSubList());
      chosen.SetCurrentItem(group);
      group->Release();
    }
    return true;
  }
  if (hit.EqualToString(VString("bRemoveAll"))) {
    chosen.RemoveAllItems(true, false, true, false, 1);
    return true;
  }
  if (hit.EqualToString(VString("bRemoveOne"))) {
    VRefPtr<VTreeItem> selected = VRefPtr<VTreeItem>::Adopt(chosen.RetainCurrentItem());
    if (selected)
      if (VTree* list = selected->GetParentTree()) list->RemoveItem(selected.Get(), true);
    return true;
  }
  return false;
}

sLONG CountOfferedKinds(bool hasTable) { return hasTable ? 4 : 2; }

sLONG FormKindOfTypeItem(bool hasTable, sLONG item) {
  if (hasTable) return item >= 2 && item <= 4 ? item : 1;
  return item == 2 ? 3 : 1;
}

sLONG TypeItemOfFormKind(bool hasTable, sLONG kind) {
  if (hasTable) return kind >= 1 && kind <= 4 ? kind : 1;
  return kind == 3 ? 2 : 1;
}

sLONG ListFormTemplates(sLONG kind, sLONG wanted, std::vector<VString>& outNames, std::vector<sWORD>& outIDs) {
  outNames.clear();
  outIDs.clear();
  AFGSampleManager* manager = GetSampleManager() ? GetSampleManager() : CreateSampleManager();
  if (!manager) return 0;
  std::vector<std::pair<VString, sWORD>> listed;
  sLONG id = 0;
  VString name;
  for (sLONG n = 1; manager->GetSampleInfo(kind, n, id, name); ++n)
    if (id < 0 || id >= 700) listed.emplace_back(name, sWORD(id));
  std::stable_sort(listed.begin(), listed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [n, i] : listed) {
    outNames.push_back(n);
    outIDs.push_back(i);
  }
  if (outIDs.empty()) return 0;
  const auto found = std::find(outIDs.begin(), outIDs.end(), sWORD(wanted));
  return found != outIDs.end() ? *found : outIDs.front();
}
