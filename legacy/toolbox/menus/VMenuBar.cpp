#include "legacy/toolbox/menus/VMenuBar.h"

#include <algorithm>
#include <cstring>

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/menus/VMenuItem.h"
#include "legacy/toolbox/menus/VTextMenu.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/views/VFrame.h"

namespace oldbox {

namespace {

constexpr uLONG kBarType = MakeFourCharCode('X', 'M', 'B', 'R');
constexpr sLONG kBarHeader = 66;

std::vector<VMenuBar*>* gBars = nullptr;
const void* gMainWindow = nullptr;
sLONG gHookCount = 0;
// The window the bars stand on until the program names its main window.
const char kToolboxMainWindow = 0;

win32::UINT TitleState(const VMenu* menu) {
  VCommand* command = menu->GetCommand();
  return command && command->IsEnabled() ? win32::MFS_ENABLED : win32::MFS_GRAYED;
}

}  // namespace

VMenuBar::VMenuBar(VFrame* owner, VResourceFile* file, sWORD id) : fOwner(owner) {
  if (!gBars) gBars = new std::vector<VMenuBar*>;
  gBars->push_back(this);
  LoadFromResource(file, id);
}

VMenuBar::~VMenuBar() {
  for (VMenu* menu : fMenus)
    if (VCommand* command = menu->GetCommand()) command->RemoveMenuBarListener(this);
  if (gBars) gBars->erase(std::remove(gBars->begin(), gBars->end(), this), gBars->end());
  // A bar that goes takes itself off the main window.
  if (fNativeBar && win32::GetMenu(GetMainWindow()) == fNativeBar) win32::SetMenu(GetMainWindow(), nullptr);
  for (VMenu* menu : fOwnedMenus) delete menu;
  if (fNativeBar) win32::DestroyMenu(fNativeBar);
  delete fPainter;
}

void VMenuBar::LoadFromResource(VResourceFile* file, sWORD id) {
  if (!file) return;
  bool copy = false;
  VHandle handle = file->GetResource(kBarType, id, &copy);
  if (!handle) return;
  const auto* data = reinterpret_cast<const uBYTE*>(file->LockResource(handle));
  const sLONG size = data ? file->GetResourceSize(handle) : 0;
  sLONG count = 0;
  if (size >= kBarHeader) {
    sWORD stored;
    std::memcpy(&stored, data + 64, 2);
    // Only the ids wholly inside the resource.
    count = std::clamp<sLONG>(stored, 0, (size - kBarHeader) / 2);
  }
  VComputingPainter painter;
  for (sLONG i = 0; i < count; ++i) {
    sWORD menuId;
    std::memcpy(&menuId, data + kBarHeader + 2 * i, 2);
    AddMenu(new VTextMenu(this, &painter, 0, file, menuId), true);
  }
  file->UnlockResource(handle);
  file->ReleaseResource(handle);
}

void VMenuBar::AddMenu(VMenu* menu, bool owned) {
  if (!menu) return;
  fMenus.push_back(menu);
  if (owned) fOwnedMenus.push_back(menu);
}

VMenu* VMenuBar::GetMenu(sLONG index) const {
  return index >= 1 && index <= sLONG(fMenus.size()) ? fMenus[size_t(index - 1)] : nullptr;
}

void VMenuBar::Install() {
  if (fInstalled) return;
  fInstalled = true;
  if (fNativeBar) {
    win32::SetMenu(GetMainWindow(), fNativeBar);
    return;
  }
  fNativeBar = win32::CreateMenu();
  VComputingPainter painter;
  for (size_t k = 0; k < fMenus.size(); ++k) {
    VMenu* menu = fMenus[k];
    menu->BuildNativeMenu(&painter, false, true);
    win32::MENUITEMINFOA info;
    info.fMask = win32::MIIM_STATE | win32::MIIM_ID | win32::MIIM_SUBMENU | win32::MIIM_CHECKMARKS | win32::MIIM_TYPE |
                 win32::MIIM_DATA;
    info.fType = win32::MFT_STRING;
    info.hSubMenu = menu->GetNativeMenu();
    info.fState = TitleState(menu);
    if (VCommand* command = menu->GetCommand()) command->AddMenuBarListener(this);
    char title[256];
    menu->GetTitle().ToCString(title, sizeof title, kCharSetAnsi);
    info.dwTypeData = title;
    win32::InsertMenuItemA(fNativeBar, win32::UINT(k), true, &info);
  }
  win32::SetMenu(GetMainWindow(), fNativeBar);
}

void VMenuBar::InstallSaving() {
  if (fInstalled) return;
  fSavedMenus.push_back(win32::GetMenu(GetMainWindow()));
  Install();
}

void VMenuBar::Restore() {
  fInstalled = false;
  win32::HMENU previous = nullptr;
  if (!fSavedMenus.empty()) {
    previous = fSavedMenus.back();
    fSavedMenus.pop_back();
  }
  // A saved bar that was destroyed meanwhile gives none.
  win32::SetMenu(GetMainWindow(), win32::IsMenu(previous) ? previous : nullptr);
}

void VMenuBar::CommandChanged(VCommand* command) {
  if (!fNativeBar) return;
  for (size_t k = 0; k < fMenus.size(); ++k) {
    VMenu* menu = fMenus[k];
    if (menu->GetCommand() != command) continue;
    // The title sits where Install put it: the menu's own position in the bar.
    win32::MENUITEMINFOA info;
    info.fMask = win32::MIIM_STATE;
    info.fState = TitleState(menu);
    win32::SetMenuItemInfoA(fNativeBar, win32::UINT(k), true, &info);
    menu->CommandChanged(command);
    return;
  }
}

void VMenuBar::NotifyChoice(VMenu* sender, sLONG number, sLONG tag) {
  if (!fOwner) return;
  StMenuNotifier notifying(sender);
  fOwner->Notify(nullptr, number, MessageData(tag));
}

VShortcut* VMenuBar::FindShortcut(sLONG number) { return fOwner ? fOwner->FindShortcut(number) : nullptr; }
VCommand* VMenuBar::FindCommand(sLONG number) { return fOwner ? fOwner->FindCommand(number) : nullptr; }

VPainter* VMenuBar::GetPainter() {
  delete fPainter;
  fPainter = new VComputingPainter;
  return fPainter;
}

void VMenuBar::ReleasePainter() {
  delete fPainter;
  fPainter = nullptr;
}

const void* VMenuBar::GetMainWindow() { return gMainWindow ? gMainWindow : &kToolboxMainWindow; }

void VMenuBar::HookMainWindow(const void* mainWindow) {
  if (gHookCount++ == 0 && mainWindow) gMainWindow = mainWindow;
}

void VMenuBar::UnhookMainWindow() {
  if (gHookCount > 0 && --gHookCount == 0) gMainWindow = nullptr;
  delete gBars;
  gBars = nullptr;
}

sLONG VMenuBar::CountBars() { return gBars ? sLONG(gBars->size()) : 0; }

bool VMenuBar::HandleMainWindowCommand(uLONG wParam) {
  if (!gBars || gBars->empty() || wParam >= 0xF000) return false;
  win32::HMENU current = win32::GetMenu(GetMainWindow());
  VMenuBar* bar = nullptr;
  for (VMenuBar* each : *gBars)
    if (each->fNativeBar && each->fNativeBar == current) bar = each;
  if (!bar) return false;
  VMenu* menu = nullptr;
  sWORD item = 0;
  if (WinMenuLine* line = WinMenuLine::Find(sLONG(wParam & 0xFFFF))) {
    menu = line->GetMenu();
    item = line->GetItem();
  } else if (VMenuFull* full = VMenu::GetLastFullItemUnderMouse()) {
    if (full->GetMenu() && full->GetMenu()->GetHotItem() > 0) {
      menu = full->GetMenu();
      item = menu->GetHotItem();
    }
  }
  bar->fChosenMenu = menu;
  bar->fChosenItem = item;
  // The choice is carried out by its menu, as a pop-up's is.
  if (menu && item > 0) menu->ChooseItem(item);
  return true;
}

}  // namespace oldbox
