#include "app/base/VQzWindowManager.h"

#include <algorithm>

using nexa::sLONG;

VQzWindowManager& VQzWindowManager::Get() {
  static VQzWindowManager* manager = new VQzWindowManager();
  return *manager;
}

QzWindowRef VQzWindowManager::NewWindow(sLONG ownerProcess, sLONG kind, const QzRect& bounds, bool visible) {
  auto state = std::make_unique<VQzWindowState>();
  state->window = fNextWindow++;
  state->number = fNextNumber++;
  state->ownerProcess = ownerProcess;
  state->kind = kind;
  state->bounds = bounds;
  state->visible = visible;
  QzWindowRef window = state->window;
  fWindows.insert(fWindows.begin(), std::move(state));
  return window;
}

void VQzWindowManager::DisposeWindow(QzWindowRef window) {
  auto it = std::find_if(fWindows.begin(), fWindows.end(), [window](const auto& s) { return s->window == window; });
  if (it == fWindows.end()) return;
  fWindows.erase(it);
  if (fActive == window) fActive = 0;
  if (fMouseWindow == window) fMouseWindow = 0;
  if (fFocusWindow == window) fFocusWindow = 0;
  if (fPendingParent == window) fPendingParent = 0;
}

void VQzWindowManager::DisposeAll() {
  fWindows.clear();
  fActive = fMouseWindow = fFocusWindow = fPendingParent = 0;
}

VQzWindowState* VQzWindowManager::FindWindowState(QzWindowRef window) const {
  if (!window) return nullptr;
  for (const auto& s : fWindows)
    if (s->window == window) return s.get();
  return nullptr;
}

sLONG VQzWindowManager::GetWindowProcess(QzWindowRef window) const {
  VQzWindowState* s = FindWindowState(window);
  return s ? s->ownerProcess : -1;
}

sLONG VQzWindowManager::GetWindowKind(QzWindowRef window) const {
  VQzWindowState* s = FindWindowState(window);
  return s ? s->kind : 0;
}

QzWindowRef VQzWindowManager::GetNthManagedWindow(sLONG number) const {
  for (const auto& s : fWindows)
    if (s->number == number) return s->window;
  return 0;
}

QzWindowRef VQzWindowManager::GetFrontWindow() const {
  for (const auto& s : fWindows)
    if (s->visible) return s->window;
  return 0;
}

QzWindowRef VQzWindowManager::GetFrontDocumentWindow() const {
  for (const auto& s : fWindows)
    if (s->visible && !s->floating) return s->window;
  return 0;
}

sLONG VQzWindowManager::GetFrontProcess() const { return GetWindowProcess(GetFrontDocumentWindow()); }

QzWindowRef VQzWindowManager::FindWindowByHit(sLONG h, sLONG v, sLONG& part) const {
  part = 0;
  for (const auto& s : fWindows) {
    if (s->visible && s->bounds.Contains(h, v)) {
      // The grow box is the 15-pixel square at the bottom right corner.
      part = h >= s->bounds.right - 15 && v >= s->bounds.bottom - 15 ? 5 : 3;
      return s->window;
    }
  }
  return 0;
}

bool VQzWindowManager::IsBehindWindowOfKind(QzWindowRef window, sLONG kind) const {
  for (const auto& s : fWindows) {
    if (s->window == window) return false;
    if (s->visible && s->kind == kind) return true;
  }
  return false;
}

void VQzWindowManager::SelectWindow(QzWindowRef window) {
  auto it = std::find_if(fWindows.begin(), fWindows.end(), [window](const auto& s) { return s->window == window; });
  if (it == fWindows.end() || it == fWindows.begin()) return;
  std::unique_ptr<VQzWindowState> state = std::move(*it);
  fWindows.erase(it);
  fWindows.insert(fWindows.begin(), std::move(state));
}

void VQzWindowManager::SelectWindowAndActivate(QzWindowRef window) {
  if (!FindWindowState(window)) return;
  SelectWindow(window);
  fActive = window;
}

void VQzWindowManager::SetVisible(QzWindowRef window, bool visible) {
  if (VQzWindowState* s = FindWindowState(window)) s->visible = visible;
}

std::vector<QzWindowRef> VQzWindowManager::GetWindowsOfProcess(sLONG process) const {
  std::vector<QzWindowRef> windows;
  for (const auto& s : fWindows)
    if (s->ownerProcess == process) windows.push_back(s->window);
  return windows;
}

sLONG VQzWindowManager::HideWindowsOfProcess(sLONG process) {
  for (const auto& s : fWindows)
    if (s->ownerProcess == process) s->visible = false;
  return 0;
}

void VQzWindowManager::ShowWindowsOfProcess(sLONG process) {
  for (const auto& s : fWindows)
    if (s->ownerProcess == process && !s->keptHidden) s->visible = true;
}

void VQzWindowManager::SelectWindowsOfProcess(sLONG process) {
  std::vector<QzWindowRef> windows = GetWindowsOfProcess(process);
  // Bring them forward keeping their order among themselves.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) SelectWindow(*it);
}

void VQzWindowManager::CloseWindowsOfProcess(sLONG process) {
  for (QzWindowRef window : GetWindowsOfProcess(process)) DisposeWindow(window);
}

sLONG VQzWindowManager::TakePendingWindowKind() {
  sLONG kind = fPendingKind;
  fPendingKind = 0;
  return kind;
}

sLONG HideWindowsOfProcess(sLONG process) { return VQzWindowManager::Get().HideWindowsOfProcess(process); }
void ShowWindowsOfProcess(sLONG process) { VQzWindowManager::Get().ShowWindowsOfProcess(process); }
void SelectWindowsOfProcess(sLONG process) { VQzWindowManager::Get().SelectWindowsOfProcess(process); }
void CloseWindowsOfProcess(sLONG process) { VQzWindowManager::Get().CloseWindowsOfProcess(process); }
void SetPendingWindowKind(sLONG kind) { VQzWindowManager::Get().SetPendingWindowKind(kind); }
void SetPendingParentWindow(QzWindowRef window) { VQzWindowManager::Get().SetPendingParentWindow(window); }

void AdjustWindowDisableCount(QzWindowRef window, bool lower) {
  if (VQzWindowState* s = VQzWindowManager::Get().FindWindowState(window)) s->disableCount += lower ? -1 : 1;
}
