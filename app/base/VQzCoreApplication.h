#pragma once
#include "platform/fenestra/VApplication.h"

// The core of the application object: what every edition shares and what the lower layers ask
// of the application (quit requests, start-up state).
class VQzCoreApplication : public nexa::VApplication {
 public:
  VQzCoreApplication();
  ~VQzCoreApplication() override;
  static VQzCoreApplication* Get();

  bool Init() override;
  void DoQuit() override;

  bool IsQuitRequested() const { return fQuitRequested; }
  // Asks the application to quit; the pending object is kept for the quit sequence.
  void RequestQuit(nexa::sLONG reason, nexa::sLONG a, void* pendingObject);
  nexa::sLONG GetQuitReason() const { return fQuitReason; }

 private:
  nexa::sLONG fQuitReason = 0;
  void* fPendingObject = nullptr;
};
