#pragma once
// A maintenance task on a thread of its own, run in steps: DoInit once, DoRunStep until it answers
// false or the task is killed, DoDeInit once. The owner waits for the end or polls IsFinished.
#include <condition_variable>
#include <mutex>

#include "platform/fundus/VTask.h"

class VMaintenanceTask : public nexa::VTask {
 public:
  VMaintenanceTask();
  // Whether DoDeInit has run; WaitFinished waits at most `milliseconds` for it.
  bool IsFinished() const;
  bool WaitFinished(nexa::sLONG milliseconds) const;
  // The error the task ended with (0: none), once finished.
  nexa::VError GetError() const;
  // Asks the task to end, breaking off the step it is in where it can, and waits at most
  // `milliseconds` for it: whether it ended.
  bool StopAndWait(nexa::sLONG milliseconds);

 protected:
  ~VMaintenanceTask() override;
  nexa::sLONG DoRun() override;
  virtual bool DoInit() = 0;  // false: the task ends (DoDeInit still runs)
  virtual bool DoRunStep() = 0;
  virtual void DoDeInit() = 0;
  // Breaks off the step running now (another thread calls it); nothing by default.
  virtual void DoInterrupt() {}
  void SetError(nexa::VError err);
  nexa::VError GetErrorLocked() const { return fError; }

  mutable std::mutex fMutex;  // the results shared with the owner

 private:
  mutable std::condition_variable fFinishedChanged;
  bool fFinished = false;
  nexa::VError fError = nexa::VE_OK;
};
