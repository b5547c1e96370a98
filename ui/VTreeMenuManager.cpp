#include "ui/VTreeMenuManager.h"

#include <cstdio>

using nexa::sLONG;
using nexa::VString;

VTreeMenuManager* GetTreeMenuManager() {
  // Lives to the end of the run: menus unregister themselves from it as late as static teardown.
  static VTreeMenuManager* manager = new VTreeMenuManager();
  return manager;
}

VTaskTreeMenuBar::~VTaskTreeMenuBar() {
  if (fMenu) fMenu->Release();
}

void VTaskTreeMenuBar::SetMenuRef(const VString& reference) {
  if (reference == fReference) return;
  fReference = reference;
  VTreeMenu* menu = reference.IsEmpty() ? nullptr : GetTreeMenuManager()->FindMenu(reference);
  if (menu) menu->Retain();
  if (fMenu) fMenu->Release();
  fMenu = menu;
}

VString VTreeMenuManager::NewMenuRef() {
  char text[32];
  std::snprintf(text, sizeof text, "|MR|%012d", ++fCounter);
  return VString(text);
}

VString VTreeMenuManager::RegisterMenu(VTreeMenu* menu) {
  if (!menu) return VString();
  VString reference = NewMenuRef();
  fRegistry[reference.ToUTF8()] = menu;
  return reference;
}

void VTreeMenuManager::UnregisterMenu(VTreeMenu* menu) {
  if (!menu) return;
  auto it = fRegistry.find(menu->GetReference().ToUTF8());
  if (it != fRegistry.end() && it->second == menu) fRegistry.erase(it);
}

VTreeMenu* VTreeMenuManager::FindMenu(const VString& reference) const {
  auto it = fRegistry.find(reference.ToUTF8());
  return it == fRegistry.end() ? nullptr : it->second;
}

VTreeMenu* VTreeMenuManager::FindMenuByDistantId(sLONG id) const {
  for (const auto& [reference, menu] : fRegistry) {
    if (menu->GetDistantId() == id) {
      menu->Retain();
      return menu;
    }
  }
  return nullptr;
}

void VTreeMenuManager::KeepMenu(VTreeMenu* menu) {
  if (menu && fKept.insert(menu).second) menu->Retain();
}

void VTreeMenuManager::ReleaseKeptMenu(VTreeMenu* menu) {
  if (menu && fKept.erase(menu)) menu->Release();
}

bool VTreeMenuManager::IsKept(const VTreeMenu* menu) const { return fKept.count(const_cast<VTreeMenu*>(menu)) != 0; }

VString VTreeMenuManager::NewMenu(const VString& source, VQzDatabase* database, bool shareItems, bool deep) {
  VTreeMenu* from = source.IsEmpty() ? nullptr : FindMenu(source);
  VTreeMenu* made = from ? VTreeMenu::NewCopy(*from, shareItems, deep) : new VTreeMenu(database);
  KeepMenu(made);
  made->Release();
  return made->GetReference();
}

sLONG VTreeMenuManager::ProcessNumber(sLONG process) const {
  if (process == -1) return fCurrentProcess ? fCurrentProcess() : 1;
  return process;
}

VProcessMenuBars* VTreeMenuManager::GetProcessMenuBars(sLONG process) {
  const sLONG number = ProcessNumber(process);
  if (number < 1) return nullptr;
  return &fProcesses[number];
}

void VTreeMenuManager::ForgetProcess(sLONG process) { fProcesses.erase(ProcessNumber(process)); }

VString VTreeMenuManager::GetProcessMenuBarRef(sLONG process) {
  VProcessMenuBars* bars = GetProcessMenuBars(process);
  return bars ? bars->main.GetMenuRef() : VString();
}

VString VTreeMenuManager::GetProcessWindowBarRefs(sLONG process, VString* outShown) {
  VProcessMenuBars* bars = GetProcessMenuBars(process);
  if (outShown) *outShown = bars ? bars->secondShown.GetMenuRef() : VString();
  return bars ? bars->second.GetMenuRef() : VString();
}

namespace {

// What is shown is a copy: changes to the installed bar show once it is refreshed or installed again.
void ShowCopyOf(const VTreeMenu& bar, VTaskTreeMenuBar& shown, VShownBarSource& source) {
  VTreeMenu* copy = VTreeMenu::NewCopy(bar, false, true);
  shown.SetMenuRef(copy->GetReference());
  copy->Release();
  source.bar = bar.GetReference();
  source.stamp = bar.GetMaxStamp();
}

}  // namespace

bool VTreeMenuManager::SetMenuBar(const VString& reference, sLONG barNumber, sLONG process) {
  VTreeMenu* bar = FindMenu(reference);
  if (!bar) return false;
  VProcessMenuBars* bars = GetProcessMenuBars(process);
  if (!bars) return true;
  bars->main.SetBarNumber(barNumber);
  bars->main.SetMenuRef(reference);
  ShowCopyOf(*bar, bars->mainShown, bars->mainSource);
  bars->second.SetBarNumber(0);
  bar->SetChangedDeep(false);
  if (fBarListener) fBarListener(ProcessNumber(process));
  return true;
}

bool VTreeMenuManager::SetWindowMenuBar(const VString& reference, sLONG barNumber, sLONG process) {
  VProcessMenuBars* bars = GetProcessMenuBars(process);
  if (!bars) return false;
  VTreeMenu* bar = FindMenu(reference);
  if (!bar) {
    // No second bar any more.
    bars->second.SetBarNumber(0);
    bars->second.SetMenuRef(VString());
    bars->secondShown.SetMenuRef(VString());
    if (fBarListener) fBarListener(ProcessNumber(process));
    return false;
  }
  bars->second.SetBarNumber(barNumber);
  bars->second.SetMenuRef(reference);
  ShowCopyOf(*bar, bars->secondShown, bars->secondSource);
  bar->SetChangedDeep(false);
  if (fBarListener) fBarListener(ProcessNumber(process));
  return true;
}

bool VTreeMenuManager::RefreshShownBars(sLONG process) {
  VProcessMenuBars* bars = GetProcessMenuBars(process);
  if (!bars) return false;
  bool changed = false;
  auto refresh = [&](VTaskTreeMenuBar& installed, VTaskTreeMenuBar& shown, VShownBarSource& source) {
    VTreeMenu* bar = installed.GetMenu();
    if (!bar || source.Matches(*bar)) return;
    ShowCopyOf(*bar, shown, source);
    changed = true;
  };
  refresh(bars->main, bars->mainShown, bars->mainSource);
  refresh(bars->second, bars->secondShown, bars->secondSource);
  if (changed && fBarListener) fBarListener(ProcessNumber(process));
  return changed;
}

VTreeMenu* VTreeMenuManager::ResolveMenu(const VString& reference, sLONG menuNumber, sLONG process,
                                         VTreeMenuItem** outItem) {
  if (outItem) *outItem = nullptr;
  if (!reference.IsEmpty()) {
    VTreeMenu* menu = FindMenu(reference);
    if (menu) menu->Retain();
    return menu;
  }
  VProcessMenuBars* bars = GetProcessMenuBars(process);
  VTreeMenu* main = bars ? bars->main.GetMenu() : nullptr;
  const sLONG count = main ? main->GetItemCount() : 0;
  if (menuNumber < 0) {
    if (main) main->Retain();
    return main;
  }
  VTreeMenuItem* item = nullptr;
  if (menuNumber >= 1 && menuNumber <= count) {
    item = main->GetMenuItemAt(menuNumber);
  } else {
    VTreeMenu* second = bars ? bars->second.GetMenu() : nullptr;
    if (!second) return nullptr;
    if (menuNumber <= kSecondBarMenuBase) {
      if (menuNumber <= count) return nullptr;
      item = second->GetMenuItemAt(menuNumber - count);
    } else {
      item = second->GetMenuItemAt(menuNumber - kSecondBarMenuBase);
    }
  }
  if (!item) return nullptr;
  if (outItem) {
    item->Retain();
    *outItem = item;
  }
  return item->RetainSubMenu();
}

sLONG VTreeMenuManager::ResolveItemNumber(const VTreeMenu* menu, sLONG itemNumber) {
  if (itemNumber != -1) return itemNumber;
  return menu ? menu->GetItemCount() : 0;
}

void VTreeMenuManager::ForgetDatabase(VQzDatabase* database) {
  for (auto it = fKept.begin(); it != fKept.end();) {
    VTreeMenu* menu = *it;
    if (menu->GetDatabase() == database) {
      it = fKept.erase(it);
      menu->Release();
    } else {
      ++it;
    }
  }
}
