#pragma once
// What a backup tells the maintenance center and asks of it. The center installs its calls while
// its window is open; without them a backup shows its progress by itself.
#include <functional>

#include "platform/fundus/Kernel.h"

struct VMaintenanceCenterLink {
  // The operation running: 4 a backup, 0 none.
  std::function<void(nexa::sLONG operation)> setBusy;
  std::function<bool()> isBackupPageShown;
  std::function<void(bool determinate)> showBackupProgress;
  std::function<void(nexa::sLONG percent)> setBackupProgress;
  std::function<bool()> isBackupStopRequested;
};

// Installed by the center when it opens, removed (an empty link) when it closes.
void SetMaintenanceCenterLink(const VMaintenanceCenterLink& link);
const VMaintenanceCenterLink& GetMaintenanceCenterLink();
// The operation running, kept for the process: a center opened or a page shown while it runs
// shows it too.
void SetMaintenanceCenterBusy(nexa::sLONG operation);
nexa::sLONG GetMaintenanceCenterBusy();
