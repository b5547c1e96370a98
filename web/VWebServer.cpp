#include "web/VWebServer.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <ctime>
#include <iostream>
#include <thread>

#include "database/VQzDatabase.h"
#include "database/VWebRequestSizeResource.h"
#include "platform/fundus/VFileSafety.h"
#include "platform/fundus/VTask.h"
#include "platform/components/VHTTPServer.h"
#include "platform/components/VHTTPServerProject.h"
#include "platform/components/VHTTPVirtualHost.h"
#include "web/VQzAuthenticationManager.h"
#include "web/VQzURLHTTPRequestHandler.h"
#include "web/VQzWebSessionManager.h"
#include "web/VSOAPRequestHandler.h"
#include "web/VSQLHTTPExchange.h"

using nexa::sLONG;
namespace fs = std::filesystem;

namespace {

std::string gProgramFolder;
constexpr unsigned kVersionWord = 0x1405;  // major 0x14, minor 0, revision 5

// The folder where cert.pem and key.pem are looked for: beside the structure, else the program's.
bool FindCertificateFiles(std::string& cert, std::string& key) {
  for (const std::string& folder : {VWebServer::GetStructureFolder(), gProgramFolder}) {
    if (folder.empty()) continue;
    std::error_code ec;
    fs::path c = fs::path(folder) / "cert.pem";
    fs::path k = fs::path(folder) / "key.pem";
    if (fs::exists(c, ec) && fs::exists(k, ec)) {
      cert = c.string();
      key = k.string();
      // Whoever reads the key reads the sessions; whoever replaces the files serves in our name.
      for (const std::string& file : {key, cert}) {
        const std::string problem =
            file == key ? nexa::DescribeUnsafeSecretFile(file) : nexa::DescribeReplaceableFile(file);
        if (!problem.empty())
          std::cerr << "qzdeskrun: warning: the web server's " << file << " " << problem
                    << ": chmod 600 the key, 644 the certificate, and keep their folder its owner's\n";
      }
      return true;
    }
  }
  return false;
}

}  // namespace

VWebServer& VWebServer::Get() {
  static VWebServer* server = new VWebServer();  // lives for the whole run
  return *server;
}

std::string VWebServer::GetStructureFolder() {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!database) return {};
  fs::path structure = database->GetStructureFilePath();
  if (structure.empty()) return {};
  std::string folder = structure.parent_path().string();
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

void VWebServer::SetProgramFolder(const std::string& folder) { gProgramFolder = folder; }

// A largest request the application chose (and the structure keeps) wins over the settings' one.
void VWebServer::ApplyStoredRequestSize(const VQzDatabase* database) {
  const nexa::sLONG stored = ReadRequestSizeResource(database, kLocalRequestSizeID, 0);
  if (stored > 0) fSettings.SetMaxRequestSize(stored, false);
}

void VWebServer::AttachToEngine() {
  if (fProject && fProject->IsListening()) return;
  fProject = nexa::VRefPtr<nexa::VHTTPServerProject>::Adopt(new nexa::VHTTPServerProject());
  fProject->SetListeningCallbacks([this] { fRunning = true; }, [this] { fRunning = false; });
  fSettings.ClearFixedFlags();
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  const nexa::VPreferences* prefs = database ? database->GetPreferences() : nullptr;
  fSettings.LoadPorts(prefs);
  fSettings.LoadIPAddress(prefs);
  fSettings.LoadHTMLRootAndHomePage(prefs, GetStructureFolder());
  fSettings.LoadFromPreferences(prefs);
  ApplyStoredRequestSize(database);
  VQzWebSessionManager::Get().EnableWebProcesses();
}

bool VWebServer::StartServer() {
  if (fRunning) return true;
  std::unique_lock<std::mutex> lock(fStartLock, std::try_to_lock);
  if (!lock.owns_lock()) return fRunning;
  if (!fProject) AttachToEngine();
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!database) return false;
  fSettings.LoadFromPreferences(database->GetPreferences());
  ApplyStoredRequestSize(database);
  fProject->Reset();
  fProject->Enable(true);
  nexa::VHTTPServer* engine = nexa::VHTTPServer::Get();
  engine->RegisterProject(fProject.Get());
  RegisterServerIdentity();
  nexa::VHTTPServerProjectSettings& s = fProject->GetSettings();
  s.listeningAddress = fSettings.GetIPAddress();
  s.port = uint16_t(fSettings.GetPort());
  s.allowSSL = fSettings.GetAllowSSL() && FindCertificateFiles(s.certificateFile, s.keyFile);
  s.sslPort = uint16_t(fSettings.GetHTTPSPort());
  s.htmlRoot = fSettings.GetHTMLRoot();
  s.homePage = fSettings.GetHomePage();
  s.charset = "UTF-8";
  s.keepAlive = fSettings.GetKeepAlive();
  s.keepAliveTimeout = fSettings.GetKeepAliveTimeout();
  s.keepAliveMaxRequests = fSettings.GetKeepAliveMaxRequests();
  s.compression = fSettings.GetCompressionLevel() != 0;
  s.compressionLevel = fSettings.GetCompressionLevel();
  s.compressionMinSize = fSettings.GetCompressionThreshold();
  s.compressionMaxSize = fSettings.GetCompressionMaxSize();
  s.maxRequestSize = fSettings.GetMaxRequestSize();
  s.maxConnections = fSettings.GetMaxConnections();
  s.maxConnectionsPerAddress = fSettings.GetMaxConnectionsPerAddress();
  s.requestTimeout = fSettings.GetRequestTimeout();
  s.useCache = fSettings.GetUseWebCache();
  s.cacheMaxSize = fSettings.GetWebCacheSize();
  s.cacheObjectMaxSize = fSettings.GetCachedObjectMaxSize();
  std::string logs = GetStructureFolder() + "Logs";
  std::error_code ec;
  if (fs::is_directory(logs, ec)) {
    s.logFolder = logs;
    s.logFileName = "HTTPServer.log";
    s.logFormat = fSettings.GetLogFormat();
    s.logTokens.assign(fSettings.GetLogTokens().begin(), fSettings.GetLogTokens().end());
    const VWebLogBackupSettings& backup = fSettings.GetLogBackupSettings();
    s.logBackup.criterion = backup.criterion;
    s.logBackup.size = backup.size;
    s.logBackup.every = backup.every;
    s.logBackup.hour = backup.hour;
    s.logBackup.days = backup.days;
  } else {
    s.logFolder.clear();
    s.logFormat = 0;
  }
  nexa::VString name;
  database->GetName(name, true);
  s.name = name.ToUTF8();
  s.authenticationKind = fSettings.GetWebPasswordKind();
  RegisterSQLOverHTTP();
  for (const auto& extra : fExtraHandlers) fProject->AddRequestHandler(extra.Get());
  auto soap = nexa::VRefPtr<VSOAPRequestHandler>::Adopt(new VSOAPRequestHandler());
  fProject->AddRequestHandler(soap.Get());
  auto handler = nexa::VRefPtr<VQzURLHTTPRequestHandler>::Adopt(new VQzURLHTTPRequestHandler());
  fProject->AddRequestHandler(handler.Get());
  auto auth = nexa::VRefPtr<VQzAuthenticationManager>::Adopt(new VQzAuthenticationManager());
  fProject->SetAuthenticationManager(auth.Get());
  auto errors = nexa::VRefPtr<VQzErrorProcessingHandler>::Adopt(new VQzErrorProcessingHandler());
  fProject->SetErrorProcessingHandler(errors.Get());
  nexa::VError err = fProject->StartListening();
  if (err) {
    engine->UnregisterProject(fProject.Get());
    fLastError = "The web server could not start listening on port " + std::to_string(s.port) + ".\n(" +
                 database->GetStructureFilePath().string() + ")";
    std::cerr << "qzdeskrun: " << fLastError << "\n";
    fRunning = false;
    return false;
  }
  fLastError.clear();
  fRunning = fProject->IsListening();
  if (fRunning) {
    CreateWebFolder(s.htmlRoot, s.homePage);
    std::cerr << "qzdeskrun: web server listening on port " << fProject->GetListeningPort();
    if (fProject->GetListeningSSLPort()) std::cerr << ", HTTPS on port " << fProject->GetListeningSSLPort();
    std::cerr << std::endl;
  }
  return fRunning;
}

void VWebServer::StopServer(bool release, bool quitting) {
  if (fProject && fProject->IsListening()) {
    // Requests being answered may wait for web processes, which run on this thread: the engine
    // stops on a thread of its own while the processes go on running here.
    std::atomic<bool> stopped{false}, overdue{false};
    nexa::VRefPtr<nexa::VHTTPServerProject> project = fProject;
    // Only quitting gives up on requests that outlive the stop's time; any other stop waits for
    // them (a long report, an import), as their work would be left half done.
    if (quitting) project->SetOverdueHandlersCallback([&overdue](sLONG) { overdue = true; });
    std::thread stopper([&] {
      project->StopListening();
      stopped = true;
    });
    while (!stopped) {
      // Requests that outlived the stop's time: the web processes answering them are asked to
      // abort, here where they run, so that quitting does not wait for them for ever; no new
      // one is made for a request still on its way.
      if (overdue.exchange(false)) {
        const sLONG asked = VQzWebSessionManager::Get().AbortBusyProcesses();
        VQzWebSessionManager::Get().StopMakingProcesses();
        std::cerr << "qzdeskrun: the web server stops: " << asked << " web process"
                  << (asked == 1 ? " answering a request was" : "es answering requests were") << " asked to abort"
                  << std::endl;
      }
      nexa::VTask::Sleep(10);
    }
    stopper.join();
    if (quitting) project->SetOverdueHandlersCallback(nullptr);
    nexa::VHTTPServer::Get()->UnregisterProject(fProject.Get());
    fRunning = false;
  }
  if (release) DetachFromProject();
}

void VWebServer::DetachFromProject() {
  if (!fProject) return;
  fProject->Reset();
}

void VWebServer::CreateWebFolder(const std::string& root, const std::string& homePage) {
  if (root.empty() || homePage.empty()) return;
  std::error_code ec;
  if (fs::exists(root, ec)) return;
  // Only a folder made now gets a starting home page.
  if (!fs::create_directories(root, ec)) return;
  std::ofstream(fs::path(root) / homePage) << "<html><head><title>Welcome</title></head><body></body></html>\n";
}

sLONG VWebServer::GetListeningPort() const { return fProject ? fProject->GetListeningPort() : 0; }
sLONG VWebServer::GetListeningSSLPort() const { return fProject ? fProject->GetListeningSSLPort() : 0; }
sLONG VWebServer::GetHitCount() const { return fRunning && fProject ? fProject->GetHitCount() : 0; }
int64_t VWebServer::GetStartTime() const { return fRunning && fProject ? fProject->GetStartTime() : 0; }

std::string VWebServer::GetWebFolder() const {
  if (fProject)
    if (nexa::VHTTPVirtualHost* host = fProject->GetVirtualHost()) return host->GetRoot().string();
  return fSettings.GetHTMLRoot();
}

void VWebServer::AddRequestHandler(nexa::IHTTPRequestHandler* handler) {
  if (!handler) return;
  std::lock_guard<std::mutex> lock(fStartLock);
  fExtraHandlers.emplace_back(handler);
}

void VWebServer::ApplyHTMLRoot(const std::string& root) {
  fSettings.SetHTMLRoot(root, true);
  if (fProject) fProject->GetSettings().htmlRoot = root;
}

void VWebServer::ApplyHomePage(const std::string& page) {
  fSettings.SetHomePage(page, true);
  if (fProject) fProject->GetSettings().homePage = page;
}

void VWebServer::ApplyMaxRequestSize() {
  if (fProject) fProject->GetSettings().maxRequestSize = fSettings.GetMaxRequestSize();
}

bool StartWebServer() { return VWebServer::Get().StartServer(); }
void StopWebServer(bool release, bool quitting) { VWebServer::Get().StopServer(release, quitting); }
bool IsWebServerRunning() { return VWebServer::Get().IsRunning(); }

nexa::sLONG GetWebServerHits() { return VWebServer::Get().GetHitCount(); }
int64_t GetWebServerStartTime() { return VWebServer::Get().GetStartTime(); }

nexa::sLONG GetWebServerUptimeSeconds() {
  int64_t start = GetWebServerStartTime();
  return start ? nexa::sLONG(int64_t(std::time(nullptr)) - start) : 0;
}

nexa::sLONG CountWebProcesses() {
  VQzWebSessionManager& manager = VQzWebSessionManager::Get();
  return manager.CountSessionProcesses() + manager.CountPooledProcesses();
}

nexa::sLONG GetWebProcessCounts(nexa::sLONG* current, nexa::sLONG* maximum) {
  static std::atomic<nexa::sLONG> highest{0};
  if (!current || !maximum) return 0;
  *current = CountWebProcesses();
  nexa::sLONG seen = highest;
  while (*current > seen && !highest.compare_exchange_weak(seen, *current)) {}
  *maximum = highest;
  return *current;
}

std::string GetServerHeader(bool bare) {
  char value[32];
  std::snprintf(value, sizeof value, "Qz/%X.%X.%X", (kVersionWord >> 8) & 0xFF, (kVersionWord >> 4) & 0xF, kVersionWord & 0xF);
  return bare ? std::string(value) : std::string("Server: ") + value;
}

void RegisterServerIdentity() {
  std::string value = GetServerHeader(true);
  nexa::VHTTPServer::Get()->SetServerIdentity("Qz", value.substr(3));
}
