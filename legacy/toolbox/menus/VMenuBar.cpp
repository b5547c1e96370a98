#include "legacy/toolbox/menus/VMenuBar.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/graphics/VIcon.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/menus/VMenuItem.h"
#include "legacy/toolbox/menus/VTextMenu.h"
#include "legacy/toolbox/strings/VStringUtf8.h"
#include "legacy/toolbox/strings/VUniString.h"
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

// The main window's bar as the host of plug-ins is given it: a toolbox in a plug-in has no main
// window on the screen, so the host shows the bar in the application's. Every native menu of the
// bar becomes a menu of the block (sub-menus after the bar's own) and each item remembers its
// identifier, which a choice hands back to the main window.
struct HostBar {
  std::vector<win32::HMENU> natives;  // each menu of the block's
  std::deque<std::string> texts;      // the strings the block points to
  std::vector<const char*> titles;
  std::vector<std::vector<QzPopupItem>> items;
  std::vector<std::vector<win32::UINT>> identifiers;
  std::vector<int32_t> counts;
  std::vector<const QzPopupItem*> menus;
  std::deque<std::vector<uint32_t>> pixels;  // the icons' pixels the block points to
  std::vector<std::vector<QzMenuIcon>> icons;
  std::vector<const QzMenuIcon*> iconMenus;
};
HostBar* gHostBar = nullptr;

EngineCallbackEntryProc PluginHost() {
  return VEngine::GetEngineDelegate() ? nullptr : VEngine::GetCallbackEntry();
}

std::string ItemText(win32::HMENU menu, win32::UINT position, win32::UINT identifier) {
  // An item drawn by its menu (one with an icon) has no native text: its menu's item has.
  if (WinMenuLine* line = WinMenuLine::Find(sLONG(identifier)))
    if (VMenuItem* item = line->GetMenu() ? line->GetMenu()->GetItem(line->GetItem()) : nullptr) {
      VStr<255> text;
      item->GetText(text);
      return ToUtf8String(text);
    }
  const std::string text = win32::GetMenuItemText(menu, position);
  return AnsiToUtf8String(text.substr(0, text.find('\t')));
}

void TellHost();

// The icon of an item drawn by its menu, as the host shows icons: its pixels, clear where the
// icon's mask leaves them.
QzMenuIcon IconOf(HostBar& bar, win32::UINT identifier) {
  QzMenuIcon out{};
  WinMenuLine* line = WinMenuLine::Find(sLONG(identifier));
  auto* item = line && line->GetMenu() ? dynamic_cast<VMenuItemText*>(line->GetMenu()->GetItem(line->GetItem())) : nullptr;
  VIcon* icon = item ? item->GetIcon() : nullptr;
  if (!icon || icon->GetWidth() < 1 || icon->GetHeight() < 1 || icon->GetWidth() > 64 || icon->GetHeight() > 64) return out;
  const sLONG width = icon->GetWidth(), height = icon->GetHeight(), left = icon->GetLeft(), top = icon->GetTop();
  // Drawn over black and over white: a pixel the two leave different is one the mask leaves clear.
  std::vector<win32::COLORREF> drawn[2];
  for (int pass = 0; pass < 2; ++pass) {
    VOffscreenPainter painter(sWORD(width), sWORD(height), 32);
    const win32::RECT all{0, 0, width, height};
    win32::HBRUSH brush = win32::CreateSolidBrush(pass ? win32::RGB(255, 255, 255) : win32::RGB(0, 0, 0));
    win32::FillRect(painter.GetDC(), &all, brush);
    win32::DeleteObject(brush);
    icon->SetOrigin(0, 0);
    painter.DrawIcon(*icon, 0);
    icon->SetOrigin(left, top);
    for (sLONG y = 0; y < height; ++y)
      for (sLONG x = 0; x < width; ++x) drawn[pass].push_back(win32::GetPixel(painter.GetDC(), x, y));
  }
  std::vector<uint32_t>& pixels = bar.pixels.emplace_back();
  for (size_t i = 0; i < drawn[0].size(); ++i) {
    const win32::COLORREF c = drawn[0][i];
    pixels.push_back(c != drawn[1][i] ? 0u : 0xFF000000u | (c & 0xFF) << 16 | (c >> 8 & 0xFF) << 8 | (c >> 16 & 0xFF));
  }
  out.width = width;
  out.height = height;
  out.pixels = pixels.data();
  return out;
}

void HostChose(void*, int32_t menu, int32_t item) {
  if (!gHostBar || menu < 1 || size_t(menu) > gHostBar->identifiers.size()) return;
  const std::vector<win32::UINT>& identifiers = gHostBar->identifiers[size_t(menu - 1)];
  if (item < 1 || size_t(item) > identifiers.size() || identifiers[size_t(item - 1)] == 0) return;
  const win32::UINT identifier = identifiers[size_t(item - 1)];
  // The host's copy may be older than the menu: an item disabled since is not chosen.
  win32::MENUITEMINFOA info;
  info.fMask = win32::MIIM_STATE;
  if (!win32::GetMenuItemInfoA(gHostBar->natives[size_t(menu - 1)], identifier, false, &info) ||
      (info.fState & win32::MFS_GRAYED))
    return;
  VMenuBar::HandleMainWindowCommand(identifier);
  // The choice may have changed marks and states: the host's copy follows them.
  TellHost();
}

// Tells the host what bar the main window has now (none: the plug-in's bar goes).
void TellHost() {
  EngineCallbackEntryProc host = PluginHost();
  if (!host) return;
  win32::HMENU bar = win32::GetMenu(VMenuBar::GetMainWindow());
  auto* made = new HostBar;
  std::vector<win32::HMENU>& natives = made->natives;
  const int titles = bar ? win32::GetMenuItemCount(bar) : 0;
  for (int k = 0; k < titles; ++k) {
    win32::MENUITEMINFOA info;
    info.fMask = win32::MIIM_SUBMENU;
    if (!win32::GetMenuItemInfoA(bar, win32::UINT(k), true, &info) || !info.hSubMenu) continue;
    made->titles.push_back(made->texts.emplace_back(AnsiToUtf8String(win32::GetMenuItemText(bar, win32::UINT(k)))).c_str());
    natives.push_back(info.hSubMenu);
  }
  // The bar's menus, then each sub-menu once, after the menu that holds it.
  for (size_t m = 0; m < natives.size(); ++m) {
    win32::HMENU menu = natives[m];
    std::vector<QzPopupItem>& items = made->items.emplace_back();
    std::vector<win32::UINT>& identifiers = made->identifiers.emplace_back();
    std::vector<QzMenuIcon>& icons = made->icons.emplace_back();
    const int count = win32::GetMenuItemCount(menu);
    for (int p = 0; p < count; ++p) {
      win32::MENUITEMINFOA info;
      info.fMask = win32::MIIM_TYPE | win32::MIIM_STATE | win32::MIIM_ID | win32::MIIM_SUBMENU;
      if (!win32::GetMenuItemInfoA(menu, win32::UINT(p), true, &info)) continue;
      QzPopupItem item{};
      const bool separator = info.fType & win32::MFT_SEPARATOR;
      item.text = made->texts.emplace_back(separator ? "-" : ItemText(menu, win32::UINT(p), info.wID)).c_str();
      item.enabled = (info.fState & win32::MFS_GRAYED) ? 0 : 1;
      item.mark = (info.fState & win32::MFS_CHECKED) ? 1 : 0;
      if (info.hSubMenu && !separator) {
        auto at = std::find(natives.begin(), natives.end(), info.hSubMenu);
        if (at == natives.end()) at = natives.insert(natives.end(), info.hSubMenu);
        if (size_t(at - natives.begin()) > m) item.submenu = int16_t(at - natives.begin() + 1);
      }
      items.push_back(item);
      identifiers.push_back(separator || info.hSubMenu ? 0 : info.wID);
      icons.push_back(info.fType & win32::MFT_OWNERDRAW ? IconOf(*made, info.wID) : QzMenuIcon{});
    }
  }
  for (size_t m = 0; m < made->items.size(); ++m) {
    made->counts.push_back(int32_t(made->items[m].size()));
    made->menus.push_back(made->items[m].data());
    made->iconMenus.push_back(made->icons[m].data());
  }
  QzMenuBar block{};
  block.titleCount = int32_t(made->titles.size());
  block.titles = made->titles.data();
  block.menus.menuCount = int32_t(made->menus.size());
  block.menus.itemCounts = made->counts.data();
  block.menus.items = made->menus.data();
  block.choose = &HostChose;
  block.icons = made->iconMenus.data();
  QzHostCallBlock call{};
  call.handle = block.titleCount > 0 ? &block : nullptr;
  host(int16_t(-QZ_HOST_MENU_BAR), &call);
  delete gHostBar;
  gHostBar = made;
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
  if (fNativeBar && win32::GetMenu(GetMainWindow()) == fNativeBar) {
    win32::SetMenu(GetMainWindow(), nullptr);
    TellHost();
  }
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
    TellHost();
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
  TellHost();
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
  TellHost();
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
    // The menu, listening to its own command too, has told the host already.
    fRefreshing = true;
    menu->CommandChanged(command);
    fRefreshing = false;
    return;
  }
}

void VMenuBar::MenuRefreshed() {
  // The host's copy of the bar follows the menus' items (once for a change the bar passes on).
  if (!fRefreshing && fInstalled && fNativeBar && win32::GetMenu(GetMainWindow()) == fNativeBar) TellHost();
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
  // The toolbox going takes its bar off the host's: nothing is left there to call back.
  if (gHostBar) {
    if (EngineCallbackEntryProc host = PluginHost()) {
      QzHostCallBlock call{};
      host(int16_t(-QZ_HOST_MENU_BAR), &call);
    }
    delete gHostBar;
    gHostBar = nullptr;
  }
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
