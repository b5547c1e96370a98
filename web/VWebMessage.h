#pragma once
// Web messages: one piece of language work carried from an engine thread into a web process.
// DoExecute runs in the process, writes the answer into the response and stores the result (0
// or an error; 'HTTP' codes ask for that status).
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/fundus/VMessage.h"

namespace nexa {
class VHTTPResponse;
class VPicture;
class VString;
}
class taskuser;
class VDBLanguageContext;
class VQzWebProcess;

// Web database methods.
constexpr nexa::sLONG kWebMethod_OnWebConnection = 6;
constexpr nexa::sLONG kWebMethod_OnWebAuthentication = 8;
constexpr nexa::sLONG kWebMethod_OnWebSessionSuspend = 13;

class VWebMessage : public nexa::VMessage {
 public:
  explicit VWebMessage(nexa::VHTTPResponse* response) : fResponse(response) {}
  nexa::VError GetResult() const { return fResult; }
  nexa::VHTTPResponse* GetResponse() const { return fResponse; }
  // Its waiter waits through WaitForWebMessageHelping: the message may be woken by another waiter
  // (see VWebWaker). Set before the message is posted.
  void SetWaitedHelping() { fWaitedHelping = true; }
  // Its waiter saw it executed and went; read and written under VWebWaker's lock.
  bool WaiterLeft() const { return fWaiterLeft; }
  void SetWaiterLeft() { fWaiterLeft = true; }
  // For a message nobody waits for: run once it has executed, on the process's thread, in place
  // of waking waiters. Set before the message is posted; cleared by whoever cancelled it.
  void SetOnExecuted(std::function<void()> work) { fOnExecuted = std::move(work); }
  void ClearOnExecuted() { fOnExecuted = nullptr; }

 protected:
  void DidExecute() override;

  nexa::VHTTPResponse* fResponse;
  nexa::VError fResult = 0;

 private:
  std::atomic<bool> fWaitedHelping{false};
  bool fWaiterLeft = false;
  std::function<void()> fOnExecuted;
};

// Waits for a web message (a time-out in ms, -1 for none), then wakes the waiters of the messages
// handed to the waiters' side meanwhile: true when it was executed.
bool WaitForWebMessageHelping(VWebMessage* message, nexa::sLONG timeoutMs);

class VWebMessage_CallQzMethod : public VWebMessage {
 public:
  // Made on the engine's thread, which also converts the texts the method is found and called
  // with: the processes' thread, which every page waits for, does not.
  VWebMessage_CallQzMethod(nexa::VHTTPResponse* response, std::string method, std::string parameters);
  ~VWebMessage_CallQzMethod() override;

 protected:
  void DoExecute() override;

 private:
  std::string fMethod;
  std::unique_ptr<nexa::VString> fMethodName, fParameters;
};

class VWebMessage_CallQzCGI : public VWebMessage {
 public:
  using VWebMessage::VWebMessage;

 protected:
  void DoExecute() override;
};

class VWebMessage_CallQzDBMethod : public VWebMessage {
 public:
  VWebMessage_CallQzDBMethod(nexa::VHTTPResponse* response, nexa::sWORD method) : VWebMessage(response), fMethod(method) {}

 protected:
  void DoExecute() override;

 private:
  nexa::sWORD fMethod;
};

class VWebMessage_CallQzTagsParser : public VWebMessage {
 public:
  using VWebMessage::VWebMessage;

 protected:
  void DoExecute() override;
};

// "/qzimgfield/<table>.<field>.<record>-<any>": the picture of a field of a record.
class VWebMessage_SendImgField : public VWebMessage {
 public:
  using VWebMessage::VWebMessage;

 protected:
  void DoExecute() override;
};

// "/qzimg/QzVar.<name>/<any>" (process variable) or "/qzimg/QzVar-<name>/<any>" (interprocess).
class VWebMessage_SendImgVar : public VWebMessage {
 public:
  using VWebMessage::VWebMessage;

 protected:
  void DoExecute() override;
};

// Answers a picture encoded by the codec of the identifier. Without one: the JPEG, PNG or GIF the
// picture holds, as it is, else the picture encoded as JPEG.
nexa::VError AnswerPicture(const nexa::VPicture* picture, nexa::VHTTPResponse* response, const nexa::VString& codec,
                           bool expireNow);

// The cooperative actions of the platform's own URLs: 0 SQL authentication ("/qzsqlauth/"),
// 1 synchronisation ("/qzsync/"). Their handlers belong to SQL over HTTP, which registers them;
// each answers into the process's current web request and returns true when it could not.
constexpr nexa::sLONG kCooperativeAction_SQLAuthentication = 0;
constexpr nexa::sLONG kCooperativeAction_Sync = 1;
using CooperativeActionHandler = bool (*)();
void SetCooperativeActionHandler(nexa::sLONG kind, CooperativeActionHandler handler);
CooperativeActionHandler GetCooperativeActionHandler(nexa::sLONG kind);

class VWebMessage_CallCooperativeAction : public VWebMessage {
 public:
  VWebMessage_CallCooperativeAction(nexa::VHTTPResponse* response, nexa::sLONG kind) : VWebMessage(response), fKind(kind) {}

 protected:
  void DoExecute() override;

 private:
  nexa::sLONG fKind;
};

class VWebMessage_CreateQzWebTask : public VWebMessage {
 public:
  // With a first message, the new process is handed it as it is made.
  explicit VWebMessage_CreateQzWebTask(VQzWebProcess* process, VWebMessage* first = nullptr);
  ~VWebMessage_CreateQzWebTask() override;

 protected:
  void DoExecute() override;

 private:
  VQzWebProcess* fProcess;  // retained while the message lives
  nexa::VRefPtr<VWebMessage> fFirst;
};

// Shared steps inside a web process.
// Runs database method 6 or 8 for the request (8 checks the credentials first).
nexa::VError RunWebDatabaseMethod(nexa::VHTTPResponse* response, nexa::sLONG method);
void RunCompilerWebMethod(VDBLanguageContext* context);
void AssignFormVariables(nexa::VHTTPResponse* response, VDBLanguageContext* context);
// The request as the language sees it: request line and header fields, with the credentials of
// an Authorization header hidden.
std::string RequestHeaderTextForLanguage(const nexa::VHTTPResponse* response);
// The response of the request that the calling process serves, or null.
nexa::VHTTPResponse* GetCurrentWebResponse();

// Makes the response the process's current web request for the time of a message.
class StCurrentWebRequest {
 public:
  explicit StCurrentWebRequest(nexa::VHTTPResponse* response);
  ~StCurrentWebRequest();
  StCurrentWebRequest(const StCurrentWebRequest&) = delete;
  StCurrentWebRequest& operator=(const StCurrentWebRequest&) = delete;

 private:
  taskuser* fRecord;
};
