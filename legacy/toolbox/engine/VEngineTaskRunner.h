#pragma once
// The hand-over of a legacy task from the process that starts it to the process made for it:
// one start at a time, the creator waiting until the new process has taken its task.
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VTask_Root;

class VEngineTaskRunner : public VObject {
 public:
  // Ten seconds of the program's clock: how long either side waits for the other.
  static constexpr uLONG kStartTimeoutTicks = 600;

  // Waits (yielding) while another start is under way, then becomes the pending runner.
  explicit VEngineTaskRunner(VTask_Root* task);
  ~VEngineTaskRunner() override;
  VEngineTaskRunner(const VEngineTaskRunner&) = delete;
  VEngineTaskRunner& operator=(const VEngineTaskRunner&) = delete;

  VTask_Root* GetTask() const { return fTask; }
  // The start under way, or null.
  static VEngineTaskRunner* GetPending();
  // The new process has taken the task: it waits until the creator has seen it.
  void SignalStarted();
  // The creator, with the process number the host answered: false at once without one, and
  // false (logged) when the process has not signalled within the time-out.
  bool WaitForStart(sLONG process);

 private:
  VTask_Root* fTask;
  uBYTE fStarted = 0;
};

}  // namespace oldbox
