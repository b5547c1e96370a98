#include "lists/VTreeWalks.h"

#include <utility>
#include <vector>

#include "lists/VTree.h"

using nexa::sLONG;
using nexa::VString;

void WalkTreeItems(const VTree* list, const std::function<bool(VTreeItem*)>& enter,
                   const std::function<bool(VTreeItem*, sLONG)>& visit) {
  if (!list) return;
  std::vector<std::pair<const VTree*, sLONG>> stack{{list, 1}};  // a list and its next position
  while (!stack.empty()) {
    auto& [current, next] = stack.back();
    VTreeItem* item = current->GetItemAt(next);
    if (!item) {
      stack.pop_back();
      continue;
    }
    ++next;
    const sLONG level = sLONG(stack.size()) - 1;
    if (!visit(item, level)) return;
    if (item->HasChildren() && enter(item)) stack.emplace_back(item->GetSubList(), 1);
  }
}

void WalkTreeItems(const VTree* list, bool visibleOnly, const std::function<bool(VTreeItem*, sLONG)>& visit) {
  WalkTreeItems(
      list, [visibleOnly](VTreeItem* item) { return !visibleOnly || !item->IsCollapsed(); }, visit);
}

VTreeItem* RetainItemAtPosition(const VTree* list, sLONG n, bool visible) {
  VTreeItem* found = nullptr;
  sLONG position = 0;
  if (n >= 1)
    WalkTreeItems(list, visible, [&](VTreeItem* item, sLONG) {
      if (++position != n) return true;
      found = item;
      return false;
    });
  if (found) found->Retain();
  return found;
}

sLONG GetPositionOfItem(const VTree* list, const VTreeItem* item, bool visible) {
  sLONG position = 0, result = 0;
  if (item)
    WalkTreeItems(list, visible, [&](VTreeItem* candidate, sLONG) {
      ++position;
      if (candidate != item) return true;
      result = position;
      return false;
    });
  return result;
}

sLONG CountItems(const VTree* list, bool all) {
  sLONG count = 0;
  WalkTreeItems(list, !all, [&](VTreeItem*, sLONG) {
    ++count;
    return true;
  });
  return count;
}

sLONG GetTopLevelIndexOfItem(const VTree* list, const VTreeItem* item) { return list ? list->IndexOfItem(item) : 0; }

namespace {

VTreeItem* RetainFirst(const VTree* list, const std::function<bool(VTreeItem*)>& match) {
  VTreeItem* found = nullptr;
  WalkTreeItems(list, false, [&](VTreeItem* item, sLONG) {
    if (!match(item)) return true;
    found = item;
    return false;
  });
  if (found) found->Retain();
  return found;
}

constexpr sLONG kAnyKey = -32744;

}  // namespace

VTreeItem* RetainItemByRef(const VTree* list, sLONG reference) {
  return RetainFirst(list, [reference](VTreeItem* item) { return item->GetRef() == reference; });
}

VTreeItem* RetainItemByOwner(const VTree* list, const void* owner) {
  return RetainFirst(list, [owner](VTreeItem* item) { return item->GetUserData() == owner; });
}

VTreeItem* FindTreeItemByOwnerAndKey(const VTree* list, const void* owner, sLONG value, bool wildcard) {
  return RetainFirst(list, [&](VTreeItem* item) {
    if (item->GetUserData() != owner) return false;
    return (wildcard && value == kAnyKey) || item->GetLongProperty(VString("X")) == value;
  });
}

VTreeItem* FindTreeItemByOwnerAndKeys(const VTree* list, const void* owner, sLONG value, sLONG second, bool wildcard) {
  return RetainFirst(list, [&](VTreeItem* item) {
    if (item->GetUserData() != owner) return false;
    if (!((wildcard && value == kAnyKey) || item->GetLongProperty(VString("X")) == value)) return false;
    return item->GetLongProperty(VString("Xl")) == second;
  });
}

void ExpandAncestors(VTree* list, VTreeItem* item) {
  // Each level up is one item of the list above; a list attached in a loop cannot happen (the
  // model refuses it), but the walk is bounded all the same.
  VTreeItem* current = item;
  for (sLONG guard = 0; current && current->GetParentTree() != list && guard < 1000000; ++guard) {
    VTree* parentList = current->GetParentTree();
    if (!parentList || parentList->CountParentItems() == 0) return;
    VTreeItem* holder = parentList->RetainParentItem(1);
    holder->SetCollapsed(false);
    current = holder;
    holder->Release();  // still held by its own list
  }
}
