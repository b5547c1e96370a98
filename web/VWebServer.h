#pragma once
// The application side of the built-in web server: turns the web settings of the open database
// into the HTTP engine's project settings, registers the program's handlers and starts and stops
// listening. One for the whole program.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/components/IHTTPHandlers.h"
#include "platform/fundus/VObject.h"
#include "web/VWebSettings.h"

namespace nexa {
class VHTTPServerProject;
}
class VQzDatabase;

class VWebServer {
 public:
  static VWebServer& Get();

  VWebSettings& GetSettings() { return fSettings; }
  // Takes the engine and a fresh project for the open database; loads the ports, the address,
  // the root and the home page.
  void AttachToEngine();
  // Running after the call.
  bool StartServer();
  // Waits for the requests being answered; quitting, only the stop's time, then has the web
  // processes answering them abort.
  void StopServer(bool release, bool quitting = false);
  void DetachFromProject();
  bool IsRunning() const { return fRunning; }

  nexa::VHTTPServerProject* GetProject() const { return fProject.Get(); }
  nexa::sLONG GetListeningPort() const;
  nexa::sLONG GetListeningSSLPort() const;
  nexa::sLONG GetHitCount() const;
  int64_t GetStartTime() const;
  // The folder of the structure file, with its final "/"; empty without database.
  static std::string GetStructureFolder();
  // The folder of the program, where cert.pem and key.pem may also be.
  static void SetProgramFolder(const std::string& folder);
  // The web folder as the running project serves it.
  std::string GetWebFolder() const;
  // Sets the root or the home page and hands it to the running engine.
  void ApplyHTMLRoot(const std::string& root);
  void ApplyHomePage(const std::string& page);
  void ApplyMaxRequestSize();
  // URL handlers of other parts of the program (SQL over HTTP...) for URLs of their own: tried
  // before the program's URL handler from the next start on.
  void AddRequestHandler(nexa::IHTTPRequestHandler* handler);
  // The text of the last start failure, empty when it started.
  const std::string& GetLastError() const { return fLastError; }

 private:
  VWebServer() = default;
  void CreateWebFolder(const std::string& root, const std::string& homePage);
  void ApplyStoredRequestSize(const VQzDatabase* database);

  VWebSettings fSettings;
  nexa::VRefPtr<nexa::VHTTPServerProject> fProject;
  std::atomic<bool> fRunning{false};
  std::mutex fStartLock;
  std::vector<nexa::VRefPtr<nexa::IHTTPRequestHandler>> fExtraHandlers;  // guarded by fStartLock
  std::string fLastError;
};

// Operations around the web server (start, stop, identity).
bool StartWebServer();
void StopWebServer(bool release, bool quitting = false);
bool IsWebServerRunning();
nexa::sLONG GetWebServerHits();
int64_t GetWebServerStartTime();   // Unix seconds; 0 when not running
nexa::sLONG GetWebServerUptimeSeconds();
// Web processes alive now; the counts function also keeps the highest number seen in the run.
nexa::sLONG CountWebProcesses();
nexa::sLONG GetWebProcessCounts(nexa::sLONG* current, nexa::sLONG* maximum);
// "Qz/14.0.5"; with "Server: " in front unless bare.
std::string GetServerHeader(bool bare);
void RegisterServerIdentity();
