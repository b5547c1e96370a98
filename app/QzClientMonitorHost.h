#pragma once
// The administration monitor of a client: its requests 84 and 85 go to the server it is
// connected to, the logs the server hands over land in the client's "Logs" folder.
#include <atomic>
#include <memory>
#include <string>

#include "server/monitor/VQzMonitor.h"

class VQzRemoteClient;

class QzClientMonitorHost : public IQzMonitorHost {
 public:
  QzClientMonitorHost();
  ~QzClientMonitorHost() override;

  // The connection of a script's client; without one the host opens its own as it needs it.
  void UseClient(VQzRemoteClient* client) { fClient = client; }
  // Where the logs go: a relative folder is the working directory's; empty: the "Logs" folder
  // beside the client's structure.
  void SetLogsFolder(const std::string& folder) { fLogsFolder = folder; }
  // The status of the last request (kQzReply_NotAllowed: not an administrator).
  nexa::sWORD GetLastStatus() const { return fLastStatus; }
  void ClearLastStatus() { fLastStatus = 0; }

  bool IsRemoteDatabase(VQzDatabase* database) const override;
  nexa::sWORD SendMonitorRequest(VQzDatabase* database, nexa::sWORD id, nexa::VStream& body,
                                 nexa::VStream& reply) const override;
  nexa::VString GetLocalLogsFolder(VQzDatabase* database) const override;
  bool FetchRemoteLogFile(VQzDatabase* database, const nexa::VString& name, nexa::VString& outLocalPath) const override;

 private:
  VQzRemoteClient* Connection() const;
  // One request at a time on the monitor's connection: the window's process, parked while it
  // waits for a reply, must not find the main loop's sample reading that reply.
  class StTurn;


  VQzRemoteClient* fClient = nullptr;
  mutable std::unique_ptr<VQzRemoteClient> fOwn;
  std::string fLogsFolder;
  mutable nexa::sWORD fLastStatus = 0;
  mutable std::atomic<bool> fInUse{false};
};

// The real client's monitor (its window, 'Open administration window'), installed as it
// connects to its server.
void InstallClientMonitorHost();
