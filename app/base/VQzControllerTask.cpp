#include "app/base/VQzControllerTask.h"

#include "app/base/VQzCoreApplication.h"

namespace {
VQzControllerTask* gController = nullptr;
}

VQzControllerTask* VQzControllerTask::Get() { return gController; }

VQzControllerTask* VQzControllerTask::Start(nexa::VTask* task) {
  Stop();
  gController = new VQzControllerTask(task);
  return gController;
}

void VQzControllerTask::Stop() {
  delete gController;
  gController = nullptr;
}

void VQzControllerTask::BeginShutdownNotice() {
  if (!fSyncEvent) fSyncEvent = nexa::VRefPtr<nexa::VSyncEvent>::Adopt(new nexa::VSyncEvent());
}

bool VQzControllerTask::AcquireErrorDialog(bool wait, bool& abort) {
  abort = false;
  if (!fSyncEvent) return true;
  if (fShutdownUnderWay && nexa::VTask::GetCurrent() == fTask.Get()) return false;
  bool locked = wait ? fSyncEvent->Lock() : fSyncEvent->TryToLock();
  VQzCoreApplication* app = VQzCoreApplication::Get();
  if (!locked || (fShutdownUnderWay && app && app->IsQuitRequested())) {
    abort = true;
    return false;
  }
  return true;
}
