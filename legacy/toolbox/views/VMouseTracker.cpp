#include "legacy/toolbox/views/VMouseTracker.h"

#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/system/VSystem.h"
#include "platform/fenestra/VApplication.h"
#include "platform/vuzorere/Windows.h"

namespace oldbox {

namespace {

class VStandardMouseTracker final : public VMouseTracker {
 public:
  bool IsButtonDown() override { return VSystem::IsMouseButtonDown(); }
  void GetMouse(sLONG& x, sLONG& y) override { VSystem::GetMousePosition(&x, &y); }
  uLONG GetTicks() override { return VSystem::GetTicks(); }
  bool StillDown() override {
    const sLONG button = nexa::VEventMgr::GetLastPressedButton();
    return button > 0 && nexa::VEventMgr::IsButtonStillDown(button);
  }
  // The host's other processes get their slice, then the window server's events come in
  // (waiting for one a moment): the loop never spins, and sees the button's release, even when
  // the host's yield comes back at once.
  void Pass() override {
    if (VEngine* engine = VEngine::Get()) engine->YieldToHost(-1);
    vuzorere::PumpWindowEvents(10);
  }
  void PassWaiting() override {
    if (VEngine* engine = VEngine::Get()) engine->YieldToHost(-1);
    vuzorere::PumpWindowEvents(nexa::VApplication::ShortenByIdleHook(10));
  }
};

VMouseTracker*& InstalledTracker() {
  static VMouseTracker* installed = nullptr;
  return installed;
}

}  // namespace

VMouseTracker& VMouseTracker::Get() {
  static VStandardMouseTracker standard;
  return InstalledTracker() ? *InstalledTracker() : standard;
}

void VMouseTracker::Install(VMouseTracker* tracker) { InstalledTracker() = tracker; }

bool VMouseTracker::QuitOrdered() {
  IEngineDelegate* delegate = VEngine::GetEngineDelegate();
  return delegate && delegate->IsQuitOrdered();
}

bool VMouseTracker::StaysDownFor(uLONG ticks) {
  const uLONG start = GetTicks();
  while (StillDown() && !QuitOrdered()) {
    if (GetTicks() - start >= ticks) return true;
    PassWaiting();
  }
  return false;
}

}  // namespace oldbox
