#pragma once
// Which web process serves a request: session processes bound to a session cookie, and pooled
// processes taken for one message. One manager for the whole program.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fundus/VTime.h"
#include "web/VQzWebProcess.h"

class VQzWebSession : public VQzWebProcess {
 public:
  VQzWebSession(nexa::sLONG sessionTimeout, nexa::sLONG idleTimeout, const std::string& clientAddress);

  nexa::VError ExecuteMessage(VWebMessage* message) override;
  // A session that will not start leaves the list at once.
  void StartFailed() override;
  // A message of a request has ended (run or not): counted, and a server stopping meanwhile
  // has the connection close after the answer.
  void CountAnswered();
  const std::string& GetClientAddress() const { return fClientAddress; }
  nexa::sLONG GetRequestCount() const { return fRequestCount; }
  int64_t GetExpiry() const { return fExpiry; }  // Unix seconds
  int64_t GetCreationTime() const { return fCreated; }
  nexa::VHTTPResponse* GetCurrentResponse() const;
  void SetCurrentResponse(nexa::VHTTPResponse* response);
  bool IsReusable() const { return fReusable; }
  void SetReusable(bool reusable) { fReusable = reusable; }
  // Whether the manager's session list holds it; written under the session lock.
  bool IsListed() const { return fListed.load(std::memory_order_acquire); }
  void SetListed(bool listed) { fListed.store(listed, std::memory_order_release); }

 protected:
  ~VQzWebSession() override;
  void DoEnd() override;

 private:
  [[maybe_unused]] nexa::sLONG fSessionTimeout;
  int64_t fExpiry = 0;
  int64_t fCreated = 0;
  std::string fClientAddress;
  std::atomic<nexa::sLONG> fRequestCount{0};
  nexa::VHTTPResponse* fCurrentResponse = nullptr;
  bool fReusable = false;
  std::atomic<bool> fListed{false};
};

class VQzWebSessionManager {
 public:
  static VQzWebSessionManager& Get();

  // The session process for the request, retained and busy; null with the error set ('HTTP' 500
  // without a response, 400 for a session cookie of another client address, 503 when none).
  // With `busy`, it does not wait for a session another request uses: null, no error, and
  // *busy true.
  VQzWebSession* AcquireProcess(nexa::VHTTPResponse* response, nexa::VError& error, bool* busy = nullptr);
  // The request's result counts as its answer's status: a new session whose first answer is an
  // error is not kept.
  void ReleaseSessionProcess(VQzWebSession*& process, nexa::VError result = 0);

  // Pooled processes (idle timeout: negative for the inactive-process time-out).
  VQzWebProcess* RetainIdleOrNewProcess(nexa::sLONG idleTimeout, const std::string& name);
  // The pooled process kept for an outside context (a REST client's session), made when it has
  // none; only that context's calls take it. Null when the pool is full or it cannot start.
  VQzWebProcess* RetainContextProcess(const std::string& contextID, nexa::sLONG idleTimeout, const std::string& name);
  void ReleasePooledProcess(VQzWebProcess* process);
  void RemovePooledProcess(VQzWebProcess* process);

  VQzWebSession* RetainSessionProcess(const std::string& sessionID);
  void SetSessionCookie(nexa::VHTTPResponse* response, VQzWebSession* process);
  void ClearSessionCookie(nexa::VHTTPResponse* response);
  // Ends a session (the language's close command): false when it is unknown or in use.
  bool CloseSession(const std::string& sessionID, nexa::VHTTPResponse* current);
  bool AbortWebProcess(nexa::sLONG processNumber);
  void EndAllSessions();
  void EndSessionProcess(const VQzWebSession* session);
  void EnableWebProcesses();
  void DisableWebProcesses();
  void EndAllWebProcesses();
  // Asks the processes answering a request now to abort (a stop whose requests outlive its
  // time: a method that never ends, a dialog nobody answers); their requests then end. Run on
  // the processes' own thread. The number asked.
  nexa::sLONG AbortBusyProcesses();
  // No web process, of a session or of the pool, is made or handed out until the next enabling:
  // a quit giving up on its requests must not have a late one start the stuck method again.
  void StopMakingProcesses();
  nexa::sLONG CountSessionProcesses() const;
  bool HasSessionProcesses() const { return CountSessionProcesses() > 0; }
  nexa::sLONG CountPooledProcesses() const;
  bool IsEnabled() const { return fEnabled; }

 private:
  VQzWebSessionManager() = default;
  VQzWebSession* GetProcessForSession(std::string& sessionID, const std::string& clientAddress, nexa::VError& error);
  bool PurgeIdleProcesses();
  VQzWebSession* CreateSessionProcess(const std::string& clientAddress);
  // Takes the first usable idle process of that context (empty: of no context) off the idle list.
  nexa::VRefPtr<VQzWebProcess> TakeIdleProcess(const std::string& contextID);
  VQzWebProcess* StartPooledProcess(nexa::VRefPtr<VQzWebProcess> process, nexa::sLONG idleTimeout,
                                    const std::string& name, const std::string& contextID);

  mutable std::mutex fSessionLock;
  std::vector<nexa::VRefPtr<VQzWebSession>> fSessions;
  std::deque<VQzWebSession*> fReusable;
  mutable std::mutex fPoolLock;
  std::vector<nexa::VRefPtr<VQzWebProcess>> fPool;
  std::deque<VQzWebProcess*> fIdle;
  std::atomic<bool> fEnabled{false};
  std::atomic<bool> fStopped{false};
};
