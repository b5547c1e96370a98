#pragma once
// Questions about a list that depend on how it is shown: answered by the view that shows it on a
// form (VTreeDisplayLinkManager::FindBestDisplay with the views-only flag and the form), else by
// the list itself. Items come back retained; a null list or item gives none, 0 or no effect.
#include "platform/fundus/Kernel.h"

class VFormContext;
class VTree;
class VTreeItem;

// Rows of the best view, else the list's top-level items.
nexa::sLONG CountDisplayedItems(VTree* list, bool viewsOnly, VFormContext* form);
bool IsCountAtLeast(VTree* list, nexa::sLONG count, bool viewsOnly, VFormContext* form);
// True for a null list or item; what the best view records; false without a view.
bool IsItemCollapsedInDisplay(VTree* list, VTreeItem* item, bool viewsOnly, VFormContext* form);
// In the view; without one (and views-only clear) the item's own flag, its ancestors expanded
// when it is expanded.
void SetItemCollapsedInDisplay(VTree* list, VTreeItem* item, bool collapsed, bool viewsOnly, VFormContext* form);
void RedrawTreeViewOfList(VTree* list, bool viewsOnly, VFormContext* form);
// Adds the item to the view's selection; without a view (views-only clear) it is recorded as a
// pending reference.
void SelectTreeItem(VTree* list, VTreeItem* item, bool extend, bool viewsOnly, VFormContext* form);
void SelectTreeItemAtPosition(nexa::sLONG number, nexa::sLONG position, bool viewsOnly, VFormContext* form);
// Selected in the best view; 1 for a tab control; 0 otherwise.
nexa::sLONG CountSelectedItemsByRef(nexa::sLONG number, bool viewsOnly, VFormContext* form);

// The n-th selected item of the view (a tab control: the top-level item at its tab).
VTreeItem* RetainSelectedTreeItemAt(VTree* list, nexa::sLONG n, bool viewsOnly, VFormContext* form);
VTreeItem* RetainSelectedTreeItemAtByRef(nexa::sLONG number, nexa::sLONG n, bool viewsOnly, VFormContext* form);
// The view's row of the item, else its position in an all walk (0 when absent).
nexa::sLONG GetPositionOfItemInDisplay(VTree* list, VTreeItem* item, bool viewsOnly, VFormContext* form);
VTreeItem* RetainItemAtPositionInDisplay(VTree* list, nexa::sLONG n, bool viewsOnly, VFormContext* form);
// Selects (no event, no redraw) the item of that owner and "X" key when a view shows the list.
void SelectTreeItemByOwnerAndKey(nexa::sLONG number, const void* owner, nexa::sLONG key, bool viewsOnly,
                                 VFormContext* form);
