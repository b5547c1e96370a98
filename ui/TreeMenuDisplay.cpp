#include "ui/TreeMenuDisplay.h"

#include <string>
#include <unordered_set>

#include "platform/fenestra/VMenuBar.h"
#include "platform/winsys/WindowServerKeys.h"

using nexa::sLONG;
using nexa::uLONG;
using nexa::VMenu;
using nexa::VMenuItem;
using nexa::VRefPtr;
using nexa::VString;

namespace {

VString CommandOf(const VTreeMenuItem& item) {
  return VString(("qzmenu:" + std::to_string(item.GetReference())).c_str());
}

uLONG KeyCodeOf(const VString& key) {
  const std::u16string text = key.ToU16();
  if (text.empty()) return 0;
  const char16_t c = text[0];
  if (c >= u'a' && c <= u'z') return nexa::kKeyA + uLONG(c - u'a');
  if (c >= u'A' && c <= u'Z') return nexa::kKeyA + uLONG(c - u'A');
  if (c >= u'0' && c <= u'9') return nexa::kKey0 + uLONG(c - u'0');
  return 0;
}

uLONG ModifiersOf(sLONG modifiers) {
  // The command key of the stored menus is control here, and always there.
  uLONG out = nexa::kWSModControl;
  if (modifiers & kMenuModShift) out |= nexa::kWSModShift;
  if (modifiers & kMenuModAlt) out |= nexa::kWSModAlt;
  return out;
}

// Menus that link to themselves are shown once.
VMenu* Build(const VTreeMenu& menu, std::unordered_set<const VTreeMenu*>& open) {
  VMenu* shown = new VMenu(menu.GetDistantName());
  open.insert(&menu);
  for (sLONG i = 1; i <= menu.GetItemCount(); ++i) {
    const VTreeMenuItem* item = menu.GetMenuItemAt(i);
    if (item->IsSeparator()) {
      shown->AppendSeparator();
      continue;
    }
    VTreeMenu* sub = item->GetSubMenu();
    VMenuItem* added = nullptr;
    if (sub && sub->GetItemCount() > 0 && !open.count(sub)) {
      VRefPtr<VMenu> subShown = VRefPtr<VMenu>::Adopt(Build(*sub, open));
      added = shown->AppendSubMenu(item->GetText(), subShown.Get());
      added->SetCommandID(CommandOf(*item));
    } else {
      added = shown->AppendItem(item->GetText(), CommandOf(*item));
    }
    added->SetEnabled(item->IsEnabled());
    added->SetChecked(item->GetChecked() != 0);
    if (const uLONG key = KeyCodeOf(item->GetKeyString())) added->SetShortcut(key, ModifiersOf(item->GetModifiers()));
  }
  open.erase(&menu);
  return shown;
}

VTreeMenuItem* Find(const VTreeMenu& menu, const VString& command, std::unordered_set<const VTreeMenu*>& seen) {
  if (!seen.insert(&menu).second) return nullptr;
  for (sLONG i = 1; i <= menu.GetItemCount(); ++i) {
    VTreeMenuItem* item = menu.GetMenuItemAt(i);
    if (CommandOf(*item) == command) return item;
    if (VTreeMenu* sub = item->GetSubMenu())
      if (VTreeMenuItem* found = Find(*sub, command, seen)) return found;
  }
  return nullptr;
}

}  // namespace

VMenu* BuildDisplayedMenu(const VTreeMenu& menu) {
  std::unordered_set<const VTreeMenu*> open;
  return Build(menu, open);
}

VTreeMenuItem* FindTreeMenuItem(const VTreeMenu& menu, const VMenuItem& shown) {
  std::unordered_set<const VTreeMenu*> seen;
  return Find(menu, shown.GetCommandID(), seen);
}

void FillMenuBar(nexa::VMenuBar& bar, const VTreeMenu* main, const VTreeMenu* second) {
  bar.RemoveAllMenus();
  for (const VTreeMenu* b : {main, second}) {
    if (!b) continue;
    for (sLONG i = 1; i <= b->GetItemCount(); ++i) {
      const VTreeMenuItem* item = b->GetMenuItemAt(i);
      VTreeMenu* sub = item->GetSubMenu();
      VRefPtr<VMenu> shown = VRefPtr<VMenu>::Adopt(sub ? BuildDisplayedMenu(*sub) : new VMenu());
      shown->SetTitle(item->GetText());
      bar.AppendMenu(shown.Get());
    }
  }
}
