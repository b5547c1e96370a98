#include "legacy/toolbox/views/VFocusMgr.h"

#include <algorithm>

#include "legacy/toolbox/views/VFrame.h"
#include "legacy/toolbox/views/VKeySwitch.h"

namespace oldbox {

namespace {

VFocusMgr*& CurrentFocusManager() {
  static VFocusMgr* current = nullptr;
  return current;
}

std::vector<VFocusMgr*>& LiveManagers() {
  static std::vector<VFocusMgr*> live;
  return live;
}

bool ChainHolds(const std::vector<VFrame*>& list, VFrame* frame) {
  return std::find(list.begin(), list.end(), frame) != list.end();
}

}  // namespace

VFocusMgr* VFocusMgr::GetCurrent() { return CurrentFocusManager(); }

VFocusMgr::VFocusMgr(VWindow* owner) : fOwner(owner) { LiveManagers().push_back(this); }

VFocusMgr::~VFocusMgr() {
  if (CurrentFocusManager() == this) CurrentFocusManager() = nullptr;
  auto& live = LiveManagers();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void VFocusMgr::ForgetEverywhere(VFrame* frame) {
  for (VFocusMgr* manager : LiveManagers()) manager->ForgetFrame(frame);
}

void VFocusMgr::ForgetFrame(VFrame* frame) {
  Forget(fChain, frame);
  Forget(fListeners, frame);
  Forget(fLateListeners, frame);
  if (fFocus == frame) fFocus = nullptr;
  if (fDefaultFocus == frame) fDefaultFocus = nullptr;
}

void VFocusMgr::Forget(std::vector<VFrame*>& list, VFrame* frame) {
  list.erase(std::remove(list.begin(), list.end(), frame), list.end());
}

void VFocusMgr::TellListeners(VFrame* oldFocus, VFrame* newFocus) {
  fTelling = true;
  const std::vector<VFrame*> listeners = fListeners;
  // A listener told may make another go: that one is told nothing.
  for (VFrame* listener : listeners)
    if (ChainHolds(fListeners, listener)) listener->FocusChanged(oldFocus, newFocus);
  fTelling = false;
  for (VFrame* late : fLateListeners)
    if (!ChainHolds(fListeners, late)) fListeners.push_back(late);
  fLateListeners.clear();
}

bool VFocusMgr::MoveFocusTo(VFrame* frame) {
  if (frame == fFocus) return true;
  if (fFocus && !fFocus->CanLoseFocus()) return false;
  VFrame* old = fFocus;
  TellListeners(old, frame);
  if (old) old->LoseFocus(frame);
  fFocus = frame;
  if (frame) frame->TakeFocus();
  return true;
}

bool VFocusMgr::HandleNotify(VFrame* sender, sLONG message, void* data) {
  const auto flag = reinterpret_cast<intptr_t>(data);
  switch (message) {
    case kMsgGetFocusManager: *static_cast<VFocusMgr**>(data) = this; return true;
    case kMsgTakeOverFocusChain: {
      auto* other = static_cast<VFocusMgr*>(data);
      if (!other || other == this) return true;
      for (VFrame* f : other->fChain)
        if (!ChainHolds(fChain, f)) fChain.push_back(f);
      for (VFrame* f : other->fListeners)
        if (!ChainHolds(fListeners, f)) fListeners.push_back(f);
      other->fChain.clear();
      other->fListeners.clear();
      return true;
    }
    case kMsgFocusUsers: fUsers += flag ? 1 : -1; return true;
    case kMsgCountFocusUsers: *static_cast<sLONG*>(data) = fUsers; return true;
    case kMsgEnableFocus:
      if (flag) {
        if (!ChainHolds(fChain, sender)) fChain.push_back(sender);
      } else {
        Forget(fChain, sender);
      }
      return true;
    case kMsgListenToFocus:
      if (flag) {
        auto& list = fTelling ? fLateListeners : fListeners;
        if (!ChainHolds(list, sender)) list.push_back(sender);
      } else {
        Forget(fListeners, sender);
        Forget(fLateListeners, sender);
      }
      return true;
    case kMsgMakeDefaultFocus: fDefaultFocus = sender; return true;
    case kMsgGetDefaultFocus: *static_cast<VFrame**>(data) = fDefaultFocus; return true;
    case kMsgRequestFocus:
      if (sender == fFocus) return false;  // the record says focus while the frame's flag does not
      return MoveFocusTo(sender);
    case kMsgGetFocus: *static_cast<VFrame**>(data) = fFocus; return true;
    case kMsgTakeFocus:
      if (sender != fFocus) {
        VFrame* old = fFocus;
        TellListeners(old, sender);
        fFocus = sender;
        if (old) old->LoseFocus(sender);
      }
      CurrentFocusManager() = this;
      return true;
    case kMsgLoseFocus:
      if (sender == fFocus) fFocus = nullptr;
      return true;
    case kMsgFrameGoes: ForgetFrame(sender); return true;
    default: return false;
  }
}

void VFocusMgr::Activate() {
  CurrentFocusManager() = this;
  // The frame that had the focus when the window was deactivated gets it back: its record stayed
  // while its flag went, and a click on it alone could never give it back.
  if (fFocus && !fFocus->IsFocused()) {
    VFrame* focus = fFocus;
    TellListeners(nullptr, focus);
    focus->TakeFocus();
    return;
  }
  if (!fFocus && fDefaultFocus) {
    TellListeners(nullptr, fDefaultFocus);
    fFocus = fDefaultFocus;
    fDefaultFocus->TakeFocus();
  }
}

void VFocusMgr::Deactivate() {
  if (CurrentFocusManager() == this) CurrentFocusManager() = nullptr;
  if (!fFocus) return;
  VFrame* focus = fFocus;
  TellListeners(focus, nullptr);
  focus->LoseFocus(nullptr);
  fFocus = focus;  // the record stays for the next activation
}

void VFocusMgr::Idle() {
  if (fFocus) return;
  VFrame* next = fDefaultFocus;
  if (!next)
    for (VFrame* f : fChain)
      if (f->IsEnabled()) {
        next = f;
        break;
      }
  if (!next) return;
  TellListeners(nullptr, next);
  fFocus = next;
  next->TakeFocus();
}

bool VFocusMgr::CanLoseFocus() { return !fFocus || fFocus->CanLoseFocus(); }

void VFocusMgr::TabToNext(bool backwards) {
  if (fFocus && !fFocus->CanLoseFocus()) return;
  if (fFocus) {
    VFocusMgr* nested = nullptr;
    if (fFocus->Notify(fFocus, kMsgGetFocusManager, &nested) && nested && nested != this) {
      nested->TabToNext(backwards);
      return;
    }
  }
  if (fChain.empty()) return;
  const auto n = sLONG(fChain.size());
  sLONG at = -1;
  for (sLONG i = 0; i < n; ++i)
    if (fChain[size_t(i)] == fFocus) at = i;
  for (sLONG step = 1; step <= n; ++step) {
    sLONG i = at < 0 ? (backwards ? n - step : step - 1) : ((at + (backwards ? -step : step)) % n + n) % n;
    VFrame* candidate = fChain[size_t(i)];
    if (!candidate->IsEnabled()) continue;
    if (candidate != fFocus) MoveFocusTo(candidate);
    return;
  }
}

sLONG VFocusMgr::DispatchKey(VKeySwitch& key, bool tabOnly) {
  sLONG answer = fFocus ? fFocus->PassKey(key) : 1;
  if (answer == 1 && key.GetKeyCode() == kKeyTab) {
    if (tabOnly) {
      VFrame* before = fFocus;
      TabToNext(key.IsShift());
      if (fFocus != before) answer = 0;
    } else if (CanLoseFocus()) {
      Deactivate();
      answer = key.IsShift() ? 3 : 2;
    }
  }
  return answer;
}

}  // namespace oldbox
