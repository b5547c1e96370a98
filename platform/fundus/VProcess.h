#pragma once
#include "platform/fundus/VObject.h"

namespace nexa {

// The running program. Run() calls DoRun() once Init() has succeeded, then DoQuit().
class VProcess : public VObject {
 public:
  VProcess();
  ~VProcess() override;
  static VProcess* Get() { return sProcess; }

  virtual bool Init();
  sLONG Run();
  virtual void DoRun() = 0;
  virtual void DoQuit();

  void QuitAsynchronously() { fQuitRequested = true; }
  bool IsQuitRequested() const { return fQuitRequested; }
  sLONG GetExitStatus() const { return fExitStatus; }
  void SetExitStatus(sLONG status) { fExitStatus = status; }

 protected:
  bool fQuitRequested = false;
  sLONG fExitStatus = 0;

 private:
  static VProcess* sProcess;
};

}  // namespace nexa
