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

  // Waits (yielding) while another start is under way, then becomes the pending runner. The
  // wait needs no limit of its own: the creator of the start under way gives up within its
  // time-out, and only a slot nobody uses may be taken (its creator's process is gone).
  explicit VEngineTaskRunner(VTask_Root* task);
  ~VEngineTaskRunner() override;
  VEngineTaskRunner(const VEngineTaskRunner&) = delete;
  VEngineTaskRunner& operator=(const VEngineTaskRunner&) = delete;

  VTask_Root* GetTask() const { return fTask; }
  // The new process takes the task; the creator can tell afterwards, even when it gave up
  // waiting for the signal.
  VTask_Root* TakeTask() {
    fTaken = 1;
    return fTask;
  }
  bool IsTaken() const { return fTaken != 0; }
  // The process the host made for this start (0 until it answers).
  sLONG GetProcess() const { return fProcess; }
  // The start under way, or null.
  static VEngineTaskRunner* GetPending();
  // The start under way whose process is the given one, or null: a process that comes late
  // must not take a task made for another.
  static VEngineTaskRunner* GetPendingFor(sLONG process);
  // The same for a new process, which may run before its creator has the host's answer: it
  // waits (yielding, within the time-out) until the start under way knows its process.
  static VEngineTaskRunner* AwaitPendingFor(sLONG process);
  // The new process has taken the task: it waits until the creator has seen it.
  void SignalStarted();
  // The creator, with the process number the host answered (kept for GetPendingFor): false at
  // once without one, and false (logged) when the process has not signalled within the
  // time-out.
  bool WaitForStart(sLONG process);

 private:
  VTask_Root* fTask;
  sLONG fProcess = 0;
  uBYTE fStarted = 0;
  uBYTE fTaken = 0;
};

}  // namespace oldbox
