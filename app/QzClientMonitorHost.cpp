#include "app/QzClientMonitorHost.h"

#include <filesystem>
#include <iostream>

#include "app/QzRemoteClientRun.h"
#include "database/VQzDatabase.h"
#include "network/protocol/QzServerFileTransfer.h"
#include "network/protocol/VQzRequest.h"
#include "network/server/VRequestLogger.h"
#include "network/transport/VQzRemoteClient.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VTaskMgr.h"
#include "platform/storex/CDBQzBase.h"
#include "server/monitor/VQzMonitorRemoteDelegate.h"

using namespace nexa;

namespace {
constexpr sLONG kLogsFolderKind = 44;
}  // namespace

// A process waits its turn, letting the holder run; the main loop, on whose thread the holder
// is parked, cannot wait without stopping it and goes without.
class QzClientMonitorHost::StTurn {
 public:
  explicit StTurn(const QzClientMonitorHost& host) : fHost(host) {
    VTaskMgr* tasks = VTaskMgr::Get();
    const bool canWait = !tasks->IsCooperative() || VTask::GetCurrent() != VTask::GetMain();
    while (!(fTaken = !fHost.fInUse.exchange(true)) && canWait) VTask::Sleep(10);
  }
  ~StTurn() {
    if (fTaken) fHost.fInUse.store(false);
  }
  bool Taken() const { return fTaken; }

 private:
  const QzClientMonitorHost& fHost;
  bool fTaken = false;
};

QzClientMonitorHost::QzClientMonitorHost() = default;
QzClientMonitorHost::~QzClientMonitorHost() = default;

// The monitor's requests wait for their replies: on a connection of their own, they never stand
// in the way of the methods the client runs on the server.
VQzRemoteClient* QzClientMonitorHost::Connection() const {
  if (fClient) return fClient;
  if (fOwn && !fOwn->HasFailed() && fOwn->GetProcessConnection()) return fOwn.get();
  auto own = std::make_unique<VQzRemoteClient>();
  std::string error;
  if (OpenRemoteClient(*own, "Administration", error) != 0) {
    std::cerr << "qzdeskrun: the administration monitor: " << error << "\n";
    return nullptr;
  }
  fOwn = std::move(own);
  return fOwn.get();
}

// The script's client watches through a placeholder; the program's database is the server's
// once its engine works there.
bool QzClientMonitorHost::IsRemoteDatabase(VQzDatabase* database) const {
  return fClient || (database && database->IsClientOfServer());
}

sWORD QzClientMonitorHost::SendMonitorRequest(VQzDatabase*, sWORD id, VStream& body, VStream& reply) const {
  StTurn turn(*this);
  // Taken by a process the caller cannot wait for: the monitor sends it again at a later step.
  if (!turn.Taken()) return kMonitorRequestBusy;
  VQzRemoteClient* client = Connection();
  if (!client) return fLastStatus = -1;
  VRefPtr<VQzRequest> request =
      VRefPtr<VQzRequest>::Adopt(VQzRequest::NewConnectionRequest(client, client->GetProcessConnection(), id, false));
  auto& bytes = static_cast<VPtrStream&>(body);
  request->GetRequestStream()->PutData(bytes.GetDataPtr(), bytes.GetDataSize());
  VError err = request->SendRequestAndWait();
  const sWORD status = request->GetReplyStatus();
  fLastStatus = status;
  if (err != VE_OK || status != 0) return status != 0 ? status : sWORD(-1);
  auto* answer = static_cast<VPtrStream*>(request->GetReplyStream());
  reply.OpenWriting();
  reply.PutData(answer->GetDataPtr(), answer->GetDataSize());
  reply.CloseWriting();
  return 0;
}

VString QzClientMonitorHost::GetLocalLogsFolder(VQzDatabase* database) const {
  std::error_code ec;
  if (!fLogsFolder.empty()) return VString(std::filesystem::absolute(fLogsFolder, ec).string());
  // The script's client has no database of its own: its placeholder is never read.
  const VString structure = fClient || !database ? VString() : database->GetStructureFile();
  if (structure.IsEmpty()) return VString(std::filesystem::absolute("Logs", ec).string());
  return VString(VRequestLogger::LogsFolderOf(structure.ToUTF8()));
}

bool QzClientMonitorHost::FetchRemoteLogFile(VQzDatabase* database, const VString& name, VString& outLocalPath) const {
  StTurn turn(*this);
  if (!turn.Taken()) return false;
  VQzRemoteClient* client = IsBareMonitorLogName(name) ? Connection() : nullptr;
  if (!client) return false;
  std::vector<char> data;
  if (DownloadServerFile(client, client->GetProcessConnection(), kLogsFolderKind, name, data) != VE_OK) return false;
  namespace fs = std::filesystem;
  const fs::path folder(GetLocalLogsFolder(database).ToUTF8());
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path target = folder / name.ToUTF8();
  // A crash or a full disk leaves the earlier copy of the log, never a part of the new one.
  if (ReplaceFileContent(VFilePath(VString(target.string())), data.data(), VSize(data.size())) != VE_OK) return false;
  outLocalPath = VString(target.string());
  return true;
}

void InstallClientMonitorHost() {
  static QzClientMonitorHost host;
  VQzMonitor::InstallHost(&host);
}
