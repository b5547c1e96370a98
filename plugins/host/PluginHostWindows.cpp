#include "plugins/host/PluginHostWindows.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <vector>

#include "app/base/VQzWindowManager.h"
#include "app/base/VWindowStack.h"
#include "language/values/ValueCell.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/compat/VQzPictureContainer.h"
#include "platform/fenestra/VWindow.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/PluginParameters.h"
#include "plugins/host/VQzExternalAreaWindow.h"
#include "plugins/host/VQzPluginArea.h"
#include "runtime/QzProcessAPI.h"

using nexa::sLONG;
using nexa::VString;
using nexa::VWindow;

namespace {

constexpr int16_t kErrRefused = -1;

VWindow WindowNumbered(int64_t number) {
  if (number <= 0 || number > int64_t(UINT32_MAX)) return VWindow();
  return VWindow::FindByNativeWindow(nexa::WindowID(number));
}

VWindow WindowAtHandle(const QzHostCallBlock& b) { return WindowNumbered(int64_t(reinterpret_cast<intptr_t>(b.handle))); }

void PutWindowAtHandle(QzHostCallBlock& b, const VWindow& window) {
  b.handle = window.IsNull() ? nullptr : reinterpret_cast<void*>(intptr_t(window.GetNativeWindow()));
}

VString TitleOf(const QzHostCallBlock& b) {
  VString title;
  MacStringToVString(b.name + 1, b.name[0], title);
  return title;
}

// A legacy rectangle: top, left, bottom, right as 16-bit values; empty when it is no rectangle.
bool ToBounds(const int16_t rect[4], nexa::VRect& bounds) {
  if (rect[3] <= rect[1] || rect[2] <= rect[0]) return false;
  bounds = nexa::VRect(rect[1], rect[0], rect[3] - rect[1], rect[2] - rect[0]);
  return true;
}

// 379: the rectangle at the address in the handle field (legacy layout, 8 bytes), the window kind
// in the second long (0 a document window, any other a dialog's), the title in string 1; the new
// window, shown in front, comes back in the handle field (none when it cannot be made).
void NewWindow(QzHostCallBlock& b) {
  const auto* rect = static_cast<const int16_t*>(b.handle);
  b.handle = nullptr;
  nexa::VRect bounds;
  if (!rect || !ToBounds(rect, bounds)) {
    b.error = kErrRefused;
    return;
  }
  VWindow window = VWindow::Create(b.long2 == 0 ? nexa::EWindowKind::Document : nexa::EWindowKind::Dialog, bounds,
                                   TitleOf(b));
  if (window.IsNull()) return;
  window.Show();
  window.Raise();
  PutWindowAtHandle(b, window);
}

// 66: the window known by the reference in the handle field (first the area window whose area has
// it, as 67 answers, then the window of that number), else the window at 304; an empty title
// becomes one space, as windows keep a title.
void SetTitle(QzHostCallBlock& b) {
  VWindow window;
  const ExternalAreaWindowFinder finder = GetExternalAreaWindowFinder();
  if (finder && b.handle) window = WindowNumbered(finder(std::uintptr_t(reinterpret_cast<intptr_t>(b.handle))));
  if (window.IsNull()) window = WindowAtHandle(b);
  if (window.IsNull()) window = WindowNumbered(b.longValue);
  b.shortValue = 0;
  if (window.IsNull()) return;
  const VString title = TitleOf(b);
  window.SetTitle(title.IsEmpty() ? VString(" ") : title);
}

// 67: the plug-in area named at 310 in a window of its own, the rectangle as four 16-bit values
// from 272 (top, left, bottom, right), the title in string 1; the area's reference comes back in
// the handle field, none when the kind is unknown or no window opens.
void OpenAreaWindow(QzHostCallBlock& b) {
  int16_t rect[4];
  std::memcpy(rect, &b.long1, sizeof rect);
  VString area;
  MacStringToVString(b.string + 1, std::min<int>(b.string[0], QZ_HOST_STRING_SIZE - 1), area);
  b.handle = nullptr;
  // The program's form for one area, when it has one: a window per area, found again by its data.
  if (ExternalAreaWindowOpener opener = GetExternalAreaWindowOpener()) {
    b.handle = reinterpret_cast<void*>(intptr_t(opener(area, {rect[1], rect[0], rect[3], rect[2]}, TitleOf(b),
                                                       ExternalWindowStyleOfType(8))));
    return;
  }
  int32_t reference = 0;
  const sLONG window = OpenExternalWindow(area, {rect[1], rect[0], rect[3], rect[2]}, TitleOf(b),
                                          ExternalWindowStyleOfType(8), [&](VQzPluginArea& opened) {
                                            reference = opened.Reference();
                                            return true;
                                          });
  if (window) b.handle = reinterpret_cast<void*>(intptr_t(reference));
}

// What the window manager's state records keep for the toolbox (418, 419, 422, 600), by the
// window's number: made on the first set, gone with the window. Flag A is the window manager's
// own (nothing here sets it yet, so 422 reads 0); B and C are the toolbox's to set.
struct WindowFlags {
  uint8_t flagA = 0, flagB = 0;
  bool flagC = false;
};

std::map<nexa::WindowID, WindowFlags>& Flags() {
  static std::map<nexa::WindowID, WindowFlags> flags;
  return flags;
}

WindowFlags* FlagsOf(const VWindow& window, bool make) {
  // A number the window server gives again to a new window starts without the old one's flags.
  std::erase_if(Flags(), [](const auto& entry) { return VWindow::FindByNativeWindow(entry.first).IsNull(); });
  if (window.IsNull()) return nullptr;
  auto found = Flags().find(window.GetNativeWindow());
  if (found != Flags().end()) return &found->second;
  return make ? &Flags()[window.GetNativeWindow()] : nullptr;
}

// 408: what the toolbox tells every window around a modal dialog of its own, each value in the
// flag the selectors of one flag set from the same place: B from byte 8 (as 418), C from 272 (as
// 600), A, the window manager's own, from 276.
void ApplyFlagsToEveryWindow(const QzHostCallBlock& b) {
  std::vector<VWindow> windows;
  nexa::VWindowMgr::Get()->GetWindows(windows);
  for (const VWindow& window : windows)
    if (WindowFlags* flags = FlagsOf(window, true)) {
      flags->flagA = b.long2 != 0 ? 1 : 0;
      flags->flagB = b.flag;
      flags->flagC = b.long1 != 0;
    }
}

// 357: the code's kind for the next dialog window, and whether it floats (codes 2 and 8 only); a
// code outside the table changes neither.
void SetNextWindowKind(int32_t code) {
  static constexpr int8_t kKinds[] = {0, 1, 2, 4, 4, 4, 5, 3, 7, 8, 6, 9};
  if (code < 0 || code >= int32_t(std::size(kKinds))) return;
  VQzWindowManager& manager = VQzWindowManager::Get();
  manager.SetPendingWindowKind(kKinds[code]);
  manager.SetPendingWindowFloating(code == 2 || code == 8);
}

// 68: a window of the calling process closes as its close box closes it; another process's
// window, or one of no process, stays.
void CloseOwnWindow(const QzHostCallBlock& b) {
  VWindow window = WindowAtHandle(b);
  if (window.IsNull() || VWindowStack::FindProcessOfWindow(window) != CurrentProcessNumber()) return;
  window.HandleCloseRequest();
}

// Each container belongs to the plug-in whose call made it (-1: none's), which nothing tells the
// host it is done with: they go when it unloads, and a plug-in keeps at most its latest ones.
constexpr size_t kContainersPerPlugin = 256;

struct HeldContainer {
  std::unique_ptr<VQzPictureContainer> container;
  nexa::sLONG owner = -1;
};

struct PictureContainers {
  std::map<int32_t, HeldContainer> held;
  std::map<nexa::sLONG, std::deque<int32_t>> made;  // each owner's numbers, oldest first
  int32_t last = 0;

  void Forget(std::map<int32_t, HeldContainer>::iterator it) {
    auto owned = made.find(it->second.owner);
    if (owned != made.end()) {
      std::deque<int32_t>& numbers = owned->second;
      if (auto at = std::find(numbers.begin(), numbers.end(), it->first); at != numbers.end()) numbers.erase(at);
      if (numbers.empty()) made.erase(owned);
    }
    held.erase(it);
  }
};

PictureContainers& Containers() {
  static PictureContainers containers;
  return containers;
}

// 610: a container of the picture in the block at the handle (its stored form or an encoded
// image), known by a number of the host's in the first long; 0 for no block.
void NewPictureContainer(QzHostCallBlock& b) {
  b.long1 = 0;
  const auto* block = static_cast<const QzBlock*>(b.handle);
  if (!block) return;
  ValueCell cell{};
  BlockToPicture(*block, cell);
  auto container = std::make_unique<VQzPictureContainer>(cell.u.picture);
  ClearValueCell(&cell);
  PictureContainers& containers = Containers();
  // Numbers are not given twice while the host runs; 0 stays "none".
  do {
    containers.last = containers.last == INT32_MAX ? 1 : containers.last + 1;
  } while (containers.held.contains(containers.last));
  const VQzPluginContext* calling = VQzPluginContext::GetCurrent();
  const nexa::sLONG owner = calling ? calling->GetPluginIndex() : -1;
  if (const std::deque<int32_t>& owned = containers.made[owner]; owned.size() >= kContainersPerPlugin)
    containers.Forget(containers.held.find(owned.front()));
  containers.made[owner].push_back(containers.last);
  containers.held[containers.last] = HeldContainer{std::move(container), owner};
  b.long1 = containers.last;
}

// 90 in the form a plug-in asks (window 0 in the first long, mode 1 in the second): the front-most
// visible window that is a document or a dialog, passing over what floats above it (menus, lists,
// tips), by its number in the first long; 0 for none. Another form is answered with nothing.
void FrontDocumentWindow(QzHostCallBlock& b) {
  if (b.long1 != 0 || b.long2 != 1) return;
  std::vector<VWindow> windows;
  nexa::VWindowMgr::Get()->GetWindows(windows);
  for (const VWindow& window : windows) {
    const nexa::EWindowKind kind = window.GetKind();
    if (window.IsVisible() && (kind == nexa::EWindowKind::Document || kind == nexa::EWindowKind::Dialog)) {
      b.long1 = int32_t(window.GetNativeWindow());
      return;
    }
  }
}

}  // namespace

VQzPictureContainer* FindPluginPictureContainer(int32_t number) {
  auto found = Containers().held.find(number);
  return found == Containers().held.end() ? nullptr : found->second.container.get();
}

std::unique_ptr<VQzPictureContainer> TakePluginPictureContainer(int32_t number) {
  auto found = Containers().held.find(number);
  if (found == Containers().held.end()) return nullptr;
  std::unique_ptr<VQzPictureContainer> taken = std::move(found->second.container);
  Containers().Forget(found);
  return taken;
}

void DropPluginPictureContainers(int32_t pluginIndex) {
  PictureContainers& containers = Containers();
  for (auto it = containers.held.begin(); it != containers.held.end();) {
    auto next = std::next(it);
    if (pluginIndex == kEveryPlugin || it->second.owner == pluginIndex) containers.Forget(it);
    it = next;
  }
}

size_t CountPluginPictureContainers(int32_t pluginIndex) {
  const PictureContainers& containers = Containers();
  if (pluginIndex == kEveryPlugin) return containers.held.size();
  auto owned = containers.made.find(pluginIndex);
  return owned == containers.made.end() ? 0 : owned->second.size();
}

bool DispatchWindowSelector(int16_t s, QzHostCallBlock* block) {
  QzHostCallBlock& b = *block;
  switch (s) {
    case 90: FrontDocumentWindow(b); return true;
    case 420: PutWindowAtHandle(b, nexa::VWindowMgr::Get()->GetFrontWindow()); return true;
    case 418:
      if (WindowFlags* flags = FlagsOf(WindowAtHandle(b), true)) flags->flagB = b.flag;
      return true;
    case 419:
    case 422: {
      const WindowFlags* flags = FlagsOf(WindowAtHandle(b), false);
      if (flags) b.flag = s == 419 ? flags->flagB : flags->flagA;
      else b.error = kErrRefused;
      return true;
    }
    case 600:
      if (WindowFlags* flags = FlagsOf(WindowAtHandle(b), true)) flags->flagC = b.long1 != 0;
      return true;
    case 421: WindowAtHandle(b).Raise(); return true;
    case 684: WindowNumbered(b.long1).Raise(); return true;
    case 688: WindowNumbered(b.long1).Show(); return true;
    case 689: WindowNumbered(b.long1).Hide(); return true;
    // A window closes as its close box closes it: what it shows (a form) ends with it.
    case 690: WindowNumbered(b.long1).HandleCloseRequest(); return true;
    case 380: {
      VWindow window = WindowAtHandle(b);
      if (window.IsVisible()) window.Hide();
      window.HandleCloseRequest();
      return true;
    }
    case 691: {
      VWindow window = WindowNumbered(b.long1);
      if (window.IsNull() || b.param1 <= 0 || b.param2 <= 0) return true;
      nexa::VRect bounds = window.GetBounds();
      bounds.SetWidth(b.param1);
      bounds.SetHeight(b.param2);
      window.SetBounds(bounds);
      return true;
    }
    case 692: WindowNumbered(b.long1).SetPos(nexa::VPoint(b.param1, b.param2)); return true;
    case 379: NewWindow(b); return true;
    case 66: SetTitle(b); return true;
    case 67: OpenAreaWindow(b); return true;
    case 68: CloseOwnWindow(b); return true;
    case 357: SetNextWindowKind(b.long1); return true;
    case 408: ApplyFlagsToEveryWindow(b); return true;
    case 610: NewPictureContainer(b); return true;
    default: return false;
  }
}
