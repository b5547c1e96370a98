#include "legacy/toolbox/views/VMouseTracker.h"

#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/system/VSystem.h"

namespace oldbox {

namespace {

class VStandardMouseTracker final : public VMouseTracker {
 public:
  bool IsButtonDown() override { return VSystem::IsMouseButtonDown(); }
  void GetMouse(sLONG& x, sLONG& y) override { VSystem::GetMousePosition(&x, &y); }
  uLONG GetTicks() override { return VSystem::GetTicks(); }
  void Pass() override {
    if (VEngine* engine = VEngine::Get()) engine->YieldToHost(-1);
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

}  // namespace oldbox
