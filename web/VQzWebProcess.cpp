#include "web/VQzWebProcess.h"

#include <algorithm>

#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "database/VQzDatabase.h"
#include "platform/components/IHTTPHandlers.h"
#include "platform/fundus/VMessage.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VUUID.h"
#include "platform/fundus/VValueText.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/processinfo.h"
#include "runtime/VQzScheduler.h"
#include "web/VQzAuthenticationManager.h"
#include "web/VQzWebSessionManager.h"
#include "web/VWebMessage.h"
#include "web/VWebServer.h"

using nexa::sLONG;
using nexa::uLONG;
using nexa::VError;

namespace {

constexpr size_t kWebProcessStack = 1024 * 1024;
// The name of a process made without one (every session's).
constexpr const char* kDefaultName = "Web process";

// Has a process that waits for its next message look at its state at once.
class VWakeMessage : public nexa::VMessage {
 protected:
  void DoExecute() override {}
};

}  // namespace

namespace {

// The wait for a message posted to a running process, at most timeoutMs.
VError WaitForWebMessage(VWebMessage* message, nexa::VTask* task, sLONG timeoutMs) {
  // Waited for in slices, so that a process that ends before it takes the message is noticed.
  for (sLONG waited = 0; waited < timeoutMs; waited += 250) {
    if (WaitForWebMessageHelping(message, 250)) return message->GetResult();
    if (task->GetState() >= nexa::TS_DYING && message->Cancel()) return nexa::MakeHTTPError(500);
  }
  // Not answered in time. A message that has not begun is withdrawn; one that runs is asked to
  // abort, and the request waits for that, because the message writes into a response that
  // belongs to this request.
  if (message->Cancel()) return nexa::MakeHTTPError(500);
  if (taskuser* record = GetTaskTaskUser(task)) record->SetAbortRequested(true);
  WaitForWebMessageHelping(message, -1);
  return nexa::MakeHTTPError(500);
}

}  // namespace

VQzWebProcess::VQzWebProcess(sLONG idleTimeout, const std::string& name, const std::string& contextUUID)
    : fName(name), fStarted(nexa::VRefPtr<nexa::VSyncEvent>::Adopt(new nexa::VSyncEvent())), fIdleTimeout(idleTimeout),
      fContextUUID(contextUUID) {
  // The UUID's text form (upper-case hexadecimal digits), made without a round trip through a
  // VString: a session is made at every request that brings no cookie.
  nexa::VUUID uuid(true);
  fSessionID = nexa::valuetext::HexDigits(uuid.GetBuffer().data(), uuid.GetBuffer().size(), true);
  if (idleTimeout >= 0) RenewIdleDeadline();
}

VQzWebProcess::~VQzWebProcess() { Kill(); }

void VQzWebProcess::RenewIdleDeadline() {
  sLONG timeout = fIdleTimeout;
  if (timeout >= 0) fIdleDeadline = nexa::VSystem::GetCurrentTicks() + uLONG(timeout) * 60;
}

bool VQzWebProcess::HasIdleDeadlinePassed() const {
  return sLONG(nexa::VSystem::GetCurrentTicks() - fIdleDeadline.load()) > 0;
}

// A process waiting for work would only see the mark at its next look, half a second on: those
// marked meanwhile (a session per request without cookies) pile up, each a process the
// scheduler visits at every round. Woken, it ends now.
void VQzWebProcess::MarkToEnd() {
  fIdleTimeout = -2;
  fIdleDeadline = 0;
  WakeTask();
}

void VQzWebProcess::WakeTask() {
  nexa::VRefPtr<nexa::VTask> task = RetainTask();
  if (task && task.Get() != nexa::VTask::GetCurrent() && !task->IsDying())
    nexa::VRefPtr<VWakeMessage>::Adopt(new VWakeMessage())->PostTo(task.Get());
}

nexa::VRefPtr<nexa::VTask> VQzWebProcess::RetainTask() const {
  std::lock_guard<std::mutex> lock(fTaskLock);
  return fTask;
}

bool VQzWebProcess::HasTask() const {
  int start = fStart;
  if (start == kStartDeferred || start == kStartAsked) return true;
  std::lock_guard<std::mutex> lock(fTaskLock);
  return fTask && !fTask->IsDying();
}

void VQzWebProcess::Kill() {
  std::lock_guard<std::mutex> lock(fTaskLock);
  if (!fTask) return;
  fBusy = true;
  fTask->Kill();
  fTask = nullptr;
}

bool VQzWebProcess::IsBusy() const {
  std::lock_guard<std::mutex> lock(fTaskLock);
  return fBusy;
}

void VQzWebProcess::TakeBusyLock() {
  ++fHolders;  // counted before the wait, so that a process marked meanwhile waits for this request
  std::unique_lock<std::mutex> lock(fBusyLock);
  fBusyFree.wait(lock, [this] { return !fBusyTaken; });
  fBusyTaken = true;
  fBusy = true;
}

bool VQzWebProcess::TryTakeBusyLock() {
  ++fHolders;
  {
    std::lock_guard<std::mutex> lock(fBusyLock);
    if (!fBusyTaken) {
      fBusyTaken = true;
      fBusy = true;
      return true;
    }
  }
  if (fHolders.fetch_sub(1) == 1 && fIdleTimeout == -2) WakeTask();
  return false;
}

void VQzWebProcess::ReleaseBusyLock() {
  {
    std::lock_guard<std::mutex> lock(fBusyLock);
    fBusy = false;
    fBusyTaken = false;
  }
  fBusyFree.notify_one();
  // The last request a marked process waited for is done: it ends now.
  if (fHolders.fetch_sub(1) == 1 && fIdleTimeout == -2) WakeTask();
}

VError VQzWebProcess::StartProcess() {
  if (fName.empty()) fName = kDefaultName;
  nexa::VTask* main = CreationTask();
  if (!main) return nexa::MakeVError(nexa::kCOMPONENT_NEXA, 1);
  auto message = nexa::VRefPtr<VWebMessage_CreateQzWebTask>::Adopt(new VWebMessage_CreateQzWebTask(this));
  if (!message->SendTo(main, kCreationTimeoutMs)) {
    // Not taken in time: withdrawn, or, when it has begun, waited for so that it ends cleanly.
    if (message->Cancel()) return nexa::MakeVError(nexa::kCOMPONENT_NEXA, 1);
    message->WaitExecuted(-1);
  }
  if (VError err = message->GetResult()) return err;
  // The start-up handshake: the new process signals once it runs its loop.
  if (!fStarted->Lock(kCreationTimeoutMs)) return nexa::MakeVError(nexa::kCOMPONENT_NEXA, 1);
  return 0;
}

VError VQzWebProcess::CreateLanguageProcessOnMainTask(VWebMessage* first) {
  Retain();  // the running process's reference, given back when it ends
  // The default name's text is made once, not at every page's process on the processes' thread.
  static const nexa::VString defaultName(kDefaultName);
  sLONG number = CreateLanguageProcess(&VQzWebProcess::WebProcessMain,
                                       fName == kDefaultName ? defaultName : nexa::VString(fName.c_str()),
                                       kWebProcessKindBusy, 77, kWebProcessStack, this, true);
  processinfo* record = number > 0 && first && VQzScheduler::Get() ? VQzScheduler::Get()->GetRecord(number) : nullptr;
  if (number <= 0) Release();
  if (!first) return number > 0 ? 0 : nexa::MakeVError(nexa::kCOMPONENT_NEXA, 100);
  if (!record) {
    StartFailed();
    return nexa::MakeVError(nexa::kCOMPONENT_NEXA, 100);
  }
  {
    std::lock_guard<std::mutex> lock(fTaskLock);
    fTask = record->task;
    // Waiting in the new process's queue when its loop first looks, the first ahead of those of
    // the session's other requests that came while the creation waited.
    first->PostTo(record->task.Get());
    for (const auto& message : fQueued) message->PostTo(record->task.Get());
    fQueued.clear();
    fCreation = nullptr;
    fStart = kStarted;
  }
  return 0;
}

void VQzWebProcess::StartFailed() {
  std::vector<nexa::VRefPtr<VWebMessage>> queued;
  nexa::VRefPtr<VWebMessage> creation;
  std::lock_guard<std::mutex> lock(fTaskLock);
  fStart = kStartFailed;
  queued.swap(fQueued);  // their requests, waiting on the creation, withdraw them
  creation = std::move(fCreation);
}

bool VQzWebProcess::AskStart(VWebMessage* first, nexa::VRefPtr<VWebMessage>& creation) {
  if (fStart != kStartDeferred) return false;
  nexa::VTask* main = CreationTask();
  nexa::VRefPtr<VWebMessage> made;
  if (main) made = nexa::VRefPtr<VWebMessage>::Adopt(new VWebMessage_CreateQzWebTask(this, first));
  {
    // Asked and published in one hold: a request that finds the start asked finds the creation
    // to queue behind.
    std::lock_guard<std::mutex> lock(fTaskLock);
    int deferred = kStartDeferred;
    if (!fStart.compare_exchange_strong(deferred, made ? kStartAsked : kStartFailed)) return false;
    if (fName.empty()) fName = kDefaultName;
    fCreation = made;
  }
  if (!made) {
    // Nothing can make the process: the request that asked reports the failure, once.
    StartFailed();
    return true;
  }
  StartAsked();
  made->PostTo(main);
  creation = std::move(made);
  return true;
}

VError VQzWebProcess::PostOrQueue(VWebMessage* message, nexa::VRefPtr<VWebMessage>& creation) {
  std::lock_guard<std::mutex> lock(fTaskLock);
  if (fTask && !fTask->IsDying()) {
    message->PostTo(fTask.Get());
    return 0;
  }
  if (fStart != kStartAsked || !fCreation) return nexa::MakeHTTPError(500);
  fQueued.push_back(nexa::VRefPtr<VWebMessage>(message));
  creation = fCreation;
  return 0;
}

VError VQzWebProcess::WaitCreatedAndExecuted(VWebMessage* message, nexa::VRefPtr<VWebMessage> creation,
                                             sLONG timeoutMs) {
  // The message's answer is what this request waits for; the creation is looked at in between.
  for (sLONG waited = 0;; waited += 250) {
    if (WaitForWebMessageHelping(message, 250)) return message->GetResult();
    if (!creation || creation->IsExecuted()) break;
    if (waited >= kCreationTimeoutMs && creation->Cancel()) break;
  }
  nexa::VRefPtr<nexa::VTask> task;
  if (CreationFailed(creation.Get(), task)) {
    if (message->Cancel()) return nexa::MakeHTTPError(503);
    // Posted all the same by a creation that ran meanwhile.
    WaitForWebMessageHelping(message, -1);
    return message->GetResult();
  }
  return WaitForWebMessage(message, task.Get(), timeoutMs);
}

bool VQzWebProcess::CreationFailed(const VWebMessage* creation, nexa::VRefPtr<nexa::VTask>& task) {
  task = RetainTask();
  if (task && creation && creation->IsExecuted() && !creation->GetResult()) return false;
  task = nullptr;
  // A creation withdrawn before it ran (which counts it executed) leaves the start asked, and
  // nothing else would say it failed: the first request to look at it does, once.
  int asked = kStartAsked;
  if (fStart.compare_exchange_strong(asked, kStartFailed)) StartFailed();
  return true;
}

sLONG VQzWebProcess::MessageTimeoutMs() {
  return std::max<sLONG>(VWebServer::Get().GetSettings().GetInactiveProcessTimeout(), 300) * 1000;
}

VError VQzWebProcess::ExecuteMessage(VWebMessage* message) {
  if (!message) return nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3);
  message->SetWaitedHelping();
  nexa::VRefPtr<VWebMessage> creation;
  if (AskStart(message, creation)) {
    if (!creation) return nexa::MakeHTTPError(503);
  } else if (VError refused = PostOrQueue(message, creation)) {
    return refused;
  }
  if (creation) return WaitCreatedAndExecuted(message, creation, MessageTimeoutMs());
  nexa::VRefPtr<nexa::VTask> task = RetainTask();
  if (!task) return nexa::MakeHTTPError(500);
  return WaitForWebMessage(message, task.Get(), MessageTimeoutMs());
}

VError VQzWebProcess::PostMessageWithoutWaiting(VWebMessage* message, nexa::VRefPtr<VWebMessage>& creation) {
  if (!message) return nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3);
  if (AskStart(message, creation)) return creation ? 0 : nexa::MakeHTTPError(503);
  return PostOrQueue(message, creation);
}

void VQzWebProcess::DoEnd() { VQzWebSessionManager::Get().RemovePooledProcess(this); }

void VQzWebProcess::WebProcessMain(taskuser* record) {
  auto* process = static_cast<VQzWebProcess*>(record->GetEntryData());
  if (!process) return;
  nexa::VRefPtr<VQzWebProcess> keep = nexa::VRefPtr<VQzWebProcess>::Adopt(process);
  if (VQzDatabase* database = VQzDatabase::GetCurrentDatabase(); database && !record->GetLanguageContext())
    database->InitProcessLanguage(record);
  // Never the database's user, who may be the designer: the web user, or nobody.
  if (!record->HasProcessUser()) record->SetProcessUserID(GetWebProcessUserID());
  nexa::VTask* self = nexa::VTask::GetCurrent();
  {
    std::lock_guard<std::mutex> lock(process->fTaskLock);
    process->fTask.Set(self);
  }
  process->fProcessNumber = CurrentProcessNumber();
  process->fStarted->Unlock();
  bool ranOne = false;
  while (!self->IsDying() && !record->IsAbortRequested()) {
    // The kind is written here, on the process's own task, where the process lists read it.
    if (record->GetKind() != process->fKind) record->SetKind(process->fKind);
    bool executed = false;
    if (self->HasPendingMessages()) {
      self->ExecuteMessages();
      executed = true;
    } else if (VQzScheduler* scheduler = VQzScheduler::Get()) {
      scheduler->WaitForEvent(30);  // half a second
      if (self->HasPendingMessages()) continue;
    }
    if (executed) {
      process->RenewIdleDeadline();
      ranOne = true;
      if (process->fEndsAfterFirstMessage && !self->HasPendingMessages()) break;
      // Marked while it ran the message: it ends as soon as the message returns.
      if (process->fIdleTimeout != -2) continue;
    }
    // A process marked to end goes, even one that never had a message; but a request of its
    // session that took it before the mark (queued behind the request that ended the session)
    // is served first.
    if (process->fIdleTimeout == -2) {
      if (self->HasPendingMessages() || process->fHolders > 0) continue;
      break;
    }
    if (!ranOne) continue;  // a new process never ends by idleness before its first message
    if (process->fIdleTimeout == -1) continue;
    if (process->HasIdleDeadlinePassed()) break;
  }
  record->SetAbortRequested(false);
  process->DoEnd();
  {
    std::lock_guard<std::mutex> lock(process->fTaskLock);
    process->fTask = nullptr;
  }
}
