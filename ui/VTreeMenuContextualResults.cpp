#include "ui/VTreeMenuContextualResults.h"

#include <unordered_set>

#include "platform/fenestra/VContextualMenu.h"
#include "platform/fenestra/VMenuTracker.h"
#include "platform/fenestra/VWindow.h"
#include "ui/TreeMenuDisplay.h"

using namespace nexa;

namespace {

// The menu that holds the item, its number (menus counted depth first from the root) and the
// item's place in it; false when the item is none of the tree's.
bool Locate(const VTreeMenu& menu, const VTreeMenuItem* item, sLONG& ioNextId, std::unordered_set<const VTreeMenu*>& seen,
            const VTreeMenu*& outMenu, sLONG& outId, sLONG& outNumber) {
  if (!seen.insert(&menu).second) return false;
  const sLONG id = ioNextId++;
  if (const sLONG at = menu.IndexOfItem(item); at > 0) {
    outMenu = &menu;
    outId = id;
    outNumber = at;
    return true;
  }
  for (sLONG i = 1; i <= menu.GetItemCount(); ++i)
    if (const VTreeMenu* sub = menu.GetMenuItemAt(i)->GetSubMenu())
      if (Locate(*sub, item, ioNextId, seen, outMenu, outId, outNumber)) return true;
  return false;
}

}  // namespace

VTreeMenuContextualResults VTreeMenu::ShowContextual(const VWindow& window, const VPoint& local,
                                                     sLONG defaultItem) const {
  if (window.IsNull()) return {};
  VRefPtr<VMenu> shown = VRefPtr<VMenu>::Adopt(BuildDisplayedMenu(*this));
  auto popup = VRefPtr<VContextualMenu>::Adopt(new VContextualMenu(shown.Get()));
  // The default item opens under the point.
  VPoint where = local;
  if (defaultItem > 1) where.SetY(where.GetY() - (defaultItem - 1) * VMenuTracker::kItemHeight);
  if (where.GetY() < 0) where.SetY(0);
  if (!popup->Show(window, where) || !popup->GetChosenItem()) return {};
  VTreeMenuItem* item = FindTreeMenuItem(*this, *popup->GetChosenItem());
  if (!item) return {};
  std::unordered_set<const VTreeMenu*> seen;
  sLONG nextId = VTreeMenuContextualResults::kFirstMenuId, id = -1, number = -1;
  const VTreeMenu* holder = nullptr;
  if (!Locate(*this, item, nextId, seen, holder, id, number)) return {};
  return VTreeMenuContextualResults(number, id, item, const_cast<VTreeMenu*>(holder));
}
