#include "web/VQzWebSessionManager.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "app/base/taskuser.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "platform/components/IHTTPHandlers.h"
#include "platform/components/VHTTPMessage.h"
#include "runtime/QzProcessAPI.h"
#include "web/VWebMessage.h"
#include "web/VWebServer.h"

using nexa::sLONG;
using nexa::VError;
using nexa::VRefPtr;

namespace {

VWebSettings& Settings() { return VWebServer::Get().GetSettings(); }

bool IsInternetExplorer(const nexa::VHTTPResponse* response) {
  const std::string agent = response->GetRequest()->GetHeaders().GetHeaderValue("User-Agent");
  return ::strcasestr(agent.c_str(), "msie") != nullptr;
}

}  // namespace

// --- session processes ------------------------------------------------------------------------

VQzWebSession::VQzWebSession(sLONG sessionTimeout, sLONG idleTimeout, const std::string& clientAddress)
    : VQzWebProcess(idleTimeout, std::string(), std::string()), fSessionTimeout(sessionTimeout),
      fClientAddress(clientAddress) {
  fCreated = int64_t(std::time(nullptr));
  if (sessionTimeout > 0) fExpiry = fCreated + sessionTimeout;
}

VQzWebSession::~VQzWebSession() = default;

nexa::VHTTPResponse* VQzWebSession::GetCurrentResponse() const {
  std::lock_guard<std::mutex> lock(fTaskLock);
  return fCurrentResponse;
}

void VQzWebSession::SetCurrentResponse(nexa::VHTTPResponse* response) {
  std::lock_guard<std::mutex> lock(fTaskLock);
  fCurrentResponse = response;
}

VError VQzWebSession::ExecuteMessage(VWebMessage* message) {
  VError err = VQzWebProcess::ExecuteMessage(message);
  CountAnswered();
  return err;
}

void VQzWebSession::StartFailed() {
  VQzWebProcess::StartFailed();
  VQzWebSessionManager::Get().EndSessionProcess(this);
}

void VQzWebSession::CountAnswered() {
  ++fRequestCount;
  if (!VWebServer::Get().IsRunning())
    if (nexa::VHTTPResponse* response = GetCurrentResponse()) response->SetWantsToCloseConnection(true);
}

void VQzWebSession::DoEnd() {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  nexa::VRefPtr<nexa::VTask> task = RetainTask();
  if (task && !task->IsDying() && Settings().GetAutomaticSessionManagement() && !fReusable && fIdleTimeout != 0 &&
      database && database->HasDatabaseMethod(kWebMethod_OnWebSessionSuspend)) {
    if (taskuser* record = GetCurrentTaskUser())
      database->RunDatabaseMethod(record->GetLanguageContext(), kWebMethod_OnWebSessionSuspend, 0, nullptr);
  }
  VQzWebSessionManager::Get().EndSessionProcess(this);
}

// --- the manager ------------------------------------------------------------------------------

namespace {

// For a session taken off the list: marks it so, and says whether it goes.
bool Unlisted(const VRefPtr<VQzWebSession>& session, bool goes) {
  if (goes) session->SetListed(false);
  return goes;
}

}  // namespace

VQzWebSessionManager& VQzWebSessionManager::Get() {
  static VQzWebSessionManager* manager = new VQzWebSessionManager();  // lives for the whole run
  return *manager;
}

VQzWebSession* VQzWebSessionManager::AcquireProcess(nexa::VHTTPResponse* response, VError& error, bool* busy) {
  error = 0;
  if (busy) *busy = false;
  if (!response) {
    error = nexa::MakeHTTPError(500);
    return nullptr;
  }
  const nexa::VHTTPRequest* request = response->GetRequest();
  std::string sessionID;
  request->GetCookie(Settings().GetSessionCookieName(), sessionID);
  VQzWebSession* process = GetProcessForSession(sessionID, request->GetPeerAddress(), error);
  if (process && error) {
    process->Release();
    process = nullptr;
  }
  if (process && busy && process->HasTask() && !process->TryTakeBusyLock()) {
    process->Release();
    *busy = true;
    return nullptr;
  }
  if (process) {
    if (!busy && process->HasTask()) process->TakeBusyLock();
    process->SetCurrentResponse(response);
  } else if (!error) {
    error = nexa::MakeHTTPError(503);
  }
  if (process)
    SetSessionCookie(response, process);
  else if (error == nexa::MakeHTTPError(400))
    ClearSessionCookie(response);
  return process;
}

VQzWebSession* VQzWebSessionManager::GetProcessForSession(std::string& sessionID, const std::string& clientAddress,
                                                          VError& error) {
  VQzWebSession* process = nullptr;
  if (Settings().GetAutomaticSessionManagement()) {
    process = RetainSessionProcess(sessionID);
    if (!process) {
      sessionID.clear();
      if (PurgeIdleProcesses()) process = CreateSessionProcess(clientAddress);
      else error = nexa::MakeHTTPError(503);
    }
  } else if (PurgeIdleProcesses()) {
    process = CreateSessionProcess(clientAddress);
  } else {
    error = nexa::MakeHTTPError(503);
  }
  if (process && !clientAddress.empty() && !process->IsReusable() && !process->GetClientAddress().empty() &&
      ::strcasecmp(process->GetClientAddress().c_str(), clientAddress.c_str()) != 0) {
    // A session cookie presented from another client address.
    process->Release();
    error = nexa::MakeHTTPError(400);
    return nullptr;
  }
  if (!process && !error) error = nexa::MakeHTTPError(503);
  if (process && sessionID.empty()) sessionID = process->GetSessionID();
  return process;
}

VQzWebSession* VQzWebSessionManager::RetainSessionProcess(const std::string& sessionID) {
  if (sessionID.empty()) return nullptr;
  std::lock_guard<std::mutex> lock(fSessionLock);
  for (const auto& s : fSessions)
    if (s->GetSessionID() == sessionID && s->GetIdleTimeout() != -2 && s->HasTask()) {
      s->Retain();
      return s.Get();
    }
  return nullptr;
}

bool VQzWebSessionManager::PurgeIdleProcesses() {
  std::lock_guard<std::mutex> lock(fSessionLock);
  // Every session listed has its process or is to have one: a session leaves the list when its
  // process ends or its start fails, so the count needs no look at each (a lock each, at every
  // request).
  if (!Settings().GetAutomaticSessionManagement())
    return sLONG(fSessions.size()) < Settings().GetMaxConcurrentProcesses();
  sLONG maximum = Settings().GetMaxSessions();
  if (sLONG(fSessions.size()) < maximum) return true;
  // Sessions are listed as they were made, which is mostly their order of expiry: one look
  // through the list spares the sort (and its buffer) at each new session at the maximum.
  auto byExpiry = [](const auto& a, const auto& b) { return a->GetExpiry() < b->GetExpiry(); };
  if (!std::is_sorted(fSessions.begin(), fSessions.end(), byExpiry))
    std::stable_sort(fSessions.begin(), fSessions.end(), byExpiry);
  for (auto it = fSessions.begin(); it != fSessions.end() && sLONG(fSessions.size()) >= maximum;) {
    nexa::VRefPtr<nexa::VTask> task = (*it)->RetainTask();
    if ((*it)->IsBusy() || !task || task->IsDying() || task->HasPendingMessages()) {
      ++it;
      continue;
    }
    (*it)->MarkToEnd();
    (*it)->SetListed(false);
    it = fSessions.erase(it);
  }
  return sLONG(fSessions.size()) < maximum;
}

VQzWebSession* VQzWebSessionManager::CreateSessionProcess(const std::string& clientAddress) {
  if (!fEnabled || fStopped) return nullptr;
  bool sessions = Settings().GetAutomaticSessionManagement();
  sLONG sessionTimeout = sessions ? Settings().GetSessionTimeout() : 0;
  sLONG idleTimeout = sessions ? Settings().GetInactiveProcessTimeout() : 0;
  auto process = VRefPtr<VQzWebSession>::Adopt(new VQzWebSession(sessionTimeout, idleTimeout, clientAddress));
  // Made by the main task together with the request's message (one hand-off, one wait).
  process->StartWithFirstMessage();
  // Without sessions no other request can find it: its release would only end it.
  if (!sessions) process->EndAfterFirstMessage();
  std::lock_guard<std::mutex> lock(fSessionLock);
  fSessions.push_back(process);
  process->SetListed(true);
  process->Retain();
  return process.Get();
}

void VQzWebSessionManager::ReleaseSessionProcess(VQzWebSession*& process, VError result) {
  if (!process) return;
  if (nexa::VHTTPResponse* response = process->GetCurrentResponse()) {
    sLONG status = response->GetResponseStatusCode();
    if (status == 0 && nexa::ErrorComponent(result) == nexa::kCOMPONENT_HTTP) status = nexa::ErrorCode(result);
    else if (status == 0 && result) status = 500;
    sLONG family = status / 100;
    // A session whose first answer was an error is not kept, nor offered to the client: a refused
    // login (401) leaves it no session id.
    if (process->GetRequestCount() == 1 && (family == 4 || family == 5)) {
      process->MarkToEnd();
      if (Settings().GetAutomaticSessionManagement()) response->RemoveCookie(Settings().GetSessionCookieName());
    }
  }
  process->SetCurrentResponse(nullptr);
  if (process->DropDeferredStart()) EndSessionProcess(process);
  if (process->IsBusy()) process->ReleaseBusyLock();
  // Without sessions each request had a process of its own, which ends after its message; ending,
  // it no longer holds a place among the concurrent processes, so the next request gets one at once.
  if (!Settings().GetAutomaticSessionManagement()) {
    process->MarkToEnd();
    std::lock_guard<std::mutex> lock(fSessionLock);
    fSessions.erase(std::remove_if(fSessions.begin(), fSessions.end(),
                                   [&](const auto& s) { return Unlisted(s, s.Get() == process); }),
                    fSessions.end());
  }
  process->Release();
  process = nullptr;
}

VRefPtr<VQzWebProcess> VQzWebSessionManager::TakeIdleProcess(const std::string& contextID) {
  VRefPtr<VQzWebProcess> process;
  std::lock_guard<std::mutex> lock(fPoolLock);
  for (auto it = fIdle.begin(); it != fIdle.end() && !process;) {
    VQzWebProcess* candidate = *it;
    if (candidate->GetContextUUID() != contextID) {
      ++it;
      continue;
    }
    it = fIdle.erase(it);
    nexa::VRefPtr<nexa::VTask> task = candidate->RetainTask();
    if (!task || task->IsDying() || task->HasPendingMessages()) continue;
    if (candidate->GetIdleTimeout() != -1 && candidate->HasIdleDeadlinePassed()) continue;
    process.Set(candidate);
    if (candidate->GetIdleTimeout() >= 0) candidate->RenewIdleDeadline();
  }
  return process;
}

VQzWebProcess* VQzWebSessionManager::StartPooledProcess(VRefPtr<VQzWebProcess> process, sLONG idleTimeout,
                                                        const std::string& name, const std::string& contextID) {
  if (fStopped) return nullptr;
  if (!process) {
    {
      std::lock_guard<std::mutex> lock(fPoolLock);
      if (sLONG(fPool.size()) >= Settings().GetMaxConcurrentProcesses()) return nullptr;
    }
    sLONG timeout = idleTimeout < 0 ? Settings().GetInactiveProcessTimeout() : idleTimeout;
    process = VRefPtr<VQzWebProcess>::Adopt(new VQzWebProcess(timeout, name, contextID));
    if (process->StartProcess() != 0) {
      process->Kill();
      return nullptr;
    }
    std::lock_guard<std::mutex> lock(fPoolLock);
    fPool.push_back(process);
  }
  if (nexa::VRefPtr<nexa::VTask> task = process->RetainTask(); task && !task->IsDying()) process->TakeBusyLock();
  process->SetProcessKind(kWebProcessKindBusy);
  return process.Forget();
}

VQzWebProcess* VQzWebSessionManager::RetainIdleOrNewProcess(sLONG idleTimeout, const std::string& name) {
  return StartPooledProcess(TakeIdleProcess(std::string()), idleTimeout, name, std::string());
}

VQzWebProcess* VQzWebSessionManager::RetainContextProcess(const std::string& contextID, sLONG idleTimeout,
                                                          const std::string& name) {
  if (contextID.empty()) return nullptr;
  // While its process serves another of the context's calls, a second one of its own serves this.
  return StartPooledProcess(TakeIdleProcess(contextID), idleTimeout, name, contextID);
}

void VQzWebSessionManager::ReleasePooledProcess(VQzWebProcess* process) {
  if (!process) return;
  if (process->GetIdleTimeout() > 0 && !process->HasIdleDeadlinePassed()) {
    std::lock_guard<std::mutex> lock(fPoolLock);
    for (const auto& p : fPool)
      if (p.Get() == process) {
        fIdle.push_back(process);
        process->SetProcessKind(kWebProcessKindIdle);
        break;
      }
  }
  if (process->IsBusy()) process->ReleaseBusyLock();
  process->Release();
}

void VQzWebSessionManager::RemovePooledProcess(VQzWebProcess* process) {
  VRefPtr<VQzWebProcess> keep;
  std::lock_guard<std::mutex> lock(fPoolLock);
  fIdle.erase(std::remove(fIdle.begin(), fIdle.end(), process), fIdle.end());
  for (auto it = fPool.begin(); it != fPool.end(); ++it)
    if (it->Get() == process) {
      keep = *it;
      fPool.erase(it);
      break;
    }
}

void VQzWebSessionManager::SetSessionCookie(nexa::VHTTPResponse* response, VQzWebSession* process) {
  const VWebSettings& s = Settings();
  if (!s.GetAutomaticSessionManagement() || process->GetIdleTimeout() == 0 || response->IsCookieSet(s.GetSessionCookieName()))
    return;
  // Over HTTPS the cookie never goes back in the clear.
  response->AddCookie(s.GetSessionCookieName(), process->GetSessionID(), std::string(), s.GetSessionCookieDomain(),
                      s.GetSessionCookiePath(), response->GetRequest()->IsSecure(), true, s.GetSessionTimeout(),
                      IsInternetExplorer(response));
}

void VQzWebSessionManager::ClearSessionCookie(nexa::VHTTPResponse* response) {
  const VWebSettings& s = Settings();
  std::string value;
  if (!s.GetAutomaticSessionManagement() || !response->GetRequest()->GetCookie(s.GetSessionCookieName(), value)) return;
  response->AddCookie(s.GetSessionCookieName(), value, std::string(), s.GetSessionCookieDomain(), s.GetSessionCookiePath(),
                      response->GetRequest()->IsSecure(), true, 0, IsInternetExplorer(response));
}

bool VQzWebSessionManager::CloseSession(const std::string& sessionID, nexa::VHTTPResponse* current) {
  if (!Settings().GetAutomaticSessionManagement()) return false;
  VRefPtr<VQzWebSession> process = VRefPtr<VQzWebSession>::Adopt(RetainSessionProcess(sessionID));
  if (!process) return false;
  // The process that serves the current request may close its own session.
  if (process->IsBusy() && process->GetCurrentResponse() != current) return false;
  if (current && process->GetCurrentResponse() == current) {
    const VWebSettings& s = Settings();
    current->AddCookie(s.GetSessionCookieName(), sessionID, std::string(), s.GetSessionCookieDomain(),
                       s.GetSessionCookiePath(), current->GetRequest()->IsSecure(), true, 0, IsInternetExplorer(current));
  }
  process->MarkToEnd();
  return true;
}

bool VQzWebSessionManager::AbortWebProcess(sLONG processNumber) {
  std::lock_guard<std::mutex> lock(fSessionLock);
  for (const auto& s : fSessions)
    if (s->GetProcessNumber() == processNumber) {
      s->MarkToEnd();
      return true;
    }
  std::lock_guard<std::mutex> pool(fPoolLock);
  for (const auto& p : fPool)
    if (p->GetProcessNumber() == processNumber) {
      p->MarkToEnd();
      return true;
    }
  return false;
}

void VQzWebSessionManager::EndAllSessions() {
  std::lock_guard<std::mutex> lock(fSessionLock);
  for (const auto& s : fSessions)
    if (s->GetIdleTimeout() != 0) s->MarkToEnd();
}

void VQzWebSessionManager::EndSessionProcess(const VQzWebSession* session) {
  // Most sessions that end were taken off the list by making room: the main task, which ends
  // them, then does not wait for the lock the requests hold while they make room. A listed one
  // is found by itself, which its id alone names.
  if (!session || !session->IsListed()) return;
  VRefPtr<VQzWebSession> keep;
  std::lock_guard<std::mutex> lock(fSessionLock);
  for (auto it = fSessions.begin(); it != fSessions.end(); ++it)
    if (it->Get() == session) {
      (*it)->SetListed(false);
      keep = *it;
      fReusable.erase(std::remove(fReusable.begin(), fReusable.end(), it->Get()), fReusable.end());
      fSessions.erase(it);
      break;
    }
}

void VQzWebSessionManager::EnableWebProcesses() {
  EndAllWebProcesses();
  fStopped = false;
  fEnabled = true;
}

void VQzWebSessionManager::StopMakingProcesses() {
  fStopped = true;
  fEnabled = false;
}

void VQzWebSessionManager::DisableWebProcesses() {
  fEnabled = false;
  EndAllWebProcesses();
}

void VQzWebSessionManager::EndAllWebProcesses() {
  std::vector<VRefPtr<VQzWebSession>> sessions;
  std::vector<VRefPtr<VQzWebProcess>> pool;
  {
    std::lock_guard<std::mutex> lock(fSessionLock);
    for (const auto& s : fSessions) {
      s->MarkToEnd();
      s->SetListed(false);
    }
    sessions.swap(fSessions);
    fReusable.clear();
    std::lock_guard<std::mutex> poolLock(fPoolLock);
    for (const auto& p : fPool) p->MarkToEnd();
    pool.swap(fPool);
    fIdle.clear();
  }
}

sLONG VQzWebSessionManager::AbortBusyProcesses() {
  std::vector<VRefPtr<nexa::VTask>> tasks;
  auto take = [&tasks](VQzWebProcess* process) {
    if (!process->IsBusy()) return;
    if (VRefPtr<nexa::VTask> task = process->RetainTask(); task && !task->IsDying()) tasks.push_back(std::move(task));
  };
  {
    std::lock_guard<std::mutex> lock(fSessionLock);
    for (const auto& s : fSessions) take(s.Get());
  }
  {
    std::lock_guard<std::mutex> lock(fPoolLock);
    for (const auto& p : fPool) take(p.Get());
  }
  sLONG asked = 0;
  for (const auto& task : tasks)
    if (taskuser* record = GetTaskTaskUser(task.Get())) {
      // Its waits end on the flag, its method at its next line; paused, it must run to see it.
      record->SetAbortRequested(true);
      if (VDBLanguageContext* context = record->GetLanguageContext()) context->AbortExecution(true);
      ResumeProcess(record->GetProcessNumber());
      ++asked;
    }
  return asked;
}

sLONG VQzWebSessionManager::CountSessionProcesses() const {
  std::lock_guard<std::mutex> lock(fSessionLock);
  return sLONG(std::count_if(fSessions.begin(), fSessions.end(), [](const auto& s) { return s->HasTask(); }));
}

sLONG VQzWebSessionManager::CountPooledProcesses() const {
  std::lock_guard<std::mutex> lock(fPoolLock);
  return sLONG(fPool.size());
}
