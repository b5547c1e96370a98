#include "app/QzServerRun.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>

#include "app/QzCommandLine.h"
#include "app/QzServerMenus.h"
#include "app/QzServerMonitor.h"
#include "app/VQzServerApplication.h"
#include "app/QzWebServerRun.h"
#include "app/base/QzMonitorWindowService.h"
#include "app/base/VQzCommand.h"
#include "app/base/VQzCoreApplication.h"
#include "app/base/VQzEvent.h"
#include "maintenance/CompactDataTools.h"
#include "maintenance/VBackupProcess.h"
#include "platform/fundus/VArchiveStream.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFileSafety.h"
#include "platform/fundus/VFileStream.h"
#include "platform/fundus/VJSONWriter.h"
#include "platform/fundus/VValueBag.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "design/deploy/FolderCache.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "network/server/QzServerServices.h"
#include "network/server/VQzServer.h"
#include "network/server/VQzServerShutdown.h"
#include "network/server/VShutdownDialogDelegate.h"
#include "network/server/VRequestLogger.h"
#include "network/transport/QzClientUpdate.h"
#include "network/transport/QzTransportSwitch.h"
#include "runtime/StandardFolder.h"
#include "network/transport/VAllowDenyTable.h"
#include "runtime/QzProcessEvents.h"
#include "security/VSecurityManager.h"
#include "runtime/QzAlerts.h"
#include "server/monitor/VQzMonitor.h"
#include "server/monitor/window/VQzMonitorDialogTask.h"
#include "ui/dialogs/UserMode.h"

namespace fs = std::filesystem;

namespace {

bool gServerRun = false;
QzServerSettings gSettings;
std::string gStructurePath;
int gRequestLogNumber = 0;
std::string gTransport;  // --transport: over the served database's setting
VRequestLogger* gServerRequestLog = nullptr;
std::string gCompactionPending;  // the data file to compact once the server stopped
bool gServerWithDisplay = false;  // someone may see its windows: X11, or an event script

bool ReadFile(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return !out.empty();
}

// The installation's TLS identity beside the structure: made at the first start (the folder and
// the key its owner's alone, whatever the umask), kept after. An identity that others could read
// or replace is refused, saying why: a server that took it would be no longer its own.
bool LoadOrMakeIdentity(QzServerSettings& settings) {
  fs::path folder = fs::absolute(gStructurePath);
  folder.replace_extension(".qzserver");
  fs::path certificate = folder / "cert.pem", key = folder / "key.pem";
  if (ReadFile(certificate, settings.certificatePem) && ReadFile(key, settings.keyPem)) {
    // A certificate is public: only its being replaced counts.
    const std::string problems[] = {nexa::DescribeUnsafeSecretFolder(folder.string()),
                                    nexa::DescribeUnsafeSecretFile(key.string()),
                                    nexa::DescribeReplaceableFile(certificate.string())};
    const fs::path named[] = {folder, key, certificate};
    bool safe = true;
    for (size_t i = 0; i < 3; ++i) {
      if (problems[i].empty()) continue;
      std::cerr << "qzserver: " << named[i].string() << " " << problems[i] << ": refused (chmod 700 the folder, 600 the "
                << "key, 644 the certificate)\n";
      safe = false;
    }
    return safe;
  }
  if (!nexa::MakeFolderWithMode(folder.string(), 0700)) return false;
  if (!nexa::GenerateTLSIdentity("QzServer", settings.certificatePem, settings.keyPem)) return false;
  return nexa::WriteFileWithMode(key.string(), settings.keyPem, 0600) &&
         nexa::WriteFileWithMode(certificate.string(), settings.certificatePem, 0644);
}

}  // namespace

void InstallServerLogin() {
  // Nobody sits at a server to log in: its own processes run as the designer; clients log in
  // with their own users.
  GetDatabaseServices().runLoginDialog = [](VQzDatabase& database, VDatabaseStartupParameters*) -> nexa::sWORD {
    VSecurityManager* security = database.GetSecurityManager();
    return security && security->SetProcessUser(1) ? 0 : 1;
  };
}

void SetServerCommandLine(const QzCommandLine& commandLine) {
  gServerRun = commandLine.serverPort >= 0;
  gSettings.port = commandLine.serverPort;
  gSettings.address = commandLine.serverAddress;
  gSettings.tls = commandLine.serverTLS;
  gSettings.idleTimeoutSeconds = commandLine.idleTimeoutSeconds;
  gSettings.publish = commandLine.publish;
  gSettings.discoveryPort = commandLine.discoveryPort > 0 ? commandLine.discoveryPort : 0;
  gStructurePath = commandLine.structurePath;
  gRequestLogNumber = commandLine.requestLogNumber;
  gTransport = commandLine.transport;
  gServerWithDisplay = !commandLine.eventsFile.empty() || commandLine.display == "x11" ||
                       (commandLine.display == "auto" && std::getenv("DISPLAY") && *std::getenv("DISPLAY"));
  VAllowDenyTable::Get().SetRules(commandLine.peerRules);
}

bool IsServerRun() { return gServerRun; }

VRequestLogger* GetServerRequestLogger() { return gServerRequestLog; }

bool ScheduleServedDataCompaction(const std::string& dataFile) {
  if (!gCompactionPending.empty() || dataFile.empty()) return false;
  gCompactionPending = dataFile;
  return true;
}

bool IsServedDataCompactionWaiting() { return !gCompactionPending.empty(); }

void CancelServedDataCompaction() { gCompactionPending.clear(); }

// The copy is made in a dated folder beside the data file, then swapped in at the data file's
// path, the old file filed in that folder: the path holds a whole file, old or new, throughout.
void RunScheduledDataCompaction() {
  const std::string data = std::exchange(gCompactionPending, std::string());
  if (data.empty()) return;
  std::error_code ec;
  const fs::path folder = MakeNewFolder(fs::path(data).parent_path(), DatedDataToolFolderName(false), ec);
  if (folder.empty()) {
    std::cout << "qzserver: the compaction folder " << DatedDataToolFolderName(false) << " cannot be made in "
              << fs::path(data).parent_path().string() << " (" << ec.message() << "); the data stay as they were\n";
    std::cout.flush();
    return;
  }
  const fs::path target = folder / ("_" + fs::path(data).filename().string());
  CompactDataTools tool(fs::absolute(gStructurePath).string(), data, target.string(), nullptr);
  tool.SetArchiveFolder(folder.string());
  tool.SetReplaceSource(true);
  tool.SetWriteLog(true);
  const nexa::VError err = tool.Execute(nullptr);
  if (err == nexa::VE_OK)
    std::cout << "qzserver: compacted the data file, the old one filed in " << folder.filename().string() << "\n";
  else
    std::cout << "qzserver: the compaction failed (error " << nexa::ErrorCode(err) << "); the data stay as they were\n";
  std::cout.flush();
}

namespace {

// The client folder as the offered update: NAME.qzac holding a whole copy of it, and the
// description naming it. Both are written under temporary names and renamed, so that a client
// never meets half an offer's file.
bool OfferClientFolder(const fs::path& client, const fs::path& offered) {
  std::error_code ec;
  const fs::path source = fs::absolute(client, ec).lexically_normal();
  const fs::path folder = source.filename().empty() ? source.parent_path() : source;
  if (!fs::is_directory(folder, ec) || !fs::is_regular_file(folder / "Resources" / "Info.plist", ec)) {
    std::cerr << "qzserver: " << client.string() << " is no built application folder to offer\n";
    return false;
  }
  const std::string name = folder.filename().string() + ".qzac";
  const fs::path staged = offered / (name + ".tmp");
  fs::remove(staged, ec);
  nexa::VError err = nexa::VE_OK;
  {
    nexa::VArchiveStream writer;
    nexa::VFileStream stream{nexa::VFile(nexa::VString(staged.string().c_str()))};
    writer.SetStreamer(&stream);
    writer.SetRelativeFolderSource(folder.string());
    // Stepped by hand: a folder that cannot be read is refused below, not thrown out of the program.
    for (fs::directory_iterator it(folder, ec), end; !ec && err == nexa::VE_OK && it != end; it.increment(ec)) {
      std::error_code kind;
      const bool isFolder = it->is_directory(kind);
      if (kind) {
        ec = kind;
        break;
      }
      err = isFolder ? writer.AddFolder(it->path().string()) : writer.AddFile(it->path().string());
    }
    if (err == nexa::VE_OK && !ec) err = writer.Proceed();
  }
  if (err == nexa::VE_OK && !ec) fs::rename(staged, offered / name, ec);
  if (err != nexa::VE_OK || ec) {
    fs::remove(staged, ec);
    std::cerr << "qzserver: cannot archive " << folder.string() << "\n";
    return false;
  }
  nexa::VString quoted;
  nexa::VJSONWriter::StringifyString(nexa::VString(name.c_str()), quoted);
  const std::string description = "{\"winUpdate\": " + quoted.ToUTF8() + "}\n";
  const nexa::VFilePath target(nexa::VString((offered / kQzUpdateDescription).string().c_str()));
  if (nexa::ReplaceFileContent(target, description.data(), nexa::VSize(description.size())) != nexa::VE_OK) {
    std::cerr << "qzserver: cannot write the update's " << kQzUpdateDescription << "\n";
    return false;
  }
  std::cout << "qzserver: offered " << folder.string() << " as " << name << "\n";
  return true;
}

}  // namespace

int SignOfferedClientUpdate(const std::string& clientFolder) {
  QzServerSettings settings = gSettings;
  if (!LoadOrMakeIdentity(settings)) {
    std::cerr << "qzserver: no key to sign with\n";
    return 1;
  }
  fs::path folder = GetStandardFolder(kQzClientUpdateFolderKind, !clientFolder.empty(), nullptr);
  if (!clientFolder.empty() && (folder.empty() || !OfferClientFolder(clientFolder, folder))) return 1;
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) {
    std::cerr << "qzserver: no client update to sign in " << folder << "\n";
    return 1;
  }
  int failures = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const fs::path& file = entry.path();
    if (!entry.is_regular_file() || file.extension() == kQzUpdateSignatureSuffix) continue;
    nexa::VError err = SignClientUpdateFile(settings.keyPem, file);
    std::cout << "qzserver: " << (err == nexa::VE_OK ? "signed " : "cannot sign ") << file.filename().string() << "\n";
    if (err != nexa::VE_OK) ++failures;
  }
  return failures ? 1 : 0;
}

namespace {

// A shutdown that swaps the data file restarts the program on the new one; a file that is not
// there leaves the data as it was (the server comes back on it). Whether a restart was asked for.
bool RestartAsAsked(VQzCoreApplication& app, const nexa::VValueBag* operation) {
  nexa::VString which, dataFile;
  if (!operation || !operation->GetString(nexa::VString("which_operation"), which)) return false;
  if (which.ToUTF8() == kServerRestartOperation) {
    std::cout << "qzserver: restarting\n";
    std::cout.flush();
    app.RequestRestart(std::string(), false);
    return true;
  }
  if (which.ToUTF8() != "SwapDataFiles" || !operation->GetString(nexa::VString("new_data_file"), dataFile)) return false;
  std::error_code ec;
  fs::path path = fs::absolute(dataFile.ToUTF8(), ec);
  if (ec || !fs::is_regular_file(path, ec)) {
    std::cout << "qzserver: the data file " << dataFile.ToUTF8() << " is not there; restarting on the current one\n";
    app.RequestRestart(std::string(), false);
  } else {
    std::cout << "qzserver: restarting on the data file " << path.string() << "\n";
    app.RequestRestart(path.string(), false);
  }
  std::cout.flush();
  return true;
}

}  // namespace

void RestartAfterServing(VQzCoreApplication& app, const nexa::VValueBag* operation) {
  const bool asked = RestartAsAsked(app, operation);
  // A compaction waits for the database to close; the server comes back on the compacted data.
  if (!gCompactionPending.empty() && !IsStopSignalled()) {
    std::cout << "qzserver: compacting the data file before the restart\n";
    std::cout.flush();
    if (!asked) app.RequestRestart(std::string(), false);
  }
}

namespace {

// The server's Backup item: a backup now, refused as the monitor refuses it (one already runs,
// or a verification or compaction holds the data).
void BackupNow() {
  VQzMonitor* monitor = VQzMonitor::Peek();
  const nexa::VError err = monitor && monitor->IsStarted()
                               ? monitor->ExecuteAction(10, kMonitorOwnActionID, nullptr, nullptr)
                               : nexa::VError(nexa::VE_UNIMPLEMENTED);
  if (err == nexa::VE_OK) {
    std::cout << "qzserver: backup started" << std::endl;
    return;
  }
  std::cout << "qzserver: the backup cannot start (error " << nexa::ErrorCode(err) << ")" << std::endl;
  ShowAlert(nexa::VString(("The backup cannot start (error " + std::to_string(nexa::ErrorCode(err)) + ").").c_str()),
            0);
}

// The server's Quit item: how the server is to stop; a cancelled question leaves it serving.
void AskServerShutdown() {
  VQzServerApplication* serverApp = VQzServerApplication::Get();
  VQzServer* server = serverApp ? serverApp->GetServer() : nullptr;
  if (!server || server->IsStopping() || server->IsShutdownRequested()) return;
  nexa::VRefPtr<nexa::VValueBag> answer = RunShutdownDialog(-1, EShutdownChoice::kDisconnectAfter, nullptr);
  if (!answer) {
    std::cout << "qzserver: shutdown cancelled" << std::endl;
    return;
  }
  nexa::sLONG timeout = 0;
  nexa::VString message;
  const bool afterTimeout = answer->GetLong(nexa::VString("timeout"), timeout);
  answer->GetString(nexa::VString("message"), message);
  std::cout << "qzserver: shutdown asked at the server, "
            << (afterTimeout ? "the users disconnected after " + std::to_string(timeout) + " s"
                             : std::string("once the users have left"))
            << (message.IsEmpty() ? std::string() : ", telling them \"" + message.ToUTF8() + "\"") << std::endl;
  ShutdownDialogAnswered(*answer, server->GetShutdown());
}

}  // namespace

bool TakeServerCommand(unsigned long sleepTicks) {
  nexa::VRefPtr<VQzEvent> event = WaitNextProcessEvent(nexa::uLONG(sleepTicks), 0xFFFF);
  VQzCommand* command = event ? event->GetCommand() : nullptr;
  if (!command) return false;
  const QzMonitorWindowService& window = GetMonitorWindowService();
  const nexa::uLONG code = command->code;
  // A menu item chosen while it was enabled may arrive once it is no longer: it is not run then.
  const bool fromMenu = GetServerMenuAction(command->value2) == code;
  if (fromMenu && !IsServerMenuCommandEnabled(command->value2)) return true;
  // Nobody sees the window of a server without a display: it would only keep the monitor busy.
  if (code == FourCharCode("OpMo")) {
    if (gServerWithDisplay && window.openWindow) window.openWindow();
  } else if (code == FourCharCode("ClMo") || code == FourCharCode("cALL") || (fromMenu && code == FourCharCode("CLOS"))) {
    if (window.closeWindow) window.closeWindow();
  } else if (fromMenu && code == FourCharCode("bckp")) {
    BackupNow();
  } else if (fromMenu && code == FourCharCode("QUIT")) {
    AskServerShutdown();
  }
  return true;
}

bool RunApplicationServerUntilStopped(VQzCoreApplication& app) {
  if (!gServerRun) return true;
  QzServerSettings settings = gSettings;
  // The transport: the command line's, else the served database's network setting.
  std::string setting, error;
  VQzDatabase* served = VQzDatabase::GetCurrentDatabase();
  nexa::VString value;
  if (served && served->GetPreferences() &&
      served->GetPreferences()->GetStringPref("server/network/options", "transport", value))
    setting = value.ToUTF8();
  if (!SelectTransport(gTransport, setting, fs::absolute(gStructurePath).parent_path().string(), error)) {
    std::cerr << "qzserver: " << error << "\n";
    return false;
  }
  if (IsLegacyTransport() && settings.tls) {
    std::cerr << "qzserver: the legacy transport carries no TLS here; serve it with --no-tls\n";
    return false;
  }
  if (settings.tls && !LoadOrMakeIdentity(settings)) {
    std::cerr << "qzserver: no TLS identity could be made or taken; the server does not start without one\n";
    return false;
  }
  // The request log of the served database: in its "Logs" folder, written once started.
  VRequestLogger requestLog(VRequestLogger::LogsFolderOf(gStructurePath));
  nexa::SetRequestLogger(&requestLog);
  struct Uninstall {
    ~Uninstall() {
      nexa::SetRequestLogger(nullptr);
      GetDatabaseServices().requestLogNumber = nullptr;
      gServerRequestLog = nullptr;
    }
  } uninstall;
  gServerRequestLog = &requestLog;
  GetDatabaseServices().requestLogNumber = [](bool set, nexa::sLONG value) -> nexa::sLONG {
    nexa::sLONG current = gServerRequestLog->IsRunning() ? gServerRequestLog->GetLogNumber() : 0;
    if (!set) return current;
    if (value >= 0) gServerRequestLog->StopLogging();
    if (value > 0) gServerRequestLog->StartLoggingWithNumber(value);
    return 0;
  };
  if (gRequestLogNumber > 0 && !requestLog.StartLoggingWithNumber(gRequestLogNumber))
    std::cerr << "qzserver: the request log cannot be written\n";
  auto server = nexa::VRefPtr<VQzServer>::Adopt(new VQzServer(settings));
  nexa::VError err = server->Start(VQzDatabase::GetCurrentDatabase());
  if (err != nexa::VE_OK) {
    std::cerr << "qzserver: cannot listen on " << settings.address << ":" << settings.port << " (error "
              << nexa::ErrorCode(err) << ")\n";
    return false;
  }
  // What clients need, on standard output: the port, and the fingerprint they pin.
  std::cout << "qzserver: listening on port " << server->GetBoundPort() << (settings.tls ? " with TLS" : "")
            << (IsLegacyTransport() ? " (legacy transport)" : "") << "\n";
  if (settings.tls) std::cout << "qzserver: certificate sha256 " << server->GetCertificateFingerprint() << "\n";
  std::cout.flush();
  // While it serves, the program's quits become the server's shutdown (VQzServerApplication).
  VQzServerApplication* serverApp = VQzServerApplication::Get();
  if (serverApp) serverApp->SetServer(server.Get());
  // Clients mirror the served folders from the archives of their caches, brought up to date as
  // they ask.
  SetFolderCacheBuilder(&EnsureFolderCache);
  // The administration monitor samples and acts on this task, between the events.
  StartServerMonitor(VQzDatabase::GetCurrentDatabase());
  // The administrator at the server's screen finds its window as it was left.
  if (gServerWithDisplay && !ShouldOpenMonitorWindowAtStartup())
    std::cout << "qzserver: administration window left closed" << std::endl;
  else if (gServerWithDisplay && OpenMonitorWindow())
    std::cout << "qzserver: administration window open" << std::endl;
  // Its menu bar stays on the screen while the window comes and goes.
  if (gServerWithDisplay) OpenServerMenuBar();
  while (!IsStopSignalled() && !app.IsQuitRequested() && !server->IsShutdownRequested()) {
    TakeServerCommand(30);
    // The served database is the server's own: its scheduled backups run here, as on a desktop.
    CheckScheduledBackup(VQzDatabase::GetCurrentDatabase(), false);
    StepServerMonitor();
    UpdateServerMenuStatesWhenDue(VQzDatabase::GetCurrentDatabase() != nullptr, server->IsStopping());
  }
  UpdateServerMenuStates(VQzDatabase::GetCurrentDatabase() != nullptr, true);
  CloseMonitorWindowAndWait(true);
  StopServerMonitor();
  SetFolderCacheBuilder(nullptr);
  if (serverApp) serverApp->SetServer(nullptr);
  std::cerr << "qzserver: stopping\n";
  server->Stop();
  CloseServerMenuBar();
  std::cout << "qzserver: stopped\n";
  std::cout.flush();
  RestartAfterServing(app, server->RetainRestartOperation().Get());
  return true;
}
