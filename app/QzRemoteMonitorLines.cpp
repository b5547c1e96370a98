#include "app/QzRemoteMonitorLines.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <thread>

#include "app/QzClientMonitorHost.h"
#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "network/protocol/VQzRequest.h"
#include "network/transport/VQzRemoteClient.h"
#include "platform/fundus/VPtrStream.h"
#include "server/monitor/QzMonitorServices.h"
#include "server/monitor/VQzMonitor.h"
#include "server/monitor/VQzMonitorRemoteDelegate.h"
#include "server/monitor/data/VMonitorLists.h"
#include "server/monitor/data/VQzServerDataController.h"

using namespace nexa;

namespace {

QzClientMonitorHost gClientMonitorHost;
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

// A value as a line shows it: a text, a time (UTC; "none" when it has none), a real, or a whole
// number (an uptime in seconds); the value is released.
std::string TextOfValue(VValueController* value) {
  std::string text;
  const sLONG type = value->GetValueType();
  if (type == 0) {
    VString s;
    value->GetString(s);
    text = s.ToUTF8();
  } else if (type == 5) {
    VTime when;
    value->GetTime(when);
    VString s;
    if (when.GetStamp() != 0) when.GetXMLString(s, kXMLTime_UTC);
    text = when.GetStamp() != 0 ? s.ToUTF8() : std::string("none");
  } else if (type == 1) {
    char real[32];
    std::snprintf(real, sizeof real, "%g", double(value->GetReal()));
    text = real;
  } else {
    text = std::to_string(value->GetLong());
  }
  value->Release();
  return text;
}

std::string ValueText(VObjectController* row, sLONG kind) {
  VValueController* value = row->FindValueByKind(kind);
  return value ? TextOfValue(value) : std::string();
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

// A figure of the server as a line shows it.
std::string FigureText(VQzServerDataController* data, sLONG kind) {
  VValueController* value = data->FindValueByKind(kind);
  return value ? TextOfValue(value) : std::string("none");
}

// "key=value" words after the first ones: a bag of texts, null when there are none.
VRefPtr<VValueBag> BagOfWords(const std::vector<std::string>& w, size_t from) {
  if (w.size() <= from) return nullptr;
  VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  for (size_t i = from; i < w.size(); ++i) {
    size_t equal = w[i].find('=');
    if (equal == std::string::npos) continue;
    const std::string key = w[i].substr(0, equal), value = w[i].substr(equal + 1);
    if (key == "timeout")
      bag->SetLong(VString(key.c_str()), std::atoi(value.c_str()));
    else
      bag->SetString(VString(key.c_str()), VString(value.c_str()));
  }
  return bag;
}

// Request 85 as the server reads it, whatever the client's own delegate would send: the
// 64-bit error of the reply, or the request's status when no reply came.
std::string SendRawMonitorCommand(sLONG subCommand, const VValueBag* bag) {
  VPtrStream body;
  body.OpenWriting();
  body.PutLong(subCommand);
  body.PutLong(kMonitorOwnActionID);
  body.PutLong(bag ? 1 : 0);
  if (bag) body.PutValue(*bag);
  body.CloseWriting();
  VPtrStream reply;
  sWORD status = gClientMonitorHost.SendMonitorRequest(nullptr, kQzRequest_MonitorCommand, body, reply);
  if (status != 0) return "status " + std::to_string(status);
  reply.OpenReading();
  sLONG8 err = reply.GetLong8();
  if (reply.GetLastError() != VE_OK) return "no answer";
  if (err == 0) return "done";
  return "refused (error " + std::to_string(ErrorCode(VError(err))) + ")";
}

}  // namespace

bool RunMonitorLine(VQzRemoteClient& client, const std::vector<std::string>& w) {
  const std::string what = w.size() > 1 ? w[1] : "";
  VQzMonitor* monitor = VQzMonitor::Peek();
  if (what == "open") {
    gClientMonitorHost.UseClient(&client);
    VQzMonitor::InstallHost(&gClientMonitorHost);
    InstallMonitorServices();
    AttachMonitorToDatabase(ClientMonitorDatabase());
    monitor = VQzMonitor::Get();
    monitor->Step();
    monitor->RegisterViewer(VUUID());
    monitor->WatchKind(VUUID(), -1);
    if (gClientMonitorHost.GetLastStatus() == kQzReply_NotAllowed) {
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
    // As the window lists them: a merged group's members stand behind the row that heads it.
    VObjectsArrayController* processes = data->GetProcessesList();
    const bool merged = processes && processes->GetMergeMode();
    std::map<const VObjectController*, int> members;
    ForEachRow(processes, [&](VObjectController* row) {
      if (merged && row->IsDependent()) ++members[row->GetMaster()];
    });
    ForEachRow(processes, [&](VObjectController* row) {
      if (merged && row->IsDependent()) return;
      const std::string session = ValueText(row, 25);
      std::cout << "monitor process: " << row->GetId() << " type " << ValueText(row, 19) << " " << ValueText(row, 22)
                << (session.empty() || session == "-" ? std::string() : " (" + session + ")");
      if (const auto group = members.find(row); group != members.end())
        std::cout << " [+" << group->second << " merged]";
      std::cout << "\n";
    });
    return true;
  }
  if ((what == "until-users" || what == "until-cpu" || what == "until-process" || what == "disconnect" ||
       what == "kill") && w.size() < 3) {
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
  if (what == "until-process") {
    // A row of the processes page of that type.
    const std::string type = w.at(2);
    auto listed = [&] {
      bool found = false;
      ForEachRow(data->GetProcessesList(), [&](VObjectController* row) { found = found || ValueText(row, 19) == type; });
      return found;
    };
    bool reached = RefreshUntil(monitor, listed);
    std::cout << "monitor until-process " << type << ": " << (reached ? "reached" : "not reached") << "\n";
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
  if ((what == "figure" || what == "until-figure" || what == "action" || what == "command") && w.size() < 3) {
    std::cout << "monitor " << what << ": which?\n";
    return false;
  }
  if (what == "figure") {
    sLONG kind = std::atoi(w[2].c_str());
    std::cout << "monitor figure " << kind << ": " << FigureText(data, kind) << "\n";
    return true;
  }
  if (what == "until-figure") {
    sLONG kind = std::atoi(w[2].c_str());
    const std::string wanted = w.size() > 3 ? w[3] : "1";
    bool reached = RefreshUntil(monitor, [&] { return FigureText(data, kind) == wanted; });
    std::cout << "monitor until-figure " << kind << " " << wanted << ": " << (reached ? "reached" : "not reached");
    if (!reached) std::cout << " (" << FigureText(data, kind) << ")";
    std::cout << "\n";
    return reached;
  }
  // action CODE [key=value...]: as the window asks for it, through the client's delegate.
  if (what == "action") {
    VRefPtr<VValueBag> bag = BagOfWords(w, 3);
    VError err = monitor->ExecuteAction(std::atoi(w[2].c_str()), kMonitorOwnActionID, bag.Get(), nullptr);
    PrintActionResult("action " + w[2], err);
    return true;
  }
  // command CODE [key=value...]: request 85 with that sub-command, as any client may send it.
  if (what == "command") {
    VRefPtr<VValueBag> bag = BagOfWords(w, 3);
    std::cout << "monitor command " << w[2] << ": " << SendRawMonitorCommand(std::atoi(w[2].c_str()), bag.Get()) << "\n";
    return true;
  }
  // Until the server runs no maintenance operation (sub-command 12), at most a minute.
  if (what == "until-idle") {
    bool reached = RefreshUntil(monitor, [&] { return monitor->GetRunningMaintenance() == 0; });
    std::cout << "monitor until-idle: " << (reached ? "reached" : "not reached") << "\n";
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
    gClientMonitorHost.ClearLastStatus();
    VError err = monitor->ExecuteAction(what == "disconnect" ? 31 : 32, kMonitorOwnActionID, bag.Get(), nullptr);
    if (gClientMonitorHost.GetLastStatus() == kQzReply_NotAllowed)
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
    if (w.size() > 2) gClientMonitorHost.SetLogsFolder(w[2]);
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
