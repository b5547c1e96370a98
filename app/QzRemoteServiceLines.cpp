#include "app/QzRemoteServiceLines.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

#include "app/QzRemoteMonitorLines.h"
#include "network/protocol/QzServerFileTransfer.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "network/protocol/VQzRequest.h"
#include "network/protocol/VServerMessageBox.h"
#include "network/transport/VClientToClientRemote.h"
#include "network/transport/VQzRemoteClient.h"
#include "network/transport/VQzRemoteClientLink.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VValueBag.h"
#include "sql/VComponentBridgeSQL.h"

using namespace nexa;

namespace {

constexpr sLONG kStructureFolderKind = 3;
constexpr sLONG kMessageWaitMs = 60000;

VRefPtr<VQzRequest> NewRequest(VQzRemoteClient& client, sWORD id) {
  return VRefPtr<VQzRequest>::Adopt(VQzRequest::NewConnectionRequest(&client, client.GetProcessConnection(), id, false));
}

std::string ErrorText(VError err) {
  return "'" + ComponentToString(ErrorComponent(err)).ToUTF8() + "' " + std::to_string(ErrorCode(err));
}

bool Report(const std::string& what, VError err) {
  if (err == VE_OK) return true;
  std::cout << what << ": failed, error " << ErrorText(err) << "\n";
  return false;
}

// The kinds of the server messages received so far, in order.
std::vector<std::string> MessageKinds(const VQzRemoteClient& client) {
  std::vector<std::string> kinds;
  for (const auto& box : client.GetReceivedBoxes())
    for (sLONG i = 0; i < box->GetCount(); ++i) {
      VString kind;
      if (VValueBag* bag = box->GetMessage(i).GetBag()) bag->GetString(VString("kind"), kind);
      kinds.push_back(kind.ToUTF8());
    }
  return kinds;
}

bool Upload(VQzRemoteClient& client, const std::string& local, const std::string& remote) {
  std::ifstream in(local, std::ios::binary);
  if (!in) return Report("upload", VE_FILE_NOT_FOUND);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  VError err = UploadServerFile(&client, client.GetProcessConnection(), kStructureFolderKind, VString(remote.c_str()),
                                bytes.data(), bytes.size());
  if (!Report("upload " + remote, err)) return false;
  std::cout << "upload " << remote << ": " << bytes.size() << " bytes\n";
  return true;
}

bool Download(VQzRemoteClient& client, const std::string& remote, const std::string& local) {
  std::vector<char> bytes;
  VError err = DownloadServerFile(&client, client.GetProcessConnection(), kStructureFolderKind,
                                  VString(remote.c_str()), bytes);
  if (!Report("download " + remote, err)) return false;
  std::ofstream out(local, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  std::cout << "download " << remote << ": " << bytes.size() << " bytes\n";
  return bool(out);
}

bool Call(VQzRemoteClient& client, const std::vector<std::string>& w) {
  VRefPtr<VQzRequest> request = NewRequest(client, kQzRequest_ExecuteOnClient);
  VStream* out = request->GetRequestStream();
  out->PutString(VString(w.at(2).c_str()));
  out->PutString(VString(w.at(1).c_str()));
  // The parameters travel as texts here, one after the other.
  std::string data;
  for (size_t i = 3; i < w.size(); ++i) data += w[i] + '\0';
  out->PutLong(sLONG(w.size() > 3 ? w.size() - 3 : 0));
  out->PutLong(sLONG(data.size()));
  out->PutData(data.data(), data.size());
  if (!Report("call", request->SendRequestAndWait())) return false;
  std::cout << "call " << w[2] << " on " << w[1] << ": sent\n";
  return true;
}

bool Fetch(VQzRemoteClient& client) {
  VRefPtr<VQzRequest> request = NewRequest(client, kQzRequest_FetchClientCall);
  request->GetRequestStream()->PutString(VString(""));
  request->GetRequestStream()->PutString(VString(""));
  if (!Report("fetch", request->SendRequestAndWait())) return false;
  VStream* in = request->GetReplyStream();
  if (in->GetByte() != 1) {
    std::cout << "fetch: nothing waits\n";
    return true;
  }
  VString method;
  in->GetString(method);
  sLONG count = in->GetLong();
  std::string data(size_t(std::max<sLONG>(in->GetLong(), 0)), '\0');
  in->GetData(data.data(), data.size());
  std::cout << "fetch: " << method.ToUTF8();
  for (size_t at = 0; count-- > 0 && at < data.size(); at = data.find('\0', at) + 1) std::cout << " " << data.c_str() + at;
  std::cout << "\n";
  return true;
}

bool Registered(VQzRemoteClient& client) {
  VRefPtr<VQzRequest> request = NewRequest(client, kQzRequest_ListRegisteredClients);
  if (!Report("registered", request->SendRequestAndWait())) return false;
  VStream* in = request->GetReplyStream();
  std::cout << "registered:";
  while (in->GetByte() == 1 && in->GetLastError() == VE_OK) {
    VString name;
    in->GetString(name);
    std::cout << " " << name.ToUTF8() << "(" << in->GetLong() << ")";
  }
  std::cout << "\n";
  return true;
}

bool WaitMessage(VQzRemoteClient& client, const std::string& kind) {
  auto seen = [&] {
    for (const std::string& k : MessageKinds(client))
      if (k == kind) return true;
    return false;
  };
  for (sLONG waited = 0; !seen() && waited < kMessageWaitMs; waited += 500)
    if (!client.PollMessages(500)) break;
  std::cout << "wait-message " << kind << (seen() ? ": received\n" : ": not received\n");
  return seen();
}

// The run's registration for calls from other clients (one client per run).
std::unique_ptr<VClientToClientRemote> gDesk;

// c2c-run COUNT: runs calls as they are announced until COUNT ran; each is printed.
bool RunCalls(long count) {
  if (!gDesk) return false;
  long ran = 0;
  auto print = [](const VString& method, sLONG parameters, const std::vector<char>& data) {
    std::cout << "call: " << method.ToUTF8();
    std::string texts(data.begin(), data.end());
    for (size_t at = 0; parameters-- > 0 && at < texts.size(); at = texts.find('\0', at) + 1)
      std::cout << " " << texts.c_str() + at;
    std::cout << "\n";
    return true;
  };
  for (sLONG waited = 0; ran < count && waited < kMessageWaitMs; waited += 2000) {
    sLONG turn = 0;
    if (!gDesk->RunClientToClientLoop(2000, print, &turn)) break;
    ran += turn;
  }
  return ran >= count;
}

// "sql-server start|stop|state": the server's SQL server.
bool ControlSQLServer(VQzRemoteClient& client, const std::string& action) {
  VQzRemoteClientLink link(&client);
  VComponentBridgeSQL& bridge = VComponentBridgeSQL::Get();
  bool running = false;
  sLONG port = 0;
  VError err;
  if (action == "start") {
    err = bridge.StartRemoteSQLServer(&link, &running, &port);
  } else if (action == "stop") {
    err = bridge.StopRemoteSQLServer(&link, &running, &port);
  } else if (action == "state") {
    err = bridge.GetRemoteSQLServerState(&link, running, port);
  } else {
    std::cout << "sql-server: start, stop or state, not " << action << "\n";
    return false;
  }
  if (err == MakeQZRTError(kQzReply_NotAllowed)) {
    std::cout << "sql-server " << action << ": refused, the administrators only\n";
    return true;
  }
  if (!Report("sql-server " + action, err)) return false;
  std::cout << "sql-server " << action << ": " << (running ? "running" : "stopped") << "\n";
  return true;
}

}  // namespace

bool RunRemoteServiceLine(VQzRemoteClient& client, const std::vector<std::string>& w, bool& ok) {
  const std::string& op = w.at(0);
  ok = true;
  if (op == "upload") {
    ok = Upload(client, w.at(1), w.at(2));
  } else if (op == "download") {
    ok = Download(client, w.at(1), w.at(2));
  } else if (op == "register" || op == "unregister") {
    VRefPtr<VQzRequest> request =
        NewRequest(client, op == "register" ? kQzRequest_RegisterClient : kQzRequest_UnregisterClient);
    if (op == "register") {
      request->GetRequestStream()->PutString(VString("script"));
      request->GetRequestStream()->PutString(VString(w.at(1).c_str()));
    }
    ok = Report(op, request->SendRequestAndWait());
    if (ok) std::cout << op << (w.size() > 1 ? " " + w[1] : std::string()) << ": done\n";
  } else if (op == "c2c-start") {
    gDesk = std::make_unique<VClientToClientRemote>(client);
    ok = client.OpenMessageConnection() && gDesk->StartClientToClient(VString(w.at(1).c_str()), false);
    std::cout << "c2c-start: " << (ok ? "registered as " + gDesk->GetRegistrationName().ToUTF8() : "failed") << "\n";
  } else if (op == "c2c-run") {
    ok = RunCalls(std::atol(w.at(1).c_str()));
  } else if (op == "c2c-stop") {
    ok = gDesk && gDesk->StopClientToClient(false);
    gDesk.reset();
  } else if (op == "call") {
    ok = Call(client, w);
  } else if (op == "fetch") {
    ok = Fetch(client);
  } else if (op == "registered") {
    ok = Registered(client);
  } else if (op == "messages") {
    ok = client.OpenMessageConnection();
    std::cout << "messages: " << (ok ? "listening" : "no message connection") << "\n";
  } else if (op == "wait-message") {
    ok = WaitMessage(client, w.at(1));
  } else if (op == "monitor") {
    ok = RunMonitorLine(client, w);
  } else if (op == "sql-server") {
    ok = ControlSQLServer(client, w.size() > 1 ? w[1] : std::string());
  } else if (op == "shutdown-after" || op == "cancel-shutdown") {
    bool cancel = op == "cancel-shutdown";
    VRefPtr<VQzRequest> request = NewRequest(client, cancel ? sWORD(kQzRequest_CancelShutdown) : sWORD(kQzRequest_ShutdownServer));
    if (cancel) {
      request->GetRequestStream()->PutByte(1);
    } else {
      VValueBag bag;
      bag.SetLong(VString("timeout"), std::atoi(w.at(1).c_str()));
      if (w.size() > 2) bag.SetString(VString("message"), VString(w[2].c_str()));
      bag.WriteToStream(request->GetRequestStream());
    }
    VError err = request->SendRequestAndWait();
    if (request->GetReplyStatus() == kQzReply_NotAllowed) {
      std::cout << op << ": refused, the administrators only\n";
    } else {
      ok = Report(op, err);
      if (ok) std::cout << op << ": done\n";
    }
  } else {
    return false;
  }
  return true;
}
