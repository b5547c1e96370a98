#include "web/VQzURLHTTPRequestHandler.h"

#include <strings.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/base/VQzLocalizationManager.h"
#include "app/base/taskuser.h"
#include "database/VQzDatabase.h"
#include "platform/components/VHTTPMessage.h"
#include "platform/components/VHTTPServer.h"
#include "platform/components/VHTTPVirtualHost.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VValueBag.h"
#include "runtime/QzProcessAPI.h"
#include "web/VConstantAnswer.h"
#include "web/VQzWebSessionManager.h"
#include "web/VWebMessage.h"
#include "web/VWebServer.h"
#include "web/VWebWaker.h"
#include "xml/XSLTCommands.h"

using nexa::sLONG;
using nexa::VError;

const char* const kBlankPageBody = "<html><head><title></title></head><body></body></html>";

namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = std::strlen(prefix);
  return text.size() >= n && ::strncasecmp(text.data(), prefix, n) == 0;
}

// The whole text: a path holding a NUL is not the name it begins with.
bool EqualsNoCase(const std::string& text, const char* other) {
  size_t n = std::strlen(other);
  return text.size() == n && ::strncasecmp(text.data(), other, n) == 0;
}

void NoCacheMarking(nexa::VHTTPResponse* response) {
  if (response->GetResponseStatusCode() / 100 == 3) return;
  response->SetCacheBodyMessage(false);
  if (!response->GetHeaders().IsHeaderSet(nexa::kHTTPHeader_Expires)) response->SetExpiresHeader(0);
}

bool HasWebConnectionMethods() {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  return database && (database->HasDatabaseMethod(kWebMethod_OnWebAuthentication) ||
                      database->HasDatabaseMethod(kWebMethod_OnWebConnection));
}

// Runs a message in a session process taken for the request.
VError RunInSessionProcess(nexa::VHTTPResponse* response, VWebMessage* message) {
  VError err = 0;
  VQzWebSession* process = VQzWebSessionManager::Get().AcquireProcess(response, err);
  if (!process) return err;
  err = VQzURLHTTPRequestHandler::PostWebMessage(message, process);
  VQzWebSessionManager::Get().ReleaseSessionProcess(process, err);
  return err;
}

}  // namespace

std::string GetDefaultHomePage() { return VWebServer::Get().GetSettings().GetHomePage(); }

VError VQzURLHTTPRequestHandler::GetPatterns(std::vector<std::string>* patterns) const {
  if (!patterns) return nexa::MakeHTTPError(1004);
  patterns->push_back("(?i)^/qz(webtest|blank|stats|htmlstats|cacheclear)$");
  patterns->push_back("(?i)^/qz(action|sync|sqlauth|cgi|script|langcmd|img(field|))/.*");
  patterns->push_back("(?i).*.shtm(|l)$");
  return 0;
}

VError VQzURLHTTPRequestHandler::PostWebMessage(VWebMessage* message, VQzWebProcess* process) {
  if (!message || !process) return nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3);
  return process->ExecuteMessage(message);
}

namespace {

// The path the dispatch tests: one ending in "/" names the home page, and is made in `named`;
// any other is the request's own, not copied.
const std::string& WorkingPath(const nexa::VHTTPResponse* response, std::string& named) {
  const std::string& path = response->GetRequest()->GetURLPath();
  if (path.empty() || path.back() != '/') return path;
  named = path + GetDefaultHomePage();
  return named;
}

}  // namespace

// The pages made here without the language are answered on the connection's own thread.
bool VQzURLHTTPRequestHandler::MayBlock(nexa::VHTTPResponse* response) {
  if (!response) return false;
  std::string named;
  const std::string& path = WorkingPath(response, named);
  return !(EqualsNoCase(path, "/qzblank") || EqualsNoCase(path, "/qzwebtest") || StartsWithNoCase(path, "/qzlangcmd/"));
}

VError VQzURLHTTPRequestHandler::HandleRequest(nexa::VHTTPResponse* response) {
  if (!response) return nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3);
  std::string named;
  const std::string& path = WorkingPath(response, named);
  if (StartsWithNoCase(path, "/qzaction/")) return HandleActionURL(response);
  if (EqualsNoCase(path, "/qzwebtest")) {
    const nexa::VHTTPRequest* request = response->GetRequest();
    std::string body = "Date: " + nexa::FormatHTTPDate(int64_t(std::time(nullptr))) + "\nServer: " + GetServerHeader(true) +
                       "\nUser-Agent: " + request->GetHeaders().GetHeaderValue("User-Agent") + " @ " +
                       request->GetPeerAddress();
    AnswerNoCacheText(response, body, "text/plain");
    return 0;
  }
  if (EqualsNoCase(path, "/qzblank")) {
    thread_local VConstantAnswer blank(kBlankPageBody, "text/html");
    blank.Answer(response, int64_t(std::time(nullptr)));
    return 0;
  }
  if (StartsWithNoCase(path, "/qzsync/") && VWebServer::Get().GetSettings().GetAllowSyncURLs())
    return HandleCooperativeAction(response, kCooperativeAction_Sync);
  if (StartsWithNoCase(path, "/qzsqlauth/")) {
    // Answered only once SQL over HTTP has registered its authentication. No process is made
    // for the refusal: one that never gets a message would never end.
    if (GetCooperativeActionHandler(kCooperativeAction_SQLAuthentication))
      return HandleCooperativeAction(response, kCooperativeAction_SQLAuthentication);
    return nexa::MakeHTTPError(503);
  }
  if (EqualsNoCase(path, "/qzstats") || EqualsNoCase(path, "/qzhtmlstats") || EqualsNoCase(path, "/qzcacheclear"))
    return HandleStatistics(response, EqualsNoCase(path, "/qzhtmlstats"), EqualsNoCase(path, "/qzcacheclear"));
  if (StartsWithNoCase(path, "/qzlangcmd/")) {
    if (EqualsNoCase(path, "/qzlangcmd/GetTime")) {
      // The server's clock and its distance from GMT, so that a client can compare clocks.
      nexa::VValueBag bag;
      nexa::VTime now;
      nexa::VTime::Now(now);
      bag.SetTime(nexa::VString("result"), now);
      std::time_t seconds = std::time(nullptr);
      std::tm local {};
      ::localtime_r(&seconds, &local);
      bag.SetLong(nexa::VString("gmt_offset"), nexa::sLONG(local.tm_gmtoff));
      nexa::VString json;
      if (bag.GetJSONString(json, 41) != 0) return nexa::MakeHTTPError(500);
      AnswerNoCacheText(response, json.ToUTF8(), "application/json");
    } else {
      response->ReplyWithStatusCode(404);
    }
    return 0;
  }
  if (StartsWithNoCase(path, "/qzimgfield/")) {
    auto message = nexa::VRefPtr<VWebMessage_SendImgField>::Adopt(new VWebMessage_SendImgField(response));
    return RunInSessionProcess(response, message.Get());
  }
  if (StartsWithNoCase(path, "/qzimg/")) {
    auto message = nexa::VRefPtr<VWebMessage_SendImgVar>::Adopt(new VWebMessage_SendImgVar(response));
    return RunInSessionProcess(response, message.Get());
  }
  if (StartsWithNoCase(path, "/qzcgi/")) return HandleCGI(response);
  if (path.find(".shtm") != std::string::npos && path.find(".shtm") >= 1) return HandleSemiDynamicPage(response);
  return nexa::MakeHTTPError(404);
}

namespace {

// The method of a "/qzaction/<method>[/<rest>][?<query>]" URL and the text passed to it; an
// empty method when none may be called so.
void ActionOfURL(const nexa::VHTTPResponse* response, std::string& method, std::string& parameters) {
  const nexa::VHTTPRequest* request = response->GetRequest();
  const std::string& path = request->GetURLPath();
  if (path.size() > 10) {
    std::string rest = path.substr(10);
    size_t slash = rest.find('/');
    method = rest.substr(0, slash);
    if (slash != std::string::npos) parameters = rest.substr(slash);
  }
  if (!request->GetURLQuery().empty()) parameters += "?" + request->GetURLQuery();
  if (method.find('@') != std::string::npos) method.clear();
}

nexa::VRefPtr<VWebMessage> MethodCallMessage(nexa::VHTTPResponse* response, const std::string& method,
                                             const std::string& parameters) {
  response->GetRequest()->GetFormData();  // parsed here, on the engine's thread
  return nexa::VRefPtr<VWebMessage>::Adopt(new VWebMessage_CallQzMethod(response, method, parameters));
}

// A method's page answered without a handler thread: the message runs in the session's process
// and the connection's thread ends the request once it has, or once it will not (the process
// gone, the time up), as a handler thread waiting for it would.
class MethodPageAnswer : public nexa::IHTTPPendingAnswer, public std::enable_shared_from_this<MethodPageAnswer> {
 public:
  MethodPageAnswer(nexa::VHTTPResponse* response, VQzWebSession* process, std::function<void()> resume)
      : fResponse(response), fProcess(process), fResume(std::move(resume)) {}

  void Start(nexa::VRefPtr<VWebMessage> message) {
    fMessage = std::move(message);
    fMessage->SetOnExecuted([self = shared_from_this()] { self->Resume(true); });
    if (VError refused = fProcess->PostMessageWithoutWaiting(fMessage.Get(), fCreation)) {
      fMessage->ClearOnExecuted();
      Fail(refused);
    }
  }

  // Ended without its message run.
  void Fail(VError error) {
    fForced = error;
    Resume();
  }

  void Check() override {
    if (fResumed) return;
    fWaited += 250;
    if (fCreation && !fCreated) {
      if (!fCreation->IsExecuted() && !(fWaited >= VQzWebProcess::kCreationTimeoutMs && fCreation->Cancel())) return;
      fCreated = true;
      nexa::VRefPtr<nexa::VTask> made;
      if (!fProcess->CreationFailed(fCreation.Get(), made)) return;
      if (Withdraw()) Fail(nexa::MakeHTTPError(503));
      return;
    }
    nexa::VRefPtr<nexa::VTask> task = fProcess->RetainTask();
    if ((!task || task->GetState() >= nexa::TS_DYING) && Withdraw()) return Fail(nexa::MakeHTTPError(500));
    if (fWaited < VQzWebProcess::MessageTimeoutMs() || fAbortAsked) return;
    // Not answered in time: withdrawn when it has not begun, else asked to abort and waited for,
    // since it writes into this request's answer.
    if (Withdraw()) return Fail(nexa::MakeHTTPError(500));
    if (task)
      if (taskuser* record = GetTaskTaskUser(task.Get())) record->SetAbortRequested(true);
    fAbortAsked = true;
    fForced = nexa::MakeHTTPError(500);
  }

  VError End() override {
    VError err = fForced || !fMessage ? fForced : fMessage->GetResult();
    if (fProcess) {
      fProcess->CountAnswered();
      VQzWebSessionManager::Get().ReleaseSessionProcess(fProcess, err);
    }
    NoCacheMarking(fResponse);
    return err;
  }

 private:
  bool Withdraw() {
    if (!fMessage->Cancel()) return false;
    fMessage->ClearOnExecuted();
    return true;
  }
  // From the process (`ran`), the connection's thread is woken once its scheduling round ends.
  void Resume(bool ran = false) {
    fResumed = true;
    std::function<void()> resume = std::move(fResume);
    fResume = nullptr;
    if (ran) VWebWaker::ResumeAfterRound(std::move(resume));
    else resume();
  }

  nexa::VHTTPResponse* fResponse;
  VQzWebSession* fProcess;  // retained and busy until ended
  std::function<void()> fResume;
  nexa::VRefPtr<VWebMessage> fMessage, fCreation;
  VError fForced = 0;
  sLONG fWaited = 0;
  bool fCreated = false, fAbortAsked = false;
  std::atomic<bool> fResumed{false};
};

}  // namespace

std::shared_ptr<nexa::IHTTPPendingAnswer> VQzURLHTTPRequestHandler::BeginRequest(nexa::VHTTPResponse* response,
                                                                                std::function<void()> resume) {
  std::string named;
  if (!response || !StartsWithNoCase(WorkingPath(response, named), "/qzaction/")) return nullptr;
  std::string method, parameters;
  ActionOfURL(response, method, parameters);
  if (method.empty()) return nullptr;
  VError err = 0;
  bool busy = false;
  VQzWebSession* process = VQzWebSessionManager::Get().AcquireProcess(response, err, &busy);
  // A session serving another request now: its requests queue for it on the handler threads.
  if (busy) return nullptr;
  auto answer = std::make_shared<MethodPageAnswer>(response, process, std::move(resume));
  if (!process) answer->Fail(err);
  else answer->Start(MethodCallMessage(response, method, parameters));
  return answer;
}

VError VQzURLHTTPRequestHandler::HandleActionURL(nexa::VHTTPResponse* response) {
  std::string method, parameters;
  ActionOfURL(response, method, parameters);
  VError err = method.empty() ? nexa::MakeHTTPError(404)
                              : RunInSessionProcess(response, MethodCallMessage(response, method, parameters).Get());
  NoCacheMarking(response);
  return err;
}

VError VQzURLHTTPRequestHandler::HandleCooperativeAction(nexa::VHTTPResponse* response, sLONG kind) {
  VQzWebSessionManager& manager = VQzWebSessionManager::Get();
  VQzWebProcess* process = manager.RetainIdleOrNewProcess(0, std::string());
  if (!process) return nexa::MakeHTTPError(503);
  auto message = nexa::VRefPtr<VWebMessage_CallCooperativeAction>::Adopt(new VWebMessage_CallCooperativeAction(response, kind));
  VError err = process->ExecuteMessage(message.Get());
  manager.ReleasePooledProcess(process);
  return err;
}

VError VQzURLHTTPRequestHandler::HandleCGI(nexa::VHTTPResponse* response) {
  if (!HasWebConnectionMethods()) return nexa::MakeHTTPError(404);
  response->GetRequest()->GetFormData();
  auto message = nexa::VRefPtr<VWebMessage_CallQzCGI>::Adopt(new VWebMessage_CallQzCGI(response));
  VError err = RunInSessionProcess(response, message.Get());
  NoCacheMarking(response);
  return err;
}

VError VQzURLHTTPRequestHandler::HandleSemiDynamicPage(nexa::VHTTPResponse* response) {
  nexa::VHTTPVirtualHost* host = response->GetVirtualHost();
  if (!host) return nexa::MakeHTTPError(500);
  VError err = host->HandleRequest(response);
  response->SetCacheBodyMessage(false);
  std::string now = nexa::FormatHTTPDate(int64_t(std::time(nullptr)));
  if (!response->GetHeaders().IsHeaderSet(nexa::kHTTPHeader_Expires))
    response->GetHeaders().SetHeaderValue(nexa::kHTTPHeader_Expires, now);
  response->GetHeaders().SetHeaderValue(nexa::kHTTPHeader_LastModified, now);
  if (err) return err;
  auto message = nexa::VRefPtr<VWebMessage_CallQzTagsParser>::Adopt(new VWebMessage_CallQzTagsParser(response));
  return RunInSessionProcess(response, message.Get());
}

VError VQzURLHTTPRequestHandler::HandleStatistics(nexa::VHTTPResponse* response, bool html, bool clear) {
  nexa::VHTTPServer* engine = nexa::VHTTPServer::Get();
  if (!engine) return nexa::MakeHTTPError(500);
  std::filesystem::path sheet = std::filesystem::path(GetApplicationResourcesFolder()) / "en.lproj" / "web_stats_to_html.xsl";
  std::error_code ec;
  // Without its stylesheet the page clears nothing; the answer says what is missing.
  if (clear && std::filesystem::is_regular_file(sheet, ec)) engine->ClearCache();
  AnswerStatisticsPage(response, engine->GetCacheStatistics(html ? "text/html" : ""), sheet);
  return 0;
}

void VQzURLHTTPRequestHandler::AnswerStatisticsPage(nexa::VHTTPResponse* response, const std::string& statistics,
                                                    const std::filesystem::path& stylesheet) {
  std::string page, problem;
  if (XSLTCommands::TransformBlobWithStylesheet(statistics, stylesheet, page, &problem) != 0) {
    const std::string text = "The statistics page cannot be made: " + problem;
    std::cerr << "qzdeskrun: " << text << std::endl;
    AnswerNoCacheText(response, text, "text/plain");
    response->SetResponseStatusCode(500);
    return;
  }
  AnswerNoCacheText(response, page, "text/html");
  response->AllowCompression(true, -1, -1);
}

VError VQzURLHTTPRequestHandler::CallDBMethodForRequest(nexa::VHTTPResponse* response) {
  auto message = nexa::VRefPtr<VWebMessage_CallQzDBMethod>::Adopt(
      new VWebMessage_CallQzDBMethod(response, nexa::sWORD(kWebMethod_OnWebAuthentication)));
  return RunInSessionProcess(response, message.Get());
}

VError VQzURLHTTPRequestHandler::ProcessHTTPError(VError error, nexa::VHTTPResponse* response) {
  if (nexa::ErrorComponent(error) != nexa::kCOMPONENT_HTTP || !response) return error;
  sLONG status = nexa::ErrorCode(error);
  if ((status != 404 && status != 405) || !HasWebConnectionMethods()) return error;
  VError err = 0;
  VQzWebSession* process = VQzWebSessionManager::Get().AcquireProcess(response, err);
  if (!process) return err ? err : error;
  if (status == 405) {
    response->GetHeaders().RemoveHeader(nexa::kHTTPHeader_Allow);
    response->GetHeaders().RemoveHeader(nexa::kHTTPHeader_ContentRange);
  }
  auto message = nexa::VRefPtr<VWebMessage_CallQzCGI>::Adopt(new VWebMessage_CallQzCGI(response));
  err = PostWebMessage(message.Get(), process);
  VQzWebSessionManager::Get().ReleaseSessionProcess(process, err);
  if (err) {
    if (response->GetResponseStatusCode() == 0)
      response->SetResponseStatusCode(nexa::ErrorComponent(err) == nexa::kCOMPONENT_HTTP ? nexa::ErrorCode(err) : 500);
    return err;
  }
  sLONG answer = response->GetResponseStatusCode();
  if (answer / 100 == 3) return nexa::MakeHTTPError(answer);
  if (answer == 0) response->SetResponseStatusCode(status == 405 || !response->GetBody().empty() ? 200 : 404);
  return 0;
}

VError VQzErrorProcessingHandler::ProcessHTTPError(VError error, nexa::VHTTPResponse* response) {
  return VQzURLHTTPRequestHandler::ProcessHTTPError(error, response);
}
