#pragma once
// A method that a thread of the SQL server or of the engine asks the language to run: a project
// method by name or a database method by number, its parameters as toolbox values, and the user
// it runs as. The thread that asks keeps the request on its stack and waits for its end; the
// request is run in a language process by ExecuteMethodRequest, which fills the result, the
// error and the current user.
//
// Requests from threads that are no language process go to the Component Bridge Process: one
// language process of kind -24 for the application, started by the first such request, serving
// the queue in order.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

namespace nexa {
class VValue;
}

class VMethodRequest {
 public:
  // By name; the owner object is retained while the request lives.
  VMethodRequest(const nexa::VString& component, const nexa::VString& methodName, nexa::uWORD resultKind,
                 const std::vector<const nexa::VValue*>* parameters, nexa::VRefCountable* owner,
                 const nexa::VString& userName, const nexa::VString& password, nexa::uBYTE passwordOption);
  // By number: a database method kind, 1 to 16.
  VMethodRequest(const nexa::VString& component, nexa::sWORD databaseMethodKind, nexa::uWORD resultKind,
                 const std::vector<const nexa::VValue*>* parameters, const nexa::VString& userName,
                 const nexa::VString& password, nexa::uBYTE passwordOption);
  ~VMethodRequest();
  VMethodRequest(const VMethodRequest&) = delete;
  VMethodRequest& operator=(const VMethodRequest&) = delete;

  const nexa::VString& GetComponentName() const { return fComponent; }
  const nexa::VString& GetMethodName() const { return fMethodName; }
  nexa::sWORD GetMethodNumber() const { return fMethodNumber; }  // -1: by name
  nexa::uWORD GetResultKind() const { return fResultKind; }
  const std::vector<const nexa::VValue*>* GetParameters() const { return fParameters; }
  const nexa::VString& GetUserName() const { return fUserName; }
  const nexa::VString& GetPassword() const { return fPassword; }
  nexa::uBYTE GetPasswordOption() const { return fPasswordOption; }
  // A user already checked by the asker (an SQL session's): without a user name the process runs
  // as that user (0: its own current user).
  void SetCheckedUser(nexa::sLONG user) { fCheckedUser = user; }
  nexa::sLONG GetCheckedUser() const { return fCheckedUser; }

  // The result value, which the caller then owns (null after an error).
  std::unique_ptr<nexa::VValue> TakeResult();
  nexa::VError GetError() const { return fError; }
  // For a request by number, the process's current user after the run (0: none); -1 before.
  nexa::sLONG GetCurrentUser() const { return fCurrentUser; }

  // Filled by the run, once, which wakes the thread that waits.
  void Finish(nexa::VError error, std::unique_ptr<nexa::VValue> result, nexa::sLONG currentUser);
  void WaitDone();
  bool IsDone() const;

 private:
  nexa::VString fComponent;
  nexa::VString fMethodName;
  nexa::sWORD fMethodNumber;
  nexa::uWORD fResultKind;
  const std::vector<const nexa::VValue*>* fParameters;  // not owned
  nexa::VRefPtr<nexa::VRefCountable> fOwner;
  nexa::VString fUserName;
  nexa::VString fPassword;
  nexa::uBYTE fPasswordOption;
  nexa::sLONG fCheckedUser = 0;
  std::unique_ptr<nexa::VValue> fResult;
  nexa::VError fError = nexa::VE_OK;
  nexa::sLONG fCurrentUser = -1;
  mutable std::mutex fMutex;
  std::condition_variable fDone;
  bool fFinished = false;
};

// The queue of the Component Bridge Process, oldest first.
class VMethodRequestQueue {
 public:
  static VMethodRequestQueue& Get();
  void Push(VMethodRequest* request);
  VMethodRequest* Pop();  // null when empty
  size_t Count() const;

 private:
  mutable std::mutex fMutex;
  std::deque<VMethodRequest*> fRequests;
};

// The value cell type a result kind asks for (toolbox value kinds: 1 boolean ... 14 text).
nexa::uBYTE SQLValueKindToCellType(nexa::uWORD kind);

// The process number of the Component Bridge Process; kNoComponentBridgeProcess when none runs.
constexpr nexa::sLONG kNoComponentBridgeProcess = 0xFFFFFF;
nexa::sLONG GetComponentBridgeProcessNumber();
// Starts it unless it runs; false when it cannot be started.
bool StartComponentBridgeProcess();

class VMethodInfo;
class VQzDatabase;

// A project method by name: the host database's, else a shared method of the component named
// (empty: of each component in order). Null when none; outOwner the database that has it.
nexa::VRefPtr<VMethodInfo> FindProjectMethod(VQzDatabase* host, const nexa::VString& component,
                                             const nexa::VString& name, VQzDatabase*& outOwner);

// Runs the request in the current language process (its error, also stored in the request,
// whose waiter is woken). With noCheck a method by name need not be published for SQL or the web.
nexa::VError ExecuteMethodRequest(VMethodRequest* request, bool noCheck);
// In place from a language process, else through the Component Bridge Process, waiting for it.
nexa::VError RunQueuedMethodRequest(VMethodRequest* request);
