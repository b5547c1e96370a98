#include "platform/fenestra/VMenu.h"

#include "platform/fenestra/VMenuTracker.h"

namespace nexa {

VMenuItem::VMenuItem(EMenuItemKind kind, const VString& title, const VString& commandID, IMenuDelegate* delegate)
    : fKind(kind), fTitle(title), fCommandID(commandID), fDelegate(delegate) {}
VMenuItem::~VMenuItem() = default;

void VMenuItem::SetSubMenu(VMenu* menu) {
  fSubMenu = VRefPtr<VMenu>(menu);
  if (menu) fKind = kMenuItemSubMenu;
}

VMenu::VMenu() = default;
VMenu::VMenu(const VString& title) : fTitle(title) {}
VMenu::~VMenu() = default;

VMenuItem* VMenu::GetItem(sLONG index) const {
  return index >= 0 && index < CountItems() ? fItems[size_t(index)].Get() : nullptr;
}

VMenuItem* VMenu::AppendItem(const VString& title, const VString& commandID, IMenuDelegate* delegate) {
  return InsertItem(CountItems(), VRefPtr<VMenuItem>::Adopt(new VMenuItem(kMenuItemCommand, title, commandID, delegate)).Get());
}

VMenuItem* VMenu::AppendSeparator() {
  return InsertItem(CountItems(), VRefPtr<VMenuItem>::Adopt(new VMenuItem(kMenuItemSeparator, VString("-"))).Get());
}

VMenuItem* VMenu::AppendSubMenu(const VString& title, VMenu* subMenu) {
  VRefPtr<VMenuItem> item = VRefPtr<VMenuItem>::Adopt(new VMenuItem(kMenuItemSubMenu, title));
  item->SetSubMenu(subMenu);
  return InsertItem(CountItems(), item.Get());
}

VMenuItem* VMenu::InsertItem(sLONG index, VMenuItem* item) {
  if (!item) return nullptr;
  if (index < 0 || index > CountItems()) index = CountItems();
  fItems.insert(fItems.begin() + index, VRefPtr<VMenuItem>(item));
  return item;
}

void VMenu::RemoveItem(sLONG index) {
  if (index >= 0 && index < CountItems()) fItems.erase(fItems.begin() + index);
}

void VMenu::RemoveAllItems() { fItems.clear(); }

sLONG VMenu::IndexOf(const VMenuItem* item) const {
  for (sLONG i = 0; i < CountItems(); ++i)
    if (fItems[size_t(i)].Get() == item) return i;
  return -1;
}

VMenuItem* VMenu::FindItemByCommandID(const VString& id) const {
  for (const auto& item : fItems) {
    if (!item->IsSeparator() && item->GetCommandID().EqualToStringRaw(id)) return item.Get();
    if (VMenu* sub = item->GetSubMenu())
      if (VMenuItem* found = sub->FindItemByCommandID(id)) return found;
  }
  return nullptr;
}

sLONG VMenu::FindItemByTitle(const VString& title) const {
  for (sLONG i = 0; i < CountItems(); ++i)
    if (!fItems[size_t(i)]->IsSeparator() && fItems[size_t(i)]->GetTitle().EqualToStringRaw(title)) return i;
  return -1;
}

VMenuItem* VMenu::FindItemByShortcut(uLONG keyCode, uLONG modifiers) const {
  if (keyCode == 0) return nullptr;
  for (const auto& item : fItems) {
    if (!item->IsSelectable()) continue;
    if (item->GetShortcutKey() == keyCode && item->GetShortcutModifiers() == modifiers) return item.Get();
    if (VMenu* sub = item->GetSubMenu())
      if (VMenuItem* found = sub->FindItemByShortcut(keyCode, modifiers)) return found;
  }
  return nullptr;
}

void VMenu::EnableCommand(const VString& id, bool enabled) {
  for (auto& item : fItems) {
    if (!item->IsSeparator() && item->GetCommandID().EqualToStringRaw(id)) item->SetEnabled(enabled);
    if (VMenu* sub = item->GetSubMenu()) sub->EnableCommand(id, enabled);
  }
}

void VMenu::CheckCommand(const VString& id, bool checked) {
  for (auto& item : fItems) {
    if (!item->IsSeparator() && item->GetCommandID().EqualToStringRaw(id)) item->SetChecked(checked);
    if (VMenu* sub = item->GetSubMenu()) sub->CheckCommand(id, checked);
  }
}

VRefPtr<VMenuItem> VMenu::TrackPopup(const VPoint& global, WindowID owner, bool mouseHeld) {
  VMenuTracker tracker(this, owner, mouseHeld);
  VRefPtr<VMenuItem> chosen = tracker.Run(global);
  if (chosen && chosen->GetDelegate()) chosen->GetDelegate()->DoMenuItemChosen(chosen.Get());
  return chosen;
}

}  // namespace nexa
