#include "database/VCooperativeExecutor.h"

#include <chrono>
#include <condition_variable>

#include "app/base/LanguageProcessTable.h"
#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "database/BridgeErrors.h"
#include "database/VDBBaseContext.h"
#include "database/VQzDatabase.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VMessage.h"
#include "platform/fundus/VTask.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "runtime/VQzScheduler.h"

using nexa::sLONG;
using nexa::VError;
using nexa::VRefPtr;

struct VCooperativeExecutor::TaskParameter {
  explicit TaskParameter(nexa::CDBQzBaseContext* context) : owner(context) {}

  VRefPtr<nexa::CDBQzBaseContext> owner;
  std::mutex callers;  // one action at a time
  std::mutex mutex;
  std::condition_variable changed;
  ICooperativeAction* pending = nullptr;
  bool taken = false;  // the process runs the pending action
  bool done = false;
  bool started = false;
  bool ended = false;
  bool running = true;
  VError lastResult = nexa::VE_OK;
  VRefPtr<nexa::VTask> task;
};

namespace {

using TaskParameter = VCooperativeExecutor::TaskParameter;

constexpr size_t kCooperativeTaskStack = 1024 * 1024;
constexpr sLONG kCooperativeCreationTimeoutMs = 15000;
constexpr sLONG kCooperativeProcessOptions = 14;

// Wakes the process's event wait: the scheduler resumes a process that has a message.
class CooperativeWakeMessage final : public nexa::VMessage {
 protected:
  void DoExecute() override {}
};

void WakeCooperativeTask(nexa::VTask* task) {
  if (task) VRefPtr<CooperativeWakeMessage>::Adopt(new CooperativeWakeMessage)->PostTo(task);
}

void StopCooperativeTask(TaskParameter& p) {
  VRefPtr<nexa::VTask> task;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.running = false;
    if (!p.taken) p.pending = nullptr;
    task = p.task;
  }
  p.changed.notify_all();
  WakeCooperativeTask(task.Get());
}

// The user the owner's engine context names (the SQL login's), when it names one.
bool CooperativeOwnerUser(nexa::CDBQzBaseContext* owner, sLONG& outUser) {
  nexa::CDBQzContext* context = owner ? owner->GetContext() : nullptr;
  VRefPtr<nexa::DBQzBag> description = context ? context->RetainLockOwnerDescription() : nullptr;
  return description && description->GetLong("user_id", outUser);
}

void CooperativeTaskMain(taskuser* record) {
  std::shared_ptr<TaskParameter> p;
  {
    auto* holder = static_cast<std::shared_ptr<TaskParameter>*>(record->GetEntryData());
    if (!holder) return;
    p = std::move(*holder);
    delete holder;
  }
  VQzDatabase* host = VQzDatabase::GetCurrentDatabase();
  nexa::CDBQzContext* engine = p->owner->GetContext();
  bool ok = host && engine && p->owner->GetBase() == host->GetEngineDatabase();
  if (ok && !record->GetBaseContext())
    record->SetBaseContext(NewBaseContextForProcess(host, record, engine).Forget());
  ok = ok && record->GetBaseContext() && record->GetBaseContext()->GetEngineContext() == p->owner.Get() &&
       (record->GetLanguageContext() || host->InitProcessLanguage(record));
  if (sLONG user = 0; ok && CooperativeOwnerUser(p->owner.Get(), user)) record->SetProcessUserID(user);
  nexa::VTask* self = nexa::VTask::GetCurrent();
  {
    std::lock_guard<std::mutex> lock(p->mutex);
    p->task.Set(self);
    p->started = ok;
    p->ended = !ok;
  }
  p->changed.notify_all();
  bool ranOne = false;  // a new process serves the action it was made for first
  while (ok && !self->IsDying()) {
    if (self->HasPendingMessages()) self->ExecuteMessages();
    ICooperativeAction* action = nullptr;
    bool leave = false;
    {
      std::lock_guard<std::mutex> lock(p->mutex);
      if (!p->running) break;
      if ((action = p->pending) != nullptr)
        p->taken = true;
      else if (ranOne && IsOnlyBridgeProcessLeft())
        leave = p->ended = true;  // decided under the lock: a caller then makes a new process
    }
    if (leave) break;
    if (!action) {
      if (VQzScheduler* scheduler = VQzScheduler::Get()) scheduler->WaitForEvent(30);
      continue;
    }
    // The action's errors are its caller's, who gets its answer: left on the process, the next
    // action's first check would take them for its own and abort the process.
    auto errors = VRefPtr<nexa::VErrorContext>::Adopt(new nexa::VErrorContext());
    self->PushErrorContext(errors.Get());
    VError result = action->Execute();
    self->PopErrorContext(errors.Get());
    ranOne = true;
    {
      std::lock_guard<std::mutex> lock(p->mutex);
      p->lastResult = result;
      p->pending = nullptr;
      p->taken = false;
      p->done = true;
    }
    p->changed.notify_all();
  }
  {
    std::lock_guard<std::mutex> lock(p->mutex);
    p->ended = true;
    p->task = nullptr;
  }
  p->changed.notify_all();
}

// Made by the main task, where language processes are created.
class CreateCooperativeTaskMessage final : public nexa::VMessage {
 public:
  explicit CreateCooperativeTaskMessage(std::shared_ptr<TaskParameter> parameter) : fParameter(std::move(parameter)) {}
  bool Created() const { return fCreated; }

 protected:
  void DoExecute() override {
    auto* holder = new std::shared_ptr<TaskParameter>(fParameter);
    fCreated = CreateLanguageProcess(&CooperativeTaskMain, nexa::VString("Component Bridge Cooperative Executor"),
                                     kComponentBridgeProcessKind, kCooperativeProcessOptions, kCooperativeTaskStack, holder, true) > 0;
    if (!fCreated) delete holder;
  }

 private:
  std::shared_ptr<TaskParameter> fParameter;
  bool fCreated = false;
};

}  // namespace

bool IsOnlyBridgeProcessLeft() {
  LanguageProcessTable& table = LanguageProcessTable::Get();
  for (nexa::sWORD i = 0; i < table.GetCount(); ++i)
    if (taskuser* record = table.GetAt(i); record && record->GetKind() != kComponentBridgeProcessKind) return false;
  return true;
}

VCooperativeExecutor& VCooperativeExecutor::Get() {
  static VCooperativeExecutor* executor = new VCooperativeExecutor;  // the SQL threads may call it to the end
  return *executor;
}

std::shared_ptr<TaskParameter> VCooperativeExecutor::FindOrCreateTask(nexa::CDBQzBaseContext* owner) {
  std::shared_ptr<TaskParameter> p;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    for (auto it = fTasks.begin(); it != fTasks.end(); ++it) {
      if ((*it)->owner.Get() != owner) continue;
      std::lock_guard<std::mutex> state((*it)->mutex);
      if (!(*it)->ended) return *it;
      fTasks.erase(it);  // its process ended by itself: a new one serves the context
      break;
    }
    p = std::make_shared<TaskParameter>(owner);
    fTasks.push_back(p);
  }
  nexa::VTask* main = nexa::VTask::GetMain();
  auto message = VRefPtr<CreateCooperativeTaskMessage>::Adopt(new CreateCooperativeTaskMessage(p));
  bool sent = main && message->SendTo(main, kCooperativeCreationTimeoutMs);
  if (!sent && !message->Cancel()) sent = message->WaitExecuted(-1);
  if (!sent || !message->Created()) {
    EndTask(owner);
    return nullptr;
  }
  std::unique_lock<std::mutex> lock(p->mutex);
  if (!p->changed.wait_for(lock, std::chrono::milliseconds(kCooperativeCreationTimeoutMs), [&] { return p->started || p->ended; }) ||
      !p->started) {
    lock.unlock();
    EndTask(owner);
    return nullptr;
  }
  return p;
}

VError VCooperativeExecutor::RunAction(ICooperativeAction* action, nexa::CDBQzBaseContext* owner) {
  if (!action || !owner) return MakeBridgeError(kBridgeErr_NullParameter);
  std::shared_ptr<TaskParameter> p;
  std::unique_lock<std::mutex> one;
  VRefPtr<nexa::VTask> task;
  // A process that ended by itself just before is replaced once.
  for (int attempt = 0; attempt < 2 && !task; ++attempt) {
    if (!(p = FindOrCreateTask(owner))) return MakeBridgeError(kBridgeErr_NoContext);
    one = std::unique_lock<std::mutex>(p->callers);
    std::lock_guard<std::mutex> lock(p->mutex);
    if (p->ended || !p->running) continue;
    p->pending = action;
    p->done = false;
    task = p->task;
  }
  if (!task) return MakeBridgeError(kBridgeErr_NoContext);
  WakeCooperativeTask(task.Get());
  std::unique_lock<std::mutex> lock(p->mutex);
  // An action the process has taken is waited for to its end: it lives on this thread's stack.
  p->changed.wait(lock, [&] { return p->done || (!p->taken && (p->ended || !p->running)); });
  if (!p->done) {
    p->pending = nullptr;
    return MakeBridgeError(kBridgeErr_NoContext);
  }
  p->done = false;
  return p->lastResult;
}

void VCooperativeExecutor::EndTask(nexa::CDBQzBaseContext* owner) {
  std::shared_ptr<TaskParameter> p;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    for (auto it = fTasks.begin(); it != fTasks.end(); ++it) {
      if ((*it)->owner.Get() != owner) continue;
      p = *it;
      fTasks.erase(it);
      break;
    }
  }
  if (p) StopCooperativeTask(*p);
}

void VCooperativeExecutor::StopAllTasks() {
  std::vector<std::shared_ptr<TaskParameter>> tasks;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    tasks.swap(fTasks);
  }
  for (const auto& p : tasks) StopCooperativeTask(*p);
  if (VQzScheduler::Get() && GetCurrentTaskUser()) nexa::VTask::Yield();
}

sLONG VCooperativeExecutor::CountTasks() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return sLONG(fTasks.size());
}
