#include "ui/VMenuBarState.h"

#include <map>
#include <memory>

#include "ui/VTreeMenu.h"
#include "ui/VTreeMenuManager.h"

using nexa::sLONG;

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
