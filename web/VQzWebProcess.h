#pragma once
// A web process: a language process that runs web messages for the HTTP engine's threads. The
// object is shared by the session manager's lists, the messages that create it and the running
// process itself.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fundus/VMessage.h"
#include "platform/fundus/VSyncEvent.h"
#include "platform/fundus/VTask.h"

namespace nexa {
class VHTTPResponse;
}
class taskuser;

// Process kinds of web processes: in use, and waiting idle in the pool.
constexpr nexa::sLONG kWebProcessKindBusy = -3;
constexpr nexa::sLONG kWebProcessKindIdle = -32;

class VQzWebProcess : public nexa::VRefCountable {
 public:
  // Idle timeout in seconds: -1 never, 0 after its first message, -2 marked to end.
  VQzWebProcess(nexa::sLONG idleTimeout, const std::string& name, const std::string& contextUUID);

  // Creates the language process through the main task; 0 once it runs.
  nexa::VError StartProcess();
  // The process is made with its first message, in one hand-off to the main task: the request
  // that brings the message waits for its answer only. Until then it counts as running.
  void StartWithFirstMessage() { fStart = kStartDeferred; }
  // A process made for one request, which nothing else can reach: it ends as soon as that
  // request's message has run, instead of waiting for its release to mark it and wake it.
  void EndAfterFirstMessage() { fEndsAfterFirstMessage = true; }
  // A process that never got its first message will not start: true when it was still to start.
  bool DropDeferredStart() {
    int deferred = kStartDeferred;
    return fStart.compare_exchange_strong(deferred, kStartFailed);
  }
  // Runs the message in the process and waits for it: at most the inactive-process time-out,
  // never less than 300 s. The message's result.
  virtual nexa::VError ExecuteMessage(class VWebMessage* message);
  // Posts the message to the process without waiting for it; a deferred start makes the process
  // with it (`creation` then holds the creation message, posted to the main task). 0 once posted.
  nexa::VError PostMessageWithoutWaiting(VWebMessage* message, nexa::VRefPtr<VWebMessage>& creation);
  // A creation that failed or was withdrawn, or none could be asked for: the process will not
  // start.
  virtual void StartFailed();
  // The creation of a deferred start is over, run or withdrawn: false when it made the process,
  // then retained in `task`. Else the process will not start; a creation withdrawn before it ran
  // is reported failed here, one that ran and failed has said so itself.
  bool CreationFailed(const VWebMessage* creation, nexa::VRefPtr<nexa::VTask>& task);
  // How long a request waits for its message: the inactive-process time-out, at least 300 s.
  static nexa::sLONG MessageTimeoutMs();
  // As long for the creation of a process.
  static constexpr nexa::sLONG kCreationTimeoutMs = 15000;
  void Kill();
  bool IsBusy() const;
  void MarkToEnd();

  nexa::VRefPtr<nexa::VTask> RetainTask() const;
  bool HasTask() const;
  const std::string& GetName() const { return fName; }
  const std::string& GetSessionID() const { return fSessionID; }
  const std::string& GetContextUUID() const { return fContextUUID; }
  nexa::sLONG GetIdleTimeout() const { return fIdleTimeout; }
  void SetIdleTimeout(nexa::sLONG seconds) { fIdleTimeout = seconds; }
  nexa::uLONG GetIdleDeadline() const { return fIdleDeadline; }
  void RenewIdleDeadline();
  bool HasIdleDeadlinePassed() const;
  nexa::sLONG GetProcessNumber() const { return fProcessNumber; }
  // In use (kWebProcessKindBusy) or idle in the pool (kWebProcessKindIdle); the process takes it
  // on before it runs its next message.
  void SetProcessKind(nexa::sLONG kind) { fKind = kind; }
  nexa::sLONG GetProcessKind() const { return fKind; }

  // The busy lock: taken by the request that uses the process. A process marked to end lives on
  // until every request that asked for the lock before the mark has given it back. No thread owns
  // it: a request may take it on one thread and give it back on another, and a thread that serves
  // a request holding it may try it for another request of the session.
  void TakeBusyLock();
  // The busy lock when it is free now: false, and nothing held, when another request has it.
  bool TryTakeBusyLock();
  void ReleaseBusyLock();

  // The entry of the language process.
  static void WebProcessMain(taskuser* record);
  // The creation, run by the main task; a first message is posted to the new process.
  nexa::VError CreateLanguageProcessOnMainTask(VWebMessage* first = nullptr);

 protected:
  ~VQzWebProcess() override;
  // Called when the process leaves its loop.
  virtual void DoEnd();
  // Has a process that waits for its next message look at its state at once.
  void WakeTask();
  // The request that asks for a deferred start has done so; its creation is not yet with the main
  // task. Tests hold the start here.
  virtual void StartAsked() {}
  // The task that makes the process: the main task, null before there is one.
  virtual nexa::VTask* CreationTask() const { return nexa::VTask::GetMain(); }

  mutable std::mutex fTaskLock;
  nexa::VRefPtr<nexa::VTask> fTask;
  std::string fName;
  nexa::VRefPtr<nexa::VSyncEvent> fStarted;
  std::atomic<nexa::sLONG> fIdleTimeout;
  std::atomic<nexa::uLONG> fIdleDeadline{0};
  std::string fSessionID;
  std::string fContextUUID;
  std::mutex fBusyLock;  // guards fBusyTaken only, held for no longer than a look at it
  std::condition_variable fBusyFree;
  bool fBusyTaken = false;
  std::atomic<bool> fBusy{false};
  std::atomic<nexa::sLONG> fHolders{0};  // requests holding or waiting for the busy lock
  enum { kStarted, kStartDeferred, kStartAsked, kStartFailed };
  std::atomic<int> fStart{kStarted};
  std::atomic<bool> fEndsAfterFirstMessage{false};

 private:
  // Waits for the message posted with the creation, or queued behind it.
  nexa::VError WaitCreatedAndExecuted(VWebMessage* message, nexa::VRefPtr<VWebMessage> creation, nexa::sLONG timeoutMs);
  // Asks for the deferred start with this first message, unless another message did: true then,
  // with `creation` the creation posted to the main task (null without one: the start failed,
  // and StartFailed has been told).
  bool AskStart(VWebMessage* first, nexa::VRefPtr<VWebMessage>& creation);
  // Posts the message to the running process, or, while its creation waits for the main task,
  // queues it to be posted after the first (`creation` is then that creation). An HTTP error when
  // the process is gone or will not start.
  nexa::VError PostOrQueue(VWebMessage* message, nexa::VRefPtr<VWebMessage>& creation);
  // The creation on its way and the messages of other requests of the session that came meanwhile
  // (under fTaskLock).
  nexa::VRefPtr<VWebMessage> fCreation;
  std::vector<nexa::VRefPtr<VWebMessage>> fQueued;
  std::atomic<nexa::sLONG> fProcessNumber{-1};
  std::atomic<nexa::sLONG> fKind{kWebProcessKindBusy};
};
