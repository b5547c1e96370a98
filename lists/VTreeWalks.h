#pragma once
// Searches over a list's items, with no view involved. Walks go depth first: an item, then the
// items of its sub-list when the walk enters it, then its next sibling. A visible walk enters a
// sub-list only when its item has children and is not collapsed by its own flag; an all walk
// enters every sub-list. They keep their own stack, so any nesting is walked.
#include <functional>

#include "platform/fundus/Kernel.h"

class VTree;
class VTreeItem;

// Visits the items in order with their level (0 for the top); stops when visit answers false.
// enter decides whether an item's sub-list is walked (only non-empty sub-lists are offered).
void WalkTreeItems(const VTree* list, const std::function<bool(VTreeItem* item)>& enter,
                   const std::function<bool(VTreeItem* item, nexa::sLONG level)>& visit);
void WalkTreeItems(const VTree* list, bool visibleOnly, const std::function<bool(VTreeItem* item, nexa::sLONG level)>& visit);

// Retained; none past the end.
VTreeItem* RetainItemAtPosition(const VTree* list, nexa::sLONG n, bool visible);
nexa::sLONG GetPositionOfItem(const VTree* list, const VTreeItem* item, bool visible);
nexa::sLONG CountItems(const VTree* list, bool all);
nexa::sLONG GetTopLevelIndexOfItem(const VTree* list, const VTreeItem* item);
VTreeItem* RetainItemByRef(const VTree* list, nexa::sLONG reference);
VTreeItem* RetainItemByOwner(const VTree* list, const void* owner);
// The "X" property (0 when missing) equal to the value; with the wildcard, -32744 matches any.
VTreeItem* FindTreeItemByOwnerAndKey(const VTree* list, const void* owner, nexa::sLONG value, bool wildcard);
VTreeItem* FindTreeItemByOwnerAndKeys(const VTree* list, const void* owner, nexa::sLONG value, nexa::sLONG second,
                                      bool wildcard);
// From the item upward, the items under which it shows are expanded (their own flag), until the
// item's list is the given one.
void ExpandAncestors(VTree* list, VTreeItem* item);
