#pragma once
#include <string>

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
  virtual void RequestQuit(nexa::sLONG reason, nexa::sLONG a, void* pendingObject);
  nexa::sLONG GetQuitReason() const { return fQuitReason; }
  // Asks the application to quit and open the database again, on another data file when a
  // path is given (`create`: a new one there).
  void RequestRestart(const std::string& dataPath, bool create);
  // After the quit: whether a restart was asked for; the request is taken and the quit undone.
  bool TakeRestartRequest(std::string* outDataPath);
  // The mode the application runs in, 0 to 5, as the language sets and reads it.
  nexa::sLONG GetApplicationMode() const { return fApplicationMode; }
  void SetApplicationMode(nexa::sLONG mode) { fApplicationMode = mode; }

 private:
  nexa::sLONG fQuitReason = 0;
  void* fPendingObject = nullptr;
  bool fRestartRequested = false;
  std::string fRestartDataPath;
  nexa::sLONG fApplicationMode = 0;
};
