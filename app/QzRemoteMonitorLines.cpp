#include "app/QzRemoteMonitorLines.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/QzServerFileTransfer.h"
#include "network/protocol/VQzRequest.h"
#include "network/transport/VQzRemoteClient.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VPtrStream.h"
#include "server/monitor/QzMonitorServices.h"
#include "server/monitor/VQzMonitor.h"
#include "server/monitor/VQzMonitorRemoteDelegate.h"
#include "server/monitor/data/VMonitorLists.h"
#include "server/monitor/data/VQzServerDataController.h"

using namespace nexa;

namespace {

constexpr sLONG kLogsFolderKind = 44;

// The monitor of a script's client: its database is the client's connection to the server.
class ClientMonitorHost : public IQzMonitorHost {
 public:
  VQzRemoteClient* client = nullptr;
  std::string logsFolder = "Logs";
  sWORD lastStatus = 0;

  bool IsRemoteDatabase(VQzDatabase*) const override { return true; }
  sWORD SendMonitorRequest(VQzDatabase*, sWORD id, VStream& body, VStream& reply) const override {
    if (!client) return -1;
    VRefPtr<VQzRequest> request =
        VRefPtr<VQzRequest>::Adopt(VQzRequest::NewConnectionRequest(client, client->GetProcessConnection(), id, false));
    auto& bytes = static_cast<VPtrStream&>(body);
    request->GetRequestStream()->PutData(bytes.GetDataPtr(), bytes.GetDataSize());
    VError err = request->SendRequestAndWait();
    sWORD status = request->GetReplyStatus();
    const_cast<ClientMonitorHost*>(this)->lastStatus = status;
    if (err != VE_OK || status != 0) return status != 0 ? status : sWORD(-1);
    auto* answer = static_cast<VPtrStream*>(request->GetReplyStream());
    reply.OpenWriting();
    reply.PutData(answer->GetDataPtr(), answer->GetDataSize());
    reply.CloseWriting();
    return 0;
  }
  bool FetchRemoteLogFile(VQzDatabase*, const VString& name, VString& outLocalPath) const override {
    if (!client || !IsBareMonitorLogName(name)) return false;
    std::vector<char> data;
    if (DownloadServerFile(client, client->GetProcessConnection(), kLogsFolderKind, name, data) != VE_OK) return false;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(logsFolder, ec);
    const fs::path target = fs::path(logsFolder) / name.ToUTF8();
    // A crash or a full disk leaves the earlier copy of the log, never a part of the new one.
    if (ReplaceFileContent(VFilePath(VString(target.string())), data.data(), VSize(data.size())) != VE_OK) return false;
    outLocalPath = VString(target.string());
    return true;
  }
};

ClientMonitorHost gClientMonitorHost;
// The monitor's database stands for the client's connection; nothing reads through it.
char gClientMonitorDatabase;

VQzDatabase* ClientMonitorDatabase() { return reinterpret_cast<VQzDatabase*>(&gClientMonitorDatabase); }

template <class Each>
void ForEachRow(VObjectsArrayController* list, Each each) {
  if (!list) return;
  std::vector<VObjectController*> rows;
  list->GetObjects(rows);
  for (VObjectController* row : rows) {
    each(row);
    row->Release();
  }
}

std::string ValueText(VObjectController* row, sLONG kind) {
  VValueController* value = row->FindValueByKind(kind);
  if (!value) return "";
  std::string text;
  if (value->GetValueType() == 0) {
    VString s;
    value->GetString(s);
    text = s.ToUTF8();
  } else {
    text = std::to_string(value->GetLong());
  }
  value->Release();
  return text;
}

sLONG FindUserRow(VQzServerDataController* data, const std::string& name) {
  sLONG id = 0;
  ForEachRow(data->GetUsersList(), [&](VObjectController* row) {
    if (ValueText(row, 27) == name) id = row->GetId();
  });
  return id;
}

bool Refresh(VQzMonitor* monitor, bool quiet = false) {
  monitor->RequestSample(false);
  monitor->Step();
  VQzServerDataController* data = monitor->GetDataController();
  if (!data) return false;
  if (!quiet) std::cout << "monitor: refreshed, " << data->GetValues().size() << " figures\n";
  return true;
}

size_t CountUsers(VQzServerDataController* data) {
  size_t count = 0;
  ForEachRow(data->GetUsersList(), [&](VObjectController*) { ++count; });
  return count;
}

size_t CountCPUPoints(VQzServerDataController* data) {
  VValueController* cpu = data->FindValueByKind(17);
  size_t points = cpu ? cpu->GetPrimarySeries().size() : 0;
  if (cpu) cpu->Release();
  return points;
}

// Refreshes until the figure reaches the count, at most a minute.
bool RefreshUntil(VQzMonitor* monitor, const std::function<bool()>& reached) {
  for (int attempt = 0; attempt < 300; ++attempt) {
    if (!Refresh(monitor, true)) return false;
    if (reached()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

// An action's line tells what the server answered: "sent" only when it took the action.
void PrintActionResult(const std::string& what, VError err) {
  std::cout << "monitor " << what << ": ";
  if (err == VE_OK)
    std::cout << "sent\n";
  else
    std::cout << "failed (error " << ErrorCode(err) << ")\n";
}

}  // namespace

bool RunMonitorLine(VQzRemoteClient& client, const std::vector<std::string>& w) {
  const std::string what = w.size() > 1 ? w[1] : "";
  VQzMonitor* monitor = VQzMonitor::Peek();
  if (what == "open") {
    gClientMonitorHost.client = &client;
    VQzMonitor::InstallHost(&gClientMonitorHost);
    InstallMonitorServices();
    AttachMonitorToDatabase(ClientMonitorDatabase());
    monitor = VQzMonitor::Get();
    monitor->Step();
    monitor->RegisterViewer(VUUID());
    monitor->WatchKind(VUUID(), -1);
    if (gClientMonitorHost.lastStatus == kQzReply_NotAllowed) {
      std::cout << "monitor: refused, the administrators only\n";
      return true;
    }
    std::cout << "monitor: open\n";
    return Refresh(monitor);
  }
  if (!monitor || !monitor->GetDataController()) {
    std::cout << "monitor: not open\n";
    return false;
  }
  VQzServerDataController* data = monitor->GetDataController();
  if (what == "refresh") return Refresh(monitor);
  if (what == "users") {
    ForEachRow(data->GetUsersList(), [&](VObjectController* row) {
      std::cout << "monitor user: " << ValueText(row, 27) << " from " << ValueText(row, 31) << "\n";
    });
    return true;
  }
  if (what == "console") {
    ForEachRow(data->GetConsoleList(), [&](VObjectController* row) {
      std::cout << "monitor console: " << ValueText(row, 82) << "\n";
    });
    return true;
  }
  if (what == "processes") {
    ForEachRow(data->GetProcessesList(), [&](VObjectController* row) {
      std::cout << "monitor process: " << row->GetId() << " type " << ValueText(row, 19) << " " << ValueText(row, 22) << "\n";
    });
    return true;
  }
  if ((what == "until-users" || what == "until-cpu" || what == "disconnect" || what == "kill") && w.size() < 3) {
    std::cout << "monitor " << what << ": what is it for?\n";
    return false;
  }
  if (what == "until-users") {
    size_t wanted = size_t(std::atoi(w.at(2).c_str()));
    bool reached = RefreshUntil(monitor, [&] { return CountUsers(data) == wanted; });
    std::cout << "monitor until-users " << wanted << ": " << (reached ? "reached" : "not reached");
    if (!reached) std::cout << " (" << CountUsers(data) << " listed, data version " << data->GetDataVersion() << ")";
    std::cout << "\n";
    return reached;
  }
  if (what == "until-cpu") {
    size_t wanted = size_t(std::atoi(w.at(2).c_str()));
    bool reached = RefreshUntil(monitor, [&] { return CountCPUPoints(data) >= wanted; });
    std::cout << "monitor until-cpu " << wanted << ": " << (reached ? "reached" : "not reached") << "\n";
    return reached;
  }
  if (what == "until-verified") {
    auto verified = [&] {
      VValueController* last = data->FindValueByKind(83);
      VTime when;
      if (last) {
        last->GetTime(when);
        last->Release();
      }
      return when.GetStamp() != 0;
    };
    bool reached = RefreshUntil(monitor, verified);
    std::cout << "monitor until-verified: " << (reached ? "reached" : "not reached") << "\n";
    return reached;
  }
  if (what == "cpu") {
    std::cout << "monitor cpu: " << CountCPUPoints(data) << " points\n";
    return true;
  }
  if (what == "disconnect" || what == "kill") {
    sLONG id = what == "disconnect" ? FindUserRow(data, w.at(2)) : std::atoi(w.at(2).c_str());
    if (id == 0) {
      std::cout << "monitor: no user " << w.at(2) << "\n";
      return false;
    }
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
    bag->SetString(VString("IDs"), VString((std::to_string(id) + " ").c_str()));
    gClientMonitorHost.lastStatus = 0;
    VError err = monitor->ExecuteAction(what == "disconnect" ? 31 : 32, kMonitorOwnActionID, bag.Get(), nullptr);
    if (gClientMonitorHost.lastStatus == kQzReply_NotAllowed)
      std::cout << "monitor " << what << ": refused, the administrators only\n";
    else
      PrintActionResult(what, err);
    return true;
  }
  if (what == "verify") {
    VError err = monitor->ExecuteAction(7, kMonitorOwnActionID, nullptr, nullptr);
    PrintActionResult(what, err);
    return err == VE_OK;
  }
  if (what == "verify-log") {
    if (w.size() > 2) gClientMonitorHost.logsFolder = w[2];
    monitor->ExecuteAction(23, kMonitorOwnActionID, nullptr, nullptr);
    VString path = monitor->GetLastMaintenanceLog();
    std::cout << "monitor verify-log: " << (path.IsEmpty() ? std::string("none") : std::filesystem::path(path.ToUTF8()).filename().string())
              << "\n";
    return !path.IsEmpty();
  }
  if (what == "close") {
    monitor->UnregisterViewer(VUUID());
    ShutdownMonitor();
    ReleaseMonitor();
    VQzMonitor::InstallHost(nullptr);
    std::cout << "monitor: closed\n";
    return true;
  }
  std::cout << "monitor: unknown line " << what << "\n";
  return false;
}
