#pragma once
// A legacy task run as a process of the host's scheduler: an event loop over the task's
// windows, or a loop of work steps. Started through the engine task runner.
#include "legacy/toolbox/events/VTask_Root.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

class VTask : public VTask_Root {
 public:
  static constexpr sLONG kDefaultStackSize = 16000;
  // Ten seconds of the program's clock: how long Stop waits for the task's loop to end.
  static constexpr uLONG kStopTimeoutTicks = 600;

  // A stack size of 0 is the default; the task is event-driven.
  VTask(VObject* owner, const VString& name, sLONG stackSize, bool local);
  VTask(VObject* owner, const char* name, sLONG stackSize, bool local);
  // A task deleted while its process runs tells the process, which then leaves it alone from
  // its next step on.
  ~VTask() override;

  // Delays the task's process (the current one without) by milliseconds × 6 / 100 ticks.
  void Delay(sLONG milliseconds) override;
  void Wake() override;
  // Makes the process; returns once the process has taken the task, or at once when the host
  // made none.
  void Start() override;
  sLONG Pause() override;
  // State 5; from another process, wakes the task's and waits until its loop has ended (the
  // time-out gives up, logged).
  void Stop() override;
  void ShowWindows(bool flag) override;
  void AddWindow(VFrame* frame) override;

  // The engine bridge's names of the same operations.
  void Sleep(sLONG milliseconds) { Delay(milliseconds); }
  void Resume() { Wake(); }
  void Run() { Start(); }
  void Kill() { Stop(); }
  void Started() { DoInit(); }
  bool Step() { return DoRun(); }
  void Idle() { DoIdle(); }
  void Finished() { DoDeInit(); }

  void SetEventDriven(bool flag) { fRunsEventLoop = flag; }
  const VString& GetName() const { return fName; }
  bool IsLocal() const { return fLocal; }
  sLONG GetCreatorProcess() const { return fCreatorProcess; }
  void SetDeletedFlag(uBYTE* flag) { fDeletedFlag = flag; }
  void ClearDeletedFlag() { fDeletedFlag = nullptr; }
  void HandleMenuCommand(sLONG /*command*/) {}

 private:
  static void TaskBody();
  // The byte is the body's: set when the task is deleted under the loop.
  void RunEventLoop(const uBYTE& deleted);
  void RunSteps(const uBYTE& deleted);
  // Where a key goes: the only window when it is active, else the first active one; none when
  // no window of the task is active.
  VFrame* KeyTarget() const;

  VStr<255> fName;
  sLONG fCreatorProcess = 0;
  bool fLocal = false;
  uBYTE* fDeletedFlag = nullptr;
};

// The task of a floating window: named after its owner, local, idling every 10 ticks.
class VFloaterTask : public VTask {
 public:
  VFloaterTask(VObject* owner, const VString& ownerName);
};

}  // namespace oldbox
