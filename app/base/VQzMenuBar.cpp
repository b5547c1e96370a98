#include "app/base/VQzMenuBar.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/fundus/VTextConverters.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;
namespace vz = vuzorere;

namespace {

VQzMenuBar* gInstalledBar = nullptr;
sLONG gInstalledProcess = -1;
VQzMenuBar* (*gCurrentBar)() = nullptr;

// Puts the installed list back when it goes.
class StInstallList {
 public:
  explicit StInstallList(vz::Handle list) : fSaved(vz::GetInstalledMenuList()) { vz::SwapInstalledMenuList(list); }
  ~StInstallList() { vz::SwapInstalledMenuList(fSaved); }
  StInstallList(const StInstallList&) = delete;
  StInstallList& operator=(const StInstallList&) = delete;

 private:
  vz::Handle fSaved;
};

std::string ToLegacy(const VString& text) {
  std::vector<char> bytes;
  text.ToBlock(nexa::VTC_MAC_ROMAN, bytes);
  std::string out(bytes.begin(), bytes.end());
  if (out.size() > 255) out.resize(255);
  return out;
}

VString FromLegacy(const std::string& bytes) {
  VString text;
  text.FromBlock(bytes.data(), nexa::VSize(bytes.size()), nexa::VTC_MAC_ROMAN);
  return text;
}

}  // namespace

VQzMenuBar::VQzMenuBar(sLONG kind) {
  if (kind == kInstalledList && vz::GetInstalledMenuList()) {
    fList = vz::GetInstalledMenuList();
    fSharesInstalled = true;
  } else if (kind == kCopyOfInstalled && vz::GetInstalledMenuList()) {
    fList = vz::DuplicateMenuList(vz::GetInstalledMenuList());
  } else {
    fList = vz::NewMenuList();
  }
}

VQzMenuBar::~VQzMenuBar() {
  if (gInstalledBar == this) {
    gInstalledBar = nullptr;
    gInstalledProcess = -1;
  }
  // The installed list stays with the layer: what the user sees keeps working.
  if (IsInstalled() && !fSharesInstalled) vz::AdoptInstalledMenuList();
  if (IsInstalled() || fSharesInstalled) return;
  for (sLONG n = CountMenus(); n >= 1; --n) {
    vz::MenuHandle menu = GetMenuAt(n);
    StInstallList install(fList);
    for (sLONG i = vz::CountMenuItems(menu); i >= 1; --i) vz::DeleteMenuItem(menu, i);
  }
  std::vector<vz::MenuHandle> owned;
  owned.swap(fOwned);
  for (vz::MenuHandle menu : owned) DisposeMenu(menu);
  vz::DisposeHandle(fList);
}

sLONG VQzMenuBar::Retain(VQzMenuBar* bar) { return bar ? ++bar->fRefCount : 0; }

sLONG VQzMenuBar::Release(VQzMenuBar* bar) {
  if (!bar) return 0;
  const sLONG count = --bar->fRefCount;
  if (count <= 0) delete bar;
  return count;
}

bool VQzMenuBar::IsInstalled() const { return fList && vz::GetInstalledMenuList() == fList; }

void VQzMenuBar::Install() {
  if (IsInstalled()) return;
  // The old menus leave the screen through a cleared duplicate, so the old list, which another
  // bar owns, keeps them.
  if (vz::Handle old = vz::GetInstalledMenuList()) {
    vz::Handle detached = vz::DuplicateMenuList(old);
    vz::InstallMenuList(detached);
    vz::ClearMenuBar();
    vz::SwapInstalledMenuList(fList);
    vz::DisposeHandle(detached);
  } else {
    vz::InstallMenuList(fList);
  }
}

void VQzMenuBar::Install(sLONG processNumber) {
  Install();
  vz::HiliteMenu(0);
  vz::DrawMenuBar();
  gInstalledBar = this;
  gInstalledProcess = processNumber;
}

VQzMenuBar* VQzMenuBar::GetInstalled() { return gInstalledBar && gInstalledBar->IsInstalled() ? gInstalledBar : nullptr; }
sLONG VQzMenuBar::GetInstalledProcess() { return GetInstalled() ? gInstalledProcess : -1; }

template <class F>
auto VQzMenuBar::WithInstalled(F&& f) const {
  StInstallList install(fList);
  return f();
}

vz::MenuHandle VQzMenuBar::GetMenuAt(sLONG n) const { return vz::GetNthMenu(fList, n); }
sLONG VQzMenuBar::CountMenus() const { return vz::CountMenus(fList); }

vz::MenuHandle VQzMenuBar::GetMenuById(sWORD menuID) const {
  return WithInstalled([&] { return vz::GetMenuHandle(menuID); });
}

void VQzMenuBar::DeleteMenuById(sWORD menuID) {
  WithInstalled([&] { vz::DeleteMenu(menuID); });
}

void VQzMenuBar::DisposeMenu(vz::MenuHandle menu) {
  std::erase(fOwned, menu);
  WithInstalled([&] { vz::DisposeMenu(menu); });
}

void VQzMenuBar::Clear() {
  WithInstalled([] { vz::ClearMenuBar(); });
}

void VQzMenuBar::AddMenu(vz::MenuHandle menu, sWORD beforeID, bool owned) {
  if (!menu) return;
  WithInstalled([&] { vz::InsertMenu(menu, beforeID); });
  if (owned && std::find(fOwned.begin(), fOwned.end(), menu) == fOwned.end()) fOwned.push_back(menu);
}

void VQzMenuBar::DisableMenusExcept(sWORD menuID) {
  for (sLONG n = 1; n <= CountMenus(); ++n) {
    vz::MenuHandle menu = GetMenuAt(n);
    const sWORD id = vz::GetMenuID(menu);
    if (id == menuID) continue;
    vz::DisableMenuItem(menu, id == 1 ? 1 : 0);
  }
  if (VQzMenuBar* current = gCurrentBar ? gCurrentBar() : nullptr; current && current->IsInstalled()) vz::DrawMenuBar();
}

void VQzMenuBar::EnableMenus() {
  for (sLONG n = 1; n <= CountMenus(); ++n) {
    vz::MenuHandle menu = GetMenuAt(n);
    vz::EnableMenuItem(menu, vz::GetMenuID(menu) == 1 ? 1 : 0);
  }
  if (VQzMenuBar* current = gCurrentBar ? gCurrentBar() : nullptr; current && current->IsInstalled()) vz::DrawMenuBar();
}

void RetainMenuBar(VQzMenuBar* bar) { VQzMenuBar::Retain(bar); }
void ReleaseMenuBar(VQzMenuBar* bar) { VQzMenuBar::Release(bar); }

void SetCurrentProcessMenuBarProvider(VQzMenuBar* (*provider)()) { gCurrentBar = provider; }

VQzMenuBar* UpdateMenuBarIfCurrent() {
  VQzMenuBar* bar = gCurrentBar ? gCurrentBar() : nullptr;
  if (bar && bar->IsInstalled()) vz::DrawMenuBar();
  return bar;
}

VQzMenuBar* GetCurrentProcessMenuBar() { return gCurrentBar ? gCurrentBar() : nullptr; }

void HiliteCurrentMenu(sWORD menuID) {
  VQzMenuBar* bar = gCurrentBar ? gCurrentBar() : nullptr;
  if (bar && bar->IsInstalled()) vz::HiliteMenu(menuID);
}

vz::MenuHandle GetCurrentProcessMenu(sWORD menuID) {
  VQzMenuBar* bar = gCurrentBar ? gCurrentBar() : nullptr;
  return bar ? bar->GetMenuById(menuID) : nullptr;
}

void InsertCurrentProcessMenu(vz::MenuHandle menu, sWORD beforeID) {
  if (VQzMenuBar* bar = gCurrentBar ? gCurrentBar() : nullptr) bar->AddMenu(menu, beforeID, false);
  UpdateMenuBarIfCurrent();
}

vz::MenuHandle NewLegacyMenu(sWORD menuID, const VString& title) { return vz::NewMenu(menuID, ToLegacy(title)); }

void AppendLegacyMenuItems(vz::MenuHandle menu, const VString& items) { vz::AppendMenu(menu, ToLegacy(items)); }

void InsertLegacyMenuItem(vz::MenuHandle menu, const VString& text, sLONG afterItem) {
  // A placeholder keeps the layer from reading the text's meta-characters; the text is then set.
  vz::InsertMenuItem(menu, "a", afterItem);
  std::string doubled;
  for (char c : ToLegacy(text)) {
    doubled += c;
    if (c == '&') doubled += '&';
  }
  if (doubled.size() > 255) doubled.resize(255);
  vz::SetMenuItemText(menu, afterItem + 1, doubled);
}

void SetLegacyMenuItemText(vz::MenuHandle menu, sLONG item, const VString& text) {
  vz::SetMenuItemText(menu, item, ToLegacy(text));
}

VString GetLegacyMenuItemText(vz::MenuHandle menu, sLONG item) { return FromLegacy(vz::GetMenuItemText(menu, item)); }

nexa::uBYTE MenuKeyCodeFromName(const VString& name) {
  std::string key = name.ToUTF8();
  if (key.size() >= 2 && key.front() == '[' && key.back() == ']') key = key.substr(1, key.size() - 2);
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // The keyboard service's numbering of named keys; the function keys follow from 17.
  static const struct {
    const char* name;
    nexa::uBYTE code;
  } kNames[] = {{"up arrow", 1},    {"down arrow", 2}, {"left arrow", 3}, {"right arrow", 4}, {"enter", 5},
                {"backspace", 6},   {"return", 7},     {"tab", 8},        {"esc", 9},         {"escape", 9},
                {"home", 10},       {"end", 11},       {"page up", 12},   {"page down", 13},  {"del", 14},
                {"delete", 14},     {"help", 15}};
  for (const auto& k : kNames)
    if (key == k.name) return k.code;
  if (key.size() >= 2 && key[0] == 'f' && key.find_first_not_of("0123456789", 1) == std::string::npos) {
    const int n = std::atoi(key.c_str() + 1);
    if (n >= 1 && n <= 15) return nexa::uBYTE(16 + n);
  }
  return 0;
}

void SetLegacyItemShortcut(vz::MenuHandle menu, sLONG item, bool shift, bool alt, bool, bool command,
                           const VString& key) {
  if (key.IsEmpty()) {
    vz::SetItemCmd(menu, item, 0);
  } else if (key.GetLength() == 1) {
    const std::string legacy = ToLegacy(key);
    vz::SetItemCmd(menu, item, legacy.empty() ? 0 : uint8_t(legacy[0]));
    command = true;
  } else {
    vz::SetItemCmd(menu, item, MenuKeyCodeFromName(key));
  }
  uint8_t modifiers = vz::GetMenuItemModifiers(menu, item);
  modifiers = shift ? (modifiers | vz::kMenuShiftBit) : (modifiers & ~vz::kMenuShiftBit);
  modifiers = alt ? (modifiers | vz::kMenuOptionBit) : (modifiers & ~vz::kMenuOptionBit);
  modifiers = command ? (modifiers & ~vz::kMenuNoCommandBit) : (modifiers | vz::kMenuNoCommandBit);
  vz::SetMenuItemModifiers(menu, item, modifiers);
}
