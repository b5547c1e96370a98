#pragma once
// A legacy task: the windows of one floating editor, tool bar or dockable view, run by a
// process of its own, with the messages other tasks post to it and a periodic idle call. The
// engine bridge's tasks implement the process operations.
#include <vector>

#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VFrame;

// A command sent from one legacy object to another that runs in a different task.
class VMessage : public VObject {
 public:
  VMessage(VObject* sender, sLONG command, intptr_t parameter) : fSender(sender), fCommand(command), fParameter(parameter) {}

  VObject* GetSender() const { return fSender; }
  sLONG GetCommand() const { return fCommand; }
  intptr_t GetParameter() const { return fParameter; }
  void GetContents(VObject** outSender, sLONG* outCommand, intptr_t* outParameter) const;
  // Stores the result and marks the message done.
  void SetResult(uBYTE result) {
    fResult = result;
    fDone = 1;
  }
  bool IsDone() const { return fDone != 0; }
  uBYTE GetResult() const { return fResult; }
  // Yields to the other processes until the receiver is done: false, logged, when it is not
  // within the time-out (10 seconds of the program's clock).
  bool WaitUntilDone(uLONG timeoutTicks = kWaitTimeoutTicks);

  static constexpr uLONG kWaitTimeoutTicks = 600;

 private:
  VObject* fSender;
  sLONG fCommand;
  intptr_t fParameter;
  uBYTE fResult = 0;
  uBYTE fDone = 0;
};

class VTask_Root : public VObject {
 public:
  static constexpr sLONG kStateStop = 5;

  VTask_Root(VObject* owner, sLONG stackSize, bool runsEventLoop);
  VTask_Root();
  // Deletes neither the windows nor the messages still listed.
  ~VTask_Root() override = default;
  VTask_Root(const VTask_Root&) = delete;
  VTask_Root& operator=(const VTask_Root&) = delete;

  virtual void Delay(sLONG milliseconds) = 0;
  virtual void Wake() = 0;
  virtual void Start() = 0;
  virtual sLONG Pause() = 0;
  virtual void Stop() { fState = kStateStop; }
  virtual sLONG GetStackSize() const { return fStackSize; }
  virtual void* GetHook(sLONG /*value*/) { return nullptr; }
  virtual bool HandleCommand(sLONG /*command*/, intptr_t /*parameter*/, intptr_t /*extra*/) { return false; }
  virtual void PostMessage(VMessage* message) { fMessages.push_back(message); }
  virtual bool ReceiveCommand(VObject* sender, sLONG command, intptr_t parameter, intptr_t extra);
  virtual sLONG GetState() const { return fState; }
  virtual void ShowWindows(bool /*flag*/) {}
  virtual void DoInit() {}
  // A task without event loop is called again while it answers true and runs.
  virtual bool DoRun() { return false; }
  virtual void DoIdle() {}
  virtual void DoDeInit() {}
  virtual void AddWindow(VFrame* frame);
  virtual void RemoveWindow(VFrame* frame);
  virtual void IdleWindows();

  // The oldest message, now the caller's; null when none.
  VMessage* PopMessage();
  VFrame* FindWindow(VFrame* frame) const;
  sLONG CountWindows() const { return sLONG(fWindows.size()); }
  const std::vector<VFrame*>& GetWindows() const { return fWindows; }
  // False within the idle period of the last idle call (a wrapped tick count too); otherwise
  // idles the windows and the task and answers true.
  bool IdleIfDue();

  VObject* GetOwner() const { return fOwner; }
  bool RunsEventLoop() const { return fRunsEventLoop; }
  void SetDeleteWhenFinished(bool flag) { fDeleteWhenFinished = flag; }
  bool IsDeleteWhenFinished() const { return fDeleteWhenFinished; }
  sLONG GetWaitTicks() const { return fWaitTicks; }
  sLONG GetProcess() const { return fProcess; }

 protected:
  std::vector<VFrame*> fWindows;
  VObject* fOwner = nullptr;
  std::vector<VMessage*> fMessages;
  sLONG fWaitTicks = 0;
  sLONG fState = 0;
  // The host process that runs the task; 0 while none.
  sLONG fProcess = 0;
  bool fRunsEventLoop = true;
  bool fDeleteWhenFinished = false;
  sLONG fStackSize = 0;
  uLONG fLastIdle = 0;
  uLONG fIdlePeriod = 0;
};

}  // namespace oldbox
