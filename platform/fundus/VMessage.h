#pragma once
#include <condition_variable>
#include <mutex>

#include "platform/fundus/VObject.h"

namespace nexa {

class VTask;

// Work handed to a task, which executes it in its own context (its fiber or
// thread), when it executes its messages.
class VMessage : public VRefCountable {
 public:
  VMessage();

  // Queues the message for the task and returns.
  void PostTo(VTask* task);
  // Queues it and waits until it has been executed; executes it at once when the task is the
  // current one. False when it cannot be waited for (no task; a fiber of this thread while no
  // scheduler runs the fibers): the message then stays queued.
  bool SendTo(VTask* task);
  // As SendTo, waiting at most timeoutMs (-1: no limit); false when not executed by then (the
  // message stays queued and may still run later).
  bool SendTo(VTask* task, sLONG timeoutMs);
  // Waits for a message already sent; false on time-out.
  bool WaitExecuted(sLONG timeoutMs);
  // As SendTo, executing the current task's own messages while waiting.
  bool PostToAndWaitExecutingMessages(VTask* task);
  // Binds the message to the task that is to execute it without queuing it.
  void ActivateContext(VTask* task);
  VTask* GetTarget() const { return fTarget.Get(); }

  // Runs the work once and wakes whoever waits for it.
  void Execute();
  // A message that has not begun to run never will: true when it was withdrawn so.
  bool Cancel();
  bool IsExecuted() const;
  // Wakes the threads waiting for the message.
  void WakeWaiters() { fDone.notify_all(); }

 protected:
  ~VMessage() override;
  virtual void DoExecute() = 0;
  // Called once the message has run and counts as executed: wakes its waiters. A kind of message
  // may have them woken by another thread (keeping the message alive until then).
  virtual void DidExecute() { WakeWaiters(); }

 private:
  bool CanWaitFor(VTask* task) const;

  VRefPtr<VTask> fTarget;
  mutable std::mutex fMutex;
  std::condition_variable fDone;
  bool fExecuted = false;
  bool fExecuting = false;
};

}  // namespace nexa
