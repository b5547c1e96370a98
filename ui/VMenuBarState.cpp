#include "ui/VMenuBarState.h"

#include <map>
#include <memory>

#include "app/base/VQzMenuBar.h"
#include "runtime/QzProcessEvents.h"
#include "ui/VTreeMenu.h"
#include "ui/VTreeMenuManager.h"

using nexa::sLONG;
namespace vz = vuzorere;

namespace {

// Editing actions stay available in a modal phase.
bool KeptEnabled(sLONG action) { return (action >= 17 && action <= 23) || action == 31; }

std::map<sLONG, std::vector<std::unique_ptr<VMenuBarState>>>& Stacks() {
  static std::map<sLONG, std::vector<std::unique_ptr<VMenuBarState>>> stacks;
  return stacks;
}

VTreeMenu* MainBar(sLONG process) {
  VProcessMenuBars* bars = GetTreeMenuManager()->GetProcessMenuBars(process);
  return bars ? bars->main.GetMenu() : nullptr;
}

}  // namespace

VMenuBarState::VMenuBarState(bool disable) : fDisable(disable), fProcess(GetTreeMenuManager()->ResolveProcess(-1)) {
  if (VProcessMenuBars* bars = GetTreeMenuManager()->GetProcessMenuBars(fProcess)) {
    fSecondBarNumber = bars->second.GetBarNumber();
    fSecondBarReference = bars->second.GetMenuRef();
  }
  if (fDisable) SaveAndDisable();
}

VMenuBarState::~VMenuBarState() {
  if (fDisable) RestoreItems();
  // A second bar that the phase replaced comes back.
  VProcessMenuBars* bars = GetTreeMenuManager()->GetProcessMenuBars(fProcess);
  if (bars && bars->second.GetBarNumber() != fSecondBarNumber)
    GetTreeMenuManager()->SetWindowMenuBar(fSecondBarNumber > 0 ? fSecondBarReference : nexa::VString(), fSecondBarNumber,
                                           fProcess);
}

void VMenuBarState::SaveAndDisable() {
  if (VQzMenuBar* legacy = GetProcessMenuBar(fProcess); IsDesignMenuBar(legacy)) {
    fLegacy = true;
    DisableLegacyBar(legacy, fDisabled);
    UpdateMenuBarIfCurrent();
    return;
  }
  VTreeMenu* bar = MainBar(fProcess);
  if (!bar) return;
  for (sLONG p = 1; p <= bar->GetItemCount(); ++p) {
    VTreeMenu* menu = bar->GetMenuItemAt(p)->GetSubMenu();
    if (!menu) continue;
    for (sLONG j = 1; j <= menu->GetItemCount(); ++j) {
      VTreeMenuItem* item = menu->GetMenuItemAt(j);
      if (!item->IsEnabled()) continue;
      const sLONG action = item->GetStandardAction();
      if (action >= 1 && action <= 40 && KeptEnabled(action)) continue;
      item->SetEnabled(false);
      fDisabled.emplace_back(p, j);
    }
  }
  GetTreeMenuManager()->RefreshShownBars(fProcess);
}

void VMenuBarState::RestoreItems() {
  if (fLegacy) {
    if (VQzMenuBar* legacy = GetProcessMenuBar(fProcess)) RestoreLegacyBar(legacy, fDisabled);
    UpdateMenuBarIfCurrent();
    fDisabled.clear();
    return;
  }
  VTreeMenu* bar = MainBar(fProcess);
  if (bar) {
    for (const auto& [p, j] : fDisabled) {
      if (p > bar->GetItemCount()) continue;
      VTreeMenu* menu = bar->GetMenuItemAt(p)->GetSubMenu();
      if (VTreeMenuItem* item = menu ? menu->GetMenuItemAt(j) : nullptr) item->SetEnabled(true);
    }
    GetTreeMenuManager()->RefreshShownBars(fProcess);
  }
  fDisabled.clear();
}

bool IsDesignMenuBar(VQzMenuBar* bar) { return bar && bar->GetMenuById(1500) != nullptr; }

void DisableLegacyBar(VQzMenuBar* bar, std::vector<std::pair<sLONG, sLONG>>& disabled) {
  if (!bar) return;
  for (sLONG p = 1; p <= vz::CountBarMenus(bar->GetMenuList()); ++p) {
    vz::MenuHandle menu = bar->GetMenuAt(p);
    const nexa::sWORD id = vz::GetMenuID(menu);
    if (id == 1500) {
      for (sLONG item = 3; item <= vz::CountMenuItems(menu); ++item) {
        if ((item >= 4 && item <= 8) || !vz::IsMenuItemEnabled(menu, item)) continue;
        vz::DisableMenuItem(menu, item);
        disabled.emplace_back(p, item);
      }
      continue;
    }
    const sLONG item = id == 1 ? 1 : 0;
    if (!vz::IsMenuItemEnabled(menu, item)) continue;
    vz::DisableMenuItem(menu, item);
    disabled.emplace_back(p, item);
  }
}

void RestoreLegacyBar(VQzMenuBar* bar, const std::vector<std::pair<sLONG, sLONG>>& disabled) {
  if (!bar) return;
  for (const auto& [p, item] : disabled)
    if (vz::MenuHandle menu = bar->GetMenuAt(p)) vz::EnableMenuItem(menu, item);
}

void PushMenuBarState(bool disable) {
  const sLONG process = GetTreeMenuManager()->ResolveProcess(-1);
  auto state = std::make_unique<VMenuBarState>(disable);
  Stacks()[process].push_back(std::move(state));
}

void PopMenuBarState() {
  auto it = Stacks().find(GetTreeMenuManager()->ResolveProcess(-1));
  if (it == Stacks().end() || it->second.empty()) return;
  it->second.pop_back();
  if (it->second.empty()) Stacks().erase(it);
}

sLONG StandardActionNumber(const VTreeMenuItem& item) { return item.GetStandardAction() & 0xFF; }

void ApplyStatesToTreeMenu(VTreeMenu* menu, const ActionStates& states) {
  if (!menu) return;
  for (sLONG i = 1; i <= menu->GetItemCount(); ++i) {
    VTreeMenuItem* item = menu->GetMenuItemAt(i);
    if (VTreeMenu* sub = item->GetSubMenu()) {
      ApplyStatesToTreeMenu(sub, states);
      continue;
    }
    const sLONG n = StandardActionNumber(*item);
    if (n < 1 || n > 40) continue;
    if (states[size_t(n)] == 1) item->SetEnabled(true);
    if (states[size_t(n)] == 0) item->SetEnabled(false);
  }
}

void CollectTreeMenuStates(const VTreeMenu* menu, const ActionStates& wanted, ActionStates& states) {
  if (!menu) return;
  for (sLONG i = 1; i <= menu->GetItemCount(); ++i) {
    const VTreeMenuItem* item = menu->GetMenuItemAt(i);
    if (const VTreeMenu* sub = item->GetSubMenu()) {
      CollectTreeMenuStates(sub, wanted, states);
      continue;
    }
    const sLONG n = StandardActionNumber(*item);
    if (n < 1 || n > 40 || wanted[size_t(n)] == 0 || states[size_t(n)] != kActionStateUnknown) continue;
    states[size_t(n)] = item->IsEnabled() ? 1 : 0;
  }
}

void ApplyActionStatesToProcessMenus(const ActionStates& states) {
  const sLONG process = GetTreeMenuManager()->ResolveProcess(-1);
  VProcessMenuBars* bars = GetTreeMenuManager()->GetProcessMenuBars(process);
  if (!bars) return;
  ApplyStatesToTreeMenu(bars->main.GetMenu(), states);
  if (bars->second.GetMenu() != bars->main.GetMenu()) ApplyStatesToTreeMenu(bars->second.GetMenu(), states);
  GetTreeMenuManager()->RefreshShownBars(process);
}

void GetProcessActionStates(const ActionStates& wanted, ActionStates& states) {
  VProcessMenuBars* bars = GetTreeMenuManager()->GetProcessMenuBars(GetTreeMenuManager()->ResolveProcess(-1));
  if (!bars) return;
  CollectTreeMenuStates(bars->main.GetMenu(), wanted, states);
  if (bars->second.GetMenu() != bars->main.GetMenu()) CollectTreeMenuStates(bars->second.GetMenu(), wanted, states);
}

namespace {

// An action match wins (the last one), else the first item with the key and no alt modifier.
sLONG FindTreeMenuShortcutItem(const VTreeMenu* bar, sLONG base, sLONG action, const char* key, bool enabledOnly) {
  if (!bar) return 0;
  sLONG match = 0, fallback = 0;
  for (sLONG p = 1; p <= bar->GetItemCount(); ++p) {
    const VTreeMenu* menu = bar->GetMenuItemAt(p)->GetSubMenu();
    if (!menu) continue;
    for (sLONG i = 1; i <= menu->GetItemCount(); ++i) {
      const VTreeMenuItem* item = menu->GetMenuItemAt(i);
      const sLONG candidate = enabledOnly && !item->IsEnabled() ? 0 : ((base + p) << 16 | i);
      if (StandardActionNumber(*item) == action)
        match = candidate;
      else if (fallback == 0 && item->GetKeyString().ToUTF8() == key && !(item->GetModifiers() & 2))
        fallback = candidate;
    }
  }
  return match ? match : fallback;
}

sLONG FindShortcutCommand(sLONG action, const char* key, bool enabledOnly) {
  VProcessMenuBars* bars = GetTreeMenuManager()->GetProcessMenuBars(GetTreeMenuManager()->ResolveProcess(-1));
  if (!bars) return 0;
  sLONG found = 0;
  if (bars->main.GetBarNumber() != 0 || !bars->main.GetMenuRef().IsEmpty())
    found = FindTreeMenuShortcutItem(bars->mainShown.GetMenu(), 0, action, key, enabledOnly);
  if (found == 0 && (bars->second.GetBarNumber() != 0 || !bars->second.GetMenuRef().IsEmpty()))
    found = FindTreeMenuShortcutItem(bars->secondShown.GetMenu(), kSecondBarMenuBase, action, key, enabledOnly);
  return found;
}

}  // namespace

sLONG FindQuitMenuCommand(bool enabledOnly) { return FindShortcutCommand(27, "Q", enabledOnly); }
sLONG FindPreferencesMenuCommand(bool enabledOnly) { return FindShortcutCommand(32, ",", enabledOnly); }

VTreeMenuItem* GetTreeMenuItemForCommand(sLONG command, bool& inSecondBar) {
  inSecondBar = false;
  VProcessMenuBars* bars = GetTreeMenuManager()->GetProcessMenuBars(GetTreeMenuManager()->ResolveProcess(-1));
  if (!bars || command < 65536) return nullptr;
  sLONG menuNumber = command >> 16;
  const sLONG itemNumber = command & 0xFFFF;
  VTreeMenu* bar = bars->mainShown.GetMenu();
  if (menuNumber > kSecondBarMenuBase) {
    bar = bars->secondShown.GetMenu();
    menuNumber -= kSecondBarMenuBase;
    inSecondBar = true;
  }
  if (!bar || menuNumber < 1 || menuNumber > bar->GetItemCount()) return nullptr;
  VTreeMenu* menu = bar->GetMenuItemAt(menuNumber)->GetSubMenu();
  VTreeMenuItem* item = menu ? menu->GetMenuItemAt(itemNumber) : nullptr;
  if (item) item->Retain();
  return item;
}
