#include "database/VMethodRequest.h"

#include <atomic>
#include <cmath>

#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "database/BridgeErrors.h"
#include "database/VCooperativeExecutor.h"
#include "database/VQzDatabase.h"
#include "design/VMethodInfo.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ValueCellToolboxValues.h"
#include "language/values/ValueConversions.h"
#include "language/values/VLanguageParameterList.h"
#include "platform/fundus/VMessage.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VValue.h"
#include "runtime/VQzScheduler.h"
#include "security/VSecurityManager.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VError;
using nexa::VRefPtr;
using nexa::VString;

namespace {

constexpr sLONG kRequestSQLAuthenticationMethod = 12;
constexpr size_t kBridgeProcessStack = 1024 * 1024;
constexpr sLONG kBridgeProcessOptions = 14;
constexpr sLONG kBridgeCreationTimeoutMs = 15000;

std::atomic<sLONG> gBridgeProcess{kNoComponentBridgeProcess};
std::mutex gBridgeMutex;  // guards the task
VRefPtr<nexa::VTask> gBridgeTask;
// Held over a start and a push, and by the process when it decides to end, so that a request is
// either pushed before that decision or starts a new process after it.
std::mutex gStartMutex;

class WakeBridgeMessage final : public nexa::VMessage {
 protected:
  void DoExecute() override {}
};

void WakeBridgeProcess() {
  VRefPtr<nexa::VTask> task;
  {
    std::lock_guard<std::mutex> lock(gBridgeMutex);
    task = gBridgeTask;
  }
  if (task) VRefPtr<WakeBridgeMessage>::Adopt(new WakeBridgeMessage)->PostTo(task.Get());
}

void ComponentBridgeProcessMain(taskuser* record) {
  nexa::VTask* self = nexa::VTask::GetCurrent();
  {
    std::lock_guard<std::mutex> lock(gBridgeMutex);
    gBridgeTask.Set(self);
  }
  gBridgeProcess = record->GetProcessNumber();
  if (VQzDatabase* host = VQzDatabase::GetCurrentDatabase(); host && !record->GetLanguageContext())
    host->InitProcessLanguage(record);
  while (!self->IsDying() && !record->IsAbortRequested()) {
    if (self->HasPendingMessages()) self->ExecuteMessages();
    if (VMethodRequest* request = VMethodRequestQueue::Get().Pop()) {
      ExecuteMethodRequest(request, false);
      continue;
    }
    // Alone with its kind, the application is ending: this process keeps nothing alive.
    // Never waited for here: a thread that holds it may be waiting for the main thread.
    if (IsOnlyBridgeProcessLeft()) {
      std::unique_lock<std::mutex> start(gStartMutex, std::try_to_lock);
      if (start.owns_lock() && VMethodRequestQueue::Get().Count() == 0) {
        gBridgeProcess = kNoComponentBridgeProcess;
        break;
      }
    }
    if (VQzScheduler* scheduler = VQzScheduler::Get()) scheduler->WaitForEvent(30);
  }
  {
    std::lock_guard<std::mutex> lock(gBridgeMutex);
    gBridgeTask = nullptr;
  }
  sLONG number = record->GetProcessNumber();
  gBridgeProcess.compare_exchange_strong(number, kNoComponentBridgeProcess);
  // Killed with requests still queued: they are answered, not left waiting.
  while (VMethodRequest* request = VMethodRequestQueue::Get().Pop())
    request->Finish(MakeBridgeError(kBridgeErr_NoContext), nullptr, 0);
}

class StartBridgeMessage final : public nexa::VMessage {
 public:
  sLONG GetNumber() const { return fNumber; }

 protected:
  void DoExecute() override {
    fNumber = CreateLanguageProcess(&ComponentBridgeProcessMain, VString("Component Bridge Process"),
                                    kComponentBridgeProcessKind, kBridgeProcessOptions, kBridgeProcessStack, nullptr,
                                    true);
  }

 private:
  sLONG fNumber = -1;
};

// The log-in of a request, undone when the run ends.
class StRequestLogin {
 public:
  // Nothing changes without a log-in; after one, a process that had no user of its own gets the
  // current one back.
  StRequestLogin(taskuser* record, nexa::sLONG current) : fRecord(record) {
    if (record) fPrevious = record->HasProcessUser() ? record->GetProcessUserID() : current;
  }
  ~StRequestLogin() {
    if (fRecord && fLoggedIn) fRecord->SetProcessUserID(fPrevious);
  }
  void LoggedIn(sLONG user) {
    fRecord->SetProcessUserID(user);
    fLoggedIn = true;
  }

 private:
  taskuser* fRecord;
  sLONG fPrevious = 0;
  bool fLoggedIn = false;
};

// A method's result takes the kind of what it assigned last, which the language computes as a
// real: an integer asked for gets the number in the integer kind when it is whole and fits (a
// BIGINT beyond 32 bits stays exact on its way into SQL).
void GiveResultTheIntegerKindAsked(ValueCell* cell, nexa::uBYTE type) {
  if (cell->type == type || (type != VT_INTEGER && type != VT_LONGINT && type != VT_LONG8)) return;
  if (cell->type != VT_REAL && cell->type != VT_LONGINT && cell->type != VT_INTEGER) return;
  double number = 0;
  if (!ValueCellToReal(cell, &number, false)) return;
  const double limit = type == VT_INTEGER ? 32768.0 : type == VT_LONGINT ? 2147483648.0 : 9223372036854775808.0;
  if (number != std::trunc(number) || number < -limit || number >= limit) return;
  cell->type = type;
  if (type == VT_INTEGER) cell->u.integer = sWORD(number);
  else if (type == VT_LONGINT) cell->u.longint = sLONG(number);
  else cell->u.long8 = nexa::sLONG8(number);
}

sLONG RequestCurrentUserOf(taskuser* record, VQzDatabase* host) {
  if (record && record->HasProcessUser()) return record->GetProcessUserID();
  VSecurityManager* security = host ? host->GetSecurityManager() : nullptr;
  return security ? security->GetCurrentUserID() : 0;
}

}  // namespace

// --- the request --------------------------------------------------------------------------------

VMethodRequest::VMethodRequest(const VString& component, const VString& methodName, nexa::uWORD resultKind,
                               const std::vector<const nexa::VValue*>* parameters, nexa::VRefCountable* owner,
                               const VString& userName, const VString& password, nexa::uBYTE passwordOption)
    : fComponent(component), fMethodName(methodName), fMethodNumber(-1), fResultKind(resultKind),
      fParameters(parameters), fOwner(owner), fUserName(userName), fPassword(password),
      fPasswordOption(passwordOption) {}

VMethodRequest::VMethodRequest(const VString& component, sWORD databaseMethodKind, nexa::uWORD resultKind,
                               const std::vector<const nexa::VValue*>* parameters, const VString& userName,
                               const VString& password, nexa::uBYTE passwordOption)
    : fComponent(component), fMethodNumber(databaseMethodKind), fResultKind(resultKind), fParameters(parameters),
      fUserName(userName), fPassword(password), fPasswordOption(passwordOption) {}

VMethodRequest::~VMethodRequest() = default;

std::unique_ptr<nexa::VValue> VMethodRequest::TakeResult() {
  std::lock_guard<std::mutex> lock(fMutex);
  return std::move(fResult);
}

void VMethodRequest::Finish(VError error, std::unique_ptr<nexa::VValue> result, sLONG currentUser) {
  // Under the lock to the end: once the waiter sees the request finished it may destroy it.
  std::lock_guard<std::mutex> lock(fMutex);
  if (fFinished) return;
  fError = error;
  fResult = error == nexa::VE_OK ? std::move(result) : nullptr;
  if (fMethodNumber >= 0) fCurrentUser = currentUser;
  fFinished = true;
  fDone.notify_all();
}

void VMethodRequest::WaitDone() {
  std::unique_lock<std::mutex> lock(fMutex);
  fDone.wait(lock, [this] { return fFinished; });
}

bool VMethodRequest::IsDone() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fFinished;
}

// --- the queue ----------------------------------------------------------------------------------

VMethodRequestQueue& VMethodRequestQueue::Get() {
  static VMethodRequestQueue* queue = new VMethodRequestQueue;  // threads may push until the very end
  return *queue;
}

void VMethodRequestQueue::Push(VMethodRequest* request) {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fRequests.push_back(request);
  }
  WakeBridgeProcess();
}

VMethodRequest* VMethodRequestQueue::Pop() {
  std::lock_guard<std::mutex> lock(fMutex);
  if (fRequests.empty()) return nullptr;
  VMethodRequest* request = fRequests.front();
  fRequests.pop_front();
  return request;
}

size_t VMethodRequestQueue::Count() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fRequests.size();
}

nexa::uBYTE SQLValueKindToCellType(nexa::uWORD kind) {
  switch (kind) {
    case 1: return VT_BOOLEAN;
    case 2:
    case 3: return VT_INTEGER;
    case 4: return VT_LONGINT;
    // A long8 in a longint cell would keep only its low 32 bits.
    case 5: return VT_LONG8;
    case 6:
    case 7: return VT_REAL;
    case 8: return VT_DATE;
    case 9: return VT_TIME;
    case 10: return VT_UNITEXT;
    case 14: return VT_TEXT;
    case 11: return VT_BLOB;
    default: return VT_UNTYPED;
  }
}

// --- the Component Bridge Process ---------------------------------------------------------------

sLONG GetComponentBridgeProcessNumber() { return gBridgeProcess; }

namespace {

bool StartComponentBridgeProcessLocked() {
  if (gBridgeProcess != kNoComponentBridgeProcess) return true;
  nexa::VTask* main = nexa::VTask::GetMain();
  if (!main) return false;
  auto message = VRefPtr<StartBridgeMessage>::Adopt(new StartBridgeMessage);
  bool sent = message->SendTo(main, kBridgeCreationTimeoutMs);
  if (!sent && !message->Cancel()) sent = message->WaitExecuted(-1);
  if (!sent || message->GetNumber() <= 0) return false;
  // Numbered before the start returns: a request that follows does not start another.
  sLONG expected = kNoComponentBridgeProcess;
  gBridgeProcess.compare_exchange_strong(expected, message->GetNumber());
  return true;
}

}  // namespace

bool StartComponentBridgeProcess() {
  std::lock_guard<std::mutex> start(gStartMutex);
  return StartComponentBridgeProcessLocked();
}

VError RunQueuedMethodRequest(VMethodRequest* request) {
  if (!request) return MakeBridgeError(kBridgeErr_NullParameter);
  taskuser* record = GetCurrentTaskUser();
  if (record && record->GetLanguageContext()) return ExecuteMethodRequest(request, false);
  {
    std::lock_guard<std::mutex> start(gStartMutex);
    if (!StartComponentBridgeProcessLocked()) {
      request->Finish(MakeBridgeError(kBridgeErr_NoContext), nullptr, 0);
      return request->GetError();
    }
    VMethodRequestQueue::Get().Push(request);
  }
  request->WaitDone();
  return request->GetError();
}

// --- running a request --------------------------------------------------------------------------

nexa::VRefPtr<VMethodInfo> FindProjectMethod(VQzDatabase* host, const VString& component, const VString& name,
                                             VQzDatabase*& outOwner) {
  outOwner = nullptr;
  const sLONG id = host ? host->FindProjectMethodIn(component, name, &outOwner) : 0;
  if (id <= 0 || !outOwner) return nullptr;
  return nexa::VRefPtr<VMethodInfo>::Adopt(outOwner->RetainMethodInfo(id));
}

VError ExecuteMethodRequest(VMethodRequest* request, bool noCheck) {
  if (!request) return MakeBridgeError(kBridgeErr_NullParameter);
  // The asker may destroy the request as soon as it is finished: nothing reads it after.
  auto fail = [&](sLONG code) {
    request->Finish(MakeBridgeError(code), nullptr, 0);
    return MakeBridgeError(code);
  };
  taskuser* record = GetCurrentTaskUser();
  VQzDatabase* host = VQzDatabase::GetCurrentDatabase();
  VDBLanguageContext* context = record ? record->GetLanguageContext() : nullptr;
  if (!host || !context) return fail(kBridgeErr_NoContext);

  StRequestLogin login(record, RequestCurrentUserOf(record, host));
  if (!request->GetUserName().IsEmpty()) {
    VSecurityManager* security = host->GetSecurityManager();
    const sLONG user =
        security ? security->FindUserByNameAndPassword(request->GetUserName(), request->GetPassword(), nullptr) : 0;
    if (user == 0) return fail(kBridgeErr_UnknownUser);
    login.LoggedIn(user);
  } else if (request->GetCheckedUser() > 0) {
    login.LoggedIn(request->GetCheckedUser());
  }

  VQzDatabase* owner = nullptr;
  nexa::VRefPtr<VMethodInfo> method;
  const sLONG kind = request->GetMethodNumber();
  if (kind < 0) {
    method = FindProjectMethod(host, request->GetComponentName(), request->GetMethodName(), owner);
    if (!method) return fail(kBridgeErr_MethodNotFound);
    if (!noCheck && !method->IsCallableFromSQL())
      return fail(kBridgeErr_NotPublished);
  } else if (!host->HasDatabaseMethod(kind)) {
    return fail(kBridgeErr_MethodNotFound);
  }

  const std::vector<const nexa::VValue*>* parameters = request->GetParameters();
  const sLONG count = parameters ? sLONG(parameters->size()) : 0;
  VLanguageParameterList cells(count + 1, SQLValueKindToCellType(request->GetResultKind()));
  for (sLONG i = 1; i <= count; ++i) {
    const nexa::VValue* value = (*parameters)[size_t(i - 1)];
    if (!value) return fail(kBridgeErr_NullParameter);
    if (VError err = cells.SetVValue(i, *value); err != nexa::VE_OK) {
      request->Finish(err, nullptr, 0);
      return err;
    }
  }

  sWORD status;
  if (kind < 0) {
    VDBLanguageContext* target = context->FindContextForDatabase(owner);
    status = target ? VDBLanguageContext::CallProjectMethod(target, method.Get(), count, cells.GetCells(), nullptr,
                                                            nullptr, 0, 0)
                    : sWORD(-1);
  } else {
    status = host->RunDatabaseMethod(context, kind, count, cells.GetCells());
  }
  context->HideDebugWindow();
  if (status != 0 || context->IsAborting()) {
    // A process of the bridge serves the next request; a process run in place keeps its own
    // abort (the user's, or its end).
    if (context->IsAborting() && record->GetKind() == kComponentBridgeProcessKind) context->ClearAbort();
    return fail(kBridgeErr_MethodFailed);
  }
  GiveResultTheIntegerKindAsked(cells.GetCells(), SQLValueKindToCellType(request->GetResultKind()));
  nexa::VValue* converted = nullptr;
  ValueCellToVValue(cells.GetCells(), &converted);
  std::unique_ptr<nexa::VValue> result(converted);
  VError err = nexa::VE_OK;
  if (kind == kRequestSQLAuthenticationMethod) {
    // The method accepts the user by answering true.
    bool accepted = false;
    ValueCellToBoolean(cells.GetCells(), &accepted, false);
    if (!accepted) err = MakeBridgeError(kBridgeErr_NotAuthenticated);
  }
  request->Finish(err, std::move(result), RequestCurrentUserOf(record, host));
  return err;
}
