#include "lists/VTreeDisplays.h"

#include "lists/VTree.h"
#include "lists/VTreeCommands.h"
#include "lists/VTreeWalks.h"

using nexa::sLONG;

namespace {

IDisplayLink* Best(VTree* list, bool viewsOnly, VFormContext* form) {
  return list ? list->FindBestDisplay(viewsOnly, form) : nullptr;
}

IDisplayLink* BestArea(VTree* list, bool viewsOnly, VFormContext* form) {
  IDisplayLink* link = Best(list, viewsOnly, form);
  return link && link->GetDisplayKind() == ETreeDisplayKind::kArea ? link : nullptr;
}

nexa::VRefPtr<VTree> ListOf(sLONG number) { return nexa::VRefPtr<VTree>::Adopt(GetTreeCommands()->RetainTreeByRef(number)); }

}  // namespace

sLONG CountDisplayedItems(VTree* list, bool viewsOnly, VFormContext* form) {
  if (!list) return 0;
  IDisplayLink* area = BestArea(list, viewsOnly, form);
  return area ? area->CountRows(false) : list->GetItemCount();
}

bool IsCountAtLeast(VTree* list, sLONG count, bool viewsOnly, VFormContext* form) {
  return count >= 1 && CountDisplayedItems(list, viewsOnly, form) >= count;
}

bool IsItemCollapsedInDisplay(VTree* list, VTreeItem* item, bool viewsOnly, VFormContext* form) {
  if (!list || !item) return true;
  IDisplayLink* area = BestArea(list, viewsOnly, form);
  return area ? area->IsItemCollapsed(item) : false;
}

void SetItemCollapsedInDisplay(VTree* list, VTreeItem* item, bool collapsed, bool viewsOnly, VFormContext* form) {
  if (!list || !item) return;
  if (IDisplayLink* area = BestArea(list, viewsOnly, form)) {
    area->SetItemCollapsed(item, collapsed);
    return;
  }
  if (viewsOnly) return;
  item->SetCollapsed(collapsed);
  if (!collapsed) ExpandAncestors(list, item);
}

void RedrawTreeViewOfList(VTree* list, bool viewsOnly, VFormContext* form) {
  if (IDisplayLink* area = BestArea(list, viewsOnly, form)) area->RedrawDisplay();
}

void SelectTreeItem(VTree* list, VTreeItem* item, bool extend, bool viewsOnly, VFormContext* form) {
  if (!list || !item) return;
  if (IDisplayLink* area = BestArea(list, viewsOnly, form)) {
    area->SelectItem(item, extend);
    area->RedrawDisplay();
  } else if (!viewsOnly) {
    list->AddPendingReference(item->GetRef());
  }
}

void SelectTreeItemAtPosition(sLONG number, sLONG position, bool viewsOnly, VFormContext* form) {
  nexa::VRefPtr<VTree> list = ListOf(number);
  VTreeItem* item = list ? list->GetItemAt(position) : nullptr;
  IDisplayLink* view = item ? Best(list.Get(), viewsOnly, form) : nullptr;
  if (!view) return;
  if (view->GetDisplayKind() == ETreeDisplayKind::kArea)
    view->SelectItem(item, false);
  else if (view->GetDisplayKind() == ETreeDisplayKind::kTabControl)
    view->SetCurrentTab(position);
}

sLONG CountSelectedItemsByRef(sLONG number, bool viewsOnly, VFormContext* form) {
  nexa::VRefPtr<VTree> list = ListOf(number);
  IDisplayLink* view = Best(list.Get(), viewsOnly, form);
  if (!view) return 0;
  if (view->GetDisplayKind() == ETreeDisplayKind::kArea) return view->CountSelectedItems();
  return view->GetDisplayKind() == ETreeDisplayKind::kTabControl ? 1 : 0;
}

VTreeItem* RetainSelectedTreeItemAt(VTree* list, sLONG n, bool viewsOnly, VFormContext* form) {
  IDisplayLink* view = Best(list, viewsOnly, form);
  if (!view) return nullptr;
  if (view->GetDisplayKind() == ETreeDisplayKind::kArea) return view->RetainSelectedItemAt(n);
  if (view->GetDisplayKind() == ETreeDisplayKind::kTabControl) return list->RetainItemAt(view->GetCurrentTab());
  return nullptr;
}

VTreeItem* RetainSelectedTreeItemAtByRef(sLONG number, sLONG n, bool viewsOnly, VFormContext* form) {
  return RetainSelectedTreeItemAt(ListOf(number).Get(), n, viewsOnly, form);
}

sLONG GetPositionOfItemInDisplay(VTree* list, VTreeItem* item, bool viewsOnly, VFormContext* form) {
  if (IDisplayLink* area = BestArea(list, viewsOnly, form)) return area->GetRowOfItem(item);
  return GetPositionOfItem(list, item, false);
}

VTreeItem* RetainItemAtPositionInDisplay(VTree* list, sLONG n, bool viewsOnly, VFormContext* form) {
  if (IDisplayLink* area = BestArea(list, viewsOnly, form)) return area->RetainItemAtRow(n);
  return RetainItemAtPosition(list, n, false);
}

void SelectTreeItemByOwnerAndKey(sLONG number, const void* owner, sLONG key, bool viewsOnly, VFormContext* form) {
  nexa::VRefPtr<VTree> list = ListOf(number);
  if (!list) return;
  auto item = nexa::VRefPtr<VTreeItem>::Adopt(FindTreeItemByOwnerAndKey(list.Get(), owner, key, false));
  if (IDisplayLink* area = item ? BestArea(list.Get(), viewsOnly, form) : nullptr) area->SelectItem(item.Get(), false);
}
