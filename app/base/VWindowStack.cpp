#include "app/base/VWindowStack.h"

#include <algorithm>
#include <map>
#include <memory>

using namespace nexa;

namespace {

std::map<sLONG, std::unique_ptr<VWindowStack>>& Stacks() {
  static std::map<sLONG, std::unique_ptr<VWindowStack>> stacks;
  return stacks;
}

VWindowStack::ControllerFinder gFinder = nullptr;
VWindowStack::ControllerCloser gCloser = nullptr;

VObject* ControllerOf(const VWindow& window) {
  return gFinder && !window.IsNull() ? gFinder(window.GetNativeWindow()) : nullptr;
}

}  // namespace

VWindowStack& VWindowStack::OfProcess(sLONG process) {
  auto& slot = Stacks()[process];
  if (!slot) slot = std::make_unique<VWindowStack>();
  return *slot;
}

void VWindowStack::ForgetProcess(sLONG process) { Stacks().erase(process); }

sLONG VWindowStack::FindProcessOfWindow(const VWindow& window) {
  if (window.IsNull()) return 0;
  for (const auto& [process, stack] : Stacks())
    if (stack && stack->ContainsWindow(window)) return process;
  return 0;
}

void VWindowStack::SetControllerHooks(ControllerFinder finder, ControllerCloser closer) {
  gFinder = finder;
  gCloser = closer;
}

void VWindowStack::Prune() const {
  fEntries.erase(std::remove_if(fEntries.begin(), fEntries.end(), [](const Entry& e) { return e.window.IsNull(); }),
                 fEntries.end());
}

void VWindowStack::Push(const Entry& entry) {
  Remove(entry.window);
  fEntries.push_back(entry);
}

bool VWindowStack::Remove(const VWindow& window) {
  Prune();
  auto it = std::find_if(fEntries.begin(), fEntries.end(), [&](const Entry& e) { return e.window == window; });
  if (it == fEntries.end()) return false;
  fEntries.erase(it);
  return true;
}

sLONG VWindowStack::GetLevel() const {
  Prune();
  return sLONG(fEntries.size());
}

const std::vector<VWindowStack::Entry>& VWindowStack::GetEntries() const {
  Prune();
  return fEntries;
}

bool VWindowStack::ContainsWindow(const VWindow& window) const {
  Prune();
  return !window.IsNull() &&
         std::any_of(fEntries.begin(), fEntries.end(), [&](const Entry& e) { return e.window == window; });
}

VWindow VWindowStack::GetTopWindow() const {
  Prune();
  return fEntries.empty() ? VWindow() : fEntries.back().window;
}

void VWindowStack::GetBottomWindow(VWindow& out) const {
  Prune();
  out = fEntries.empty() ? VWindow() : fEntries.front().window;
}

VString VWindowStack::GetTopTitle() const {
  Prune();
  return fEntries.empty() ? VString() : fEntries.back().title;
}

uBYTE VWindowStack::GetTopFlag() const {
  Prune();
  return fEntries.empty() ? 0 : fEntries.back().flag;
}

VFormGeometry* VWindowStack::GetTopGeometry() const {
  Prune();
  return fEntries.empty() ? nullptr : fEntries.back().geometry;
}

VString VWindowStack::GetTopCloseBoxMethod() const {
  Prune();
  return fEntries.empty() ? VString() : fEntries.back().closeBoxMethod;
}

VObject* VWindowStack::FindTopController() const {
  Prune();
  for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it)
    if (VObject* controller = ControllerOf(it->window)) return controller;
  return nullptr;
}

void VWindowStack::CloseWindowsAbove(sLONG level, bool closeMarkedTopForm) {
  Prune();
  if (closeMarkedTopForm && !fEntries.empty() && fEntries.back().flag && gCloser) {
    if (VObject* controller = ControllerOf(fEntries.back().window)) gCloser(controller);
    Prune();
  }
  while (sLONG(fEntries.size()) > std::max<sLONG>(level, 0)) {
    VWindow window = fEntries.back().window;
    // A window that still shows a form stays, with the windows under it.
    if (ControllerOf(window)) break;
    fEntries.pop_back();
    window.Close();
  }
}
