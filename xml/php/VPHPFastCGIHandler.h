#pragma once
// The PHP interpreters of the program: php-cgi processes serving FastCGI on local ports, started
// on demand, one client each, handed to one script call at a time, restarted when worn and all
// ended when the application quits. No interpreter outlives the program's quit.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus_ipc/VProcessLauncher.h"
#include "xml/php/VFastCGI.h"

// Selectors of the run-time overrides of the PHP settings.
enum : nexa::sLONG {
  kPHPExternalInterpreter = -1000,
  kPHPAddress = -1002,
  kPHPPort = -1003,
  kPHPInterpreters = -1004,
  kPHPRequests = -1005,
  kPHPDynamic = -1006,
};

// The PHP settings as they apply to a run: the overrides over the defaults.
struct PHPSettings {
  std::string address = "localhost";
  uint16_t port = 8002;
  nexa::sLONG interpreters = 5;
  nexa::sLONG requests = 500;
  bool dynamic = false;
  bool external = false;
};

class VFastCGILauncher : public nexa::VProcessLauncher {
 public:
  VFastCGILauncher(const std::string& binaryPath, const std::string& address, uint16_t port, nexa::sLONG requests);

  bool SetupAndLaunch(const std::map<std::string, std::string>& environment, const std::vector<std::string>& arguments);
  bool Launch();
  bool Relaunch();
  bool RestartIfWorn();
  void Shutdown();
  ~VFastCGILauncher() override;

  uint16_t GetPort() const { return fPort; }
  bool IsRunningFlag() const { return fRunning; }
  bool fBusy = false;
  nexa::sLONG fRequestCount = 0;
  nexa::sLONG fRequestLimit;

 private:
  std::string fAddress;
  uint16_t fPort;
  bool ListenOnPort();

  bool fRunning = false;
  // Bound and listening before the interpreter starts, which takes it as its standard input: the
  // port is ours the moment the bind succeeds, so two programs starting at once never share one.
  int fListenSocket = -1;
  std::map<std::string, std::string> fEnvironment;
  std::vector<std::string> fArguments;
  std::string fBinaryPath;
};

class VPHPFastCGIHandler {
 public:
  static VPHPFastCGIHandler& GetHandler();

  void SetSetting(nexa::sLONG selector, const std::string& value);
  PHPSettings GetSettings();

  // The database's php.ini (empty when none) and the forced ini values given with "-d".
  bool StartInterpreters(const std::string& iniPath, const std::vector<std::string>& forcedValues);
  // A free interpreter's client, marked busy; null when none became free within 10 seconds.
  VFastCGI* AcquireInterpreter();
  void ReleaseInterpreter(VFastCGI* client);
  bool ProbeInterpreter(VFastCGI* client);
  void StopAll();
  void SetClientTimeout(nexa::sLONG milliseconds);
  size_t CountInterpreters();

  // The interpreter the pool starts: php-cgi in the program's PHP folder, else on the PATH.
  static std::string GetInterpreterPath();
  // The program's PHP folder: the execute script and the default php.ini.
  static std::string GetPHPFolder();
  static std::string GetExecuteScriptPath();

 private:
  VPHPFastCGIHandler() = default;
  // With `probe`, waits (holding every process) until the interpreter answers a test request.
  bool LaunchInterpreter(VFastCGILauncher* launcher, bool probe);
  VFastCGILauncher* GetOrMakeLauncher(uint16_t port);
  VFastCGI* GetOrMakeClient(uint16_t port);
  uint16_t NextFreePort(uint16_t from) const;
  // Records the waiter's pass; true when no call waiting longer is still making passes.
  bool IsFirstWaiter(uint64_t ticket, int64_t now);
  static constexpr int64_t kWaiterForgottenAfter = 5000;

  std::recursive_mutex fLock;
  std::map<uint16_t, std::unique_ptr<VFastCGILauncher>> fLaunchers;
  std::map<uint16_t, nexa::VRefPtr<VFastCGI>> fClients;
  uint16_t fFreePort = 0;
  nexa::sLONG fClientTimeout = 30000;
  std::vector<std::string> fForcedValues;
  std::string fIniPath;
  std::map<nexa::sLONG, std::string> fOverrides;
  nexa::sLONG fStartedCount = 0;
  uint16_t fNextPort = 0;
  PHPSettings fRunning;
  // The calls waiting for an interpreter, by arrival, with the time of each one's last pass.
  std::map<uint64_t, int64_t> fWaiters;
  uint64_t fLastTicket = 0;
};

// Stops PHP when no script call runs, or in any case when forced; false when a call was
// running. Overrides other than the address go back to unset when asked.
bool StopPHP(bool force, bool resetOverrides);
