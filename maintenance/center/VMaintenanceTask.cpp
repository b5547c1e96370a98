#include "maintenance/center/VMaintenanceTask.h"

#include <chrono>

#include "platform/fundus/VProgressIndicator.h"

using namespace nexa;

VMaintenanceTask::VMaintenanceTask() : VTask(nullptr, 0, eTaskStylePreemptive, nullptr) {}
VMaintenanceTask::~VMaintenanceTask() = default;

sLONG VMaintenanceTask::DoRun() {
  if (DoInit()) {
    while (DoRunStep()) {
      if (IsDying()) {
        // Killed by its owner: what a cancelled progress gives.
        SetError(VE_USER_ABORTED);
        break;
      }
    }
  }
  DoDeInit();
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fFinished = true;
  }
  fFinishedChanged.notify_all();
  return 0;
}

bool VMaintenanceTask::IsFinished() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fFinished;
}

bool VMaintenanceTask::WaitFinished(sLONG milliseconds) const {
  std::unique_lock<std::mutex> lock(fMutex);
  return fFinishedChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return fFinished; });
}

bool VMaintenanceTask::StopAndWait(sLONG milliseconds) {
  Kill();
  DoInterrupt();
  return WaitFinished(milliseconds);
}

VError VMaintenanceTask::GetError() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fError;
}

void VMaintenanceTask::SetError(VError err) {
  std::lock_guard<std::mutex> lock(fMutex);
  if (fError == VE_OK) fError = err;
}
